/*
 * Routes each diagnostic stream through a replaceable pointer, falling back to standard error
 * while that pointer is null.
 */
#include "properties/Diagnostics.h"

#include <iostream>

namespace vlm {

namespace {
// Borrowed, so a target must outlive its redirection.
std::ostream* errorTarget = nullptr;
std::ostream* warningTarget = nullptr;
} // namespace

std::ostream& error() { return errorTarget ? *errorTarget : std::cerr; }
std::ostream& warning() { return warningTarget ? *warningTarget : std::cerr; }

std::ostream* setErrorStream(std::ostream* os) {
  // Read before the assignment; without a redirection this yields the address of std::cerr, not
  // null.
  std::ostream* previous = &error();
  errorTarget = os;
  return previous;
}
std::ostream* setWarningStream(std::ostream* os) {
  std::ostream* previous = &warning();
  warningTarget = os;
  return previous;
}

} // namespace vlm
