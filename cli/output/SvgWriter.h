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

// Draws the laid-out tree (the run's "viewPolygonCoords", "viewLabelPaths", "viewLabelPathsSize").
void writeSvg(std::ostream& out, const InputTree& tree, const SvgOptions& options);

} // namespace petalon
