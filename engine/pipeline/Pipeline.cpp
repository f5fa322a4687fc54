/*
 * Carries a tree from a source to a destination: it checks the output, reads the input, orders the
 * children, runs the layout and writes the result. The source's kind decides whether a format's
 * read or readText is called, and the destination's kind decides whether the bytes go through an
 * AtomicOutput, to a descriptor or stream, or into a string. Failures are thrown as exceptions,
 * and a file is committed only after everything has been written to it. writeLaidOut() does the
 * writing part alone, for a tree that is already laid out.
 */
#include "engine/pipeline/Pipeline.h"

#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "engine/io/AtomicOutput.h"
#include "engine/io/InputError.h"
#include "engine/io/InputFile.h"
#include "engine/pipeline/PluginRunner.h"

namespace petalon {

Source Source::path(std::string path) { return Source(Kind::Path, std::move(path)); }

// Read by path like a file, so inputFormatFor() can still see whether it is a pipe: descriptor 3
// becomes "/dev/fd/3". It has to stay open until the pipeline has read it.
Source Source::descriptor(int fd) { return Source(Kind::Path, "/dev/fd/" + std::to_string(fd)); }

Source Source::bytes(std::string data, std::string name) {
  Source s(Kind::Bytes, std::move(name));
  s.bytes_ = std::move(data);
  return s;
}

Source Source::tree(InputTree tree) {
  // The name is taken before the next line moves the tree away.
  Source s(Kind::Tree, tree.source);
  s.tree_ = std::make_unique<InputTree>(std::move(tree));
  return s;
}

Destination Destination::path(std::string path) {
  // Standard output is written in order as a descriptor and never goes through AtomicOutput.
  if (path.empty() || path == "-") return descriptor(1, "standard output");
  return Destination(Kind::Path, std::move(path));
}

Destination Destination::descriptor(int fd, std::string name) {
  Destination d(Kind::Descriptor, std::move(name));
  d.fd_ = fd;
  return d;
}

Destination Destination::stream(std::ostream& out, std::string name) {
  Destination d(Kind::Stream, std::move(name));
  // Only the address is kept, so the stream has to outlive the destination.
  d.stream_ = &out;
  return d;
}

Destination Destination::memory() { return Destination(Kind::Memory, "memory"); }

Destination Destination::none() { return Destination(Kind::None, "nothing"); }

namespace {

// stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
// looked up does not.
bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A FIFO, a socket or a shell's <(...): a name that says nothing of what comes through it.
bool isPipe(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

const Format& outputFormatOf(const Options& options) {
  return options.outputFormat ? *options.outputFormat : *findFormat(Direction::Output, "svg");
}

// What the options ask of a format that it cannot give.
void checkOutput(const Format& format, const Options& options) {
  // An input row has no write function, so it has to be refused before anything calls through that
  // pointer.
  if (format.direction != Direction::Output) throw std::invalid_argument(std::string(format.name) + " is not an output format");
  if (format.maxSidePx > 0 && options.picture.sizePx > format.maxSidePx)
    throw OptionMismatch("--size: a " + std::string(format.label) + " is at most " + std::to_string(int(format.maxSidePx)) +
                         " pixels wide");
}

} // namespace

// Goes from the surest sign to the weakest. A directory is recognised before its name is looked
// at, so one called "data.json" is scanned. A telling extension wins even for a pipe.
const Format* inputFormatFor(const std::string& path) {
  if (path == "-") return findFormat(Direction::Input, "auto");
  if (isDirectory(path)) return findFormat(Direction::Input, "dir");
  const std::string_view named = withoutCompressionExtension(path);
  if (const Format* f = formatForPath(Direction::Input, named)) return f;
  // A shorter name means a compression extension was taken off and what remains told nothing, so
  // the content has to decide, as for a pipe. Any other unknown name gives null, which
  // SourceReader turns into an error.
  if (isPipe(path) || named.size() < path.size()) return findFormat(Direction::Input, "auto");
  return nullptr;
}

struct SourceReader {
  static InputTree read(Source& source, const Options& options, std::ostream& messages) {
    switch (source.kind_) {
    case Source::Kind::Path: {
      // A format the user chose wins over what the name suggests.
      const Format* format = options.inputFormat ? options.inputFormat : inputFormatFor(source.name_);
      if (!format) throw InputError(inputSourceName(source.name_) + ": cannot tell the input format from the name");
      return format->read(source.name_, options, messages);
    }
    case Source::Kind::Bytes: {
      // Bytes have no path to judge by, so without a chosen format their content decides. Choosing
      // dir ends in the error below, as it has no readText.
      const Format* format = options.inputFormat ? options.inputFormat : findFormat(Direction::Input, "auto");
      if (!format->readText)
        throw OptionMismatch(std::string(format->name) + " input reads " + std::string(format->label) + ", not bytes in memory");
      return format->readText(source.bytes_, source.name_, options);
    }
    case Source::Kind::Tree:
      if (!source.tree_) throw std::logic_error("the tree of a source was taken twice");
      return std::move(*source.tree_);
    }
    throw std::logic_error("unknown source");
  }
};

struct DestinationWriter {
  // An output written in order to a descriptor or a stream, or kept in memory.
  static void writeInOrder(const Destination& d, const Format& format, const InputTree& tree, const Options& options,
                           std::string* memory) {
    switch (d.kind_) {
    case Destination::Kind::Descriptor: {
      FdStreamBuf buf(d.fd_);
      std::ostream out(&buf);
      format.write(out, tree, options);
      out.flush();
      // A failed write may show only once the buffered bytes go out, so the result is tested after
      // both flushes.
      if (!buf.flushAll() || out.bad()) throw std::runtime_error(d.name_ + ": write failed: " + std::strerror(buf.errorNumber()));
      return;
    }
    case Destination::Kind::Stream:
      format.write(*d.stream_, tree, options);
      d.stream_->flush();
      if (d.stream_->bad()) throw std::runtime_error(d.name_ + ": write failed");
      return;
    case Destination::Kind::Memory: {
      std::ostringstream out;
      format.write(out, tree, options);
      *memory = std::move(out).str();
      return;
    }
    // Both callers deal with these two kinds themselves, so arriving here is a programming error.
    case Destination::Kind::Path:
    case Destination::Kind::None: break;
    }
    throw std::logic_error("not an output written in order");
  }

