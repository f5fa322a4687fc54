// The property registry of a graph and the fetch-or-create operations built on it.
#include <gtest/gtest.h>

#include "tests/host/HostTestSupport.h"

using namespace vlm;

namespace {

// A property that counts its destructions, to see who deletes what.
class CountedProperty : public DoubleProperty {
public:
  // The counter is held by pointer and written in the destructor, so it must outlive the property;
  // the tests declare it before the graph.
  CountedProperty(Graph* g, const std::string& n, int* destroyed) : DoubleProperty(g, n), destroyed(destroyed) {}
  ~CountedProperty() override { ++*destroyed; }

private:
  int* destroyed;
};

TEST(PropertyRegistry, GraphOwnsAndDeletesWhatItRegistered) {
  int destroyed = 0;
  {
    std::unique_ptr<Graph> g(newGraph());
    Graph* sub = g->addSubGraph();
    EXPECT_TRUE(g->registerLocalProperty("a", new CountedProperty(g.get(), "a", &destroyed)));
    // The sub-graph is not deleted by hand, so this property can go only if deleting the root also
    // clears the registries below it.
    EXPECT_TRUE(sub->registerLocalProperty("b", new CountedProperty(sub, "b", &destroyed)));
    EXPECT_EQ(destroyed, 0);
  }
  // One destruction for each property: 1 would mean a leak, 3 a double deletion.
  EXPECT_EQ(destroyed, 2);
}

TEST(PropertyRegistry, ATakenNameIsRefusedAndTheCallerKeepsTheProperty) {
  int destroyed = 0;
  std::unique_ptr<Graph> g(newGraph());
  auto* first = new CountedProperty(g.get(), "x", &destroyed);
  ASSERT_TRUE(g->registerLocalProperty("x", first));
  // Held by a unique_ptr because a refusal leaves ownership here. Had the registration succeeded,
  // graph and pointer would both delete the object.
  auto second = std::make_unique<CountedProperty>(g.get(), "x", &destroyed);
  EXPECT_FALSE(g->registerLocalProperty("x", second.get()));
  EXPECT_EQ(g->lookupProperty("x"), first);
  EXPECT_EQ(destroyed, 0);
  second.reset(); // still ours: freeing it must be the only deletion
  EXPECT_EQ(destroyed, 1);
  // The graph goes while the counter can still be read: it deletes the first property, which
  // brings the count to 2.
  g.reset();
  EXPECT_EQ(destroyed, 2);
}

TEST(PropertyRegistry, NullIsNotRegistered) {
  std::unique_ptr<Graph> g(newGraph());
  EXPECT_FALSE(g->registerLocalProperty("x", nullptr));
  // A refused null must not reserve the name either.
  EXPECT_FALSE(g->hasLocalProperty("x"));
}

TEST(PropertyRegistry, LookupIsLocalThenNearestAncestor) {
  std::unique_ptr<Graph> root(newGraph());
  Graph* mid = root->addSubGraph();
  Graph* leaf = mid->addSubGraph();
  Graph* sibling = root->addSubGraph();
  // "x" exists in root and mid, so leaf must find mid's while sibling, which is not below mid,
  // finds root's. "y" is reached from leaf across two levels, and "z" in leaf must stay invisible
  // from above.
  auto* rootX = root->getLocalProperty<DoubleProperty>("x");
  auto* midX = mid->getLocalProperty<DoubleProperty>("x");
  auto* rootY = root->getLocalProperty<IntegerProperty>("y");
  auto* leafZ = leaf->getLocalProperty<StringProperty>("z");

  struct Case {
    Graph* graph;
    const char* name;
    PropertyInterface* found;
    // Whether the graph itself holds the name: leaf finds mid's "x", but not as a local one.
    bool local;
  } cases[] = {
      {root.get(), "x", rootX, true}, {mid, "x", midX, true},       {leaf, "x", midX, false},
      {sibling, "x", rootX, false},   {leaf, "y", rootY, false},    {leaf, "z", leafZ, true},
      {mid, "z", nullptr, false},     {root.get(), "z", nullptr, false}, {leaf, "none", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.graph->lookupProperty(c.name), c.found);
    EXPECT_EQ(c.graph->hasProperty(c.name), c.found != nullptr);
    EXPECT_EQ(c.graph->hasLocalProperty(c.name), c.local);
  }
  // Finding root's "y" through an ancestor must not enter it in the local registry.
  EXPECT_EQ(mid->localPropertyNames(), std::vector<std::string>{"x"});
}

// Fetch-or-create, called on a grand-child sub-graph while a property named "p" lives nowhere,
// in the graph itself or two levels up, of the requested type or of another one.
enum class Where { Nowhere, Local, Ancestor };
// Relative to the requested DoubleProperty: the type itself, a class derived from it, or an
// unrelated property type. It has no effect when the property is placed nowhere.
enum class Kind { Same, Derived, Other };
enum class Call { GetLocal, Get };
// New is an object created in the leaf, Existing the very object placed beforehand, Null a refusal
// that creates nothing.
enum class Outcome { New, Existing, Null };

struct FetchCase {
  const char* label;
  Where where;
  Kind kind;
  Call call;
  Outcome outcome;
  friend void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.label; }
};

