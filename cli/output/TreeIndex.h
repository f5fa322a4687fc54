#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/Graph.h"

namespace petalon {

// Parents, children, depths and a pre-order of a tree, in flat arrays indexed by node id, built
// once without recursion (trees may be 100,000 levels deep) and without an iterator per node.
class TreeIndex {
public:
  static constexpr std::uint32_t NONE = UINT32_MAX;

  explicit TreeIndex(const vlm::Graph& graph);

  std::uint32_t root() const { return rootId; }
  // One more than the largest node id.
  std::size_t idCount() const { return parents.size(); }
  std::uint32_t parent(std::uint32_t id) const { return parents[id]; }
  std::uint32_t depth(std::uint32_t id) const { return depths[id]; }
  // Children in edge-creation order, as the graph's neighbour iterators give them.
  std::span<const std::uint32_t> children(std::uint32_t id) const {
    return {childIds.data() + childBegin[id], childIds.data() + childBegin[id + 1]};
  }
  // Every node reachable from the root, parents before children, children in order.
  const std::vector<std::uint32_t>& preorder() const { return order; }

private:
  std::uint32_t rootId = NONE;
  std::vector<std::uint32_t> parents, depths, childBegin, childIds, order;
};

} // namespace petalon
