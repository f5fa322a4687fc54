// The plug-in object built directly: descriptor, parameters, check and the whole run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "plugin/petalon.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugintest;
using vlm::Coord;
using vlm::node;

namespace {

// Exercises the plug-in object as a host would: a context carrying a graph and a data set goes
// into the constructor, then check or run is called and the result is read back from the graph's
// properties. Most run tests go through runOn, which keeps the object alive so that its fields can
// be examined afterwards. Drawings are compared through drawingOf, while a WriteLog, fed by
// listeners or by logging property classes, records the order of the writes. The refusal tests
// compare the graph before and after, because a refused run must leave it as it was.
const char* const NOT_A_TREE = "The graph is not a tree";

// ---------------------------------------------------------------------------------------------
// Descriptor and parameters

TEST(Descriptor, TextsAndInheritedDefaults) {
  Starburst algo(nullptr);
  EXPECT_EQ(algo.name(), "Petalon");
  EXPECT_EQ(algo.group(), "Tree");
  EXPECT_EQ(algo.author(), "Velmora Team");
  EXPECT_EQ(algo.date(), "07/01/2011");
  EXPECT_EQ(algo.info(), "Alpha");
  EXPECT_EQ(algo.release(), "0.1");
  EXPECT_EQ(algo.velmoraRelease(), "4.10.0");
  EXPECT_EQ(algo.category(), "Algorithm");
  EXPECT_EQ(algo.icon(), ":/velmora/gui/icons/32/plugin_algorithm.png");
  // Without a context there is nothing to borrow, so the three pointers stay null while the
  // descriptor and the parameters still work.
  EXPECT_EQ(algo.graph, nullptr);
  EXPECT_EQ(algo.dataSet, nullptr);
  EXPECT_EQ(algo.pluginProgress, nullptr);
  EXPECT_TRUE(algo._dependencies.empty());
}

TEST(Descriptor, ContextFieldsAreBorrowed) {
  auto g = makeGraph(1, {});
  vlm::DataSet ds;
  vlm::AlgorithmContext context(g.get(), &ds, nullptr);
  Starburst algo(&context);
  EXPECT_EQ(algo.graph, g.get());
  EXPECT_EQ(algo.dataSet, &ds);
  // A plain context carries no graph. The constructor has to cope with that and still declare both
  // parameters.
  vlm::PluginContext plain;
  Starburst other(&plain);
  EXPECT_EQ(other.graph, nullptr);
  EXPECT_EQ(other.parameters.parameters.size(), 2u);
}

TEST(Parameters, TwoDeclarationsInOrder) {
  Starburst algo(nullptr);
  const auto& params = algo.parameters.parameters;
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].name, "leafsize");
  // Types are recorded as mangled names of the Itanium C++ ABI: each part of vlm::DoubleProperty
  // is preceded by its length, 3 and 14, and b stands for bool. The strings therefore hold only
  // for compilers using that scheme.
  EXPECT_EQ(params[0].type, "N3vlm14DoublePropertyE");
  EXPECT_EQ(params[0].defaultValue, "none");
  EXPECT_FALSE(params[0].mandatory);
  EXPECT_EQ(params[0].direction, vlm::IN_PARAM);
  EXPECT_NE(params[0].help.find("DoubleProperty"), std::string::npos);
  EXPECT_EQ(params[1].name, "Real surface");
  EXPECT_EQ(params[1].type, "b");
  EXPECT_EQ(params[1].defaultValue, "true");
  EXPECT_FALSE(params[1].mandatory);
  EXPECT_EQ(params[1].direction, vlm::IN_PARAM);
  EXPECT_EQ(params[1].help, vlm::ParameterDescriptionList::generateParameterHTMLDocumentation(
                                "Real surface", "", "b", "true", "", vlm::IN_PARAM));
}

