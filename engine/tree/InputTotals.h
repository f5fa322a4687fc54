#pragma once

#include <string>
#include <vector>

#include "host/Velmora.h"

namespace petalon {

// What the input's leaf weights add up to, taken in one walk before the layout runs (the layout
// raises tiny and negative leaf weights to its floor and overwrites the weight property with sums
// of those). The graph must be a tree; ids it does not reach get 0.
struct InputTotals {
  // The numbers shown to people: by node id, the sum of the input's own weights of the leaves
  // below it (a leaf's: its own), as read.
  std::vector<double> totals;
  // Where the positive leaf weights below a node first add up beyond the largest double (the
  // deepest such node, as "a/b/c" from its names, the nearest few ancestors), or empty when no
  // sum overflows; the totals are then left incomplete. An infinite root would make every sector
  // zero-wide.
  std::string overflowAt;
};

InputTotals sumInputWeights(const vlm::Graph& graph, const vlm::DoubleProperty& weights, const vlm::StringProperty& names);

} // namespace petalon
