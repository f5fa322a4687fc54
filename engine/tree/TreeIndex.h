#pragma once

#include <cstdint>
#include <span>

#include "engine/tree/TreeOrder.h"

namespace petalon {

// A tree's order (TreeOrder) with each node's children kept.
// The lists are the first base, so that they exist before TreeOrder fills them.
class TreeIndex : private TreeOrder::ChildLists, public TreeOrder {
public:
  explicit TreeIndex(const vlm::Graph& graph) : TreeOrder(graph, static_cast<TreeOrder::ChildLists&>(*this)) {}

  // Children in edge-creation order, as the graph's neighbour iterators give them.
  std::span<const std::uint32_t> children(std::uint32_t id) const { return of(id); }
};

} // namespace petalon