TEST(Parameters, RepeatedNameIsIgnoredAndObjectsAreIndependent) {
  Starburst a(nullptr), b(nullptr);
  // The second declaration differs in type, help, default and mandatory flag, and none of these
  // may replace the first one's. Only "extra" adds an entry, which makes three.
  a.addInParameter<int>("leafsize", "other", "7", true);
  a.addInParameter<int>("extra", "", "1", false);
  ASSERT_EQ(a.parameters.parameters.size(), 3u);
  EXPECT_EQ(a.parameters.parameters[0].type, "N3vlm14DoublePropertyE");
  EXPECT_EQ(a.parameters.parameters[0].defaultValue, "none");
  // The additions to one object must not show up in the other, so the list cannot be shared
  // between instances.
  EXPECT_EQ(b.parameters.parameters.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// check

TEST(Check, TreesOnly) {
  struct Case {
    const char* name;
    unsigned int nodes;
    Edges edges;
    bool tree;
  };
  // The rejected graphs fail in different ways: no node at all, node 2 left without a parent
  // beside root 0, node 3 with two parents, and a ring without a root.
  const Case cases[] = {
      {"single node", 1, {}, true},
      {"small tree", 4, {{0, 1}, {0, 2}, {2, 3}}, true},
      {"empty graph", 0, {}, false},
      {"two roots", 3, {{0, 1}}, false},
      {"diamond", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, false},
      {"cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = makeGraph(c.nodes, c.edges);
    vlm::AlgorithmContext context(g.get());
    Starburst algo(&context);
    // The text is filled beforehand so that a successful check has to clear it; otherwise an old
    // message would pass for an error.
    std::string message = "left over";
    EXPECT_EQ(algo.check(message), c.tree);
    EXPECT_EQ(message, c.tree ? "" : NOT_A_TREE);
  }
}

// ---------------------------------------------------------------------------------------------
// The run

bool runOn(vlm::Graph* g, vlm::DataSet* ds = nullptr, Starburst** keep = nullptr) {
  vlm::AlgorithmContext context(g, ds);
  // Static, so that the pointer handed out through keep outlives this call. The next call replaces
  // the object, so a pointer kept from an earlier run must not be used after it. The context is a
  // local and is gone once the function returns.
  static std::unique_ptr<Starburst> last;
  last = std::make_unique<Starburst>(&context);
  if (keep) *keep = last.get();
  return last->run();
}

TEST(Run, NotATreeTouchesNothing) {
  auto g = makeGraph(3, {{0, 1}, {1, 2}, {2, 0}});
  auto* dummy = g->getLocalProperty<vlm::DoubleProperty>("weights");
  vlm::AlgorithmContext context(g.get());
  Starburst algo(&context);
  // A recognisable pointer is planted here to show that a refused run does not even choose its
  // weights.
  algo._sizeMetric = dummy;
  const auto before = g->localPropertyNames();
  CapturedStdout out;
  EXPECT_FALSE(algo.run());
  // The refusal goes to standard output as one line with the same text that check returns.
  EXPECT_EQ(out.text(), std::string(NOT_A_TREE) + "\n");
  EXPECT_EQ(g->localPropertyNames(), before);
  EXPECT_EQ(algo._sizeMetric, dummy);
}

TEST(Run, SingleNode) {
  auto g = makeGraph(1, {});
  ASSERT_TRUE(runOn(g.get()));
  const NodeDrawing d = drawingOf(g.get(), node(0));
  ASSERT_EQ(d.polygon.size(), 108u);
  // The full circle starts and ends straight down, so the first and last inner points coincide at
  // (0, -5).
  for (std::size_t i : {std::size_t(0), std::size_t(53)}) {
    EXPECT_NEAR(d.polygon[i][0], 0.0, 1e-5);
    EXPECT_NEAR(d.polygon[i][1], -5.0, 1e-5);
  }
  for (std::size_t i : {std::size_t(54), std::size_t(107)}) {
    EXPECT_NEAR(d.polygon[i][0], 0.0, 1e-5);
    EXPECT_NEAR(d.polygon[i][1], -15.0, 1e-5);
  }
  EXPECT_EQ(d.labelPath.size(), 21u);
  EXPECT_NEAR(d.position[0], 0.0, 1e-5);
  // The centre is slightly off because 53 intervals leave no sample straight up. The nearest ones
  // are pi / 53 = 0.059 away, so the top reaches 15 * cos(0.059) = 14.974 while the bottom is at
  // -15, and half their sum is about -0.013.
  EXPECT_NEAR(d.position[1], -0.013, 0.002);
  EXPECT_EQ(d.position[2], 0.0f);
  // The width falls short of 30 for a similar reason: the samples closest to the horizontal miss
  // it by a quarter of a step, which gives about 29.99.
  EXPECT_LT(d.size[0], 30.0f);
  EXPECT_GT(d.size[0], 29.9f);
  EXPECT_LT(d.size[1], 30.0f);
  EXPECT_GT(d.size[1], 29.9f);
  EXPECT_EQ(d.size[2], 1.0f);
  EXPECT_EQ(d.shape, 50);
  // The node is root and leaf at once. Its weight of 0 is raised to this floor and written back,
  // so the division by the sum stays defined.
  EXPECT_EQ(g->getLocalProperty<vlm::DoubleProperty>("size")->getNodeValue(node(0)), 0.00001);
}

// Position and size are the single-precision centre and extent of the polygon's bounding box.
TEST(Run, BoundingBoxPass) {
  auto g = makeRandomTree(200, 5);
  ASSERT_TRUE(runOn(g.get()));
  for (node n : g->nodes()) {
    const NodeDrawing d = drawingOf(g.get(), n);
    ASSERT_FALSE(d.polygon.empty());
    float lo[3], hi[3];
    // Starting from the first point is possible only for a non-empty polygon, which the assertion
    // above ensures.
    for (int c = 0; c < 3; ++c) lo[c] = hi[c] = d.polygon[0][c];
    for (const Coord& p : d.polygon)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], p[c]);
        hi[c] = std::max(hi[c], p[c]);
      }
    // The sum and the halving stay in float, because the stored values are compared bit by bit and
    // a detour through double could round differently.
    const Coord centre((lo[0] + hi[0]) / 2.0f, (lo[1] + hi[1]) / 2.0f, (lo[2] + hi[2]) / 2.0f);
    // The depth is fixed at 1 instead of the polygon's own 0, as the points all lie in one plane.
    const vlm::Size extent(hi[0] - lo[0], hi[1] - lo[1], 1.0f);
    EXPECT_TRUE(sameBits(d.position, centre)) << n.id;
    EXPECT_TRUE(sameBits(d.size, extent)) << n.id;
    EXPECT_EQ(d.shape, 50);
  }
}

