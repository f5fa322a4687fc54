// petalon: reads a tree, lays it out with the Petalon plug-in and writes a sunburst. The command
// line's front end of the pipeline (engine/pipeline/Pipeline.h).

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/ExitStatus.h"
#include "cli/Options.h"
#include "cli/Viewer.h"
#include "engine/io/HugePageHeap.h"
#include "engine/io/InputError.h"
#include "engine/pipeline/Pipeline.h"
#include "engine/pipeline/PluginRunner.h"
#include "engine/text/TerminalSafeStream.h"

using namespace petalon;

namespace {

// The process's peak resident memory so far, for --timings.
long peakMemoryMiB() {
  struct rusage usage;
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return usage.ru_maxrss / 1024;
}

class PhaseTimer {
public:
  explicit PhaseTimer(bool enabled) : enabled(enabled) {}
  void lap(std::string_view phase) {
    const auto now = std::chrono::steady_clock::now();
    if (enabled)
      std::fprintf(stderr, "petalon: %-7.*s %8.3f s  (peak memory %ld MiB)\n", int(phase.size()), phase.data(),
                   std::chrono::duration<double>(now - last).count(), peakMemoryMiB());
    last = now;
  }

private:
  bool enabled;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// The size of a regular file, else 0 (standard input, pipes, directories).
std::size_t fileSize(const std::string& input) {
  struct stat st;
  if (input == "-" || ::stat(input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::size_t>(st.st_size);
}

// Freeing millions of values one by one costs a tenth of a large run just before the process
// ends and the system takes the memory back at once. The tree stays reachable from here, so
// leak checkers see no leak; sanitizer builds free it to keep their leak check meaningful.
void keepUntilExit(InputTree&& tree) {
#if PETALON_SANITIZED
  InputTree released = std::move(tree);
#else
  static InputTree* kept = nullptr;
  delete kept;
  kept = new InputTree(std::move(tree));
#endif
}

// What the run is doing, for the message when memory runs out.
std::string activity = "starting";

ExitStatus run(const CommandLineOptions& commandLine) {
  PhaseTimer timer(commandLine.timings);
  Options options = commandLine;
  options.directory.showProgress = commandLine.showProgress && ::isatty(2) != 0;
  reserveHeapOnHugePages(fileSize(commandLine.input) * options.inputFormat->heapPerInputByte);

  RunEvents events;
  events.starting = [](const std::string& what) { activity = what; };
  events.phaseDone = [&](std::string_view phase, const InputTree& tree) {
    timer.lap(phase);
    if (phase != "read") return;
    releaseFreedHeapPages();
    if (commandLine.timings)
      for (const auto& [step, seconds] : tree.readPhases) std::fprintf(stderr, "petalon:   %-7s %6.3f s\n", step.c_str(), seconds);
  };
  // Said once the input has passed the layout's checks; a refused input gets its one message.
  events.checked = [](const InputTree& tree) {
    for (const std::string& warning : tree.warnings) std::cerr << "petalon: " << warning << '\n';
    std::cerr << std::flush;
  };

  RunResult result = runPipeline(Source::path(commandLine.input), options, Destination::path(commandLine.output), events);
  if (commandLine.timings) std::fprintf(stderr, "petalon: %u nodes\n", result.tree.graph->numberOfNodes());
  if (commandLine.namedOnStderr) std::cerr << "petalon: wrote " << commandLine.output << std::endl;
  if (commandLine.open) openWithViewer(commandLine.output, options.outputFormat && options.outputFormat->name == "html");
  const bool complete = result.complete();
  if (!complete) std::cerr << "petalon: " << result.tree.incomplete << std::endl;
  keepUntilExit(std::move(result.tree));
  return complete ? ExitStatus::Success : ExitStatus::BadInput;
}

} // namespace

// Every message goes to standard error through the terminal-safe filter, and only for as long as
// main runs: it quotes names and text from inputs, which may hold control sequences.
class SafeStandardError {
public:
  SafeStandardError() : filter(std::cerr.rdbuf()) { std::cerr.rdbuf(&filter); }
  ~SafeStandardError() { std::cerr.rdbuf(filter.target()); }
  SafeStandardError(const SafeStandardError&) = delete;
  SafeStandardError& operator=(const SafeStandardError&) = delete;

private:
  TerminalSafeBuf filter;
};

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  SafeStandardError safeStandardError;
  ParseResult parsed = parseCommandLine(argc, argv);
  if (!parsed.options) {
    (parsed.toStderr ? std::cerr : std::cout) << parsed.message << std::flush;
    return exitCode(parsed.exitStatus);
  }
  try {
    return exitCode(run(*parsed.options));
  } catch (const OptionMismatch& e) {
    std::cerr << "petalon: " << e.what() << std::endl;
    return exitCode(ExitStatus::BadUsage);
  } catch (const InputError& e) {
    std::cerr << "petalon: " << e.what() << std::endl;
  } catch (const LayoutError& e) {
    std::cerr << "petalon: " << e.what() << std::endl;
  } catch (const std::bad_alloc&) {
    std::cerr << "petalon: out of memory while " << activity << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "petalon: " << e.what() << std::endl;
  }
  return exitCode(ExitStatus::BadInput);
}
