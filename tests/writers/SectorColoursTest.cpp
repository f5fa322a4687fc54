// The colour rules without drawing: by branch, by depth, by a numeric or a text field, with
// the legend that explains them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "engine/io/InputError.h"
#include "engine/picture/LabelPolicy.h"
#include "engine/picture/SectorColours.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

// Weighs the raw channel values without undoing the sRGB curve. That is enough to tell which of
// two fills is lighter, but the numbers are not for contrast ratios.
double luminance(Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

SectorColouring colour(const InputTree& tree, const std::string& by) {
  const TreeIndex index(*tree.graph);
  return colourSectors(tree, index, sectorShares(index, *tree.weights), by);
}

TEST(SectorColours, NumericFieldRunsFromLightToDarkWithMinimumAndMaximumInTheLegend) {
  // Root, then four leaves with the field 10, 20, 40 and no value.
  InputTree tree = writertest::makeTree({-1, 0, 0, 0, 0}, {"r", "a", "b", "c", "d"}, {4, 1, 1, 1, 1});
  auto* field = tree.graph->getLocalProperty<vlm::DoubleProperty>("age");
  // NaN stands for no value. It is set for all nodes first, so the root and leaf 4 keep it after
  // the three values below are set.
  field->setAllNodeValue(std::nan(""));
  field->setNodeValue(vlm::node(1), 10);
  field->setNodeValue(vlm::node(2), 20);
  field->setNodeValue(vlm::node(3), 40);
  const SectorColouring c = colour(tree, "age");
  EXPECT_GT(luminance(c.fills[1]), luminance(c.fills[2]));
  EXPECT_GT(luminance(c.fills[2]), luminance(c.fills[3]));
  EXPECT_NE(c.fills[4], c.fills[1]);
  EXPECT_EQ(c.fills[4].r, c.fills[4].g) << "no value: a grey";
  ASSERT_EQ(c.legend, SectorColouring::Legend::Scale);
  EXPECT_EQ(c.legendTitle, "age");
  ASSERT_GE(c.entries.size(), 2u);
  EXPECT_EQ(c.entries.front().text, "10");
  EXPECT_EQ(c.entries.back().text, "40");
  // The ends of the legend must show the very colours of the leaves with the smallest and the
  // largest value, not just similar ones.
  EXPECT_EQ(c.entries.front().colour, c.fills[1]);
  EXPECT_EQ(c.entries.back().colour, c.fills[3]);
  // Labels stay readable at both ends of the scale.
  EXPECT_EQ(textColourOn(c.entries.front().colour), DARK_TEXT);
  EXPECT_EQ(textColourOn(c.entries.back().colour), LIGHT_TEXT);
}

// Any finite values make a scale, however far apart (their span may exceed the largest double);
// infinities and NaN are coloured as no value. Each row: three finite values in increasing
// order, on leaves 1 to 3; leaves 4 to 6 hold inf, -inf and NaN.
TEST(SectorColours, NumericScaleCoversEveryFiniteRangeAndShowsNonFiniteAsNoValue) {
  // The largest double and the smallest one above zero, for the two extremes of a span.
  const double max = std::numeric_limits<double>::max(), tiny = std::numeric_limits<double>::denorm_min();
  // In the first row the span is 2e308, more than a double can hold, so a plain maximum minus
  // minimum would be infinite. The third row spans only two of the smallest steps, and in the
  // fourth the minimum -0.0 must be shown as "0" without its sign.
  struct Case {
    double v[3];
    const char* lowText;
    const char* highText;
  } cases[] = {
      {{-1e308, 0, 1e308}, "-1e+308", "1e+308"},
      {{-max, -max / 3, max}, "-1.79769313486e+308", "1.79769313486e+308"},
      {{0, tiny, 2 * tiny}, "0", "1e-323"},
      {{-0.0, 1, 2}, "0", "2"},
      {{-1e-300, 0, 1e300}, "-1e-300", "1e+300"},
  };
  const double nonFinite[] = {HUGE_VAL, -HUGE_VAL, std::nan("")};
  for (const Case& k : cases) {
    InputTree tree = writertest::makeTree({-1, 0, 0, 0, 0, 0, 0}, {"r", "a", "b", "c", "d", "e", "f"}, {6, 1, 1, 1, 1, 1, 1});
    auto* field = tree.graph->getLocalProperty<vlm::DoubleProperty>("t");
    for (unsigned i = 0; i < 3; ++i) field->setNodeValue(vlm::node(i + 1), k.v[i]);
    // Leaves 4 to 6 get the non-finite values. Were they counted in the range, the legend's ends
    // would no longer be those of the row.
    for (unsigned i = 0; i < 3; ++i) field->setNodeValue(vlm::node(i + 4), nonFinite[i]);
    const SectorColouring c = colour(tree, "t");
    ASSERT_EQ(c.legend, SectorColouring::Legend::Scale) << k.v[2];
    EXPECT_EQ(c.entries.front().colour, c.fills[1]) << k.v[0];
    EXPECT_EQ(c.entries.back().colour, c.fills[3]) << k.v[2];
    // Equal is allowed, because neighbours may be too close to tell apart: on a scale up to 1e300,
    // -1e-300 and 0 fall on practically the same place.
    EXPECT_GE(luminance(c.fills[1]), luminance(c.fills[2])) << k.v[1];
    EXPECT_GE(luminance(c.fills[2]), luminance(c.fills[3])) << k.v[1];
    EXPECT_EQ(c.entries.front().text, k.lowText);
    EXPECT_EQ(c.entries.back().text, k.highText);
    for (unsigned id = 4; id <= 6; ++id) {
      // All three are compared with leaf 4, so infinity, minus infinity and NaN must share one
      // colour.
      EXPECT_EQ(c.fills[id], c.fills[4]) << nonFinite[id - 4];
      EXPECT_EQ(c.fills[id].r, c.fills[id].g) << "no value: a grey";
    }
  }
}

TEST(SectorColours, TextFieldGivesTheTwelveMostFrequentValuesTheirOwnColoursAndGroupsTheRest) {
  // 14 values: value k (k = 0..13) on 20 - k leaves, so that the frequencies are all different.
  std::vector<int> parents{-1};
  std::vector<std::string> names{"r"}, kinds{""};
  for (int k = 0; k < 14; ++k)
    for (int i = 0; i < 20 - k; ++i) {
      parents.push_back(0);
      names.push_back("n");
      kinds.push_back("kind-" + std::to_string(k));
    }
  InputTree tree = writertest::makeTree(parents, names, std::vector<double>(parents.size(), 1.0));
  // The root weighs as much as its leaves together: 20 + 19 + ... + 7 = 189 leaves of weight 1.
  tree.weights->setNodeValue(vlm::node(0), static_cast<double>(parents.size() - 1));
  auto* field = tree.graph->getLocalProperty<vlm::StringProperty>("kind");
  for (std::size_t i = 0; i < kinds.size(); ++i) field->setNodeValue(vlm::node(static_cast<unsigned>(i)), kinds[i]);
  const SectorColouring c = colour(tree, "kind");
  ASSERT_EQ(c.legend, SectorColouring::Legend::Categories);
  // Twelve values with their own colour and one entry for the rest.
  ASSERT_EQ(c.entries.size(), 13u);
  EXPECT_EQ(c.entries[0].text, "kind-0");
  EXPECT_EQ(c.entries[11].text, "kind-11");
  // The two are kind-12 on 8 leaves and kind-13 on 7, the rarest of all.
  EXPECT_EQ(c.entries[12].text, "2 other values");
  std::set<std::tuple<int, int, int>> distinct;
  // A set drops repeated colours, so 13 left over means that the grouped colour differs from the
  // twelve others too.
  for (const LegendEntry& e : c.entries) distinct.insert({e.colour.r, e.colour.g, e.colour.b});
  EXPECT_EQ(distinct.size(), 13u);
  // Every leaf has its value's colour; the two rare values share the grouped one.
  for (std::size_t i = 1; i < kinds.size(); ++i) {
    // Cuts off the five characters of "kind-" to get the number back. The legend runs by falling
    // frequency, so value k is entry k, and both 12 and 13 end at entry 12, the grouped one.
    const int k = std::stoi(kinds[i].substr(5));
    EXPECT_EQ(c.fills[i], c.entries[std::min(k, 12)].colour) << kinds[i];
  }
}

TEST(SectorColours, DepthGivesEachRingOneColourAndBranchEachBranchItsHue) {
  // Nodes 1 and 2 form the first ring; 3 hangs below 1 and 4 below 2, so the second ring has one
  // node of each branch.
  InputTree tree = writertest::makeTree({-1, 0, 0, 1, 2}, {"r", "a", "b", "a1", "b1"}, {2, 1, 1, 1, 1});
  const SectorColouring depth = colour(tree, "depth");
  EXPECT_EQ(depth.fills[1], depth.fills[2]);
  EXPECT_EQ(depth.fills[3], depth.fills[4]);
  EXPECT_NE(depth.fills[1], depth.fills[3]);
  EXPECT_EQ(depth.legend, SectorColouring::Legend::None);
  const SectorColouring branch = colour(tree, "branch");
  EXPECT_NE(branch.fills[1], branch.fills[2]);
  // Within a branch the child's fill still differs from its parent's.
  EXPECT_NE(branch.fills[1], branch.fills[3]);
  EXPECT_EQ(branch.fills[0], depth.fills[0]) << "the root is the neutral ring either way";
}

TEST(SectorColours, AFieldTheInputDoesNotHaveIsAnErrorNamingIt) {
  InputTree tree = writertest::makeTree({-1, 0}, {"r", "a"}, {1, 1});
  try {
    // The tree gets no property called "colour", and the name is none of the built-in rules used
    // above.
    colour(tree, "colour");
    FAIL() << "no error";
  } catch (const InputError& e) {
    // The message must repeat the option together with the field asked for.
    EXPECT_NE(std::string(e.what()).find("--color-by colour"), std::string::npos) << e.what();
  }
}

} // namespace
