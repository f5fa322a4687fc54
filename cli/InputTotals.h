#pragma once

#include <string>
#include <vector>

#include "host/Velmora.h"

namespace petalon {

// The numbers shown to people: by node id, the sum of the input's own weights of the leaves
// below it (a leaf's: its own), as read. The layout raises tiny and negative leaf weights to its
// floor and overwrites the weight property with sums of those, so this is taken before it runs.
// The graph must be a tree; ids it does not reach get 0.
std::vector<double> sumInputWeights(const vlm::Graph& graph, const vlm::DoubleProperty& weights);

// Where the positive leaf weights below a node first add up beyond the largest double (the
// deepest such node, as "a/b/c" from its names, the nearest few ancestors), or empty when no sum
// overflows. An infinite root would make every sector zero-wide.
std::string weightOverflow(const vlm::Graph& graph, const vlm::DoubleProperty& weights, const vlm::StringProperty& names);

} // namespace petalon
