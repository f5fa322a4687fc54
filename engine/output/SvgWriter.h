#pragma once

#include <ostream>

#include "engine/tree/InputTree.h"
#include "engine/picture/Picture.h"

namespace petalon {

// Draws the laid-out tree as an SVG document: the picture planPicture() describes.
void writeSvg(std::ostream& out, const InputTree& tree, const PictureOptions& options);
// The same drawing as a bare <svg> element, without the XML declaration, for embedding in a page.
void writeSvgElement(std::ostream& out, const InputTree& tree, const PictureOptions& options);
// A picture already planned for this tree and index.
void writeSvgPicture(std::ostream& out, const InputTree& tree, const TreeOrder& index, const Picture& picture,
                     const PictureOptions& options);

} // namespace petalon
