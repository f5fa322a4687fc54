/*
 * Sorts each node's children and, if any moved, rebuilds the graph so that ids follow the new
 * pre-order. The checks come first, then the sort into one flat array, the rebuild from a stack,
 * and the copying of properties and gaps through a new-to-old id map. The tree is changed only in
 * the last steps, so every early return leaves it as it was. inputTotals is not renumbered here
 * and has to be filled afterwards.
 */
#include "engine/tree/ChildOrder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/tree/InputTotals.h"
#include "engine/tree/TreeIndex.h"

namespace petalon {

namespace {

// Whether a goes before b among siblings (ids of the old graph).
struct SiblingBefore {
  ChildOrder order;
  const InputTree& tree;
  const std::vector<double>& totals;
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    const bool gapA = tree.isGap(a), gapB = tree.isGap(b);
    if (gapA != gapB) return gapB;
    if (gapA) return false;
    if (order == ChildOrder::Size) {
      // NaN sums sort as the smallest, so that the order is strict.
      const double wa = std::isnan(totals[a]) ? -HUGE_VAL : totals[a], wb = std::isnan(totals[b]) ? -HUGE_VAL : totals[b];
      if (wa != wb) return wa > wb;
    }
    // Without names the siblings compare equal, and the stable sort keeps them as read.
    if (!tree.names) return false;
    return tree.names->getNodeValue(vlm::node(a)) < tree.names->getNodeValue(vlm::node(b));
  }
};

} // namespace

void orderChildren(InputTree& tree, ChildOrder order) {
  if (order == ChildOrder::Input || !tree.graph) return;
  const vlm::Graph& graph = *tree.graph;
  const TreeIndex index(graph);
  // A root, every node reached and one edge fewer than nodes together make a tree; the rebuild
  // below relies on this to visit each node once.
  if (index.root() == TreeIndex::NONE || index.preorder().size() != graph.numberOfNodes() ||
      graph.numberOfEdges() + 1 != graph.numberOfNodes())
    return;
  std::vector<double> totals;
  if (order == ChildOrder::Size) {
    if (!tree.weights || !tree.names) return;
    InputTotals input = sumInputWeights(graph, *tree.weights, *tree.names);
    // The totals are incomplete after an overflow, so they cannot be sorted by.
    if (!input.overflowAt.empty()) return;
    totals = std::move(input.totals);
  }

  // Each node's children in the new order, and whether any moved.
  const SiblingBefore before{order, tree, totals};
  std::vector<std::uint32_t> sorted;
  sorted.reserve(graph.numberOfNodes());
  // The children of id run from sorted[firstChild[id]] up to, but not including,
  // sorted[firstChild[id + 1]]: child counts 2, 0, 1 give 0, 2, 2, 3.
  std::vector<std::uint32_t> firstChild(index.idCount() + 1, 0);
  bool moved = false;
  for (std::uint32_t id = 0; id < index.idCount(); ++id) {
    firstChild[id] = static_cast<std::uint32_t>(sorted.size());
    const auto children = index.children(id);
    const std::size_t begin = sorted.size();
    sorted.insert(sorted.end(), children.begin(), children.end());
    std::stable_sort(sorted.begin() + static_cast<std::ptrdiff_t>(begin), sorted.end(), before);
    moved = moved || !std::equal(children.begin(), children.end(), sorted.begin() + static_cast<std::ptrdiff_t>(begin));
  }
  firstChild[index.idCount()] = static_cast<std::uint32_t>(sorted.size());
  // Ids already in pre-order of the new order: nothing to build.
  if (!moved) return;

  // The new graph in pre-order: one stack of children still to add, the last pushed first out.
  std::unique_ptr<vlm::Graph> rebuilt(vlm::newGraph());
  rebuilt->reserve(graph.numberOfNodes(), graph.numberOfEdges());
  std::vector<vlm::node> newNode(index.idCount());
  // The copying below takes the index as the new node's id, so entries must be pushed in the order
  // nodes are added.
  std::vector<std::uint32_t> oldOf;
  oldOf.reserve(graph.numberOfNodes());
  struct Pending {
    std::uint32_t id;
    vlm::node parent;
  };
  std::vector<Pending> stack{{index.root(), vlm::node()}};
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    const vlm::node n = rebuilt->addNode();
    if (next.parent.isValid()) rebuilt->addEdge(next.parent, n);
    newNode[next.id] = n;
    oldOf.push_back(next.id);
    // Pushed last to first: for children B, C the stack gets C and then B, so B and its whole
    // subtree are numbered before C.
    for (std::uint32_t k = firstChild[next.id + 1]; k-- > firstChild[next.id];) stack.push_back({sorted[k], n});
  }

  for (const std::string& name : graph.localPropertyNames()) {
    vlm::PropertyInterface* from = graph.lookupProperty(name);
    std::unique_ptr<vlm::PropertyInterface> to(from->clonePrototype(rebuilt.get(), name));
    for (std::uint32_t id = 0; id < oldOf.size(); ++id) to->copy(vlm::node(id), vlm::node(oldOf[id]), from, true);
    rebuilt->registerLocalProperty(name, to.release());
  }
  if (!tree.gaps.empty()) {
    std::vector<bool> gaps(oldOf.size(), false);
    for (std::uint32_t id = 0; id < oldOf.size(); ++id) gaps[id] = tree.isGap(oldOf[id]);
    tree.gaps = std::move(gaps);
  }
  // Read before tree.graph is replaced: that destroys the old graph, and both pointers are then
  // looked up again by name in the new one.
  const std::string namesName = tree.names ? tree.names->getName() : std::string();
  const std::string weightsName = tree.weights ? tree.weights->getName() : std::string();
  tree.graph = std::move(rebuilt);
  tree.names = tree.names ? dynamic_cast<vlm::StringProperty*>(tree.graph->lookupProperty(namesName)) : nullptr;
  tree.weights = tree.weights ? dynamic_cast<vlm::DoubleProperty*>(tree.graph->lookupProperty(weightsName)) : nullptr;
}

} // namespace petalon
