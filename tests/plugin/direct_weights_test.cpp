// Subtree weights: leaf floors, sums, NaN, the order of the writes and any depth.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin/petalon.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugintest;
using vlm::node;

namespace {

TEST(Weights, LeavesAreFlooredAndInnerNodesSummed) {
  struct Case {
    const char* name;
    double leaf;     // value of leaf 1
    double expected; // leaf 1 after the update
  };
  const Case cases[] = {
      {"zero", 0.0, 0.00001},         {"negative", -3.0, 0.00001},      {"tiny", 1e-9, 0.00001},
      {"exactly the floor", 1e-05, 1e-05}, {"ordinary", 0.5, 0.5},          {"minus infinity", -INFINITY, 0.00001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 0 -> {1, 2}, 2 -> {3}
    auto g = makeGraph(4, {{0, 1}, {0, 2}, {2, 3}});
    auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
    sizes->setNodeValue(node(0), 100.0); // an inner node's own value takes no part
    sizes->setNodeValue(node(2), 50.0);
    sizes->setNodeValue(node(1), c.leaf);
    sizes->setNodeValue(node(3), 3.0);
    updateSize(g.get(), node(0), sizes);
    EXPECT_EQ(sizes->getNodeValue(node(1)), c.expected);
    EXPECT_EQ(sizes->getNodeValue(node(3)), 3.0);
    EXPECT_EQ(sizes->getNodeValue(node(2)), 3.0);
    EXPECT_EQ(sizes->getNodeValue(node(0)), c.expected + 3.0);
  }
}

TEST(Weights, NaNStaysAndSpreadsToTheAncestors) {
  auto g = makeGraph(4, {{0, 1}, {1, 2}, {0, 3}});
  auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
  sizes->setNodeValue(node(2), std::numeric_limits<double>::quiet_NaN());
  sizes->setNodeValue(node(3), 2.0);
  updateSize(g.get(), node(0), sizes);
  EXPECT_TRUE(std::isnan(sizes->getNodeValue(node(2))));
  EXPECT_TRUE(std::isnan(sizes->getNodeValue(node(1))));
  EXPECT_TRUE(std::isnan(sizes->getNodeValue(node(0))));
  EXPECT_EQ(sizes->getNodeValue(node(3)), 2.0);
}

TEST(Weights, SingleNodeIsOnlyFloored) {
  auto g = makeGraph(1, {});
  auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
  updateSize(g.get(), node(0), sizes);
  EXPECT_EQ(sizes->getNodeValue(node(0)), 0.00001);
}

// Leaves at or above the floor are not written; every inner node is written once, after all of
// its children, which are visited in iterator order.
TEST(Weights, WritesComeInPostOrder) {
  // 0 -> {1, 2, 5}, 2 -> {3, 4}; leaf 4 already above the floor.
  auto g = makeGraph(6, {{0, 1}, {0, 2}, {2, 3}, {2, 4}, {0, 5}});
  auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
  sizes->setNodeValue(node(4), 2.0);
  sizes->setNodeValue(node(5), 0.00001);
  WriteLog log;
  sizes->addListener(&log);
  updateSize(g.get(), node(0), sizes);
  sizes->removeListener(&log);
  const std::vector<std::pair<std::string, unsigned int>> expected = {
      {"size", 1}, {"size", 3}, {"size", 2}, {"size", 0}};
  EXPECT_EQ(log.writes, expected);
  EXPECT_DOUBLE_EQ(sizes->getNodeValue(node(0)), 0.00001 + (0.00001 + 2.0) + 0.00001);
}

TEST(Weights, SumsAreAddedInChildOrder) {
  // Floating-point sums depend on the order: 1e16 + 1 + 1 (left to right) differs from 1 + 1 + 1e16.
  auto g = makeGraph(4, {{0, 1}, {0, 2}, {0, 3}});
  auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
  sizes->setNodeValue(node(1), 1e16);
  sizes->setNodeValue(node(2), 1.0);
  sizes->setNodeValue(node(3), 1.0);
  updateSize(g.get(), node(0), sizes);
  double sum = 0.0;
  sum += 1e16;
  sum += 1.0;
  sum += 1.0;
  EXPECT_EQ(sizes->getNodeValue(node(0)), sum);
}

TEST(Weights, DeepChainNeedsNoCallStack) {
  auto g = makeChain(100000);
  auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
  sizes->setNodeValue(node(99999), 7.0);
  updateSize(g.get(), node(0), sizes);
  EXPECT_EQ(sizes->getNodeValue(node(0)), 7.0);
  EXPECT_EQ(sizes->getNodeValue(node(50000)), 7.0);
}

} // namespace
