// Values, defaults, bulk assignment, erasing, element copy and boxed values of the vector
// properties, with the notifications that bracket every change.
#include <gtest/gtest.h>

#include "tests/vectorproperty/VectorTestSupport.h"

using namespace vlm;
using namespace vectortest;

namespace {

// Drives the double and point vector properties of one small graph through their public setters,
// copies and boxes, then compares both the stored values and the recorded events. A change is
// logged as a pair, "before" with the old value and "after" with the new one, so the event list
// also shows whether a call worked on the default or element by element. Tests clear the list
// after preparing their data, which leaves only the events of the call under test. The sub-graph
// used here holds nodes 1 and 2 and edge 1.
class VectorPropertyCore : public ::testing::Test {
protected:
  SmallGraph sg;
  CoordVectorProperty* points = sg.graph->getLocalProperty<CoordVectorProperty>("viewPolygonCoords");
  DoubleVectorProperty* doubles = sg.graph->getLocalProperty<DoubleVectorProperty>("viewLabelPathsSize");
  RecordingListener listener;

  // The properties already exist when the listener is attached, so their creation cannot appear in
  // the events.
  void SetUp() override {
    points->addListener(&listener);
    doubles->addListener(&listener);
  }
};

TEST_F(VectorPropertyCore, TheGraphCreatesRegistersAndFetchesBothKinds) {
  EXPECT_EQ(points->getTypename(), "vector<coord>");
  EXPECT_EQ(doubles->getTypename(), "vector<double>");
  EXPECT_EQ(points->getName(), "viewPolygonCoords");
  EXPECT_EQ(points->getGraph(), sg.graph.get());
  EXPECT_EQ(sg.graph->lookupProperty("viewPolygonCoords"), points);
  // Asking again with the same name and kind returns the existing property, not a second one.
  EXPECT_EQ(sg.graph->getLocalProperty<CoordVectorProperty>("viewPolygonCoords"), points);
  // Another kind under a taken name is not handed out.
  EXPECT_EQ(sg.graph->getLocalProperty<DoubleVectorProperty>("viewPolygonCoords"), nullptr);
  // The lookup returns a general property pointer; the cast shows that the double kind can also be
  // reached through the interface for vector properties.
  EXPECT_NE(dynamic_cast<VectorPropertyInterface*>(sg.graph->lookupProperty("viewLabelPathsSize")), nullptr);
}

TEST_F(VectorPropertyCore, AFreshPropertyIsEmptyEverywhereAndSendsNothing) {
  // Ids far beyond the graph's elements can be read and give the default, even one close to the
  // top of the 32-bit range.
  for (unsigned int id : {0u, 4u, 1000u, 4000000000u}) {
    EXPECT_TRUE(points->getNodeValue(node(id)).empty());
    EXPECT_TRUE(points->getEdgeValue(edge(id)).empty());
    EXPECT_TRUE(doubles->getNodeValue(node(id)).empty());
  }
  EXPECT_TRUE(points->getNodeDefaultValue().empty());
  EXPECT_TRUE(doubles->getEdgeDefaultValue().empty());
  EXPECT_EQ(points->numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(points->numberOfNonDefaultValuatedEdges(sg.graph.get()), 0u);
  EXPECT_EQ(points->getMetaValueCalculator(), nullptr);
  EXPECT_TRUE(listener.events.empty());
}

TEST_F(VectorPropertyCore, SetValueIsBracketedByItsNotifications) {
  points->setNodeValue(sg.n[2], {Coord(1, 2, 3)});
  doubles->setEdgeValue(sg.e[1], {1.5, 2});
  // The same value again still notifies.
  doubles->setEdgeValue(sg.e[1], {1.5, 2});
  EXPECT_EQ(points->getNodeValue(sg.n[2]), (Points{Coord(1, 2, 3)}));
  EXPECT_EQ(doubles->getEdgeValue(sg.e[1]), (Doubles{1.5, 2}));
  // The last two entries carry equal values, which shows that the setter does not compare old and
  // new before notifying.
  EXPECT_EQ(listener.events, (std::vector<std::string>{
                                 "before node 2 ()", "after node 2 ((1,2,3))", "before edge 1 ()",
                                 "after edge 1 (1.5, 2)", "before edge 1 (1.5, 2)", "after edge 1 (1.5, 2)"}));
  // Membership is not tested.
  doubles->setNodeValue(node(77), {7});
  // The graph has no node 77, yet its value is stored and returned. A caller that needs membership
  // has to test it first.
  EXPECT_EQ(doubles->getNodeValue(node(77)), Doubles{7});
}

TEST_F(VectorPropertyCore, SetAllWithoutAGraphOrWithTheOwnGraphChangesTheDefault) {
  // Node 1 gets its own value so that the bulk call below has something to override.
  points->setNodeValue(sg.n[1], {Coord(9, 9, 9)});
  listener.events.clear();
  points->setAllNodeValue({Coord(1, 1, 1)});
  // Passing the property's own graph has the same effect as passing none: the default is replaced.
  points->setAllEdgeValue({Coord(2, 2, 2)}, sg.graph.get());
  // One pair per bulk call, however many elements are affected. Node 1 loses its (9,9,9) without
  // an event of its own, so a listener must treat the "all nodes" event as covering it.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"before all nodes ()", "after all nodes ((1,1,1))",
                                                       "before all edges ()", "after all edges ((2,2,2))"}));
  EXPECT_EQ(points->getNodeDefaultValue(), Points{Coord(1, 1, 1)});
  for (unsigned int id : {0u, 1u, 500u}) EXPECT_EQ(points->getNodeValue(node(id)), Points{Coord(1, 1, 1)});
  EXPECT_EQ(points->getEdgeValue(edge(3)), Points{Coord(2, 2, 2)});
  EXPECT_EQ(points->numberOfNonDefaultValuatedNodes(), 0u);
}

