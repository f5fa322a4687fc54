#pragma once

namespace petalon {

// What the command's exit status tells its caller.
enum class ExitStatus {
  Success,  // the output was written
  BadInput, // the input could not be read, is not a tree, or the layout refused it
  BadUsage, // the command line is wrong; nothing was read
};

// The one mapping to the numbers a shell sees.
constexpr int exitCode(ExitStatus status) {
  switch (status) {
  case ExitStatus::Success: return 0;
  case ExitStatus::BadInput: return 1;
  case ExitStatus::BadUsage: return 2;
  }
  return 1;
}

} // namespace petalon
