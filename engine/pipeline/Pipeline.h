#pragma once

// The pipeline as one call. A front end gives a source, options and a destination; runPipeline()
// reads the tree, lays it out with the "Petalon" algorithm through the host's plug-in registry and
// writes one output, with the streaming, the threads and the atomic replacement the command has.
// The command (cli/) and the Python module are its front ends; neither calls a reader, the layout
// or a writer itself.
//
//   RunResult r = runPipeline(Source::path("flare.json"), options, Destination::path("flare.svg"));
//   RunResult v = runPipeline(Source::bytes(text, "<data>"), options, Destination::none());
//   LayoutResult values(*v.tree.graph);  // the layout's values, without a file
//   std::string png = writeLaidOut(v.tree, options, *findFormat(Direction::Output, "png"),
//                                  Destination::memory());

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "engine/pipeline/Formats.h"
#include "engine/pipeline/Options.h"
#include "engine/tree/InputTree.h"

namespace petalon {

// Where a run's tree comes from (moved into the run, which may lay out a tree source in place).
class Source {
public:
  enum class Kind { Path, Bytes, Tree };

  // A file, a FIFO, a directory or a device; "-" is standard input. Read in options.inputFormat,
  // or in the format its name or content shows (inputFormatFor).
  static Source path(std::string path);
  // What an open descriptor holds to its end (it is not closed), as /dev/fd/N.
  static Source descriptor(int fd);
  // Bytes in memory in options.inputFormat's form (JSON, CSV, TSV or ncdu; null or auto: told by
  // the content), named so in messages. Not decompressed.
  static Source bytes(std::string data, std::string name);
  // A tree built in memory (by engine/input's readers of columns and objects, or by hand): laid
  // out and written as it is.
  static Source tree(InputTree tree);

  Kind kind() const { return kind_; }
  // The path, or the name of the bytes or of the tree.
  const std::string& name() const { return name_; }

private:
  friend struct SourceReader;
  Source(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  Kind kind_;
  std::string name_;
  std::string bytes_;
  std::unique_ptr<InputTree> tree_;
};

// Where a run's output goes.
class Destination {
public:
  enum class Kind { Path, Descriptor, Stream, Memory, None };

  // A file, replaced only once the whole output is written (AtomicOutput); a FIFO, a device or
  // /dev/fd/N is written in order. "-" is standard output.
  static Destination path(std::string path);
  // An open descriptor (it is not closed), written in order and named so in messages.
  static Destination descriptor(int fd, std::string name);
  // The caller's stream, flushed at the end and named so in messages. A failed run may have
  // written part of an output to it.
  static Destination stream(std::ostream& out, std::string name);
  // The output's bytes, in RunResult::output.
  static Destination memory();
  // No output: the tree is laid out with every value the layout makes kept on its graph
  // (LayoutResult), to be read, or written with writeLaidOut().
  static Destination none();

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }

private:
  friend struct DestinationWriter;
  Destination(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
  Kind kind_;
  std::string name_;
  int fd_ = -1;
  std::ostream* stream_ = nullptr;
};

// What a front end hears of a run as it goes. Each callback may be empty; one that throws stops
// the run, and no file destination is then written.
struct RunEvents {
  // Before each phase: what the run is doing ("reading x.json", "laying out the tree of x.json",
  // "writing x.svg from x.json"), for a message should it fail.
  std::function<void(const std::string& activity)> starting;
  // After each phase ("read", "layout", "write"), with the tree as it is then.
  std::function<void(std::string_view phase, const InputTree& tree)> phaseDone;
  // Once the input has passed the layout's checks, before anything is written: the time to say
  // tree.warnings (a refused input gets only its error).
  std::function<void(const InputTree& tree)> checked;
  // Where a reader's messages go while it reads (a scan's unreadable entries and progress);
  // null: standard error.
  std::ostream* messages = nullptr;
};

struct RunResult {
  // The tree as read and laid out: its graph, names, weights, the layout's values, warnings and
  // what could not be read (incomplete).
  InputTree tree;
  bool laidOut = false; // false: an export of a scan, written as it was read
  std::string output;   // the bytes of a Destination::memory() run
  bool complete() const { return tree.incomplete.empty(); }
};

// Reads, lays out and writes. Throws InputError for an input that cannot be read or is no tree,
// OptionMismatch for an option the input or the output has no use for (a usage error),
// LayoutError when the layout cannot run or refuses the tree, std::runtime_error naming the
// destination when it cannot be written.
RunResult runPipeline(Source source, const Options& options, const Destination& destination,
                      const RunEvents& events = {});

// Writes a tree that a Destination::none() run laid out, in the format, to the destination;
// returns the bytes of a Destination::memory() one. Throws as runPipeline().
std::string writeLaidOut(const InputTree& tree, const Options& options, const Format& format,
                         const Destination& destination);

// The format of the input at path as the command tells it: a directory; else the name's
// extension, less a .gz or .zst one; else by the content (auto) for standard input, pipes and
// compressed files. Null when none.
const Format* inputFormatFor(const std::string& path);

} // namespace petalon
