// Non-default queries, the iterator adapters, comparison, whole-property assignment and meta
// values of the vector properties.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/vectorproperty/VectorTestSupport.h"

using namespace vlm;
using namespace vectortest;

namespace {

// ---- non-default queries ----------------------------------------------------------------------

TEST(VectorNonDefaultQueries, ListAndCountFollowTheGraphGiven) {
  SmallGraph sg;
  auto* p = sg.graph->getLocalProperty<DoubleVectorProperty>("p");
  // The sub-graph used in these tests holds nodes 1 and 2 and edge 1; ids outside that set must
  // disappear from its listings.
  EXPECT_TRUE(ids(p->getNonDefaultValuatedNodes()).empty());
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(sg.sub), 0u);

  p->setNodeValue(sg.n[0], {1});
  p->setNodeValue(sg.n[2], {2});
  p->setNodeValue(node(40), {3}); // not an element of any graph
  p->setEdgeValue(sg.e[1], {4});
  p->setEdgeValue(sg.e[3], {5});

  EXPECT_EQ(ids(p->getNonDefaultValuatedNodes()), (std::vector<unsigned int>{0, 2, 40}));
  // For a named property, its own graph is treated like no graph: the stored ids are listed as
  // they are, so 40 appears although it is no element.
  EXPECT_EQ(ids(p->getNonDefaultValuatedNodes(sg.graph.get())), (std::vector<unsigned int>{0, 2, 40}));
  // Of 0, 2 and 40 only node 2 belongs to the sub-graph. Node 1 belongs too, but it still has the
  // default.
  EXPECT_EQ(ids(p->getNonDefaultValuatedNodes(sg.sub)), (std::vector<unsigned int>{2}));
  EXPECT_EQ(ids(p->getNonDefaultValuatedEdges(sg.sub)), (std::vector<unsigned int>{1}));
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 3u);
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(sg.sub), 1u);
  EXPECT_EQ(p->numberOfNonDefaultValuatedEdges(), 2u);
  EXPECT_EQ(p->numberOfNonDefaultValuatedEdges(sg.sub), 1u);

  // Setting the default back removes an element from the listing.
  p->setNodeValue(sg.n[2], {});
  EXPECT_EQ(ids(p->getNonDefaultValuatedNodes()), (std::vector<unsigned int>{0, 40}));
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(sg.sub), 0u);
}

// The missing name changes the listing. The property's own graph acts as the filter even when none
// is passed, so node 40 and edge 30 are left out, whereas they would be listed for a named
// property.
TEST(VectorNonDefaultQueries, AnUnnamedPropertyAlwaysFiltersByAGraphButCountsWithoutOne) {
  SmallGraph sg;
  CoordVectorProperty p(sg.graph.get());
  p.setNodeValue(sg.n[1], {Coord(1, 1, 1)});
  p.setNodeValue(node(40), {Coord(2, 2, 2)});
  p.setEdgeValue(edge(30), {Coord(3, 3, 3)});
  EXPECT_EQ(ids(p.getNonDefaultValuatedNodes()), (std::vector<unsigned int>{1}));
  EXPECT_EQ(ids(p.getNonDefaultValuatedNodes(sg.sub)), (std::vector<unsigned int>{1}));
  EXPECT_TRUE(ids(p.getNonDefaultValuatedEdges()).empty());
  // Listing and counting differ here: the count without a graph includes node 40 and gives 2,
  // while the list above has one entry. A caller must not size a buffer for one from the other.
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(), 2u);
  EXPECT_EQ(p.numberOfNonDefaultValuatedNodes(sg.graph.get()), 1u);
  EXPECT_EQ(p.numberOfNonDefaultValuatedEdges(), 1u);
  EXPECT_EQ(p.numberOfNonDefaultValuatedEdges(sg.graph.get()), 0u);
}

TEST(VectorNonDefaultQueries, ListingWorksInTheSparseFormToo) {
  SmallGraph sg;
  auto* p = sg.graph->getLocalProperty<DoubleVectorProperty>("p");
  // Three values spread over half a million ids, far too thin for one slot per id to pay off.
  for (unsigned int id : {3u, 1000u, 500000u}) p->setNodeValue(node(id), {double(id)});
  auto listed = ids(p->getNonDefaultValuatedNodes());
  // Sorted first, because the test does not rely on any listing order in this form.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<unsigned int>{3, 1000, 500000}));
  EXPECT_EQ(ids(p->getNonDefaultValuatedNodes(sg.graph.get())).size(), 3u);
  // Node 3 is an element of the graph but not of the sub-graph, and the other two ids lie outside
  // both, so nothing is counted.
  EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(sg.sub), 0u);
}

