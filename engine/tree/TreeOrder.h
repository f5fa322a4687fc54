#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/Graph.h"

namespace petalon {

// Parents, depths and a pre-order of a tree, in flat arrays indexed by node id, built once
// without recursion (trees may be 100,000 levels deep) and without an iterator per node. The
// children are gathered only while it is built (TreeIndex keeps them): the pictures need none
// afterwards, and they are 8 MiB at 10^6 nodes.
class TreeOrder {
public:
  static constexpr std::uint32_t NONE = UINT32_MAX;

  explicit TreeOrder(const vlm::Graph& graph);

  std::uint32_t root() const { return rootId; }
  // One more than the largest node id.
  std::size_t idCount() const { return parents.size(); }
  std::uint32_t parent(std::uint32_t id) const { return parents[id]; }
  std::uint32_t depth(std::uint32_t id) const { return depths[id]; }
  // Every node reachable from the root, parents before children, children in edge-creation
  // order, as the graph's neighbour iterators give them.
  const std::vector<std::uint32_t>& preorder() const { return order; }

  // Each node's children in edge-creation order.
  struct ChildLists {
    std::vector<std::uint32_t> firstChild, childIds;
    std::span<const std::uint32_t> of(std::uint32_t id) const {
      return {childIds.data() + firstChild[id], childIds.data() + firstChild[id + 1]};
    }
  };

protected:
  // Leaves the children in `children`, for the caller to keep.
  TreeOrder(const vlm::Graph& graph, ChildLists& children);

private:
  void build(const vlm::Graph& graph, ChildLists& children);

  std::uint32_t rootId = NONE;
  std::vector<std::uint32_t> parents, depths, order;
};

} // namespace petalon
