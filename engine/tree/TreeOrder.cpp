#include "engine/tree/TreeOrder.h"

#include <algorithm>

namespace petalon {

TreeOrder::TreeOrder(const vlm::Graph& graph) {
  ChildLists children;
  build(graph, children);
}

TreeOrder::TreeOrder(const vlm::Graph& graph, ChildLists& children) { build(graph, children); }

void TreeOrder::build(const vlm::Graph& graph, ChildLists& children) {
  const std::vector<vlm::node>& nodes = graph.nodes();
  std::size_t count = 0;
  for (vlm::node n : nodes) count = std::max<std::size_t>(count, std::size_t(n.id) + 1);
  parents.assign(count, NONE);
  depths.assign(count, 0);
  std::vector<std::uint32_t>& childBegin = children.firstChild;
  std::vector<std::uint32_t>& childIds = children.childIds;
  childBegin.assign(count + 1, 0);

  // Children grouped by parent with a stable counting sort over the edges in id order, in
  // place: each parent's start serves as its fill cursor and ends up at the next one's start.
  const std::vector<vlm::edge>& edges = graph.edges();
  std::size_t kept = 0;
  // Edges whose targets only grow (as readers that add each node's edge with it make them)
  // come in the order of their targets, each its node's only edge: the parents say it all.
  bool targetsGrow = true;
  std::uint32_t lastTarget = 0;
  for (vlm::edge e : edges) {
    const std::uint32_t s = graph.source(e).id, t = graph.target(e).id;
    if (s >= count || t >= count) continue;
    ++childBegin[s + 1];
    parents[t] = s;
    targetsGrow = targetsGrow && (kept == 0 || t > lastTarget);
    lastTarget = t;
    ++kept;
  }
  for (std::size_t i = 0; i < count; ++i) childBegin[i + 1] += childBegin[i];
  childIds.resize(kept);
  if (targetsGrow) {
    for (std::uint32_t t = 0; t < count; ++t)
      if (parents[t] != NONE) childIds[childBegin[parents[t]]++] = t;
  } else {
    for (vlm::edge e : edges) {
      const std::uint32_t s = graph.source(e).id, t = graph.target(e).id;
      if (s < count && t < count) childIds[childBegin[s]++] = t;
    }
  }
  for (std::size_t i = count; i > 0; --i) childBegin[i] = childBegin[i - 1];
  childBegin[0] = 0;

  const vlm::node r = graph.rootNode();
  if (!r.isValid() || r.id >= count) return;
  rootId = r.id;
  order.reserve(nodes.size());
  std::vector<std::uint32_t> stack{rootId};
  // Reached marks guard against a graph that is not a tree after all.
  std::vector<bool> reached(count, false);
  reached[rootId] = true;
  while (!stack.empty()) {
    const std::uint32_t id = stack.back();
    stack.pop_back();
    order.push_back(id);
    const auto kids = children.of(id);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (reached[*it]) continue;
      reached[*it] = true;
      depths[*it] = depths[id] + 1;
      stack.push_back(*it);
    }
  }
}

} // namespace petalon
