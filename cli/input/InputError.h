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

} // namespace petalon
