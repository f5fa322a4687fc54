// Values and defaults of the scalar properties, and the cases where a value handed in lives in
// the property's own storage.
#include <gtest/gtest.h>

#include "tests/host/HostTestSupport.h"

using namespace vlm;
using hosttest::drain;
using hosttest::ids;

namespace {

const std::string LONG_TEXT(200, 'x'); // heap-allocated, so a dangling reference shows under ASan

TEST(ScalarValues, UnsetElementsReadTheDefaultAndSetAllResetsEveryValue) {
  auto g = hosttest::makeGraph(4, {{0, 1}});
  auto* p = g->getLocalProperty<IntegerProperty>("i");
  p->setNodeValue(node(2), 5);
  EXPECT_EQ(p->getNodeValue(node(0)), 0);
  EXPECT_EQ(p->getNodeValue(node(2)), 5);
  EXPECT_EQ(p->getNodeValue(node(1000000)), 0);
  p->setAllNodeValue(-1);
  EXPECT_EQ(p->getNodeValue(node(2)), -1);
  EXPECT_EQ(p->getNodeValue(node(3)), -1);
  EXPECT_EQ(p->getNodeDefaultValue(), -1);
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
}

TEST(ScalarValues, NonDefaultElementsAreListedInIdOrderAndWithinAGraph) {
  auto g = hosttest::makeGraph(6, {});
  Graph* sub = g->addSubGraph();
  sub->addNode(node(4));
  sub->addNode(node(1));
  auto* p = g->getLocalProperty<DoubleProperty>("d");
  for (unsigned int id : {4u, 0u, 1u, 5u}) p->setNodeValue(node(id), id + 1.0);
  p->setNodeValue(node(5), 0.0); // back to the default
  EXPECT_EQ(ids(drain(p->getNonDefaultValuatedNodes())), (std::vector<unsigned int>{0, 1, 4}));
  EXPECT_EQ(ids(drain(p->getNonDefaultValuatedNodes(sub))), (std::vector<unsigned int>{1, 4}));
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(sub), 2u);
}

// Setting an element past the stored range grows the storage; the value handed in may be a
// reference into that same storage.
TEST(ScalarValues, AValueReadFromThePropertyCanBeStoredFarAway) {
  std::unique_ptr<Graph> g(newGraph());
  auto* s = g->getLocalProperty<StringProperty>("s");
  s->setNodeValue(node(0), LONG_TEXT);
  for (unsigned int far : {1u, 100u, 100000u}) {
    s->setNodeValue(node(far), s->getNodeValue(node(0)));
    EXPECT_EQ(s->getNodeValue(node(far)), LONG_TEXT) << far;
  }
  auto* l = g->getLocalProperty<LayoutProperty>("l");
  const std::vector<Coord> bends{Coord(1, 2, 3), Coord(4, 5, 6)};
  l->setEdgeValue(edge(0), bends);
  l->setEdgeValue(edge(5000), l->getEdgeValue(edge(0)));
  EXPECT_EQ(l->getEdgeValue(edge(5000)), bends);
}

TEST(ScalarValues, SetAllOnASubGraphWithOneOfTheOwnValues) {
  auto g = hosttest::makeGraph(3000, {});
  Graph* sub = g->addSubGraph();
  for (unsigned int id = 0; id < 3000; id += 7) sub->addNode(node(id));
  auto* s = g->getLocalProperty<StringProperty>("s");
  s->setNodeValue(node(0), LONG_TEXT);
  s->setAllNodeValue(s->getNodeValue(node(0)), sub);
  for (node n : sub->nodes()) ASSERT_EQ(s->getNodeValue(n), LONG_TEXT) << n.id;
  EXPECT_EQ(s->getNodeValue(node(1)), "");
  s->setAllNodeValue(s->getNodeValue(node(7))); // the default becomes a copy of a value it drops
  EXPECT_EQ(s->getNodeValue(node(2)), LONG_TEXT);
}

