#pragma once

#include <optional>
#include <string>

#include "cli/ExitStatus.h"
#include "engine/pipeline/Formats.h"
#include "engine/pipeline/Options.h"

namespace petalon {

// Everything the command line chose, checked for consistency: the pipeline's options, with the
// input and the output it names and what only the command prints.
struct CommandLineOptions : Options {
  std::string input;  // a path; "-": standard input
  std::string output; // empty or "-": standard output
  bool timings = false;
  bool showProgress = true;   // the scan's progress line, on a terminal
  bool open = false;          // the output opened with the desktop's viewer once written
  bool namedOnStderr = false; // an output the command named itself, said on standard error

  bool toStdout() const { return output.empty() || output == "-"; }
};

// The outcome of reading the command line: options to run with, or an exit status and what to
// print (help and version go to standard output with status 0, usage errors to standard error
// with status 2).
struct ParseResult {
  std::optional<CommandLineOptions> options;
  ExitStatus exitStatus = ExitStatus::Success;
  std::string message;
  bool toStderr = false;
};

ParseResult parseCommandLine(int argc, const char* const* argv);

} // namespace petalon
