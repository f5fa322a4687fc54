#pragma once

#include <ostream>

#include "engine/tree/InputTree.h"
#include "engine/picture/Picture.h"

namespace petalon {

// The picture planPicture() describes, drawn by cairo: a PNG image of sizePx pixels square
// (marked as dotsPerInch for viewers and printers), or a one-page PDF of sizePx points square.
void writePng(std::ostream& out, const InputTree& tree, const PictureOptions& options, double dotsPerInch);
void writePdf(std::ostream& out, const InputTree& tree, const PictureOptions& options);

} // namespace petalon
