// Graph topology: element order, sub-graph membership and the sub-graph hierarchy.
#include <gtest/gtest.h>

#include "tests/host/HostTestSupport.h"

using namespace vlm;
using hosttest::drain;
using hosttest::ids;
using hosttest::makeGraph;

namespace {

using Ids = std::vector<unsigned int>;

TEST(GraphOrder, NodesAndEdgesComeInIncreasingIdOrder) {
  // The edges get ids 0, 1 and 2 in the order listed, whatever their end nodes, so edge 0 runs
  // from 3 to 1.
  auto g = makeGraph(6, {{3, 1}, {0, 5}, {2, 4}});
  EXPECT_EQ(ids(drain(g->allNodes())), (Ids{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ids(drain(g->allEdges())), (Ids{0, 1, 2}));
  EXPECT_EQ(g->source(edge(0)), node(3));
  EXPECT_EQ(g->target(edge(0)), node(1));
}

// Children come in edge-creation order, not id order, and the same order on every call, also
// when edges of other nodes were created in between.
TEST(GraphOrder, OutNeighboursFollowEdgeCreationOrderEveryCall) {
  auto g = makeGraph(9, {{0, 5}, {1, 8}, {0, 2}, {0, 7}, {1, 3}, {0, 1}});
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(ids(drain(g->outNeighbours(node(0)))), (Ids{5, 2, 7, 1})) << "call " << call;
    EXPECT_EQ(ids(drain(g->outNeighbours(node(1)))), (Ids{8, 3})) << "call " << call;
  }
  // The edges of node 1 took ids 1 and 4 in between, which leaves 0, 2, 3 and 5 for node 0.
  EXPECT_EQ(ids(drain(g->outEdges(node(0)))), (Ids{0, 2, 3, 5}));
  EXPECT_EQ(ids(drain(g->inNeighbours(node(1)))), (Ids{0}));
  EXPECT_TRUE(drain(g->outNeighbours(node(4))).empty());
  EXPECT_EQ(g->outDegree(node(0)), 4u);
  EXPECT_EQ(g->outDegree(node(4)), 0u);
  EXPECT_EQ(g->inDegree(node(1)), 1u);
}

// Many iterators alive at once, advanced in turn and deleted out of order, each keep their own place.
TEST(GraphOrder, IteratorsAliveTogetherStayIndependent) {
  // Parents take ids 0 to 299 and the children follow: child k of parent p is 300 + 3p + k, so
  // parent 2 has 306, 307 and 308.
  constexpr unsigned int parents = 300, fanOut = 3;
  std::unique_ptr<Graph> g(newGraph());
  for (unsigned int i = 0; i < parents * (fanOut + 1); ++i) g->addNode();
  for (unsigned int p = 0; p < parents; ++p)
    for (unsigned int k = 0; k < fanOut; ++k) g->addEdge(node(p), node(parents + p * fanOut + k));
  // The second round creates its iterators after the first has released its own, so reused
  // iterator storage is covered too.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::unique_ptr<Iterator<node>>> its;
    for (unsigned int p = 0; p < parents; ++p) its.emplace_back(g->outNeighbours(node(p)));
    // The outer loop runs over the children, so each iterator moves one step before any of them
    // moves a second.
    for (unsigned int k = 0; k < fanOut; ++k)
      for (unsigned int p = 0; p < parents; ++p) {
        ASSERT_TRUE(its[p]->hasNext());
        ASSERT_EQ(its[p]->next().id, parents + p * fanOut + k);
      }
    // Destroys the even iterators while the odd ones live on, which leaves gaps between live
    // iterators.
    for (unsigned int p = 0; p < parents; p += 2) {
      EXPECT_FALSE(its[p]->hasNext());
      its[p].reset();
    }
    // A new iterator may land in storage just released; the odd ones must still report their end
    // afterwards.
    std::unique_ptr<Iterator<node>> fresh(g->allNodes());
    EXPECT_EQ(fresh->next().id, 0u);
    for (unsigned int p = 1; p < parents; p += 2) EXPECT_FALSE(its[p]->hasNext());
  }
}

TEST(GraphOrder, IdsOutsideTheGraphHaveNoNeighbours) {
  auto g = makeGraph(2, {{0, 1}});
  // One id just past the last node, one far past it, and the invalid handle: all three must give
  // empty results.
  for (node n : {node(2), node(1000), node()}) {
    EXPECT_TRUE(drain(g->outNeighbours(n)).empty());
    EXPECT_TRUE(drain(g->inEdges(n)).empty());
    EXPECT_EQ(g->outDegree(n), 0u);
    EXPECT_EQ(g->inDegree(n), 0u);
    EXPECT_FALSE(g->containsNode(n));
  }
  // An unknown edge gives an invalid node as its source, so callers can test the result with
  // isValid.
  EXPECT_FALSE(g->source(edge(7)).isValid());
  EXPECT_FALSE(g->containsEdge(edge()));
}

TEST(GraphOrder, HandlesCompareAndHashById) {
  EXPECT_FALSE(node().isValid());
  // The largest unsigned value marks an invalid handle, which leaves 4294967294 as the highest
  // usable id.
  EXPECT_EQ(node().id, 4294967295u);
  EXPECT_TRUE(node(0).isValid());
  EXPECT_LT(node(1), node(2));
  // Equal handles must hash alike, or lookups in unordered containers would miss them.
  EXPECT_EQ(std::hash<node>{}(node(7)), std::hash<node>{}(node(7)));
  EXPECT_NE(edge(3), edge(4));
}

// A node is a root when no edge of *this* graph enters it.
struct RootCase {
  const char* label;
  unsigned int nodes;
  std::vector<std::pair<unsigned int, unsigned int>> edges;
  unsigned int expected; // INVALID_ID: none
  // Lets the test framework print the label in its messages instead of the raw bytes of the
  // struct.
  friend void PrintTo(const RootCase& c, std::ostream* os) { *os << c.label; }
};

class RootNode : public testing::TestWithParam<RootCase> {};

TEST_P(RootNode, IsTheLowestIdWithoutIncomingEdge) {
  const RootCase& c = GetParam();
  auto g = makeGraph(c.nodes, c.edges);
  // Comparing the bare id lets INVALID_ID stand for "no root" in the table.
  EXPECT_EQ(g->rootNode().id, c.expected);
}

// With edges 3 to 0 and 1 to 2, nodes 1 and 3 are both free of incoming edges and the lower one
// wins. A self-loop counts as an incoming edge, so node 0 in the last case is no root. The labels
// become test names and must stay unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootNode,
    testing::Values(RootCase{"empty", 0, {}, INVALID_ID}, RootCase{"single", 1, {}, 0},
                    RootCase{"chainBackwards", 3, {{2, 1}, {1, 0}}, 2},
                    RootCase{"twoCandidates", 4, {{3, 0}, {1, 2}}, 1},
                    RootCase{"cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, INVALID_ID},
                    RootCase{"selfLoopThenRoot", 2, {{0, 0}, {0, 1}}, INVALID_ID}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SubGraphRoot, EdgesOutsideTheSubGraphDoNotCount) {
  auto g = makeGraph(3, {{0, 1}, {1, 2}});
  Graph* sub = g->addSubGraph();
  sub->addNode(node(2));
  sub->addNode(node(1));
  // In g an edge from 0 enters node 1, but that edge is not in the sub-graph. Both members are
  // candidates here, and 1 is the lower.
  EXPECT_EQ(sub->rootNode(), node(1));
  sub->addEdge(edge(1));
  EXPECT_EQ(sub->rootNode(), node(1));
  EXPECT_EQ(sub->inDegree(node(2)), 1u);
  EXPECT_EQ(sub->inDegree(node(1)), 0u);
  EXPECT_EQ(g->inDegree(node(1)), 1u);
}

// root ─┬─ a ── aa ── aaa
//       └─ b
class SubGraphs : public testing::Test {
protected:
  // Edge ids 0 to 4 follow the list, so edge 2 is 1 to 3. The sub-graphs start without members,
  // and each test adds what it needs.
  void SetUp() override {
    root = makeGraph(6, {{0, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}});
    a = root->addSubGraph("a");
    b = root->addSubGraph("b");
    aa = a->addSubGraph("aa");
    aaa = aa->addSubGraph("aaa");
  }
  // Only the root is held by an owning pointer; the sub-graph pointers below must not be deleted
  // by a test.
  std::unique_ptr<Graph> root;
  Graph *a = nullptr, *b = nullptr, *aa = nullptr, *aaa = nullptr;
};

TEST_F(SubGraphs, HierarchyLinks) {
  EXPECT_EQ(aaa->getSuperGraph(), aa);
  EXPECT_EQ(aaa->getRoot(), root.get());
  // The root is its own super-graph, so a walk upwards has to stop when the graph repeats, not at
  // null.
  EXPECT_EQ(root->getSuperGraph(), root.get());
  EXPECT_EQ(root->getRoot(), root.get());
  EXPECT_EQ(aa->getName(), "aa");
  EXPECT_EQ(a->numberOfNodes(), 0u);
}

TEST_F(SubGraphs, ContainsSubgraphOnlyStrictlyBelow) {
  std::unique_ptr<Graph> other(newGraph());
  Graph* otherSub = other->addSubGraph();
  struct Case {
    const char* label;
    Graph* outer;
    const Graph* inner;
    bool expected;
  } cases[] = {
      {"root-child", root.get(), a, true},     {"root-depth3", root.get(), aaa, true},
      {"child-depth2", a, aaa, true},          {"parent-child", aa, aaa, true},
      {"self", a, a, false},                   {"rootSelf", root.get(), root.get(), false},
      {"sibling", a, b, false},                {"siblingsChild", b, aa, false},
      {"ancestor", aa, a, false},              {"rootFromBelow", aaa, root.get(), false},
      {"otherHierarchy", root.get(), otherSub, false}, {"null", root.get(), nullptr, false},
  };
  // A graph does not contain itself, and neither siblings, ancestors, other hierarchies nor null
  // count as below it.
  for (const Case& c : cases) EXPECT_EQ(c.outer->containsSubgraph(c.inner), c.expected) << c.label;
}

TEST_F(SubGraphs, AddNodeTakesAnElementOfTheSuperGraphOnly) {
  // Collects the error text of the refused call, which is examined at the end.
  hosttest::CapturedDiagnostics diagnostics;
  a->addNode(node(4));
  a->addNode(node(1));
  a->addNode(node(4)); // twice: still one member
  aa->addNode(node(1));
  aa->addNode(node(2)); // not in a: refused
  // Added as 4, 1, 4, yet listed once each and by increasing id.
  EXPECT_EQ(ids(drain(a->allNodes())), (Ids{1, 4}));
  EXPECT_EQ(ids(drain(aa->allNodes())), (Ids{1}));
  EXPECT_FALSE(aa->containsNode(node(2)));
  EXPECT_FALSE(b->containsNode(node(1)));
  EXPECT_EQ(root->numberOfNodes(), 6u);
  EXPECT_NE(diagnostics.errorText().find("super-graph"), std::string::npos);
}

TEST_F(SubGraphs, AddEdgeBringsBothEndsAndStaysOutOfOtherGraphs) {
  a->addEdge(edge(2)); // 1 -> 3
  a->addEdge(edge(0)); // 0 -> 1
  EXPECT_EQ(ids(drain(a->allEdges())), (Ids{0, 2}));
  EXPECT_EQ(ids(drain(a->allNodes())), (Ids{0, 1, 3}));
  EXPECT_EQ(a->numberOfEdges(), 2u);
  // Edges of the root that are not in the sub-graph are invisible from it.
  EXPECT_EQ(ids(drain(a->outNeighbours(node(0)))), (Ids{1}));
  // Node 0 has edges to 1 and 2 in the root, but a holds the first alone, so the degree is 1 here
  // and 2 there.
  EXPECT_EQ(a->outDegree(node(0)), 1u);
  EXPECT_EQ(root->outDegree(node(0)), 2u);
  EXPECT_FALSE(b->containsEdge(edge(0)));
  // Membership is not passed down: aa lies below a and still lacks the edge.
  EXPECT_FALSE(aa->containsEdge(edge(0)));
}

TEST_F(SubGraphs, NewElementsOfASubGraphAppearFromTheRootDownToIt) {
  // Adding to the deepest graph must also add the node to each graph above it, since a member has
  // to belong to the super-graph as well.
  const node n = aaa->addNode();
  EXPECT_EQ(n.id, 6u); // ids stay dense in creation order
  for (Graph* g : {root.get(), a, aa, aaa}) EXPECT_TRUE(g->containsNode(n)) << g->getName();
  EXPECT_FALSE(b->containsNode(n));

  const node m = aa->addNode();
  // Both ends are members of aa: n came in by way of aaa, m directly. The edge goes up to the root
  // but not down to aaa, so n has a neighbour in aa and none in aaa.
  const edge e = aa->addEdge(n, m);
  ASSERT_TRUE(e.isValid());
  for (Graph* g : {root.get(), a, aa}) EXPECT_TRUE(g->containsEdge(e)) << g->getName();
  EXPECT_FALSE(aaa->containsEdge(e));
  EXPECT_FALSE(aaa->containsNode(m));
  EXPECT_EQ(ids(drain(aa->outNeighbours(n))), (Ids{m.id}));
  EXPECT_TRUE(drain(aaa->outNeighbours(n)).empty());
}

TEST_F(SubGraphs, AddEdgeBetweenNonMembersIsRefused) {
  hosttest::CapturedDiagnostics diagnostics;
  a->addNode(node(0));
  // Node 0 is a member and node 5 is not: one end outside is enough for a refusal.
  EXPECT_FALSE(a->addEdge(node(0), node(5)).isValid());
  // The refusal must leave the root unchanged too, with no edge created there.
  EXPECT_EQ(root->numberOfEdges(), 5u);
  EXPECT_FALSE(diagnostics.errorText().empty());
}

TEST_F(SubGraphs, MembersAddedOutOfOrderAreListedInIdOrder) {
  for (unsigned int id : {5u, 0u, 3u, 2u}) a->addNode(node(id));
  EXPECT_EQ(ids(drain(a->allNodes())), (Ids{0, 2, 3, 5}));
  // No edge was added to a, so each member qualifies as root and the lowest id is returned.
  EXPECT_EQ(a->rootNode(), node(0));
  // Added after the members have been listed once, so an order worked out earlier must not be
  // reused as it was.
  a->addNode(node(1));
  EXPECT_EQ(ids(a->nodes()), (Ids{0, 1, 2, 3, 5}));
}

} // namespace
