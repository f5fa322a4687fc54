// The plug-in as a host sees it: a module loaded through the host's loader, known to the
// registry as "Petalon", creating algorithm objects that lay out a graph.
#include <gtest/gtest.h>

#include "tests/plugin/PluginTestSupport.h"

using namespace plugintest;
using vlm::node;

namespace {

// Loads the plug-in module once for the suite and keeps the outcome in two static fields, which
// each fixture test asserts before touching the registry. Objects then come out of the registry by
// name through create(), bound to a graph and an optional data set. From there the tests follow a
// host's path: registration data, separate objects, then check() and run() on a cycle and on a
// random tree.
class LoadedModule : public ::testing::Test {
protected:
  // A failed load is only recorded here, so that every test can stop on its own with the loader's
  // message.
  static void SetUpTestSuite() {
    std::string message;
    loaded = vlm::PluginLibraryLoader::loadPluginLibrary(PETALON_PLUGIN_PATH, message);
    loadMessage = message;
  }
  static bool loaded;
  static std::string loadMessage;

  std::unique_ptr<vlm::Algorithm> create(vlm::Graph* g, vlm::DataSet* ds = nullptr) {
    vlm::AlgorithmContext context(g, ds);
    std::unique_ptr<vlm::Plugin> plugin(vlm::PluginLister::getPluginObject("Petalon", &context));
    auto* algorithm = dynamic_cast<vlm::Algorithm*>(plugin.get());
    // Ownership moves only after the cast succeeds; without the release two smart pointers would
    // delete one object. If the cast fails, plugin still deletes it and the caller gets an empty
    // pointer.
    if (algorithm) plugin.release();
    return std::unique_ptr<vlm::Algorithm>(algorithm);
  }
};
bool LoadedModule::loaded = false;
std::string LoadedModule::loadMessage;

TEST_F(LoadedModule, RegistersPetalonByLoadingAlone) {
  ASSERT_TRUE(loaded) << loadMessage;
  EXPECT_TRUE(vlm::PluginLister::pluginExists("Petalon"));
  const vlm::PluginDescriptor* d = vlm::PluginLister::descriptor("Petalon");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->group, "Tree");
  EXPECT_EQ(d->category, "Algorithm");
  EXPECT_EQ(d->author, "Velmora Team");
  EXPECT_EQ(d->date, "07/01/2011");
  EXPECT_EQ(d->info, "Alpha");
  EXPECT_EQ(d->release, "0.1");
  EXPECT_EQ(d->velmoraRelease, "4.10.0");
  // Fatal on a wrong count, because the next lines index both entries.
  ASSERT_EQ(d->parameters.parameters.size(), 2u);
  EXPECT_EQ(d->parameters.parameters[0].name, "leafsize");
  EXPECT_EQ(d->parameters.parameters[1].name, "Real surface");

  // Loading again runs no second registration.
  CapturedDiagnostics diagnostics;
  std::string message;
  EXPECT_TRUE(vlm::PluginLibraryLoader::loadPluginLibrary(PETALON_PLUGIN_PATH, message));
  EXPECT_EQ(diagnostics.warningText(), "");
}

TEST_F(LoadedModule, ObjectsComeFromTheRegistry) {
  ASSERT_TRUE(loaded) << loadMessage;
  auto g = makeGraph(2, {{0, 1}});
  vlm::DataSet ds;
  auto a = create(g.get(), &ds);
  auto b = create(g.get());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->name(), "Petalon");
  EXPECT_EQ(a->graph, g.get());
  EXPECT_EQ(a->dataSet, &ds);
  EXPECT_EQ(b->dataSet, nullptr);
  EXPECT_EQ(a->parameters.parameters.size(), 2u);
  // The type is kept as a mangled name in the Itanium C++ ABI form: 3 characters of "vlm", then 14
  // of "DoubleProperty".
  EXPECT_EQ(a->parameters.parameters[0].type, "N3vlm14DoublePropertyE");
}

TEST_F(LoadedModule, CheckAndRun) {
  ASSERT_TRUE(loaded) << loadMessage;
  // Each node has exactly one parent here, yet there is no root.
  auto cycle = makeGraph(2, {{0, 1}, {1, 0}});
  auto refused = create(cycle.get());
  std::string message;
  EXPECT_FALSE(refused->check(message));
  EXPECT_EQ(message, "The graph is not a tree");
  {
    CapturedStdout out;
    EXPECT_FALSE(refused->run());
    EXPECT_EQ(out.text(), "The graph is not a tree\n");
  }
  // A refused run must leave the graph without even an empty output property.
  EXPECT_TRUE(cycle->localPropertyNames().empty());

  auto g = makeRandomTree(400, 3);
  auto algorithm = create(g.get());
  EXPECT_TRUE(algorithm->check(message));
  // message still held the refusal from the cycle, so this also shows that a successful check
  // clears it.
  EXPECT_EQ(message, "");
  ASSERT_TRUE(algorithm->run());
  // The outputs are the host's own property classes, whichever binary created them.
  EXPECT_NE(dynamic_cast<vlm::CoordVectorProperty*>(g->lookupProperty(petalon::view::polygonCoords)), nullptr);
  EXPECT_NE(dynamic_cast<vlm::CoordVectorProperty*>(g->lookupProperty(petalon::view::labelPaths)), nullptr);
  EXPECT_NE(dynamic_cast<vlm::DoubleVectorProperty*>(g->lookupProperty(petalon::view::labelPathsSize)), nullptr);
  for (node n : g->nodes()) {
    const NodeDrawing d = drawingOf(g.get(), n);
    // Together with the next line: 8 or 10 points pass, 9 do not.
    EXPECT_GE(d.polygon.size(), 8u);
    EXPECT_EQ(d.polygon.size() % 2, 0u);
    EXPECT_EQ(d.labelPath.size(), d.labelSizes.size());
    EXPECT_EQ(d.shape, 50);
    EXPECT_EQ(d.size[2], 1.0f);
  }
}

// The names are the interface with every host: the header must keep spelling them this way.
TEST(ViewPropertyNames, AreTheNamesHostsLookUp) {
  // The literals are spelled out because the lookups in CheckAndRun go through these same
  // constants and would not notice a renamed value.
  EXPECT_STREQ(petalon::view::polygonCoords, "viewPolygonCoords");
  EXPECT_STREQ(petalon::view::labelPaths, "viewLabelPaths");
  EXPECT_STREQ(petalon::view::labelPathsSize, "viewLabelPathsSize");
  EXPECT_STREQ(petalon::view::layout, "viewLayout");
  EXPECT_STREQ(petalon::view::size, "viewSize");
  EXPECT_STREQ(petalon::view::shape, "viewShape");
}

} // namespace