// The store sizes itself from the graph; elements added to the graph later still get their slot,
// and slots beyond the last one set never show as values.
TEST(ScalarValues, StoreFollowsTheGraphAsItGrows) {
  auto g = hosttest::makeGraph(1000, {});
  auto* d = g->getLocalProperty<DoubleProperty>("d");
  for (unsigned int id : {300u, 999u, 0u}) d->setNodeValue(node(id), id + 0.5);
  for (int i = 0; i < 1500; ++i) g->addNode();
  for (unsigned int id : {1000u, 2499u}) d->setNodeValue(node(id), id + 0.5);
  EXPECT_EQ(ids(drain(d->getNonDefaultValuatedNodes())), (std::vector<unsigned int>{0, 300, 999, 1000, 2499}));
  for (unsigned int id : {0u, 300u, 999u, 1000u, 2499u}) EXPECT_EQ(d->getNodeValue(node(id)), id + 0.5) << id;
  EXPECT_EQ(d->getNodeValue(node(1500)), 0.0);
  EXPECT_EQ(d->getNodeValue(node(5000)), 0.0);
}

TEST(ScalarValues, TheInvalidElementHasNoSlot) {
  std::unique_ptr<Graph> g(newGraph());
  auto* d = g->getLocalProperty<DoubleProperty>("d");
  d->setNodeValue(node(), 3.0); // must not try to grow to 2^32 values
  d->setEdgeValue(edge(), 3.0);
  EXPECT_EQ(d->getNodeValue(node()), 0.0);
  EXPECT_EQ(d->numberOfNonDefaultValuatedNodes(), 0u);
}

TEST(ScalarValues, LayoutBendsForAllEdgesOfASubGraph) {
  auto g = hosttest::makeGraph(3, {{0, 1}, {1, 2}});
  Graph* sub = g->addSubGraph();
  sub->addEdge(edge(1));
  auto* l = g->getLocalProperty<LayoutProperty>("viewLayout");
  const std::vector<Coord> bends{Coord(1, 1, 0)};
  l->setAllEdgeValue(bends, sub);
  EXPECT_EQ(l->getEdgeValue(edge(1)), bends);
  EXPECT_TRUE(l->getEdgeValue(edge(0)).empty());
  l->setAllEdgeValue({});
  EXPECT_TRUE(l->getEdgeValue(edge(1)).empty());
}

// Text forms a host reads and writes through the generic interface.
TEST(ScalarValues, TextForms) {
  std::unique_ptr<Graph> g(newGraph());
  PropertyInterface* d = g->getLocalProperty<DoubleProperty>("d");
  PropertyInterface* l = g->getLocalProperty<LayoutProperty>("l");
  PropertyInterface* s = g->getLocalProperty<SizeProperty>("s");
  struct Case {
    PropertyInterface* p;
    const char* in;
    bool accepted;
    const char* out;
  } cases[] = {
      {d, "0.1", true, "0.1"},         {d, "1e300", true, "1e+300"},       {d, "x", false, "0"},
      {l, "(1,2,3)", true, "(1,2,3)"}, {l, " ( 1 , -2.5 , 0 ) ", true, "(1,-2.5,0)"},
      {l, "(1,2)", false, "(0,0,0)"},  {s, "(1.5,2,0.25)", true, "(1.5,2,0.25)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    c.p->setNodeStringValue(node(0), "junk"); // leaves the value alone
    EXPECT_EQ(c.p->setNodeStringValue(node(0), c.in), c.accepted);
    EXPECT_EQ(c.p->getNodeStringValue(node(0)), c.out);
    c.p->erase(node(0));
  }
  EXPECT_EQ(l->getEdgeStringValue(edge(0)), "()");
  EXPECT_TRUE(l->setEdgeStringValue(edge(0), "((1,2,3), (4,5,6))"));
  EXPECT_EQ(l->getEdgeStringValue(edge(0)), "((1,2,3), (4,5,6))");
}

} // namespace
