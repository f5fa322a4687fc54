// The run refuses anything but a tree; the tree test takes a shortcut through the storage of a
// root graph. Both ways of judging must agree on every kind of near-tree.
#include <gtest/gtest.h>

#include <random>

#include "tests/plugin/PluginTestSupport.h"

using namespace plugintest;

namespace {

// The same graph judged as a root graph (storage shortcut) and as a sub-graph holding all of its
// elements (walk through the iterators).
void expectSameVerdict(vlm::Graph* g, const std::string& label) {
  vlm::Graph* all = g->addSubGraph();
  for (vlm::node n : g->nodes()) all->addNode(n);
  for (vlm::edge e : g->edges()) all->addEdge(e);
  EXPECT_EQ(vlm::TreeTest::isTree(g), vlm::TreeTest::isTree(all)) << label;
}

TEST(TreeCheck, StorageShortcutAgreesWithTheWalkOnDamagedTrees) {
  std::mt19937 rng(7);
  unsigned int trees = 0;
  for (unsigned int round = 0; round < 400; ++round) {
    const unsigned int n = 2 + rng() % 40;
    // Parents of any id, so that walks up from low ids pass through unchecked nodes.
    Edges edges;
    for (unsigned int v = 1; v < n; ++v) edges.emplace_back(rng() % v, v);
    std::vector<unsigned int> relabel(n);
    for (unsigned int i = 0; i < n; ++i) relabel[i] = i;
    std::shuffle(relabel.begin(), relabel.end(), rng);
    for (auto& [s, t] : edges) s = relabel[s], t = relabel[t];
    switch (round % 5) {
    case 0: break; // a tree
    case 1: edges[rng() % edges.size()].first = rng() % n; break; // one edge moved: cycle or second parent
    case 2: std::swap(edges[rng() % edges.size()].first, edges[rng() % edges.size()].second); break;
    case 3: edges[rng() % edges.size()] = {rng() % n, rng() % n}; break; // self-loops included
    case 4: std::swap(edges.back().first, edges.back().second); break; // one edge reversed
    }
    auto g = makeGraph(n, edges);
    trees += vlm::TreeTest::isTree(g.get());
    expectSameVerdict(g.get(), "round " + std::to_string(round));
  }
  // Both verdicts occur.
  EXPECT_GT(trees, 80u);
  EXPECT_LT(trees, 400u);
}

} // namespace