// Differs from its base in type alone, so a fetch that compared exact types instead of accepting
// derived ones would fail the derived cases.
class TaggedDouble : public DoubleProperty {
public:
  using DoubleProperty::DoubleProperty;
};

class FetchOrCreate : public testing::TestWithParam<FetchCase> {};

TEST_P(FetchOrCreate, ReturnsCreatesOrRefuses) {
  const FetchCase& c = GetParam();
  std::unique_ptr<Graph> root(newGraph());
  Graph* mid = root->addSubGraph();
  Graph* leaf = mid->addSubGraph();

  PropertyInterface* existing = nullptr;
  // Placed through registerLocalProperty, so the set-up does not rely on the fetch functions being
  // tested.
  if (c.where != Where::Nowhere) {
    Graph* owner = c.where == Where::Local ? leaf : root.get();
    if (c.kind == Kind::Same) existing = new DoubleProperty(owner, "p");
    else if (c.kind == Kind::Derived) existing = new TaggedDouble(owner, "p");
    else existing = new IntegerProperty(owner, "p");
    // Stops the test on failure, since the graph takes ownership on success and the later checks
    // need the property in place.
    ASSERT_TRUE(owner->registerLocalProperty("p", existing));
  }
  // Read after the set-up, so a difference later on can come only from the fetch.
  const auto rootNamesBefore = root->localPropertyNames();
  const auto leafNamesBefore = leaf->localPropertyNames();

  DoubleProperty* got =
      c.call == Call::GetLocal ? leaf->getLocalProperty<DoubleProperty>("p") : leaf->getProperty<DoubleProperty>("p");

  // Whatever the outcome, nothing may be registered above the leaf that was asked.
  EXPECT_EQ(root->localPropertyNames(), rootNamesBefore);
  EXPECT_TRUE(mid->localPropertyNames().empty());
  switch (c.outcome) {
  // A refusal must not leave a new property behind: in ancestorOther_get the leaf still has no "p"
  // of its own.
  case Outcome::Null:
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(leaf->localPropertyNames(), leafNamesBefore);
    break;
  case Outcome::Existing:
    EXPECT_EQ(got, existing);
    EXPECT_EQ(leaf->localPropertyNames(), leafNamesBefore);
    break;
  case Outcome::New:
    // Fatal, because the next checks dereference the pointer.
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, existing);
    // typeid on a dereferenced polymorphic object gives its dynamic type, so this checks the class
    // actually created.
    EXPECT_EQ(typeid(*got), typeid(DoubleProperty));
    EXPECT_EQ(got->getGraph(), leaf);
    EXPECT_EQ(got->getName(), "p");
    EXPECT_EQ(leaf->lookupProperty("p"), got);
    EXPECT_TRUE(leaf->hasLocalProperty("p"));
    // The new property hides the ancestor's from the leaf but must not replace it in root.
    if (existing) {
      EXPECT_EQ(root->lookupProperty("p"), existing);
    }
    // A second call finds the one just made.
    EXPECT_EQ(leaf->getLocalProperty<DoubleProperty>("p"), got);
    // The leaf's own property now comes first in the look-up. In ancestorOther_getLocal this
    // returns it although root holds an integer "p", which the same call would have refused
    // before.
    EXPECT_EQ(leaf->getProperty<DoubleProperty>("p"), got);
    break;
  }
}

// The two ancestorOther rows show the difference: getLocalProperty ignores the ancestor and
// creates, whereas getProperty stops at the nearest "p", finds the wrong type and returns null.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchOrCreate,
    testing::Values(FetchCase{"absent_getLocal", Where::Nowhere, Kind::Same, Call::GetLocal, Outcome::New},
                    FetchCase{"absent_get", Where::Nowhere, Kind::Same, Call::Get, Outcome::New},
                    FetchCase{"local_getLocal", Where::Local, Kind::Same, Call::GetLocal, Outcome::Existing},
                    FetchCase{"local_get", Where::Local, Kind::Same, Call::Get, Outcome::Existing},
                    FetchCase{"localDerived_getLocal", Where::Local, Kind::Derived, Call::GetLocal, Outcome::Existing},
                    FetchCase{"localDerived_get", Where::Local, Kind::Derived, Call::Get, Outcome::Existing},
                    FetchCase{"localOther_getLocal", Where::Local, Kind::Other, Call::GetLocal, Outcome::Null},
                    FetchCase{"localOther_get", Where::Local, Kind::Other, Call::Get, Outcome::Null},
                    // getLocalProperty creates its own even when an ancestor has one.
                    FetchCase{"ancestor_getLocal", Where::Ancestor, Kind::Same, Call::GetLocal, Outcome::New},
                    FetchCase{"ancestor_get", Where::Ancestor, Kind::Same, Call::Get, Outcome::Existing},
                    FetchCase{"ancestorDerived_get", Where::Ancestor, Kind::Derived, Call::Get, Outcome::Existing},
                    FetchCase{"ancestorOther_getLocal", Where::Ancestor, Kind::Other, Call::GetLocal, Outcome::New},
                    FetchCase{"ancestorOther_get", Where::Ancestor, Kind::Other, Call::Get, Outcome::Null}),
    [](const auto& info) { return std::string(info.param.label); });