TEST(Run, ParametersAndFallbacks) {
  // 0 -> {1, 2}; "size" says 1 : 1, "w" says 1 : 3.
  auto build = [] {
    auto g = makeGraph(3, {{0, 1}, {0, 2}});
    auto* size = g->getLocalProperty<vlm::DoubleProperty>("size");
    size->setNodeValue(node(1), 1.0);
    size->setNodeValue(node(2), 1.0);
    auto* w = g->getLocalProperty<vlm::DoubleProperty>("w");
    w->setNodeValue(node(1), 1.0);
    w->setNodeValue(node(2), 3.0);
    return g;
  };
  // Angle covered by node 1, from the first to the last point of its inner arc.
  auto childSpan = [](vlm::Graph* g) {
    const auto& p = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords)->getNodeValue(node(1));
    return std::remainder(angleOf(p[p.size() / 2 - 1]) - angleOf(p[0]), 2 * std::numbers::pi);
  };
  // The point at size / 2 opens the outer arc, so its distance from the centre is the outer
  // radius.
  auto outerRadiusOfChild = [](vlm::Graph* g) {
    const auto& p = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords)->getNodeValue(node(1));
    return norm(p[p.size() / 2]);
  };
  {
    SCOPED_TRACE("no data set: \"size\", equal areas");
    auto g = build();
    Starburst* algo = nullptr;
    ASSERT_TRUE(runOn(g.get(), nullptr, &algo));
    EXPECT_EQ(algo->_sizeMetric, g->getLocalProperty<vlm::DoubleProperty>("size"));
    EXPECT_NEAR(childSpan(g.get()), std::numbers::pi, 1e-5);
    // The root ring from 5 to 15 has area 200 * pi; node 1 starts at 16, so its outer radius is
    // sqrt(256 + 200).
    EXPECT_NEAR(outerRadiusOfChild(g.get()), std::sqrt(456.0), 1e-4);
  }
  {
    SCOPED_TRACE("null leafsize: \"size\"; equal thickness");
    auto g = build();
    vlm::DataSet ds;
    // A null pointer stored under the name has to count as no choice at all and not be used as the
    // weights.
    ds.set("leafsize", static_cast<vlm::DoubleProperty*>(nullptr));
    ds.set("Real surface", false);
    Starburst* algo = nullptr;
    ASSERT_TRUE(runOn(g.get(), &ds, &algo));
    EXPECT_EQ(algo->_sizeMetric, g->getLocalProperty<vlm::DoubleProperty>("size"));
    EXPECT_NEAR(childSpan(g.get()), std::numbers::pi, 1e-5);
    // With equal thickness the child's ring is simply 16 + 10.
    EXPECT_NEAR(outerRadiusOfChild(g.get()), 26.0, 1e-4);
  }
  {
    SCOPED_TRACE("leafsize given");
    auto g = build();
    vlm::DataSet ds;
    auto* w = g->getLocalProperty<vlm::DoubleProperty>("w");
    ds.set("leafsize", w);
    Starburst* algo = nullptr;
    ASSERT_TRUE(runOn(g.get(), &ds, &algo));
    EXPECT_EQ(algo->_sizeMetric, w);
    // Weights 1 and 3 give node 1 a quarter of the circle.
    EXPECT_NEAR(childSpan(g.get()), std::numbers::pi / 2, 1e-5);
    // The sums are written into the property that was passed in, so the caller's own property
    // changes at inner nodes; "size" stays untouched.
    EXPECT_EQ(w->getNodeValue(node(0)), 4.0);
    EXPECT_EQ(g->getLocalProperty<vlm::DoubleProperty>("size")->getNodeValue(node(0)), 0.0);
  }
  {
    SCOPED_TRACE("no \"size\" anywhere: a new local one, every leaf floored");
    auto g = makeGraph(3, {{0, 1}, {0, 2}});
    ASSERT_TRUE(runOn(g.get()));
    ASSERT_TRUE(g->hasLocalProperty("size"));
    // Both leaves are raised from 0 to 0.00001, and the root holds their sum.
    EXPECT_EQ(g->getLocalProperty<vlm::DoubleProperty>("size")->getNodeValue(node(0)), 0.00002);
    EXPECT_NEAR(childSpan(g.get()), std::numbers::pi, 1e-5);
  }
}

