/*
 * Sums leaf weights up a tree in one backward pass over its pre-order, without recursion, so a
 * deep tree cannot exhaust the stack. One function returns the sums of all nodes, the other stops
 * at the first sum that becomes infinite and names its place. In both, a weight on a node with
 * children is ignored.
 */
#include "cli/InputTotals.h"

#include "cli/output/TreeIndex.h"

#include <algorithm>
#include <cmath>

namespace petalon {

std::vector<double> sumInputWeights(const vlm::Graph& graph, const vlm::DoubleProperty& weights) {
  const TreeIndex index(graph);
  std::vector<double> totals(index.idCount(), 0.0);
  const std::vector<std::uint32_t>& order = index.preorder();
  // Children come after their parent in pre-order: walked backwards, each node is complete
  // before it is added to its parent.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::uint32_t id = *it;
    if (index.children(id).empty()) totals[id] = weights.getNodeValue(vlm::node(id));
    const std::uint32_t parent = index.parent(id);
    if (parent != TreeIndex::NONE) totals[parent] += totals[id];
  }
  return totals;
}

std::string weightOverflow(const vlm::Graph& graph, const vlm::DoubleProperty& weights, const vlm::StringProperty& names) {
  const TreeIndex index(graph);
  std::vector<double> sums(index.idCount(), 0.0);
  const std::vector<std::uint32_t>& order = index.preorder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::uint32_t id = *it;
    // Negative weights count as 0, so they cannot pull a sum back below the overflow.
    if (index.children(id).empty()) sums[id] = std::max(0.0, weights.getNodeValue(vlm::node(id)));
    // Tested before the sum reaches the parent, so no node below this one has overflowed.
    if (std::isinf(sums[id])) {
      std::string path;
      std::uint32_t n = id;
      for (int parts = 0; n != TreeIndex::NONE; n = index.parent(n), ++parts) {
        // Eight names are kept; ".../" is added only when a further ancestor exists.
        if (parts == 8) {
          path = ".../" + path;
          break;
        }
        const std::string& name = names.getNodeValue(vlm::node(n));
        path = (name.empty() ? "#" + std::to_string(n) : name) + (path.empty() ? "" : "/" + path);
      }
      return path;
    }
    const std::uint32_t parent = index.parent(id);
    if (parent != TreeIndex::NONE) sums[parent] += sums[id];
  }
  return {};
}

} // namespace petalon
