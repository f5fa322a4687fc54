#pragma once

#include <ostream>

#include "engine/output/CairoModule.h"
#include "engine/picture/Picture.h"
#include "engine/tree/InputTree.h"
#include "engine/tree/TreeOrder.h"

namespace petalon {

// Draws the planned picture with cairo, as a PNG of sizePx pixels square (marked as dotsPerInch)
// or a one-page PDF of sizePx points square. widths must be the module's own
// (CairoModule::makeTextWidths), the ones the picture was planned with.
void drawCairoPicture(PictureKind kind, std::ostream& out, const InputTree& tree, const TreeOrder& index,
                      const Picture& picture, double dotsPerInch, TextWidths& widths);

} // namespace petalon