TEST(Run, EdgeBendsAreCleared) {
  auto g = makeGraph(3, {{0, 1}, {0, 2}});
  auto* layout = g->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout);
  layout->setEdgeValue(vlm::edge(0), {Coord(1, 2, 3), Coord(4, 5, 6)});
  // This resets edge 0 to the new default, after which edge 1 gets a value of its own again. The
  // run must therefore clear the default as well as the single values.
  layout->setAllEdgeValue({Coord(7, 8, 9)});
  layout->setEdgeValue(vlm::edge(1), {Coord(1, 2, 3)});
  ASSERT_TRUE(runOn(g.get()));
  EXPECT_TRUE(layout->getEdgeValue(vlm::edge(0)).empty());
  EXPECT_TRUE(layout->getEdgeValue(vlm::edge(1)).empty());
  EXPECT_TRUE(layout->getEdgeDefaultValue().empty());
}

TEST(Run, SecondRunGivesTheSameDrawing) {
  for (bool equalSurface : {true, false}) {
    auto g = makeRandomTree(500, 9);
    vlm::DataSet ds;
    ds.set("Real surface", equalSurface);
    ASSERT_TRUE(runOn(g.get(), &ds));
    std::vector<NodeDrawing> first;
    // The drawings are stored in node order and looked up by id below, which works because the
    // random tree numbers its nodes from 0 in that order.
    for (node n : g->nodes()) first.push_back(drawingOf(g.get(), n));
    auto* polygons = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
    // The inner nodes now hold the sums of the first run. They have to be computed afresh from the
    // leaves, since adding to them would change the weights.
    ASSERT_TRUE(runOn(g.get(), &ds));
    // The second run must write into the existing property; a replaced one would leave the pointer
    // held here useless.
    EXPECT_EQ(g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords), polygons);
    for (node n : g->nodes()) EXPECT_TRUE(sameDrawing(drawingOf(g.get(), n), first[n.id])) << n.id;
  }
}