// ---- iterator adapters ------------------------------------------------------------------------

class VectorOfIds : public Iterator<unsigned int> {
public:
  // Hands out a fixed list of raw ids, standing in for the id source that the adapters below wrap.
  explicit VectorOfIds(std::vector<unsigned int> v) : v(std::move(v)) {}
  // There is no bounds check, so hasNext() must have returned true before each call.
  unsigned int next() override { return v[i++]; }
  bool hasNext() override { return i < v.size(); }

private:
  std::vector<unsigned int> v;
  std::size_t i = 0;
};

TEST(VectorIterators, GraphEltIteratorKeepsOnlyMembersInOrder) {
  SmallGraph sg;
  struct Case {
    std::vector<unsigned int> source;
    const Graph* graph;
    std::vector<unsigned int> kept;
  };
  // Membership decides what is kept and the source decides the order: {0, 1, 9, 2, 3} leaves {1,
  // 2}, while {2, 1} stays {2, 1}. A null graph switches the filter off, so even 7 passes.
  const std::vector<Case> cases = {
      {{}, sg.sub, {}},
      {{0, 3, 4, 9}, sg.sub, {}},
      {{0, 1, 9, 2, 3}, sg.sub, {1, 2}},
      {{2, 1}, sg.sub, {2, 1}},
      {{7, 4, 0}, sg.graph.get(), {4, 0}},
      {{7, 4, 0}, nullptr, {7, 4, 0}},
  };
  for (const auto& c : cases) {
    // Two layers: the inner adapter turns raw ids into nodes and the outer one drops those that
    // the graph does not contain.
    GraphEltIterator<node> it(c.graph, new UINTIterator<node>(new VectorOfIds(c.source)));
    std::vector<unsigned int> kept;
    while (it.hasNext()) kept.push_back(it.next().id);
    EXPECT_EQ(kept, c.kept);
  }
  GraphEltIterator<edge> edges(sg.sub, new UINTIterator<edge>(new VectorOfIds({0, 1, 2})));
  // The answer must already account for edge 0 being skipped. A source with ids left is not
  // enough: after edge 1, the remaining edge 2 is no member and hasNext() has to be false.
  ASSERT_TRUE(edges.hasNext());
  EXPECT_EQ(edges.next(), edge(1));
  EXPECT_FALSE(edges.hasNext());
  // A null source is accepted and behaves like an empty one.
  UINTIterator<node> none(nullptr);
  EXPECT_FALSE(none.hasNext());
}

// ---- comparison -------------------------------------------------------------------------------

TEST(VectorCompare, DoublesOrderLexicographicallyWithIeeeElements) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Doubles a, b;
    int expected;
  };
  // The results fit a test for equality first, then a lexicographic "less", and 1 for whatever
  // remains. NaN is neither equal to nor less than NaN, so {nan} against itself gives 1. In {nan,
  // 1} against {nan, 2} the first pair decides nothing and 1 < 2 gives -1. A vector that is a
  // prefix of the other is the smaller one, and -0.0 equals 0.0.
  const std::vector<Case> cases = {
      {{1, 2}, {1, 3}, -1},      {{1, 3}, {1, 2}, 1},   {{1, 2}, {1, 2, 0}, -1}, {{1, 2, 0}, {1, 2}, 1},
      {{}, {}, 0},               {{}, {0}, -1},         {{2}, {1, 5}, 1},        {{-0.0}, {0.0}, 0},
      {{nan}, {nan}, 1},         {{nan, 1}, {nan, 2}, -1}, {{nan, 2}, {nan, 1}, 1}, {{1, nan}, {1, nan}, 1},
      {{nan}, {nan, 0}, -1},
  };
  SmallGraph sg;
  auto* p = sg.graph->getLocalProperty<DoubleVectorProperty>("p");
  for (const auto& c : cases) {
    // The same pair is stored on nodes and on edges, so one table covers both overloads of
    // compare.
    p->setNodeValue(sg.n[0], c.a);
    p->setNodeValue(sg.n[1], c.b);
    p->setEdgeValue(sg.e[0], c.a);
    p->setEdgeValue(sg.e[1], c.b);
    EXPECT_EQ(p->compare(sg.n[0], sg.n[1]), c.expected) << p->getNodeStringValue(sg.n[0]) << " vs "
                                                        << p->getNodeStringValue(sg.n[1]);
    EXPECT_EQ(p->compare(sg.e[0], sg.e[1]), c.expected);
  }
  // Ids never set compare the defaults.
  EXPECT_EQ(p->compare(node(100), node(200)), 0);
}