TEST_F(VectorPropertyCore, SetAllWithASubGraphSetsOnlyItsElementsOneByOne) {
  // For a sub-graph the value is stored per element and the default stays empty, so a node added
  // later would not receive {5}.
  doubles->setAllNodeValue({5}, sg.sub);
  doubles->setAllEdgeValue({6}, sg.sub);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"before node 1 ()", "after node 1 (5)", "before node 2 ()",
                                                       "after node 2 (5)", "before edge 1 ()", "after edge 1 (6)"}));
  EXPECT_TRUE(doubles->getNodeDefaultValue().empty());
  EXPECT_TRUE(doubles->getNodeValue(sg.n[0]).empty());
  EXPECT_EQ(doubles->getNodeValue(sg.n[2]), Doubles{5});
  EXPECT_TRUE(doubles->getEdgeValue(sg.e[0]).empty());
  // The two nodes of the sub-graph now count as non-default; in the bulk form above, the count
  // stays at 0.
  EXPECT_EQ(doubles->numberOfNonDefaultValuatedNodes(), 2u);
}

TEST_F(VectorPropertyCore, SetAllWithAnUnrelatedGraphDoesNothing) {
  std::unique_ptr<Graph> other(newGraph());
  other->addNode();
  doubles->setAllNodeValue({5}, other.get());
  doubles->setAllEdgeValue({5}, other.get());
  EXPECT_TRUE(listener.events.empty());
  EXPECT_TRUE(doubles->getNodeDefaultValue().empty());
  // Ids are plain numbers that graphs can have in common, so the call must be refused because of
  // the graph and not because an id is missing.
  EXPECT_TRUE(doubles->getNodeValue(node(0)).empty());
  // A super-graph is not below the property's graph either.
  auto* subProperty = sg.sub->getLocalProperty<DoubleVectorProperty>("local");
  subProperty->setAllNodeValue({1}, sg.graph.get());
  EXPECT_TRUE(subProperty->getNodeDefaultValue().empty());
  EXPECT_EQ(subProperty->numberOfNonDefaultValuatedNodes(), 0u);
}

TEST_F(VectorPropertyCore, SetAllMayTakeAValueThatLivesInTheProperty) {
  doubles->setNodeValue(sg.n[3], {3, 4});
  // The argument is the value held for node 3, which the bulk assignment discards while it
  // installs the new default. The value therefore has to be secured before the old ones are
  // released, or the new default would be built from freed memory.
  doubles->setAllNodeValue(doubles->getNodeValue(sg.n[3]));
  EXPECT_EQ(doubles->getNodeDefaultValue(), (Doubles{3, 4}));
  EXPECT_EQ(doubles->getNodeValue(sg.n[0]), (Doubles{3, 4}));
  // Node 1 has no value of its own at this point, so the argument is the default itself, passed
  // back in as a value to store.
  doubles->setNodeValue(sg.n[1], doubles->getNodeValue(sg.n[1]));
  EXPECT_EQ(doubles->getNodeValue(sg.n[1]), (Doubles{3, 4}));
}