// Per node: label path, label sizes and polygon in pre-order; then position, size and shape in
// the order of allNodes().
TEST(Run, WriteOrder) {
  // 0 -> {2, 1}, 2 -> {3}: children order differs from id order.
  auto g = makeGraph(4, {{0, 2}, {0, 1}, {2, 3}});
  // The properties are created here, before the run, so that the listeners see the first write.
  // The run then finds them as local properties and uses them.
  WriteLog log;
  for (const char* name : {petalon::view::polygonCoords, petalon::view::labelPaths})
    g->getLocalProperty<vlm::CoordVectorProperty>(name)->addListener(&log);
  g->getLocalProperty<vlm::DoubleVectorProperty>(petalon::view::labelPathsSize)->addListener(&log);
  g->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout)->addListener(&log);
  g->getLocalProperty<vlm::SizeProperty>(petalon::view::size)->addListener(&log);
  g->getLocalProperty<vlm::IntegerProperty>(petalon::view::shape)->addListener(&log);
  ASSERT_TRUE(runOn(g.get()));
  std::vector<std::pair<std::string, unsigned int>> expected;
  // Pre-order follows the order in which the edges were made: node 2 and its child 3 come before
  // node 1.
  for (unsigned int n : {0u, 2u, 3u, 1u})
    for (const char* name : {petalon::view::labelPaths, petalon::view::labelPathsSize, petalon::view::polygonCoords}) expected.emplace_back(name, n);
  // The extents form a second pass by ascending id, after the last sector has been stored.
  for (unsigned int n : {0u, 1u, 2u, 3u})
    for (const char* name : {petalon::view::layout, petalon::view::size, petalon::view::shape}) expected.emplace_back(name, n);
  EXPECT_EQ(log.writes, expected);
  // Unwatched, the run may store the extents as it goes: the drawing is the same.
  auto unwatched = makeGraph(4, {{0, 2}, {0, 1}, {2, 3}});
  ASSERT_TRUE(runOn(unwatched.get()));
  for (unsigned int n = 0; n < 4; ++n) EXPECT_TRUE(sameDrawing(drawingOf(g.get(), node(n)), drawingOf(unwatched.get(), node(n)))) << n;
}

// A property class of the caller's that stores through its base and logs each write; it may
// declare its writes free of order (a claim the log itself belies, which is what lets it watch).
// It may also declare that it keeps nothing (which it belies too).
template <typename P>
class LoggedProperty final : public P {
public:
  // The log is held by reference, so it must exist for as long as values are written.
  LoggedProperty(vlm::Graph* g, const std::string& name, WriteLog& log, bool orderFree, bool unkept = false)
      : P(g, name), log(log), orderFree(orderFree), unkept(unkept) {}
  // The value is stored first and logged afterwards, so the property works like its base class and
  // a logged drawing can be compared with a plain one.
  void setNodeValue(const node n, const typename P::NodeValue& v) override {
    P::setNodeValue(n, v);
    log.writes.emplace_back(this->getName(), n.id);
  }
  // The answer is fixed at construction; the run consults it to decide whether it may mix the
  // extents with the sectors.
  bool declaresOrderFreeWrites() const override { return orderFree; }
  // With true the run may skip computing the value, although this class would in fact store it.
  bool declaresUnkeptWrites() const override { return unkept; }

private:
  WriteLog& log;
  bool orderFree, unkept;
};

// Puts a logging property under a name before the run looks it up, so that the run uses it instead
// of creating its own.
template <typename P>
void registerLogged(vlm::Graph* g, const char* name, WriteLog& log, bool orderFree, bool unkept = false) {
  auto p = std::make_unique<LoggedProperty<P>>(g, name, log, orderFree, unkept);
  // The assertion returns from this helper alone, not from the calling test. If registration
  // fails, the unique_ptr still owns the property and deletes it.
  ASSERT_TRUE(g->registerLocalProperty(name, p.get()));
  // The graph owns the property from here on; without the release it would be deleted twice.
  p.release();
}

// Classes of the caller's are written like the host's own when they declare their writes free of
// order: each node's extent right after its sectors. Otherwise the extents come last.
TEST(Run, ClassesDeclaringOrderFreeWritesGetEachNodesValuesTogether) {
  // Both rounds expect the same 24 writes, four nodes times six properties, and differ just in
  // their order.
  for (bool orderFree : {true, false}) {
    auto g = makeGraph(4, {{0, 2}, {0, 1}, {2, 3}});
    WriteLog log;
    registerLogged<vlm::CoordVectorProperty>(g.get(), petalon::view::polygonCoords, log, orderFree);
    registerLogged<vlm::CoordVectorProperty>(g.get(), petalon::view::labelPaths, log, orderFree);
    registerLogged<vlm::DoubleVectorProperty>(g.get(), petalon::view::labelPathsSize, log, orderFree);
    registerLogged<vlm::LayoutProperty>(g.get(), petalon::view::layout, log, orderFree);
    registerLogged<vlm::SizeProperty>(g.get(), petalon::view::size, log, orderFree);
    registerLogged<vlm::IntegerProperty>(g.get(), petalon::view::shape, log, orderFree);
    ASSERT_TRUE(runOn(g.get()));
    const char* const sector[] = {petalon::view::labelPaths, petalon::view::labelPathsSize, petalon::view::polygonCoords};
    const char* const extent[] = {petalon::view::layout, petalon::view::size, petalon::view::shape};
    std::vector<std::pair<std::string, unsigned int>> expected;
    for (unsigned int n : {0u, 2u, 3u, 1u}) {
      for (const char* name : sector) expected.emplace_back(name, n);
      // The extent of a node can follow at once, since it depends on that node's polygon and
      // nothing later.
      if (orderFree)
        for (const char* name : extent) expected.emplace_back(name, n);
    }
    // Without the declaration the three extents wait until the sectors are complete and then go by
    // id, not in pre-order.
    if (!orderFree)
      for (unsigned int n : {0u, 1u, 2u, 3u})
        for (const char* name : extent) expected.emplace_back(name, n);
    EXPECT_EQ(log.writes, expected) << orderFree;
    auto plain = makeGraph(4, {{0, 2}, {0, 1}, {2, 3}});
    ASSERT_TRUE(runOn(plain.get()));
    for (unsigned int n = 0; n < 4; ++n) EXPECT_TRUE(sameDrawing(drawingOf(g.get(), node(n)), drawingOf(plain.get(), node(n)))) << n;
  }
}

