// Children put in order before the layout: the graph built again in the new pre-order, with
// every node property following its node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/tree/ChildOrder.h"
#include "engine/tree/TreeIndex.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

// "name(child child ...)" of the whole tree, in the graph's child order, with each node's id.
std::string shape(const InputTree& tree) {
  // Rebuilt on each call because orderChildren may have replaced tree.graph, and an index
  // describes only the graph it was built from.
  const TreeIndex index(*tree.graph);
  std::string s;
  // A lambda cannot name itself, so it is handed to itself as the first argument. It recurses once
  // per level, which is fine for the few levels of these trees.
  const auto visit = [&](auto& self, std::uint32_t id) -> void {
    s += tree.names->getNodeValue(vlm::node(id)) + "#" + std::to_string(id);
    const auto children = index.children(id);
    // A leaf returns before the bracket is opened, so it prints as "x#3" and only inner nodes have
    // parentheses.
    if (children.empty()) return;
    s += '(';
    for (std::size_t k = 0; k < children.size(); ++k) {
      if (k) s += ' ';
      self(self, children[k]);
    }
    s += ')';
  };
  visit(visit, index.root());
  return s;
}

// By size, b counts as 1 + 2 = 3 although its own weight is 0. It ties with a, and the name puts a
// first. The negative leaf comes after every positive size and NaN after that. Ids are numbered
// again in pre-order, so c, read as node 5, becomes node 1.
TEST(ChildOrder, ChildrenInEachOrderWithIdsInTheNewPreorder) {
  // root: b (3, with y 1 and x 2), a (3), c (5), and NaN and negative leaves
  const std::vector<int> parents = {-1, 0, 1, 1, 0, 0, 0, 0};
  const std::vector<std::string> names = {"r", "b", "y", "x", "a", "c", "nan", "neg"};
  const std::vector<double> weights = {0, 0, 1, 2, 3, 5, std::nan(""), -1};
  struct Case {
    ChildOrder order;
    const char* expected;
  } cases[] = {
      {ChildOrder::Input, "r#0(b#1(y#2 x#3) a#4 c#5 nan#6 neg#7)"},
      {ChildOrder::Size, "r#0(c#1 a#2 b#3(x#4 y#5) neg#6 nan#7)"},
      {ChildOrder::Name, "r#0(a#1 b#2(x#3 y#4) c#5 nan#6 neg#7)"},
  };
  for (const Case& c : cases) {
    // A fresh tree for each order, since orderChildren changes the one it is given.
    InputTree tree = writertest::makeTree(parents, names, weights);
    orderChildren(tree, c.order);
    EXPECT_EQ(shape(tree), c.expected);
    // Weights follow their nodes.
    for (unsigned id = 0; id < tree.graph->numberOfNodes(); ++id) {
      const std::string& name = tree.names->getNodeValue(vlm::node(id));
      // Names are unique in this table, so a name leads back to the position the node was read at,
      // whatever its id is now.
      const auto at = std::find(names.begin(), names.end(), name) - names.begin();
      const double w = weights[static_cast<std::size_t>(at)];
      // NaN is unequal even to itself, so it needs its own check.
      if (std::isnan(w)) EXPECT_TRUE(std::isnan(tree.weights->getNodeValue(vlm::node(id))));
      else EXPECT_EQ(tree.weights->getNodeValue(vlm::node(id)), w) << name;
    }
    // The weights and names the tree points to are the new graph's.
    EXPECT_EQ(tree.graph->lookupProperty(tree.weights->getName()), tree.weights);
    EXPECT_EQ(tree.graph->lookupProperty("name"), tree.names);
  }
}