// A property whose construction fails after its base is built.
class FailingProperty : public DoubleProperty {
public:
  // By the time the body throws, base and vector are complete, so the language destroys both and
  // frees the memory, but the destructor of this class does not run. A registry that had already
  // stored the pointer would be left with a dangling one.
  FailingProperty(Graph* g, const std::string& n) : DoubleProperty(g, n), scratch(1000, 1.0) { throw std::bad_alloc(); }

private:
  std::vector<double> scratch;
};

TEST(FetchOrCreateFailure, AFailedConstructionPropagatesAndRegistersNothing) {
  std::unique_ptr<Graph> g(newGraph());
  Graph* sub = g->addSubGraph();
  EXPECT_THROW(sub->getLocalProperty<FailingProperty>("x"), std::bad_alloc);
  // The second attempt must throw as well, not find something the first one left behind.
  EXPECT_THROW(sub->getProperty<FailingProperty>("x"), std::bad_alloc);
  // hasProperty also searches the ancestors, so this covers the parent graph too.
  EXPECT_FALSE(sub->hasProperty("x"));
  EXPECT_TRUE(sub->localPropertyNames().empty());
}

// The property found by name is the same object whichever of the scalar kinds is asked for, and
// a wrong kind is refused for each of them.
TEST(FetchOrCreateKinds, EveryScalarKindRoundTripsAndRefusesTheOthers) {
  std::unique_ptr<Graph> g(newGraph());
  auto* d = g->getLocalProperty<DoubleProperty>("d");
  auto* i = g->getLocalProperty<IntegerProperty>("i");
  auto* l = g->getLocalProperty<LayoutProperty>("l");
  auto* s = g->getLocalProperty<SizeProperty>("s");
  auto* t = g->getLocalProperty<StringProperty>("t");
  EXPECT_EQ(g->getProperty<DoubleProperty>("d"), d);
  EXPECT_EQ(g->getProperty<IntegerProperty>("i"), i);
  EXPECT_EQ(g->getProperty<LayoutProperty>("l"), l);
  EXPECT_EQ(g->getProperty<SizeProperty>("s"), s);
  EXPECT_EQ(g->getProperty<StringProperty>("t"), t);
  // A name taken by another kind gives null instead of a second property; double against integer
  // and layout against size are tried both ways.
  EXPECT_EQ(g->getLocalProperty<DoubleProperty>("i"), nullptr);
  EXPECT_EQ(g->getLocalProperty<IntegerProperty>("d"), nullptr);
  EXPECT_EQ(g->getLocalProperty<SizeProperty>("l"), nullptr);
  EXPECT_EQ(g->getLocalProperty<LayoutProperty>("s"), nullptr);
  EXPECT_EQ(g->getProperty<DoubleProperty>("t"), nullptr);
  // Still five names, so none of the refused requests registered anything.
  EXPECT_EQ(g->localPropertyNames(), (std::vector<std::string>{"d", "i", "l", "s", "t"}));
}

// A look-up may be kept while the count stays: a registration anywhere above or below a graph,
// which can shadow what it finds, moves the count every graph of the hierarchy reports.
TEST(PropertyRegistry, EveryRegistrationInTheHierarchyMovesTheCount) {
  std::unique_ptr<Graph> root(newGraph());
  Graph* mid = root->addSubGraph();
  Graph* leaf = mid->addSubGraph();
  // Goes from the top down, so every turn adds an "x" that hides the one above it from the leaf.
  for (Graph* registering : {root.get(), mid, leaf}) {
    const std::uint64_t before = leaf->propertyRegistrations();
    registering->getLocalProperty<DoubleProperty>("x");
    // Asks for a different count, not for one more: a kept look-up needs just to notice the
    // change.
    EXPECT_NE(leaf->propertyRegistrations(), before);
    EXPECT_EQ(root->propertyRegistrations(), leaf->propertyRegistrations());
  }
  // mid has its own "x" by now, so the next call merely finds it; if that moved the count, kept
  // look-ups would be dropped for nothing.
  const std::uint64_t settled = mid->propertyRegistrations();
  mid->getLocalProperty<DoubleProperty>("x"); // found, not registered
  EXPECT_EQ(mid->propertyRegistrations(), settled);
}

} // namespace