TEST_F(VectorPropertyCore, EraseRestoresTheDefaultThroughTheSetter) {
  // A non-empty default tells restoring the default apart from merely clearing the vector.
  points->setAllNodeValue({Coord(0, 0, 1)});
  points->setNodeValue(sg.n[4], {Coord(4, 4, 4)});
  listener.events.clear();
  points->erase(sg.n[4]);
  // Edge 0 never had a value, but erasing it still sends a pair, because erase takes the ordinary
  // setter path.
  points->erase(sg.e[0]);
  EXPECT_EQ(points->getNodeValue(sg.n[4]), Points{Coord(0, 0, 1)});
  EXPECT_EQ(points->numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"before node 4 ((4,4,4))", "after node 4 ((0,0,1))",
                                                       "before edge 0 ()", "after edge 0 ()"}));
}

TEST_F(VectorPropertyCore, ElementCopyFollowsTheSourceFlagAndRefusesWhatItCannotRead) {
  std::unique_ptr<Graph> otherGraph(newGraph());
  auto* source = otherGraph->getLocalProperty<DoubleVectorProperty>("source");
  // Node 0 of the source stays on the default {0.5} and node 1 has its own value, which gives the
  // flag both situations to decide on. The source graph has no elements added, so the copies work
  // on ids alone.
  source->setAllNodeValue({0.5});
  source->setNodeValue(node(1), {1, 1});
  source->setEdgeValue(edge(2), {2});
  doubles->setNodeValue(sg.n[3], {3});

  struct Case {
    unsigned int destination, source;
    bool ifNotDefault;
    bool result;
    Doubles after;
  };
  // With the flag set, copying from node 0 returns false and leaves {3} in place, since the source
  // holds only its default. Without the flag the same copy writes {0.5} and returns true. Node 1
  // has its own value and is copied either way.
  for (const Case& c : {Case{3, 0, true, false, {3}}, Case{3, 0, false, true, {0.5}}, Case{3, 1, true, true, {1, 1}},
                        Case{4, 1, false, true, {1, 1}}}) {
    // Restores node 3, so that a case does not see the result of the one before it.
    doubles->setNodeValue(sg.n[3], {3});
    EXPECT_EQ(doubles->copy(node(c.destination), node(c.source), source, c.ifNotDefault), c.result)
        << c.destination << " <- " << c.source;
    EXPECT_EQ(doubles->getNodeValue(node(c.destination)), c.after) << c.destination << " <- " << c.source;
  }
  EXPECT_TRUE(doubles->copy(edge(0), edge(2), source, true));
  EXPECT_EQ(doubles->getEdgeValue(edge(0)), Doubles{2});

  listener.events.clear();
  EXPECT_FALSE(doubles->copy(sg.n[0], sg.n[1], nullptr, false));
  EXPECT_FALSE(doubles->copy(sg.e[0], sg.e[1], nullptr, false));
  // A property of another kind is refused as well, changing nothing.
  points->setNodeValue(sg.n[1], {Coord(1, 2, 3)});
  listener.events.clear();
  // Node 1 of the point property does hold a value and the flag is off, so only the difference in
  // kind can explain the refusal.
  EXPECT_FALSE(doubles->copy(sg.n[0], sg.n[1], points, false));
  auto* scalar = sg.graph->getLocalProperty<DoubleProperty>("size");
  EXPECT_FALSE(doubles->copy(sg.e[0], sg.e[1], scalar, false));
  EXPECT_TRUE(listener.events.empty());
  EXPECT_TRUE(doubles->getNodeValue(sg.n[0]).empty());
}

