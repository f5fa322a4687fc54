// The module's drawing of a fixed tree, bit for bit: any rework of the layout for speed must
// leave every stored value as it was.
#include <gtest/gtest.h>

#include "tests/plugin/LayoutChecksum.h"

using namespace plugintest;

namespace {

std::uint64_t checksumOfRun(bool equalSurface, unsigned int runs) {
  std::string message;
  EXPECT_TRUE(vlm::PluginLibraryLoader::loadPluginLibrary(PETALON_PLUGIN_PATH, message)) << message;
  auto g = makeChecksumTree(CHECKSUM_TREE_NODES);
  EXPECT_EQ(g->numberOfNodes(), CHECKSUM_TREE_NODES);
  vlm::DataSet ds;
  ds.set("Real surface", equalSurface);
  vlm::AlgorithmContext context(g.get(), &ds);
  std::unique_ptr<vlm::Plugin> plugin(vlm::PluginLister::getPluginObject("Petalon", &context));
  auto* algorithm = dynamic_cast<vlm::Algorithm*>(plugin.get());
  EXPECT_NE(algorithm, nullptr);
  if (!algorithm) return 0;
  for (unsigned int i = 0; i < runs; ++i) EXPECT_TRUE(algorithm->run());
  return layoutChecksum(g.get());
}

TEST(LoadedChecksum, EqualAreaRingsStoreTheKnownValues) {
  EXPECT_EQ(checksumOfRun(true, 1), CHECKSUM_EQUAL_AREA);
}

TEST(LoadedChecksum, EqualThicknessRingsStoreTheKnownValues) {
  EXPECT_EQ(checksumOfRun(false, 1), CHECKSUM_EQUAL_THICKNESS);
}

// A second run overwrites every stored copy in place; it must store the same bits.
TEST(LoadedChecksum, SecondRunStoresTheSameValues) {
  EXPECT_EQ(checksumOfRun(true, 2), CHECKSUM_EQUAL_AREA);
  EXPECT_EQ(checksumOfRun(false, 2), CHECKSUM_EQUAL_THICKNESS);
}

} // namespace