TEST(VectorCompare, PointsOrderWithTheEpsilonOfTheirComponents) {
  struct Case {
    Points a, b;
    int expected;
  };
  // Components that differ by about 0.0003 count as equal, while 0.001 is a real difference. In
  // the fourth row x and y tie and z decides, 3 against 3.001, giving -1. In the second row x
  // alone decides, although y and z point the other way. The sixth row ties on its first point and
  // is settled by the z of the second, 0 against -1.
  const std::vector<Case> cases = {
      {{Coord(1, 2, 3)}, {Coord(1.0003f, 2.0003f, 2.9997f)}, 0},
      {{Coord(1, 2, 3)}, {Coord(1.001f, 0, 0)}, -1},
      {{Coord(1.001f, 0, 0)}, {Coord(1, 2, 3)}, 1},
      {{Coord(1, 2, 3)}, {Coord(1.0002f, 2, 3.001f)}, -1},
      {{Coord(1, 2, 3)}, {Coord(1, 2, 3), Coord(0, 0, 0)}, -1},
      {{Coord(5, 0, 0), Coord(0, 0, 0)}, {Coord(5, 0, 0), Coord(0, 0, -1)}, 1},
      {{}, {}, 0},
  };
  SmallGraph sg;
  auto* p = sg.graph->getLocalProperty<CoordVectorProperty>("p");
  for (const auto& c : cases) {
    p->setNodeValue(sg.n[0], c.a);
    p->setNodeValue(sg.n[1], c.b);
    EXPECT_EQ(p->compare(sg.n[0], sg.n[1]), c.expected) << p->getNodeStringValue(sg.n[0]) << " vs "
                                                        << p->getNodeStringValue(sg.n[1]);
  }
}

// ---- whole-property assignment ----------------------------------------------------------------

class VectorAssignment : public ::testing::Test {
protected:
  SmallGraph sg;
  DoubleVectorProperty* target = sg.graph->getLocalProperty<DoubleVectorProperty>("target");
  DoubleVectorProperty* source = sg.graph->getLocalProperty<DoubleVectorProperty>("source");
  RecordingListener listener;

  void SetUp() override {
    // Source and target get different defaults and own values on different elements, so a check
    // can tell where a value came from. Node 4 and edge 3 exist only to be overwritten or spared
    // by the assignment.
    target->setAllNodeValue({-1});
    target->setNodeValue(sg.n[4], {44});
    target->setEdgeValue(sg.e[3], {33});
    source->setAllNodeValue({7});
    source->setAllEdgeValue({8});
    source->setNodeValue(sg.n[1], {1});
    source->setNodeValue(sg.n[2], {2});
    source->setEdgeValue(sg.e[0], {10});
    // Attached last, so that the preparation above leaves no events.
    target->addListener(&listener);
  }
};

TEST_F(VectorAssignment, WithinOneGraphCopiesDefaultsAndNonDefaultValues) {
  *target = *source;
  EXPECT_EQ(target->getNodeDefaultValue(), Doubles{7});
  EXPECT_EQ(target->getEdgeDefaultValue(), Doubles{8});
  // The old {44} is gone because the new default was installed over it; the source has no value of
  // its own for node 4.
  EXPECT_EQ(target->getNodeValue(sg.n[4]), Doubles{7});
  EXPECT_EQ(target->getNodeValue(sg.n[2]), Doubles{2});
  EXPECT_EQ(target->getEdgeValue(sg.e[3]), Doubles{8});
  EXPECT_EQ(ids(target->getNonDefaultValuatedNodes()), ids(source->getNonDefaultValuatedNodes()));
  EXPECT_EQ(ids(target->getNonDefaultValuatedEdges()), (std::vector<unsigned int>{0}));
  // The order matters: both defaults go first and the individual values follow. The other way
  // round, setting the defaults would wipe out the values just copied. Node 4 and edge 3 change
  // without events of their own.
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"before all nodes (-1)", "after all nodes (7)", "before all edges ()",
                                      "after all edges (8)", "before node 1 (7)", "after node 1 (1)",
                                      "before node 2 (7)", "after node 2 (2)", "before edge 0 (8)",
                                      "after edge 0 (10)"}));
}

