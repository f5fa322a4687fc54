#include "cli/InputTotals.h"

#include "cli/output/TreeIndex.h"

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

} // namespace petalon
