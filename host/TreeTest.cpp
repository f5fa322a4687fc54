#include "TreeTest.h"

#include <memory>
#include <vector>

#include "Graph.h"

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
