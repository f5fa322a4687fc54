#include "engine/tree/InputTotals.h"

#include "engine/tree/TreeIndex.h"

#include <algorithm>
#include <cmath>

namespace petalon {

namespace {

// "a/b/c" from the names of n and its nearest ancestors.
std::string pathTo(std::uint32_t n, const TreeIndex& index, const vlm::StringProperty& names) {
  std::string path;
  for (int parts = 0; n != TreeIndex::NONE; n = index.parent(n), ++parts) {
    if (parts == 8) return ".../" + path;
    const std::string& name = names.getNodeValue(vlm::node(n));
    path = (name.empty() ? "#" + std::to_string(n) : name) + (path.empty() ? "" : "/" + path);
  }
  return path;
}

} // namespace

InputTotals sumInputWeights(const vlm::Graph& graph, const vlm::DoubleProperty& weights, const vlm::StringProperty& names) {
  const TreeIndex index(graph);
  InputTotals input{std::vector<double>(index.idCount(), 0.0), {}};
  std::vector<double> positive(index.idCount(), 0.0); // what the overflow is judged on
  const std::vector<std::uint32_t>& order = index.preorder();
  // Children come after their parent in pre-order: walked backwards, each node is complete
  // before it is added to its parent.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::uint32_t id = *it;
    if (index.children(id).empty()) {
      const double w = weights.getNodeValue(vlm::node(id));
      input.totals[id] = w;
      positive[id] = std::max(0.0, w);
    }
    if (std::isinf(positive[id])) {
      input.overflowAt = pathTo(id, index, names);
      return input;
    }
    const std::uint32_t parent = index.parent(id);
    if (parent != TreeIndex::NONE) {
      input.totals[parent] += input.totals[id];
      positive[parent] += positive[id];
    }
  }
  return input;
}

} // namespace petalon
