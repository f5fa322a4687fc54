// petalon: reads a tree, lays it out with the Petalon plug-in and writes a sunburst.

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/ExitStatus.h"
#include "cli/Formats.h"
#include "engine/io/HugePageHeap.h"
#include "cli/Options.h"
#include "engine/pipeline/PluginRunner.h"
#include "engine/text/TerminalSafeStream.h"
#include "engine/io/InputError.h"
#include "engine/io/InputFile.h"
#include "engine/io/AtomicOutput.h"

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
  void lap(const char* phase) {
    const auto now = std::chrono::steady_clock::now();
    if (enabled)
      std::fprintf(stderr, "petalon: %-7s %8.3f s  (peak memory %ld MiB)\n", phase, std::chrono::duration<double>(now - last).count(),
                   peakMemoryMiB());
    last = now;
  }

private:
  bool enabled;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// Freeing millions of values one by one costs a tenth of a large run just before the process
// ends and the system takes the memory back at once. The tree stays reachable from here, so
// leak checkers see no leak; sanitizer builds free it to keep their leak check meaningful.
// What a run needs from the heap at most, from the size of a JSON input: about 16 times its size
// for a tree laid out; reserving more costs nothing. Standard input: unknown, nothing reserved.
// Not for tables: a table of one 50 MB field peaked 53 MB higher with the reserved heap, whose
// large blocks are kept rather than handed back (tests/hostile).
std::size_t heapEstimate(const std::string& input) {
  struct stat st;
  if (input == "-" || ::stat(input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::size_t>(st.st_size) * 32;
}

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

ExitStatus run(const Options& o) {
  PhaseTimer timer(o.timings);
  const std::string input = inputSourceName(o.input);
  // A destination that cannot be written is found before the input is read.
  if (!o.toStdout()) AtomicOutput::checkDestination(o.output);
  if (o.inputFormat->name == "json") reserveHeapOnHugePages(heapEstimate(o.input));
  activity = "reading " + input;
  InputTree tree = o.inputFormat->read(o);
  timer.lap("read");
  releaseFreedHeapPages();
  if (o.timings)
    for (const auto& [phase, seconds] : tree.readPhases) std::fprintf(stderr, "petalon:   %-7s %6.3f s\n", phase.c_str(), seconds);
  // An export of a scan needs no drawing; other inputs still go through the layout's checks.
  const bool laidOut = !(o.outputFormat->writesInput && tree.fromDirectory);
  // A file whose output can be made during the layout is opened before it (and discarded if the
  // layout fails).
  std::optional<AtomicOutput> output;
  std::unique_ptr<OutputDuringLayout> madeDuringLayout;
  if (laidOut && o.outputFormat->writeDuringLayout && !o.toStdout()) {
    output.emplace(o.output);
    madeDuringLayout = o.outputFormat->writeDuringLayout(output->stream(), tree, o);
  }
  if (laidOut) {
    activity = "laying out the tree of " + input;
    runLayout(tree, o.equalThickness, o.pluginPath, o.outputFormat->writesWholeLayout ? LayoutKept::Everything : LayoutKept::Polygons);
    timer.lap("layout");
  }
  // Said once the input has passed the layout's checks; a refused input gets its one message.
  for (const std::string& warning : tree.warnings) std::cerr << "petalon: " << warning << '\n';
  std::cerr << std::flush;
  activity = "writing " + (o.toStdout() ? std::string("standard output") : o.output) + " from " + input;
  if (o.toStdout()) {
    FdStreamBuf buf(1);
    std::ostream out(&buf);
    o.outputFormat->write(out, tree, o);
    out.flush();
    if (!buf.flushAll() || out.bad()) throw std::runtime_error(std::string("standard output: write failed: ") + std::strerror(buf.errorNumber()));
  } else {
    if (!output) output.emplace(o.output);
    if (madeDuringLayout) {
      madeDuringLayout->finish();
      madeDuringLayout.reset();
    } else {
      o.outputFormat->write(output->stream(), tree, o);
    }
    output->commit();
  }
  timer.lap("write");
  if (o.timings) std::fprintf(stderr, "petalon: %u nodes\n", tree.graph->numberOfNodes());
  const bool incomplete = !tree.incomplete.empty();
  if (incomplete) std::cerr << "petalon: " << tree.incomplete << std::endl;
  keepUntilExit(std::move(tree));
  return incomplete ? ExitStatus::BadInput : ExitStatus::Success;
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
