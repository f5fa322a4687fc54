#pragma once

#include <ostream>

#include "engine/tree/InputTree.h"
#include "engine/picture/Picture.h"

namespace petalon {

// The picture planPicture() describes, drawn by cairo: a PNG image of sizePx pixels square
// (marked as dotsPerInch for viewers and printers), or a one-page PDF of sizePx points square.
// "cairo 1.16.0, libpng 1.6.39": the drawing libraries, as loaded (for --version).
std::string drawingLibraries();

void writePng(std::ostream& out, const InputTree& tree, const PictureOptions& options, double dotsPerInch);
void writePdf(std::ostream& out, const InputTree& tree, const PictureOptions& options);

} // namespace petalon
