#include "engine/tree/ParentTable.h"

#include <algorithm>

namespace petalon {

ParentTable::ParentTable(const vlm::Graph& graph, bool withDepths) {
  std::size_t count = 0;
  for (vlm::node n : graph.nodes()) count = std::max<std::size_t>(count, std::size_t(n.id) + 1);
  parents.assign(count, NONE);
  for (vlm::edge e : graph.edges()) {
    const std::uint32_t s = graph.source(e).id, t = graph.target(e).id;
    if (s < count && t < count) parents[t] = s;
  }
  const vlm::node r = graph.rootNode();
  if (r.isValid() && r.id < count) rootId = r.id;
  if (withDepths) findDepths();
}

// Each node's depth from its ancestors': a walk up to the first one whose depth is known marks
// the way, and a second walk sets the depths on it, so every node is visited about twice
// however deep the tree. A walk that ends at a node without parent other than the root, or
// runs into itself, has found nodes the root does not reach.
void ParentTable::findDepths() {
  constexpr std::uint32_t UNKNOWN = UINT32_MAX, ON_THE_WAY = UINT32_MAX - 1, UNREACHED = UINT32_MAX - 2;
  depths.assign(parents.size(), UNKNOWN);
  if (rootId != NONE) depths[rootId] = 0;
  for (std::uint32_t id = 0; id < depths.size(); ++id) {
    if (depths[id] != UNKNOWN) continue;
    std::uint32_t steps = 0, above = id;
    for (; above != NONE && depths[above] == UNKNOWN; above = parents[above], ++steps) depths[above] = ON_THE_WAY;
    const bool reached = above != NONE && depths[above] < UNREACHED;
    const std::uint32_t base = reached ? depths[above] : 0;
    for (std::uint32_t n = id; steps > 0; n = parents[n], --steps) depths[n] = reached ? base + steps : UNREACHED;
  }
  for (std::uint32_t& d : depths)
    if (d == UNREACHED) d = 0;
}

} // namespace petalon
