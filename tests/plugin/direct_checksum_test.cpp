// The compiled-in layout's drawing of a fixed tree, bit for bit, as the module's.
#include <gtest/gtest.h>

#include "plugin/petalon.h"
#include "tests/plugin/LayoutChecksum.h"

using namespace plugintest;

namespace {

std::uint64_t checksumOfRun(bool equalSurface) {
  auto g = makeChecksumTree(CHECKSUM_TREE_NODES);
  vlm::DataSet ds;
  ds.set("Real surface", equalSurface);
  vlm::AlgorithmContext context(g.get(), &ds);
  Starburst algo(&context);
  EXPECT_TRUE(algo.run());
  return layoutChecksum(g.get());
}

TEST(DirectChecksum, BothRingModesStoreTheKnownValues) {
  EXPECT_EQ(checksumOfRun(true), CHECKSUM_EQUAL_AREA);
  EXPECT_EQ(checksumOfRun(false), CHECKSUM_EQUAL_THICKNESS);
}

} // namespace