// Label paths that neither of their properties would keep are not written (nor computed); one
// kept is enough for both to be written.
TEST(Run, LabelPathsNoPropertyKeepsAreLeftOut) {
  // The path property declares itself unkept in both rounds, so the size property alone decides:
  // three writes when it is unkept too, nine when it is kept.
  for (bool sizesKept : {false, true}) {
    auto g = makeGraph(3, {{0, 1}, {0, 2}});
    WriteLog log;
    registerLogged<vlm::CoordVectorProperty>(g.get(), petalon::view::labelPaths, log, true, true);
    // The flag is inverted because the last argument says that values are not kept.
    registerLogged<vlm::DoubleVectorProperty>(g.get(), petalon::view::labelPathsSize, log, true, !sizesKept);
    registerLogged<vlm::CoordVectorProperty>(g.get(), petalon::view::polygonCoords, log, true);
    ASSERT_TRUE(runOn(g.get()));
    std::vector<std::pair<std::string, unsigned int>> expected;
    for (unsigned int n : {0u, 1u, 2u}) {
      if (sizesKept) {
        expected.emplace_back(petalon::view::labelPaths, n);
        expected.emplace_back(petalon::view::labelPathsSize, n);
      }
      expected.emplace_back(petalon::view::polygonCoords, n);
    }
    EXPECT_EQ(log.writes, expected) << sizesKept;
    auto plain = makeGraph(3, {{0, 1}, {0, 2}});
    ASSERT_TRUE(runOn(plain.get()));
    for (unsigned int n = 0; n < 3; ++n) {
      const NodeDrawing got = drawingOf(g.get(), node(n)), want = drawingOf(plain.get(), node(n));
      EXPECT_EQ(got.polygon, want.polygon) << n;
      EXPECT_EQ(got.position, want.position) << n;
      // Just the sizes are compared here, because the path property declares in both rounds that
      // it does not keep its values.
      if (sizesKept) {
        EXPECT_EQ(got.labelSizes, want.labelSizes) << n;
      }
    }
  }
}

TEST(Run, LocalAndInheritedOutputProperties) {
  auto root = makeGraph(3, {{0, 1}, {0, 2}});
  // The subgraph has the same nodes and edges but no properties of its own, so what it sees at
  // first comes from the root.
  vlm::Graph* sub = wholeSubGraph(root.get());
  // The ancestor holds all six outputs and the weights.
  auto* ancestorLayout = root->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout);
  auto* ancestorPolygons = root->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
  root->getLocalProperty<vlm::SizeProperty>(petalon::view::size);
  root->getLocalProperty<vlm::IntegerProperty>(petalon::view::shape);
  root->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::labelPaths);
  root->getLocalProperty<vlm::DoubleVectorProperty>(petalon::view::labelPathsSize);
  auto* weights = root->getLocalProperty<vlm::DoubleProperty>("size");
  weights->setNodeValue(node(1), 2.0);
  weights->setNodeValue(node(2), 2.0);

  ASSERT_TRUE(runOn(sub));
  for (const char* name : {petalon::view::polygonCoords, petalon::view::layout, petalon::view::size, petalon::view::shape, petalon::view::labelPaths,
                           petalon::view::labelPathsSize})
    EXPECT_TRUE(sub->hasLocalProperty(name)) << name;
  EXPECT_FALSE(sub->hasLocalProperty("size")); // the inherited weights are used
  // Weights may be inherited, so the sum 2 + 2 is written into the ancestor's property. Outputs
  // behave differently: they get a local property even when an ancestor has one of the right type.
  EXPECT_EQ(weights->getNodeValue(node(0)), 4.0);
  // The ancestor's outputs keep their defaults, which shows that drawing a subgraph leaves the
  // drawing of the root graph alone.
  EXPECT_TRUE(ancestorPolygons->getNodeValue(node(0)).empty());
  EXPECT_TRUE(ancestorLayout->getNodeValue(node(0)) == Coord(0, 0, 0));
  EXPECT_EQ(sub->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords)->getNodeValue(node(0)).size(), 108u);

  // Local properties already there are reused, not replaced.
  auto* localLayout = sub->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout);
  ASSERT_TRUE(runOn(sub));
  EXPECT_EQ(sub->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout), localLayout);
}

