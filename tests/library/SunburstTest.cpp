// sunburst(): the sectors of a table of trees tile their parents in order and in proportion, sit
// on their depth's ring, and agree with their own outlines; lists that are not one tree and a
// missing module are refused with a reason.
#include "petalon/Sunburst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using petalon::Sector;

struct Tree {
  const char* name;
  std::vector<std::int64_t> parents;
  std::vector<double> weights;
};

// Leaf weights summed below each node (a node weighs what its leaves weigh), each at least the
// layout's floor.
std::vector<double> subtreeWeights(const Tree& t) {
  std::vector<double> sums(t.parents.size(), 0);
  std::vector<bool> inner(t.parents.size(), false);
  for (std::int64_t p : t.parents)
    if (p >= 0) inner[static_cast<std::size_t>(p)] = true;
  for (std::size_t i = 0; i < t.parents.size(); ++i) {
    if (inner[i]) continue;
    for (std::int64_t at = static_cast<std::int64_t>(i); at >= 0; at = t.parents[static_cast<std::size_t>(at)])
      sums[static_cast<std::size_t>(at)] += std::max(t.weights[i], 0.00001);
  }
  return sums;
}

const std::vector<Tree> TREES = {
    {"root and two leaves", {-1, 0, 0}, {0, 1, 3}},
    {"root not first", {2, 2, -1, 0, 0}, {0, 5, 0, 1, 1}},
    {"a chain", {-1, 0, 1, 2}, {0, 0, 0, 7}},
    {"wide and deep", {-1, 0, 0, 0, 1, 1, 4, 4, 2}, {0, 0, 0, 2, 1, 0, 3, 3, 6}},
};

TEST(Sunburst, SectorsTileTheirParentsInOrderAndInProportion) {
  constexpr double TOLERANCE = 1e-9;
  for (const Tree& t : TREES) {
    SCOPED_TRACE(t.name);
    const std::vector<Sector> sectors = petalon::sunburst(t.parents, t.weights);
    ASSERT_EQ(sectors.size(), t.parents.size());
    const std::vector<double> sums = subtreeWeights(t);
    for (std::size_t i = 0; i < sectors.size(); ++i) {
      const Sector& s = sectors[i];
      if (t.parents[i] == -1) {
        EXPECT_EQ(s.depth, 0u);
        EXPECT_NEAR(s.startAngle, -std::numbers::pi / 2, TOLERANCE);
        EXPECT_NEAR(s.endAngle, 3 * std::numbers::pi / 2, TOLERANCE);
        EXPECT_EQ(s.innerRadius, 5);
        EXPECT_EQ(s.outerRadius, 15);
        continue;
      }
      const Sector& parent = sectors[static_cast<std::size_t>(t.parents[i])];
      EXPECT_EQ(s.depth, parent.depth + 1);
      EXPECT_GT(s.innerRadius, parent.outerRadius);
      const double share = sums[i] / sums[static_cast<std::size_t>(t.parents[i])];
      EXPECT_NEAR(s.endAngle - s.startAngle, share * (parent.endAngle - parent.startAngle), TOLERANCE);
      // The first child starts where its parent starts; each next one where the one before ends.
      double start = parent.startAngle;
      for (std::size_t j = 0; j < i; ++j)
        if (t.parents[j] == t.parents[i]) start = sectors[j].endAngle;
      EXPECT_NEAR(s.startAngle, start, TOLERANCE);
      // The outline starts at the start angle on the inner radius (floats), and a named sector
      // has a label path with a size at each point.
      ASSERT_FALSE(s.polygon.empty());
      EXPECT_NEAR(s.polygon[0].x, s.innerRadius * std::cos(s.startAngle), 1e-4);
      EXPECT_NEAR(s.polygon[0].y, s.innerRadius * std::sin(s.startAngle), 1e-4);
      EXPECT_EQ(s.labelPath.size(), s.labelSizes.size());
    }
  }
}

TEST(Sunburst, RingsOfEqualThicknessOnRequest) {
  const Tree& t = TREES.back();
  petalon::SunburstOptions options;
  options.equalThickness = true;
  const std::vector<Sector> thick = petalon::sunburst(t.parents, t.weights, options);
  const std::vector<Sector> area = petalon::sunburst(t.parents, t.weights);
  for (std::size_t i = 0; i < thick.size(); ++i) {
    if (thick[i].depth == 0) continue;
    EXPECT_DOUBLE_EQ(thick[i].outerRadius - thick[i].innerRadius, 10) << i;
    EXPECT_DOUBLE_EQ(thick[i].startAngle, area[i].startAngle) << i;
  }
  EXPECT_NE(thick[6].outerRadius, area[6].outerRadius); // depth 3
}

TEST(Sunburst, RefusesWhatIsNotOneTree) {
  const struct {
    const char* name;
    std::vector<std::int64_t> parents;
    std::vector<double> weights;
    const char* says;
  } cases[] = {
      {"no node", {}, {}, "no node"},
      {"two roots", {-1, -1}, {1, 1}, "one root"},
      {"no root", {1, 0}, {1, 1}, "one root"},
      {"parent out of range", {-1, 5}, {0, 1}, "node 1 is 5"},
      {"negative parent", {-1, -2}, {0, 1}, "node 1 is -2"},
      {"own parent", {-1, 1}, {0, 1}, "own parent"},
      {"cycle beside the root", {-1, 2, 1}, {0, 1, 1}, "cycle"},
      {"sizes differ", {-1, 0}, {0}, "2 parents but 1 weights"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      petalon::sunburst(c.parents, c.weights);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(Sunburst, ModuleFoundBesideTheLibraryAndAMissingOneRefused) {
  EXPECT_NE(petalon::installedModulePath().find("/petalon/libpetalon.so"), std::string::npos);
  petalon::SunburstOptions options;
  options.modulePath = "/nonexistent/libpetalon.so";
  EXPECT_THROW(petalon::sunburst(TREES[0].parents, TREES[0].weights, options), std::runtime_error);
}

} // namespace
