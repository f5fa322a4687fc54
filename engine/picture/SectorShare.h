#pragma once

#include <vector>

#include "engine/tree/TreeOrder.h"
#include "host/DoubleProperty.h"

namespace petalon {

// Where a sector starts and ends, as shares of the whole circle: 0 at the top, growing clockwise
// on screen, the root spanning [0, 1].
struct SectorShare {
  double start = 0, end = 0;
  double width() const { return end - start; }
};

// Every reachable node's share by the layout's own rule and arithmetic: the root spans the whole
// circle, and each node's span is divided among its children in order, in proportion to their
// weights (the subtree weights a layout run leaves in the weight property). Indexed by node id;
// nodes the root does not reach keep {0, 0}.
std::vector<SectorShare> sectorShares(const TreeOrder& index, const vlm::DoubleProperty& subtreeWeights);

} // namespace petalon