TEST_F(VectorPropertyCore, BoxedValuesAreIndependentCopies) {
  points->setNodeValue(sg.n[1], {Coord(1, 2, 3)});
  points->setAllEdgeValue({Coord(5, 5, 5)});

  // The caller owns a returned box, hence the smart pointers.
  std::unique_ptr<DataMem> box(points->getNodeDataMemValue(sg.n[1]));
  std::unique_ptr<DataMem> nonDefault(points->getNonDefaultDataMemValue(sg.n[1]));
  std::unique_ptr<DataMem> edgeDefault(points->getEdgeDefaultDataMemValue());
  std::unique_ptr<DataMem> nodeDefault(points->getNodeDefaultDataMemValue());
  // A null result means that the element has only the default. Edge 0 reads as (5,5,5), but that
  // is the edge default, so it gives null as well.
  EXPECT_EQ(std::unique_ptr<DataMem>(points->getNonDefaultDataMemValue(sg.n[0])), nullptr);
  EXPECT_EQ(std::unique_ptr<DataMem>(points->getNonDefaultDataMemValue(sg.e[0])), nullptr);
  // Emptied after boxing, so the checks below can pass only if the boxes kept their own copies.
  points->setNodeValue(sg.n[1], {});

  using Box = TypedValueContainer<Points>;
  // Stops the test on a wrong type, because the following lines dereference the same kind of cast
  // without checking it.
  ASSERT_NE(dynamic_cast<Box*>(box.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Box*>(box.get())->value, Points{Coord(1, 2, 3)});
  EXPECT_EQ(dynamic_cast<Box*>(nonDefault.get())->value, Points{Coord(1, 2, 3)});
  EXPECT_EQ(dynamic_cast<Box*>(edgeDefault.get())->value, Points{Coord(5, 5, 5)});
  EXPECT_TRUE(dynamic_cast<Box*>(nodeDefault.get())->value.empty());

  listener.events.clear();
  points->setNodeDataMemValue(sg.n[2], box.get());
  // A box taken from the edge default can set the node default, since both hold the same type of
  // value.
  points->setAllNodeDataMemValue(edgeDefault.get());
  EXPECT_EQ(listener.events, (std::vector<std::string>{"before node 2 ()", "after node 2 ((1,2,3))",
                                                       "before all nodes ()", "after all nodes ((5,5,5))"}));
  EXPECT_EQ(points->getNodeValue(sg.n[4]), Points{Coord(5, 5, 5)});
}

TEST_F(VectorPropertyCore, BoxesOfAnotherTypeAreIgnored) {
  TypedValueContainer<Doubles> wrong(Doubles{1});
  TypedValueContainer<double> scalar(2.0);
  // The casts give the three entries one common type, which the braced list needs. They stand for
  // the wrong element type, a scalar instead of a vector, and no box.
  for (const DataMem* box : {static_cast<const DataMem*>(&wrong), static_cast<const DataMem*>(&scalar),
                             static_cast<const DataMem*>(nullptr)}) {
    points->setNodeDataMemValue(sg.n[0], box);
    points->setEdgeDataMemValue(sg.e[0], box);
    points->setAllNodeDataMemValue(box);
    points->setAllEdgeDataMemValue(box);
  }
  EXPECT_TRUE(listener.events.empty());
  EXPECT_TRUE(points->getNodeValue(sg.n[0]).empty());
}

TEST_F(VectorPropertyCore, ClonePrototypeMakesAnUnregisteredPropertyWithTheSameDefaults) {
  doubles->setAllNodeValue({1});
  doubles->setAllEdgeValue({2});
  doubles->setNodeValue(sg.n[0], {3});
  // The clone is not registered with the graph it was given, so the test has to delete it itself.
  std::unique_ptr<PropertyInterface> clone(doubles->clonePrototype(sg.sub, "copy"));
  auto* typed = dynamic_cast<DoubleVectorProperty*>(clone.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->getGraph(), sg.sub);
  EXPECT_EQ(typed->getName(), "copy");
  EXPECT_EQ(typed->getNodeDefaultValue(), Doubles{1});
  EXPECT_EQ(typed->getEdgeDefaultValue(), Doubles{2});
  // The source holds {3} for node 0, but the clone answers with the default {1}: defaults are
  // carried over, element values are not.
  EXPECT_EQ(typed->getNodeValue(sg.n[0]), Doubles{1});
  EXPECT_FALSE(sg.sub->hasLocalProperty("copy"));
}

} // namespace

// The invalid id has no slot, as in the scalar properties: setting it changes nothing and does not
// grow the store towards 2^32 values.
TEST_F(VectorPropertyCore, TheInvalidIdIsIgnoredAsByTheScalarProperties) {
  points->setNodeValue(node(1), {Coord(1, 2, 3)});
  points->setNodeValue(node(INVALID_ID), {Coord(7, 8, 9)});
  points->setEdgeValue(edge(INVALID_ID), {Coord(7, 8, 9)});
  doubles->setNodeValue(node(INVALID_ID), {1.0});
  // Reading the invalid id gives the default, here the empty vector.
  EXPECT_TRUE(points->getNodeValue(node(INVALID_ID)).empty());
  EXPECT_TRUE(points->getEdgeValue(edge(INVALID_ID)).empty());
  EXPECT_TRUE(doubles->getNodeValue(node(INVALID_ID)).empty());
  ASSERT_EQ(points->getNodeValue(node(1)).size(), 1u);
  // Another write after the ignored ones shows that the store still works and that node 1 kept its
  // value.
  points->setNodeValue(node(2), {Coord(4, 5, 6)});
  EXPECT_EQ(points->getNodeValue(node(2)).size(), 1u);
  EXPECT_EQ(points->getNodeValue(node(1)).size(), 1u);
}