TEST_F(VectorAssignment, FromAnotherGraphWritesExactlyTheSharedElements) {
  // This property belongs to the sub-graph and the target to the whole graph, so they share only
  // nodes 1 and 2 and edge 1.
  auto* fromSub = sg.sub->getLocalProperty<DoubleVectorProperty>("fromSub");
  fromSub->setAllNodeValue({5});
  fromSub->setNodeValue(sg.n[2], {2});
  listener.events.clear();

  target->copy(fromSub);
  // Across graphs the defaults are left alone, since replacing them would also change elements the
  // source knows nothing about, such as node 0.
  EXPECT_EQ(target->getNodeDefaultValue(), Doubles{-1});
  EXPECT_TRUE(target->getEdgeDefaultValue().empty());
  EXPECT_EQ(target->getNodeValue(sg.n[0]), Doubles{-1});
  EXPECT_EQ(target->getNodeValue(sg.n[1]), Doubles{5}); // default-valued in the source: written too
  EXPECT_EQ(target->getNodeValue(sg.n[2]), Doubles{2});
  EXPECT_EQ(target->getNodeValue(sg.n[4]), Doubles{44});
  EXPECT_EQ(target->getEdgeValue(sg.e[3]), Doubles{33});
  // Edge 1 is written and reported even though it was empty on both sides, so a listener must
  // expect pairs without a difference.
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"before node 1 (-1)", "after node 1 (5)", "before node 2 (-1)",
                                      "after node 2 (2)", "before edge 1 ()", "after edge 1 ()"}));
}

TEST_F(VectorAssignment, SelfAndForeignKindsAndNullChangeNothing) {
  *target = *target;
  // Without a guard for the same object, installing its own defaults would discard {44} before it
  // could be copied back.
  target->copy(target);
  target->copy(nullptr);
  // A different kind is ignored without an error or a return value, so a caller who needs to know
  // must compare the kinds beforehand.
  target->copy(sg.graph->getLocalProperty<CoordVectorProperty>("points"));
  target->copy(sg.graph->getLocalProperty<DoubleProperty>("scalar"));
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(target->getNodeDefaultValue(), Doubles{-1});
  EXPECT_EQ(target->getNodeValue(sg.n[4]), Doubles{44});
}

TEST_F(VectorAssignment, APropertyWithoutAGraphTakesTheSourcesGraph) {
  DoubleVectorProperty detached(nullptr, "detached");
  // Once the graph has been taken over, both sides share one graph, so the defaults and own values
  // are copied as in the first case.
  detached = *source;
  EXPECT_EQ(detached.getGraph(), sg.graph.get());
  EXPECT_EQ(detached.getNodeDefaultValue(), Doubles{7});
  EXPECT_EQ(detached.getNodeValue(sg.n[1]), Doubles{1});
}

// ---- meta values ------------------------------------------------------------------------------

using CoordBase = AbstractProperty<SerializableVectorType<Coord, PointType, 1>,
                                   SerializableVectorType<Coord, PointType, 1>, VectorPropertyInterface>;

// Derives from the calculator class nested in the point kind of AbstractProperty. The double kind
// has a different nested class, so an object of this type fits only point properties.
class RecordingCalculator : public CoordBase::MetaValueCalculator {
public:
  std::vector<std::string> calls;
  void computeMetaValue(CoordBase* p, node n, Graph* sg, Graph* mg) override {
    // Appends a word only for a pointer that is not null, so the recorded text shows which
    // arguments arrived.
    calls.push_back(p->getName() + " node " + std::to_string(n.id) + (sg ? " sg" : "") + (mg ? " mg" : ""));
  }
  void computeMetaValue(CoordBase* p, edge e, Iterator<edge>* it, Graph* mg) override {
    calls.push_back(p->getName() + " edge " + std::to_string(e.id) + (it ? " it" : "") + (mg ? " mg" : ""));
  }
};

