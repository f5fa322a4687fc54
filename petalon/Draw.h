#pragma once

// A file's tree drawn into another file in one call, as `petalon INPUT -o OUTPUT` draws it: the
// same readers, layout and writers (through the engine's pipeline), the formats told by the names.
// Needs only the standard library. Link Petalon::petalon (CMake) or `pkg-config --libs petalon`.
//
//   petalon::draw("flare.json", "flare.svg");

#include <stdexcept>
#include <string>
#include <vector>

namespace petalon {

struct DrawOptions {
  double sizePx = 800;         // width and height of a picture (points for PDF)
  bool equalArea = false;      // rings of equal area round an empty centre, instead of the command's
                               // equal thickness round the root's disc
  std::string title;           // a title above the rings
  std::string modulePath;      // the layout module to load; empty: the one installed with the library
};

// Reads input (a JSON, CSV, TSV or ncdu file, compressed or not, or a directory) and writes output
// in the format its extension names (.svg, .png, .pdf, .html, .json, .tsv, ...), replaced only
// once it is whole. Returns the warnings of the run (what a user of the command reads on standard
// error). Throws std::invalid_argument when the output's name tells no format, std::runtime_error
// naming the file for an input that cannot be read or is no tree, a layout that cannot run and an
// output that cannot be written; the output is then left as it was.
std::vector<std::string> draw(const std::string& input, const std::string& output, const DrawOptions& options = {});

} // namespace petalon
