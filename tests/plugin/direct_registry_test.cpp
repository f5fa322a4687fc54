// The layout fetches its properties by name for every node; the registry compares names by
// length and their first and last eight bytes before the rest. Names alike in all of those must
// still be told apart.
#include <gtest/gtest.h>

#include "tests/plugin/PluginTestSupport.h"

using namespace plugintest;

namespace {

TEST(PropertyRegistry, NamesAlikeAtBothEndsAreToldApart) {
  auto g = makeGraph(1, {});
  std::vector<std::string> names = {"", "a", "b", "ab", "ba", "abcdefg", "abcdefgh", "abcdefgi", "bbcdefgh",
                                    "abcdefghijklmnop", "abcdefghijklmnoq", "bbcdefghijklmnop",
                                    // 17 to 20 bytes that differ only between the first and last eight
                                    "viewPolygonXCoords", "viewPolygonYCoords", "viewLabelPathsSize",
                                    "viewLabelPathXSize", "0123456789abcdefghij", "01234567xx9abcdefghij",
                                    "01234567x99abcdefghij"};
  std::vector<vlm::DoubleProperty*> made;
  for (const std::string& name : names) {
    made.push_back(g->getLocalProperty<vlm::DoubleProperty>(name));
    ASSERT_NE(made.back(), nullptr) << name;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(g->lookupProperty(names[i]), made[i]) << names[i];
    EXPECT_TRUE(g->hasLocalProperty(names[i])) << names[i];
    EXPECT_EQ(g->getLocalProperty<vlm::DoubleProperty>(names[i]), made[i]) << names[i];
  }
  for (const char* absent : {"c", "abcdefgj", "abcdefghijklmnoz", "viewPolygonZCoords", "0123456789abcdefghiJ",
                             "01234567xy9abcdefghij", "viewLabelPathsSizf", "viewLabelPaths"}) {
    EXPECT_EQ(g->lookupProperty(absent), nullptr) << absent;
    EXPECT_FALSE(g->hasProperty(absent)) << absent;
  }
  // A sub-graph sees them through its ancestor, and its own property of a name comes first.
  vlm::Graph* sub = g->addSubGraph();
  EXPECT_EQ(sub->lookupProperty("viewPolygonYCoords"), made[13]);
  auto* own = sub->getLocalProperty<vlm::DoubleProperty>("viewPolygonYCoords");
  EXPECT_NE(own, made[13]);
  EXPECT_EQ(sub->lookupProperty("viewPolygonYCoords"), own);
  EXPECT_EQ(sub->lookupProperty("viewPolygonXCoords"), made[12]);
  EXPECT_EQ(g->localPropertyNames().size(), names.size());
}

} // namespace
