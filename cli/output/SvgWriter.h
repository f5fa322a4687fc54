#pragma once

#include <ostream>
#include <string>

#include "cli/InputTree.h"

namespace petalon {

struct SvgOptions {
  int maxDepth = -1;     // deepest level drawn; -1 draws all
  double minAngle = 0.0; // sectors narrower than this (radians) are left out, and counted
  bool labels = true;
  std::string title;
};

// Draws the laid-out tree (its polygons, label paths and label sizes) as an SVG document.
void writeSvg(std::ostream& out, const InputTree& tree, const SvgOptions& options);
// The same drawing as a bare <svg> element, without the XML declaration, for embedding in a page.
void writeSvgElement(std::ostream& out, const InputTree& tree, const SvgOptions& options);

} // namespace petalon