  static std::string write(const InputTree& tree, const Options& options, const Format& format, const Destination& d) {
    checkOutput(format, options);
    std::string memory;
    // The format has been checked by now, so an unsuitable one is refused even when nothing is to
    // be written.
    if (d.kind_ == Destination::Kind::None) return memory;
    if (d.kind_ == Destination::Kind::Path) {
      AtomicOutput::checkDestination(d.name_);
      AtomicOutput output(d.name_);
      format.write(output.stream(), tree, options);
      // Reached only if the writer did not throw.
      output.commit();
    } else {
      writeInOrder(d, format, tree, options, &memory);
    }
    return memory;
  }
};

// The order of the steps matters: what can be refused without the input is refused before it is
// read, the children are ordered before the layout divides the circle among them, and the output
// is committed last. The events are optional, and an empty one is skipped.
RunResult runPipeline(Source source, const Options& options, const Destination& destination, const RunEvents& events) {
  const auto starting = [&](const std::string& activity) {
    if (events.starting) events.starting(activity);
  };
  const auto done = [&](std::string_view phase, const InputTree& tree) {
    if (events.phaseDone) events.phaseDone(phase, tree);
  };
  const Format& format = outputFormatOf(options);
  const bool written = destination.kind() != Destination::Kind::None;
  if (written) checkOutput(format, options);
  const std::string input = source.kind() == Source::Kind::Path ? inputSourceName(source.name()) : source.name();
  // A destination that cannot be written is found before the input is read.
  if (destination.kind() == Destination::Kind::Path) AtomicOutput::checkDestination(destination.name());

  RunResult result;
  // A reference into the result, so the tree stays in one place while madeDuringLayout works with
  // it and is returned without another copy.
  InputTree& tree = result.tree;
  starting("reading " + input);
  tree = SourceReader::read(source, options, events.messages ? *events.messages : std::cerr);
  done("read", tree);

  // An export of a scan needs no drawing; other inputs still go through the layout's checks.
  result.laidOut = !(written && format.writesInput && tree.fromDirectory);
  if (result.laidOut) {
    if (options.unit) tree.unit = *options.unit;
    // Disk tools show the largest first; other inputs keep their order unless asked.
    orderChildren(tree, options.childOrder.value_or(tree.fromDirectory ? ChildOrder::Size : ChildOrder::Input));
  }
  // A file whose output can be made during the layout is opened before it (and discarded if the
  // layout fails).
  std::optional<AtomicOutput> output;
  // Declared after output so that it is destroyed first if something throws, as it writes to that
  // output's stream.
  std::unique_ptr<OutputDuringLayout> madeDuringLayout;
  // Only for a path, where an uncommitted output can still be dropped; bytes already sent to a
  // descriptor or stream cannot be taken back. The function may return null, and then write() runs
  // after the layout.
  if (result.laidOut && format.writeDuringLayout && destination.kind() == Destination::Kind::Path) {
    output.emplace(destination.name());
    madeDuringLayout = format.writeDuringLayout(output->stream(), tree, options);
  }
  if (result.laidOut) {
    starting("laying out the tree of " + input);
    // Without an output the caller gets the tree itself, so every value is kept. An SVG run keeps
    // only the polygons, a JSON or TSV run everything.
    const bool everything = !written || format.writesWholeLayout;
    runLayout(tree, options.equalThickness, options.pluginPath, everything ? LayoutKept::Everything : LayoutKept::Polygons);
    done("layout", tree);
  }
  // Comes after the layout, or straight after reading when there is none, and also when nothing is
  // written. If it throws, no file is committed.
  if (events.checked) events.checked(tree);

  if (!written) return result;
  starting("writing " + destination.name() + " from " + input);
  if (destination.kind() == Destination::Kind::Path) {
    // Already open if the output was begun before the layout.
    if (!output) output.emplace(destination.name());
    if (madeDuringLayout) {
      madeDuringLayout->finish();
      // Released before the commit, so that nothing still holds the stream by then.
      madeDuringLayout.reset();
    } else {
      format.write(output->stream(), tree, options);
    }
    output->commit();
  } else {
    // result.output is filled only for a memory destination and otherwise stays empty.
    DestinationWriter::writeInOrder(destination, format, tree, options, &result.output);
  }
  done("write", tree);
  return result;
}

// Runs no layout, so the tree has to hold whatever values the format reads. The returned string is
// empty unless the destination is memory.
std::string writeLaidOut(const InputTree& tree, const Options& options, const Format& format, const Destination& destination) {
  return DestinationWriter::write(tree, options, format, destination);
}

} // namespace petalon
