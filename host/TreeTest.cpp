#include "host/TreeTest.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "host/Graph.h"
#include "host/GraphStorage.h"

namespace vlm {

namespace {

// For the root graph, whose nodes are all the storage's: true when every node but the root has
// exactly one incoming edge and following those edges upward from any node ends at the root,
// which with one edge fewer than nodes is the same as a walk from the root reaching every node
// once. Nodes are taken in id order, so the records are read in storage order, and a walk
// usually stops at once, at a parent already known to lead to the root.
bool parentsLeadToRoot(const GraphStorage& s, unsigned int root) {
  enum : unsigned char { UNKNOWN, ON_WALK, LEADS_TO_ROOT };
  const auto count = static_cast<unsigned int>(s.nodes.size());
  std::vector<unsigned char> state(count, UNKNOWN);
  state[root] = LEADS_TO_ROOT;
  for (unsigned int v = 0; v < count; ++v) {
    unsigned int u = v;
    while (state[u] == UNKNOWN) {
      const NodeRecord& record = s.nodes[u];
      if (record.inDegree != 1) return false;
      state[u] = ON_WALK;
      u = s.edges[record.firstIn].source;
    }
    if (state[u] == ON_WALK) return false; // the walk came back onto itself: a cycle
    for (unsigned int w = v; state[w] == ON_WALK; w = s.edges[s.nodes[w].firstIn].source) state[w] = LEADS_TO_ROOT;
  }
  return true;
}

} // namespace

bool TreeTest::isTree(const Graph* graph) {
  if (!graph || graph->numberOfNodes() == 0) return false;
  if (graph->numberOfEdges() != graph->numberOfNodes() - 1) return false;
  const node start = graph->rootNode();
  if (!start.isValid()) return false;
  // A root graph of this very class is checked through its storage, without an iterator per node.
  if (graph->isRoot() && typeid(*graph) == typeid(Graph)) return parentsLeadToRoot(*graph->storage, start.id);

  // One bit per node id, in plain words: indexing a std::vector<bool> goes through its bit
  // iterator, which costs more than the rest of the walk.
  const std::size_t ids = graph->getRoot()->numberOfNodes();
  std::vector<std::uint64_t> seenWords((ids + 63) / 64, 0);
  // True when id had been seen already; marks it seen.
  auto seenBefore = [&seenWords](unsigned int id) {
    std::uint64_t& word = seenWords[id >> 6];
    const std::uint64_t bit = std::uint64_t(1) << (id & 63);
    const bool was = (word & bit) != 0;
    word |= bit;
    return was;
  };
  std::vector<node> pending{start};
  seenBefore(start.id);
  unsigned int reached = 1;
  while (!pending.empty()) {
    const node n = pending.back();
    pending.pop_back();
    std::unique_ptr<Iterator<node>> children(graph->outNeighbours(n));
    while (children->hasNext()) {
      const node child = children->next();
      if (seenBefore(child.id)) return false;
      ++reached;
      pending.push_back(child);
    }
  }
  return reached == graph->numberOfNodes();
}

} // namespace vlm
