#pragma once

#include <ostream>
#include <string>

#include "engine/tree/InputTree.h"
#include "engine/picture/Picture.h"

namespace petalon {

// The picture planPicture() describes, drawn by cairo: a PNG image of sizePx pixels square
// (marked as dotsPerInch for viewers and printers), or a one-page PDF of sizePx points square.
// Both are planned with the cairo module's widths and drawn by it (CairoModule.h); a character
// no installed font has is said once on standard error.
void writePng(std::ostream& out, const InputTree& tree, const PictureOptions& options, double dotsPerInch);
void writePdf(std::ostream& out, const InputTree& tree, const PictureOptions& options);

// "cairo 1.16.0, Pango 1.50.12, HarfBuzz 6.0.0, libpng 1.6.39": the drawing libraries, as the
// cairo module loaded them (for --version).
std::string drawingLibraries();

} // namespace petalon
