#pragma once

// The order of each node's children, which the layout draws clockwise from the top: as the input
// gave them, the largest first (as disk tools and plotly show them), or by name.

#include "engine/tree/InputTree.h"

namespace petalon {

enum class ChildOrder {
  Input, // as read (d3 and the layout's reference keep it)
  Size,  // the largest first by the input's own weights summed, ties by name, then as read
  Name,  // by the bytes of the names, ties as read
};

// Puts every node's children of tree.graph in that order. The graph is built again with the
// nodes numbered in the new pre-order (ids in order, as readers make them), every node property
// copied and names, weights and gaps following; a tree already in that order is left as it is.
// Gaps (--branch-values total) stay after their siblings. A graph that is not a tree, or whose
// weights add up past the largest number, is left for the layout to refuse.
void orderChildren(InputTree& tree, ChildOrder order);

} // namespace petalon
