#pragma once

#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "engine/output/OutputDuringLayout.h"
#include "engine/tree/InputTree.h"

namespace petalon {

struct Options;

enum class Direction { Input, Output };

// One kind of input or output the engine knows. The table of them (formats()) is the only
// list: the front ends' options, guessing by extension, the "does not apply" checks and the
// pipeline read it. A new format is one reader or writer and one row.
struct Format {
  // A path ("-": standard input); messages a reader gives as it goes (a scan's) go to `messages`.
  using Read = InputTree (*)(const std::string& path, const Options&, std::ostream& messages);
  // Bytes held in memory, named so in messages.
  using ReadText = InputTree (*)(std::string_view text, const std::string& name, const Options&);
  using Write = void (*)(std::ostream&, const InputTree&, const Options&);
  using WriteDuringLayout = std::unique_ptr<OutputDuringLayout> (*)(std::ostream&, InputTree&, const Options&);

  std::string_view name; // as --input-format / --format take it
  Direction direction;
  // Lower-case name endings without the leading dot, longest match wins ("ncdu.json" over "json").
  std::initializer_list<std::string_view> extensions;
  // What messages call it: "SVG" in "applies only to SVG output".
  std::string_view label;
  // Long options that only make sense with this format; others give a usage error.
  std::span<const std::string_view> options;
  Read read = nullptr;   // inputs
  Write write = nullptr; // outputs
  // An output of the input tree as read, not of the drawing: the layout is not run, and a
  // directory scan is kept entry by entry for it (InputTree::diskUsage).
  bool writesInput = false;
  bool binary = false; // an output no terminal should be sent
  // An output of every value the layout stores; the others read only the sector polygons.
  bool writesWholeLayout = false;
  // Outputs that can be made while the layout runs (null when they cannot be this time: write()
  // then writes them afterwards).
  WriteDuringLayout writeDuringLayout = nullptr;
  // An input told by its content, for names that say nothing (standard input, pipes): its options
  // are those of the forms it may turn out to be, and messages name those forms instead.
  bool byContent = false;
  // Inputs that can be read from bytes in memory (not a directory).
  ReadText readText = nullptr;
  // What a run of this input needs from the heap at most, per byte of a file's size (0: unknown):
  // the command reserves it on huge pages (HugePageHeap.h).
  std::size_t heapPerInputByte = 0;
  // The widest picture of this output (0: no bound of the format's own).
  double maxSidePx = 0;
};

std::span<const Format> formats();

// The format of that name and direction, or null.
const Format* findFormat(Direction direction, std::string_view name);
// The format whose extension ends path (the longest such), or null.
const Format* formatForPath(Direction direction, std::string_view path);
// "svg, json or tsv" (or "svg|json|tsv" with "|" and "|"): one direction's format names.
std::string formatNames(Direction direction, std::string_view join = ", ", std::string_view lastJoin = " or ");
// Whether the option is one of the format's own.
bool takesOption(const Format& format, std::string_view option);
// "SVG output" / "JSON, CSV and TSV inputs": the formats that take the option.
std::string formatsTaking(std::string_view option);

} // namespace petalon
