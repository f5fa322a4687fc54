#include "TreeTest.h"

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "Graph.h"
#include "GraphStorage.h"

namespace vlm {

bool TreeTest::isTree(const Graph* graph) {
  if (!graph || graph->numberOfNodes() == 0) return false;
  if (graph->numberOfEdges() != graph->numberOfNodes() - 1) return false;
  const node start = graph->rootNode();
  if (!start.isValid()) return false;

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
  // A root graph of this very class is walked through its storage, without an iterator per node.
  const GraphStorage* storage = graph->isRoot() && typeid(*graph) == typeid(Graph) ? graph->storage.get() : nullptr;
  while (storage && !pending.empty()) {
    const node n = pending.back();
    pending.pop_back();
    for (unsigned int e = storage->nodes[n.id].firstOut; e != INVALID_ID; e = storage->edges[e].nextOut) {
      const unsigned int child = storage->edges[e].target;
      if (seenBefore(child)) return false;
      ++reached;
      pending.push_back(node(child));
    }
  }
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
