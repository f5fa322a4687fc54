#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/input/DirectoryReader.h"
#include "engine/input/ReadOptions.h"
#include "engine/io/InputFile.h"
#include "engine/picture/Picture.h"
#include "engine/text/WeightUnit.h"
#include "engine/tree/ChildOrder.h"

namespace petalon {

struct Format;

// What a run reads, lays out and writes with: everything a front end chose but where the tree
// comes from and where the output goes (the pipeline's Source and Destination).
struct Options {
  const Format* inputFormat = nullptr;  // a row of formats(); null: told by the source
  const Format* outputFormat = nullptr; // null: SVG
  ReadOptions read; // for JSON, table and ncdu inputs
  std::uint64_t maxInputBytes = DEFAULT_MAX_INPUT_BYTES;
  bool equalThickness = true; // rings of equal thickness (else of equal area), as the layout runs
  // Each node's children; none: the largest first for directories and ncdu or gdu exports, else
  // as the input has them.
  std::optional<ChildOrder> childOrder;
  // What the weights count; none: as the reader says (bytes for directories and ncdu exports).
  std::optional<WeightUnit> unit;
  // The explorer's first theme (the pictures' is picture.theme); none: the system's.
  std::optional<Theme> theme;
  // "branch", "depth" or a field of the input; readers keep a field of this name as a property.
  std::string colorBy = "branch";
  PictureOptions picture; // its colorBy is the one above
  double dotsPerInch = 96; // a PNG's physical density
  DirectoryOptions directory;
  std::string pluginPath; // empty: the module installed beside the command
  unsigned threads = 0;   // for the scan and other parallel work; 0: the cores available
};

} // namespace petalon