// A name taken by a property of another type: refused up front, with one error line naming the
// property and the type found, and nothing created or written.
TEST(Run, WrongTypedPropertiesAreRefusedBeforeAnyWrite) {
  const char* names[] = {petalon::view::polygonCoords, petalon::view::layout, petalon::view::size, petalon::view::shape,
                         petalon::view::labelPaths, petalon::view::labelPathsSize, "size"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto g = makeGraph(3, {{0, 1}, {0, 2}});
    auto* intruder = g->getLocalProperty<vlm::StringProperty>(name);
    intruder->setNodeValue(node(0), "keep");
    auto* weights = g->getLocalProperty<vlm::DoubleProperty>("w");
    vlm::DataSet ds;
    // "size" is looked up only when no weights are given. The parameter is therefore left out for
    // that name, so that the wrong type matters, and set for the other six, so that the output
    // name is the sole obstacle.
    if (std::string(name) != "size") ds.set("leafsize", weights);
    const auto before = g->localPropertyNames();
    CapturedDiagnostics diagnostics;
    EXPECT_FALSE(runOn(g.get(), &ds));
    // The names have to be checked together before the first property is created; otherwise a
    // conflict found late would leave some outputs behind.
    EXPECT_EQ(g->localPropertyNames(), before);
    EXPECT_EQ(intruder->getNodeValue(node(0)), "keep");
    // The root's sum is still 0, so the refusal comes before the weights are added up as well.
    EXPECT_EQ(weights->getNodeValue(node(0)), 0.0);
    const std::string text = diagnostics.errorText();
    EXPECT_NE(text.find(std::string("\"") + name + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + intruder->getTypename() + "\""), std::string::npos) << text;
    // One newline means one message, even though the name might be needed at several steps of a
    // run.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
}

TEST(Run, WrongTypedNamesThatDoNotMatterAreIgnored) {
  // An inherited "viewLayout" of another type is shadowed by the new local one, and a "size" of
  // another type is irrelevant when "leafsize" gives the weights.
  auto root = makeGraph(2, {{0, 1}});
  root->getLocalProperty<vlm::StringProperty>(petalon::view::layout);
  root->getLocalProperty<vlm::StringProperty>("size");
  vlm::Graph* sub = root->addSubGraph();
  // The subgraph takes over the root's existing nodes and edge, so the ids stay the same.
  sub->addNode(node(0));
  sub->addNode(node(1));
  sub->addEdge(vlm::edge(0));
  auto* w = sub->getLocalProperty<vlm::DoubleProperty>("w");
  vlm::DataSet ds;
  ds.set("leafsize", w);
  CapturedDiagnostics diagnostics;
  // Outputs are looked up locally, so the inherited string property is no conflict, and the
  // weights passed in make the lookup of "size" unnecessary.
  EXPECT_TRUE(runOn(sub, &ds));
  EXPECT_EQ(diagnostics.errorText(), "");
  EXPECT_NE(sub->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout), nullptr);
}

