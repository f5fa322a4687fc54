// TreeTest::isTree: exactly one node without incoming edge, every node reached once from it.
#include <gtest/gtest.h>

#include <set>

#include "tests/host/HostTestSupport.h"

using namespace vlm;
using hosttest::drain;
using hosttest::makeGraph;

namespace {

using EdgeList = std::vector<std::pair<unsigned int, unsigned int>>;

struct TreeCase {
  const char* label;
  unsigned int nodes;
  EdgeList edges;
  bool tree;
  friend void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.label; }
};

class IsTree : public testing::TestWithParam<TreeCase> {};

// When the answer is yes, callers rely on the root reaching every node exactly once.
TEST_P(IsTree, OnRootGraph) {
  const TreeCase& c = GetParam();
  auto g = makeGraph(c.nodes, c.edges);
  ASSERT_EQ(TreeTest::isTree(g.get()), c.tree);
  if (!c.tree) return;
  std::multiset<unsigned int> seen;
  std::vector<node> pending{g->rootNode()};
  while (!pending.empty()) {
    node n = pending.back();
    pending.pop_back();
    seen.insert(n.id);
    for (node child : drain(g->outNeighbours(n))) pending.push_back(child);
  }
  ASSERT_EQ(seen.size(), c.nodes);
  for (unsigned int i = 0; i < c.nodes; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsTree,
    testing::Values(
        TreeCase{"singleNode", 1, {}, true},
        TreeCase{"chain", 4, {{0, 1}, {1, 2}, {2, 3}}, true},
        TreeCase{"star", 4, {{0, 1}, {0, 2}, {0, 3}}, true},
        TreeCase{"rootNotLowestId", 4, {{2, 0}, {2, 3}, {3, 1}}, true},
        TreeCase{"binary", 7, {{0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}, true},
        TreeCase{"empty", 0, {}, false},
        TreeCase{"twoIsolatedNodes", 2, {}, false},
        TreeCase{"forestOfTwoTrees", 5, {{0, 1}, {0, 2}, {3, 4}}, false},
        TreeCase{"cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, false},
        TreeCase{"selfLoop", 1, {{0, 0}}, false},
        TreeCase{"twoParentsDiamond", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, false},
        // As many edges as a tree, one node with two parents, so one node is never reached.
        TreeCase{"twoParentsOneRoot", 4, {{0, 1}, {0, 2}, {1, 2}}, false},
        TreeCase{"twoRootsOneChild", 3, {{0, 2}, {1, 2}}, false},
        TreeCase{"parallelEdges", 2, {{0, 1}, {0, 1}}, false},
        // Edge count of a tree, a root, but the rest is a cycle out of its reach.
        TreeCase{"rootPlusDisjointCycle", 4, {{0, 1}, {2, 3}, {3, 2}}, false},
        TreeCase{"rootPlusDisjointCycleOnly", 3, {{1, 2}, {2, 1}}, false},
        TreeCase{"reversedEdge", 3, {{0, 1}, {2, 1}}, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(IsTreeOnSubGraph, JudgesOnlyTheSubGraphsOwnElements) {
  // 0 -> 1 -> 2 -> 0 is a cycle; 0 -> 3 hangs off it.
  auto g = makeGraph(4, {{0, 1}, {1, 2}, {2, 0}, {0, 3}});
  ASSERT_FALSE(TreeTest::isTree(g.get()));

  Graph* tree = g->addSubGraph();
  tree->addEdge(edge(0));
  tree->addEdge(edge(1));
  tree->addEdge(edge(3));
  EXPECT_TRUE(TreeTest::isTree(tree));
  EXPECT_EQ(tree->rootNode(), node(0));

  Graph* forest = g->addSubGraph();
  forest->addEdge(edge(0));
  forest->addNode(node(3));
  EXPECT_FALSE(TreeTest::isTree(forest));

  Graph* empty = g->addSubGraph();
  EXPECT_FALSE(TreeTest::isTree(empty));

  Graph* single = g->addSubGraph();
  single->addNode(node(2));
  EXPECT_TRUE(TreeTest::isTree(single));
}

TEST(IsTreeOnSubGraph, ATreeCanHoldASubGraphThatIsNot) {
  auto g = makeGraph(5, {{0, 1}, {0, 2}, {2, 3}, {2, 4}});
  ASSERT_TRUE(TreeTest::isTree(g.get()));
  Graph* sub = g->addSubGraph();
  sub->addEdge(edge(0));
  sub->addEdge(edge(2));
  EXPECT_FALSE(TreeTest::isTree(sub));
}

TEST(IsTreeOnSubGraph, NullGraphIsNotATree) { EXPECT_FALSE(TreeTest::isTree(nullptr)); }

} // namespace