// Both nodes named "a" weigh 2 like b: the name puts them before b, and between themselves they
// keep the order they were read in, old ids 2 and 4. The gap comes last although its weight of 4
// is above theirs.
TEST(ChildOrder, TiesByNameThenAsReadAndKeptFieldsAndGapsFollow) {
  InputTree tree = writertest::makeTree({-1, 0, 0, 0, 0, 0}, {"r", "b", "a", "gap", "a", "z"}, {0, 2, 2, 4, 2, 9});
  auto* field = tree.graph->getLocalProperty<vlm::StringProperty>("region");
  // Each value spells the node's old id, so the new order can be read back from the field.
  for (unsigned id = 0; id < 6; ++id) field->setNodeValue(vlm::node(id), "f" + std::to_string(id));
  // Shorter than the six nodes: ids past the end count as no gap. After ordering, the vector
  // covers every node.
  tree.gaps = {false, false, false, true};
  orderChildren(tree, ChildOrder::Size);
  EXPECT_EQ(shape(tree), "r#0(z#1 a#2 a#3 b#4 gap#5)");
  // Looked up again because the rebuilt graph has its own property; the earlier pointer belongs to
  // the graph that was replaced.
  field = dynamic_cast<vlm::StringProperty*>(tree.graph->lookupProperty("region"));
  ASSERT_NE(field, nullptr);
  const char* fields[] = {"f0", "f5", "f2", "f4", "f1", "f3"};
  for (unsigned id = 0; id < 6; ++id) EXPECT_EQ(field->getNodeValue(vlm::node(id)), fields[id]) << id;
  EXPECT_EQ(tree.gaps, (std::vector<bool>{false, false, false, false, false, true}));
}

TEST(ChildOrder, ATreeInOrderOrNoTreeIsLeftAsItIs) {
  InputTree sorted = writertest::makeTree({-1, 0, 0}, {"r", "big", "small"}, {0, 5, 1});
  // Kept only to compare addresses: the same address afterwards means that no new graph was built.
  const vlm::Graph* before = sorted.graph.get();
  orderChildren(sorted, ChildOrder::Size);
  EXPECT_EQ(sorted.graph.get(), before);

  InputTree cycle = writertest::makeTree({-1, 0, 1}, {"r", "a", "b"}, {0, 1, 2});
  // Node 1 now has two parents, 0 and 2, and lies on the cycle 1 -> 2 -> 1, so the graph is no
  // longer a tree.
  cycle.graph->addEdge(vlm::node(2), vlm::node(1));
  before = cycle.graph.get();
  orderChildren(cycle, ChildOrder::Name);
  EXPECT_EQ(cycle.graph.get(), before);
}

TEST(ChildOrder, TheLayoutOfASortedTreeIsThatOfTheSameTreeReadInThatOrder) {
  // Already in size order: l 7, m 3 + 1 = 4, s 1, and p before q inside m. The JSON below holds
  // the same tree with the children reversed, so after ordering both should agree id by id.
  InputTree given = writertest::makeTree({-1, 0, 0, 2, 2, 0}, {"r", "l", "m", "p", "q", "s"}, {0, 7, 0, 3, 1, 1});
  InputTree tree = petalon::readJsonTree(R"({"name":"r","children":[{"name":"s","size":1},
      {"name":"m","children":[{"name":"q","size":1},{"name":"p","size":3}]},{"name":"l","size":7}]})",
                                         "test.json", "size");
  // Has to come before runLayout, which places children in the order the graph has at that moment.
  orderChildren(tree, ChildOrder::Size);
  runLayout(tree, false, PETALON_PLUGIN_PATH);
  runLayout(given, false, PETALON_PLUGIN_PATH);
  ASSERT_EQ(tree.graph->numberOfNodes(), 6u);
  for (unsigned id = 0; id < 6; ++id) {
    EXPECT_EQ(tree.names->getNodeValue(vlm::node(id)), given.names->getNodeValue(vlm::node(id)));
    EXPECT_EQ(writertest::polygons(tree)->getNodeValue(vlm::node(id)), writertest::polygons(given)->getNodeValue(vlm::node(id)));
  }
}

} // namespace
