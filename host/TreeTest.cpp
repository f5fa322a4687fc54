#include "TreeTest.h"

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

  std::vector<bool> seen(graph->getRoot()->numberOfNodes(), false);
  std::vector<node> pending{start};
  seen[start.id] = true;
  unsigned int reached = 1;
  // A root graph of this very class is walked through its storage, without an iterator per node.
  const GraphStorage* storage = graph->isRoot() && typeid(*graph) == typeid(Graph) ? graph->storage.get() : nullptr;
  while (storage && !pending.empty()) {
    const node n = pending.back();
    pending.pop_back();
    for (unsigned int e = storage->nodes[n.id].firstOut; e != INVALID_ID; e = storage->edges[e].nextOut) {
      const unsigned int child = storage->edges[e].target;
      if (seen[child]) return false;
      seen[child] = true;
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
      if (seen[child.id]) return false;
      seen[child.id] = true;
      ++reached;
      pending.push_back(child);
    }
  }
  return reached == graph->numberOfNodes();
}

} // namespace vlm
