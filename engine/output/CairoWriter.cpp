/*
 * Plans a picture of a tree and has the cairo module draw it as PNG or PDF. Planning and drawing
 * share one widths object from that module, so labels are laid out by the measure they are drawn
 * with.
 */
#include "engine/output/CairoWriter.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/output/CairoModule.h"
#include "engine/tree/TreeOrder.h"

namespace petalon {

namespace {

void writePicture(PictureKind kind, std::ostream& out, const InputTree& tree, const PictureOptions& options,
                  double dotsPerInch) {
  const CairoModule& module = cairoModule();
  const std::unique_ptr<TextWidths> widths = module.makeTextWidths();
  const TreeOrder index(*tree.graph);
  const Picture picture = planPicture(tree, index, options, *widths);
  module.drawPicture(kind, out, tree, index, picture, dotsPerInch, *widths);
  reportUnshownCharacters(*widths, "drawn as boxes");
}

} // namespace

void writePng(std::ostream& out, const InputTree& tree, const PictureOptions& options, double dotsPerInch) {
  writePicture(PictureKind::Png, out, tree, options, dotsPerInch);
}

void writePdf(std::ostream& out, const InputTree& tree, const PictureOptions& options) {
  // At 72 dots per inch one dot is one PDF point.
  writePicture(PictureKind::Pdf, out, tree, options, 72);
}

std::string drawingLibraries() {
  try {
    return cairoModule().libraries();
  } catch (const std::runtime_error&) {
    // A runtime_error becomes plain text here, whereas writePicture lets it reach the caller.
    return "no picture module";
  }
}

} // namespace petalon