TEST(VectorMetaValues, TheInstalledCalculatorReceivesTheArgumentsUnchanged) {
  SmallGraph sg;
  auto* p = sg.graph->getLocalProperty<CoordVectorProperty>("p");
  RecordingCalculator calc;
  // Neither this call nor the one after removal may appear in the record, and neither may fail for
  // want of a calculator.
  p->computeMetaValue(sg.n[0], sg.sub, sg.graph.get()); // no calculator: nothing
  p->setMetaValueCalculator(&calc);
  EXPECT_EQ(p->getMetaValueCalculator(), &calc);
  p->computeMetaValue(sg.n[3], sg.sub, sg.graph.get());
  std::unique_ptr<Iterator<edge>> edges(sg.graph->allEdges());
  // The null graph leaves out the " mg" part. The recorder only tests the iterator and does not
  // advance it, so the caller still owns it unread.
  p->computeMetaValue(sg.e[2], edges.get(), nullptr);
  // Also makes the property forget the local calculator before that goes out of scope.
  p->setMetaValueCalculator(nullptr);
  p->computeMetaValue(sg.n[1], nullptr, nullptr);
  EXPECT_EQ(calc.calls, (std::vector<std::string>{"p node 3 sg mg", "p edge 2 it"}));
  // The calculator stored nothing, and the property adds no value of its own.
  EXPECT_TRUE(p->getNodeValue(sg.n[3]).empty());
}

// The source type in the message is fixed because it is the declared parameter type and not the
// class of the object passed in. The type name runs straight into the word "into", without a
// space, and the comparison is literal.
std::string expectedWarning(const std::string& signature, const std::string& target) {
  return "Warning : " + signature + " ... invalid conversion of PN3vlm17PropertyInterface19MetaValueCalculatorEinto " +
         target + "\n";
}

TEST(VectorMetaValuesDeathTest, ACalculatorOfAnotherKindWarnsAndAborts) {
  // In this style the child process runs the test again from the start, up to the statement that
  // should die, instead of continuing from a fork in the middle of it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Derives from the general calculator class only. It therefore compiles as an argument for both
  // kinds, and the mismatch is found at run time.
  class Other : public PropertyInterface::MetaValueCalculator {};
  Other other;
  RecordingCalculator pointCalculator;
  DoubleVectorProperty doubles(nullptr, "d");
  CoordVectorProperty points(nullptr, "p");

  // The call aborts in a child process, so this process and its properties carry on unchanged. The
  // signal and the text on standard error must both match.
  EXPECT_EXIT(doubles.setMetaValueCalculator(&other), ::testing::KilledBySignal(SIGABRT),
              ::testing::HasSubstr(expectedWarning(
                  "void vlm::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator(vlm::PropertyInterface::"
                  "MetaValueCalculator*) [with Tnode = vlm::SerializableVectorType<double, vlm::DoubleType, 0>; Tedge "
                  "= vlm::SerializableVectorType<double, vlm::DoubleType, 0>; Tprop = vlm::VectorPropertyInterface]",
                  "PN3vlm16AbstractPropertyINS_22SerializableVectorTypeIdNS_10DoubleTypeELi0EEES3_NS_"
                  "23VectorPropertyInterfaceEE19MetaValueCalculatorE")));
  // A calculator of the point kind is of another kind for the double property.
  EXPECT_DEATH(doubles.setMetaValueCalculator(&pointCalculator), "invalid conversion");
  // The same object is refused by the point property, and the message now names the point types.
  // That shows the text follows the property and not the argument.
  EXPECT_EXIT(points.setMetaValueCalculator(&other), ::testing::KilledBySignal(SIGABRT),
              ::testing::HasSubstr(expectedWarning(
                  "void vlm::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator(vlm::PropertyInterface::"
                  "MetaValueCalculator*) [with Tnode = vlm::SerializableVectorType<vlm::Vector<float, 3u, double>, "
                  "vlm::PointType, 1>; Tedge = vlm::SerializableVectorType<vlm::Vector<float, 3u, double>, "
                  "vlm::PointType, 1>; Tprop = vlm::VectorPropertyInterface]",
                  "PN3vlm16AbstractPropertyINS_22SerializableVectorTypeINS_6VectorIfLj3EdfEENS_9PointTypeELi1EEES5_NS_"
                  "23VectorPropertyInterfaceEE19MetaValueCalculatorE")));
  // The right kind, and null, install silently.
  std::ostringstream warnings;
  // The calls below run in this process, so a warning would land in the local stream. The previous
  // stream is put back before that local goes out of scope.
  std::ostream* previous = setWarningStream(&warnings);
  points.setMetaValueCalculator(&pointCalculator);
  // Null has to be told apart from a failed conversion, which also ends in a null pointer but must
  // abort.
  points.setMetaValueCalculator(nullptr);
  setWarningStream(previous);
  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(points.getMetaValueCalculator(), nullptr);
}

} // namespace
