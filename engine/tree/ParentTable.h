#pragma once

#include <cstdint>
#include <vector>

#include "host/Graph.h"

namespace petalon {

// Each node's parent and, on request, its depth, in flat arrays indexed by node id: what the
// table writers need of the tree, at a third of a TreeIndex's memory and without its children
// or pre-order. On a tree (and a forest) the values are those of TreeIndex: nodes the root does
// not reach have depth 0. Built without recursion and without an iterator per node.
class ParentTable {
public:
  static constexpr std::uint32_t NONE = UINT32_MAX;

  explicit ParentTable(const vlm::Graph& graph, bool withDepths = true);

  std::uint32_t root() const { return rootId; }
  // One more than the largest node id.
  std::size_t idCount() const { return parents.size(); }
  std::uint32_t parent(std::uint32_t id) const { return parents[id]; }
  // Only when built with depths.
  std::uint32_t depth(std::uint32_t id) const { return depths[id]; }

private:
  void findDepths();

  std::uint32_t rootId = NONE;
  std::vector<std::uint32_t> parents, depths;
};

} // namespace petalon
