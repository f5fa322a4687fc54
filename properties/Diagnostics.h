#pragma once

#include <ostream>

namespace vlm {

// The diagnostic streams of the library: one message per line. Both write to standard error until
// redirected (tests redirect them to capture what is written).
std::ostream& error();
std::ostream& warning();

// Redirect a stream; returns the previous target. Passing nullptr restores standard error.
std::ostream* setErrorStream(std::ostream* os);
std::ostream* setWarningStream(std::ostream* os);

} // namespace vlm
