#pragma once

#include <optional>
#include <string>

#include "cli/ExitStatus.h"
#include "cli/Formats.h"
#include "engine/input/DirectoryReader.h"
#include "engine/io/InputFile.h"
#include "engine/input/ReadOptions.h"
#include "engine/picture/Picture.h"

namespace petalon {

// Everything the command line chose, checked for consistency.
struct Options {
  std::string input;
  const Format* inputFormat = nullptr; // a row of formats()
  std::string output; // empty or "-": standard output
  const Format* outputFormat = nullptr;
  ReadOptions read; // for JSON, table and ncdu inputs
  std::uint64_t maxInputBytes = DEFAULT_MAX_INPUT_BYTES;
  bool equalThickness = false;
  // "branch", "depth" or a field of the input; readers keep a field of this name as a property.
  std::string colorBy = "branch";
  PictureOptions picture; // its colorBy is the one above
  double dotsPerInch = 96; // a PNG's physical density
  DirectoryOptions directory;
  std::string pluginPath; // empty: the module installed beside the command
  unsigned threads = 0;   // for the scan and other parallel work; 0: the cores available
  bool timings = false;

  bool toStdout() const { return output.empty() || output == "-"; }
};

// The outcome of reading the command line: options to run with, or an exit status and what to
// print (help and version go to standard output with status 0, usage errors to standard error
// with status 2).
struct ParseResult {
  std::optional<Options> options;
  ExitStatus exitStatus = ExitStatus::Success;
  std::string message;
  bool toStderr = false;
};

ParseResult parseCommandLine(int argc, const char* const* argv);

} // namespace petalon
