#pragma once

#include <stdexcept>
#include <string>

namespace petalon {

// A fault in the user's input. The message names the file and, where there is one, the place
// (line/column or JSON location) and what was expected.
class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// An option that does not apply to the input, found out only once it is read (a .json file may
// hold a hierarchy, records or an ncdu export): a usage error.
class OptionMismatch : public InputError {
public:
  using InputError::InputError;
};

} // namespace petalon