TEST(Run, NonFiniteWeightsEndAndLeaveThoseSectorsEmpty) {
  // 0 -> {1, 2}, 1 -> {3, 4}, 2 -> {5, 6}: leaf 3 NaN (poisons 1 and 0), leaf 5 infinite.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(bad);
    auto g = makeGraph(7, {{0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}});
    auto* size = g->getLocalProperty<vlm::DoubleProperty>("size");
    for (unsigned int i = 3; i < 7; ++i) size->setNodeValue(node(i), 1.0);
    // The value spreads upwards through the sums of nodes 1 and 0: 1 + NaN is NaN, and 1 +
    // infinity is infinity.
    size->setNodeValue(node(3), bad);
    CapturedDiagnostics diagnostics;
    ASSERT_TRUE(runOn(g.get()));
    unsigned int empty = 0;
    for (node n : g->nodes()) {
      const NodeDrawing d = drawingOf(g.get(), n);
      EXPECT_EQ(d.labelPath.size(), d.labelSizes.size());
      EXPECT_EQ(d.shape, 50);
      // A node without a polygon has no bounding box. It gets the origin and a flat extent of
      // depth 1 instead of values left over from another node, and its shape is still set.
      if (d.polygon.empty()) {
        ++empty;
        EXPECT_TRUE(sameBits(d.position, Coord(0, 0, 0)));
        EXPECT_TRUE(sameBits(d.size, vlm::Size(0, 0, 1)));
      }
    }
    // Dividing by a NaN sum gives NaN, and so does the share of an infinite weight in an infinite
    // sum, so neither round can give node 1 a proper angle.
    EXPECT_GT(empty, 0u);
    EXPECT_EQ(drawingOf(g.get(), node(0)).polygon.size(), 108u); // the root's angle is fixed
    EXPECT_NE(diagnostics.warningText().find("are not finite"), std::string::npos);
  }
}

// The warning names what is wrong with the weights, which is not the set of nodes left without a
// sector: one NaN leaf empties its ancestors' children too, and two finite leaves can overflow.
TEST(Run, TheWeightWarningCountsTheFaultyWeightsAndTheEmptySectorsApart) {
  struct Case {
    const char* name;
    double a, b; // leaves 3 and 4, below node 1; leaves 5 and 6 weigh 1
    // Punctuation on both sides of the number makes the match exact: a count of 11 would not pass
    // for 1.
    std::string said;
  } cases[] = {
      {"one NaN leaf", std::numeric_limits<double>::quiet_NaN(), 1.0, ": 1 leaf weight(s) are not finite; "},
      {"two infinite leaves", INFINITY, INFINITY, ": 2 leaf weight(s) are not finite; "},
      {"a sum that overflows", 1e308, 1e308, ": 1 sum(s) of leaf weights exceed the largest number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = makeGraph(7, {{0, 1}, {0, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}});
    auto* size = g->getLocalProperty<vlm::DoubleProperty>("size");
    for (unsigned int i = 5; i < 7; ++i) size->setNodeValue(node(i), 1.0);
    size->setNodeValue(node(3), c.a);
    size->setNodeValue(node(4), c.b);
    CapturedDiagnostics diagnostics;
    ASSERT_TRUE(runOn(g.get()));
    unsigned int empty = 0;
    // Counted from the stored drawing, so the number in the warning is checked against what the
    // run really left empty.
    for (node n : g->nodes()) empty += drawingOf(g.get(), n).polygon.empty();
    const std::string warning = diagnostics.warningText();
    EXPECT_NE(warning.find(c.said), std::string::npos) << warning;
    EXPECT_NE(warning.find("; " + std::to_string(empty) + " node(s) were given no sector"), std::string::npos) << warning;
  }
}

TEST(Run, HundredThousandNodeChain) {
  // At this depth, one nested call per level could exhaust the call stack, so the run has to
  // manage without its depth being limited that way.
  auto g = makeChain(100000);
  vlm::DataSet ds;
  // Equal thickness makes the radius grow by a constant 11 per level, which gives a closed formula
  // for the deepest node.
  ds.set("Real surface", false);
  ASSERT_TRUE(runOn(g.get(), &ds));
  auto* polygons = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
  const auto& deepest = polygons->getNodeValue(node(99999));
  ASSERT_EQ(deepest.size(), 108u); // every node of a chain spans the whole circle
  // 5 + 11 * 99999 = 1099994. Neighbouring floats are 0.125 apart at that size, so rounding alone
  // can shift a coordinate by 0.0625, and the tolerance has to leave room for it.
  EXPECT_NEAR(norm(deepest.front()), 5.0 + 11.0 * 99999, 0.1);
  EXPECT_EQ(g->getLocalProperty<vlm::IntegerProperty>(petalon::view::shape)->getNodeValue(node(99999)), 50);
}

} // namespace
