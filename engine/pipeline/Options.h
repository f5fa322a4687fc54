#pragma once

#include <cstdint>
#include <string>

#include "engine/input/DirectoryReader.h"
#include "engine/input/ReadOptions.h"
#include "engine/io/InputFile.h"
#include "engine/picture/Picture.h"

namespace petalon {

struct Format;

// What a run reads, lays out and writes with: everything a front end chose but where the tree
// comes from and where the output goes (the pipeline's Source and Destination).
struct Options {
  const Format* inputFormat = nullptr;  // a row of formats(); null: told by the source
  const Format* outputFormat = nullptr; // null: SVG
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
};

} // namespace petalon
