// The sector geometry on its own: sample counts, polygons, label paths, ring radii, tiling.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <numbers>

#include "plugin/petalon.h"
#include "tests/plugin/PluginTestSupport.h"

using namespace plugintest;
using vlm::Coord;
using vlm::node;

namespace {

using std::numbers::pi;
// Checks the sector geometry by calling its functions directly, from the smallest piece to the
// whole layout. The first tests give angles and radii to the sample count, polygon and label path
// functions and compare the points they store. The later ones build small graphs, run updateSize
// to fill in the weight sums and then starburstLayout, which needs those sums, and read the
// polygons back from the graph's properties. Many comparisons are bit for bit, so the expected
// values repeat the same floating-point operations in the same order.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The expected count is 4 plus D * 50 / (2 * pi) rounded to the nearest integer, a half going to
// the even neighbour. For pi that is 25 + 4 = 29, for pi / 2 it is 12.5, hence 12 + 4 = 16.
TEST(SampleCount, FollowsTheFormulaWithTiesToEven) {
  struct Case {
    double D;
    unsigned int slices;
  };
  // The pair around 0.0628 sits on either side of the first half: one step of the double changes
  // the count from 5 to 4. A negative width as tiny as a rounding error still rounds to 0 and gets
  // the minimum of 4.
  const Case cases[] = {
      {2 * pi, 54},
      {pi, 29},
      {1.5707963267948966, 16}, // 12.5 rounds to 12
      {0.05, 4},
      {0.0, 4},
      {0.06283185307179587, 5}, // D*50/(2pi) evaluates to 0.5000000000000001
      {std::nextafter(0.06283185307179587, 0.0), 4},
      {3 * pi / 2, 4 + 38}, // 37.5 rounds to 38
      {-1e-300, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(sectorSampleCount(c.D), c.slices) << "D = " << c.D;
}

// A count of 0 means that there is no sector. It also covers finite input: -1.0 would round to -8
// and give -4, and 1e300 would not fit an unsigned int.
TEST(SampleCount, NoSamplesWhenTheAngleIsNotAnAngle) {
  for (double D : {NaN, Inf, -Inf, -1.0, 1e300}) EXPECT_EQ(sectorSampleCount(D), 0u) << "D = " << D;
}

TEST(SectorPolygon, FullCircleMatchesRepeatedAdditionBitForBit) {
  const double a1 = -1.5707963267948966, a2 = 4.71238898038469;
  std::vector<Coord> shape;
  sectorPolygon(a1, a2, 5.0, 10.0, shape);
  ASSERT_EQ(shape.size(), 108u);
  // 54 samples enclose 53 intervals, so the last sample lands on a2 up to rounding.
  const double dalpha = (a2 - a1) / 53.0;
  double alpha = a1;
  // The angle is accumulated by addition because the comparison is bitwise: a1 + i * dalpha rounds
  // differently and could change the last bit of a coordinate.
  for (int i = 0; i < 54; ++i, alpha += dalpha) EXPECT_TRUE(sameBits(shape[i], pointAt(alpha, 5.0))) << i;
  alpha = a2;
  // The outer arc runs backwards and starts from a2 itself, not from the angle accumulated on the
  // inner arc. The two halves thus form one closed outline.
  for (int i = 0; i < 54; ++i, alpha -= dalpha) EXPECT_TRUE(sameBits(shape[54 + i], pointAt(alpha, 15.0))) << i;
  // Both arcs touch the angle -pi / 2, straight down, where the cosine is a tiny non-zero number;
  // x therefore needs an absolute tolerance, while y can be compared as a float.
  EXPECT_NEAR(shape[0][0], 0.0, 1e-6);
  EXPECT_FLOAT_EQ(shape[0][1], -5.0f);
  EXPECT_NEAR(shape[54][0], 0.0, 1e-5);
  EXPECT_FLOAT_EQ(shape[54][1], -15.0f);
  for (const Coord& p : shape) EXPECT_EQ(p[2], 0.0f);
}

TEST(SectorPolygon, SizesAndArcsForSeveralSectors) {
  struct Case {
    double a1, a2;
    std::size_t points;
  };
  // The point totals are twice the sample count: pi / 2 gives 2 * 16 = 32, pi gives 2 * 29 = 58,
  // and both 0.05 and an empty span give 2 * 4 = 8.
  const Case cases[] = {{0, 1.5707963267948966, 32}, {0, 0.05, 8}, {0, pi, 58}, {2.0, 2.0, 8}};
  for (const Case& c : cases) {
    std::vector<Coord> shape;
    sectorPolygon(c.a1, c.a2, 16.0, 10.0, shape);
    ASSERT_EQ(shape.size(), c.points);
    const std::size_t half = c.points / 2;
    for (std::size_t i = 0; i < half; ++i) {
      EXPECT_NEAR(norm(shape[i]), 16.0, 1e-5);
      EXPECT_NEAR(norm(shape[half + i]), 26.0, 1e-5);
    }
    // The four corners in storage order: inner start, inner end, outer end, outer start. Folding
    // the difference makes the jump of atan2 at pi harmless.
    EXPECT_NEAR(angleDiff(angleOf(shape[0]), c.a1), 0.0, 1e-6);
    EXPECT_NEAR(angleDiff(angleOf(shape[half - 1]), c.a2), 0.0, 1e-6);
    EXPECT_NEAR(angleDiff(angleOf(shape[half]), c.a2), 0.0, 1e-6);
    EXPECT_NEAR(angleDiff(angleOf(shape.back()), c.a1), 0.0, 1e-6);
  }
}

TEST(SectorPolygon, NonFiniteAngleGivesAnEmptyPolygon) {
  // The vector starts with a point in it, so the test also shows that old content is cleared and
  // not just left alone.
  std::vector<Coord> shape{Coord(1, 2, 3)};
  sectorPolygon(0.0, NaN, 5.0, 10.0, shape);
  EXPECT_TRUE(shape.empty());
  sectorPolygon(NaN, 1.0, 5.0, 10.0, shape);
  EXPECT_TRUE(shape.empty());
}

// sincos (which the compiler may use for a sin and a cos of the same angle) must give the same
// values as the two separate calls; otherwise fusing them would change stored coordinates.
TEST(SectorPolygon, SincosMatchesSeparateSinAndCos) {
  std::mt19937_64 rng(7);
  // This range encloses the -pi / 2 to 3 * pi / 2 over which a full drawing is laid out.
  std::uniform_real_distribution<double> angle(-2.0, 5.0);
  std::vector<double> angles(200000);
  for (double& a : angles) a = angle(rng);
  std::vector<double> s(angles.size()), c(angles.size());
  // Sines and cosines are computed in separate loops, so that the compiler has no pair of calls on
  // the same angle to fuse; otherwise sincos could end up compared with itself.
  for (std::size_t i = 0; i < angles.size(); ++i) s[i] = std::sin(angles[i]);
  for (std::size_t i = 0; i < angles.size(); ++i) c[i] = std::cos(angles[i]);
  for (std::size_t i = 0; i < angles.size(); ++i) {
    double fs, fc;
    ::sincos(angles[i], &fs, &fc);
    ASSERT_EQ(fs, s[i]) << angles[i];
    ASSERT_EQ(fc, c[i]) << angles[i];
  }
}

// ---------------------------------------------------------------------------------------------
// Label paths

struct ArcCase {
  const char* name;
  double a1, a2, radius, incr;
  std::size_t points;
  // Expected angle of the first point, angle between neighbouring points, and the text height
  // stored with every point.
  double firstAngle, step, height;
};

TEST(LabelPath, ArcCases) {
  // The heights equal the smaller of half the ring's thickness and a quarter of the sector's arc
  // at the middle radius: 0.7 * 21 / 4 = 3.675 is below 5, but 1 * 21 / 4 = 5.25 is not. A full
  // circle uses the quarter turn centred on pi / 2, from pi / 4 to 3 * pi / 4. The last two cases
  // both overshoot their end by about 0.000083: one step of 0.0005 / 6, or five of 0.0001 / 6.
  const ArcCase cases[] = {
      {"root circle: quarter window", -1.5707963267948966, 4.71238898038469, 5, 10, 21, pi / 4, pi / 40, 5},
      {"whole sector, wide step", 0, 1, 16, 10, 21, 0, 0.05, 5},
      {"narrow window, lowered height", 0, 0.7, 16, 10, 7, 0, 0.7 / 6, 14.7 / 4},
      {"exactly a quarter turn is not wider", 0, 1.5707963267948966, 16, 10, 21, 0, 1.5707963267948966 / 20, 5},
      {"exactly pi/4 is not narrower", 0, 0.7853981633974483, 16, 10, 21, 0, 0.7853981633974483 / 20,
       0.7853981633974483 * 21 * 0.25},
      {"window 0.0005: one point past the end", 1, 1.0005, 1e5, 1, 8, 1, 0.0005 / 6, 0.5},
      {"window 0.0001: five points past the end", 1, 1.0001, 1e5, 1, 12, 1, 0.0001 / 6, 0.5},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Coord> label;
    std::vector<double> lsize;
    sectorLabelPath(c.a1, c.a2, c.radius, c.incr, label, lsize);
    ASSERT_EQ(label.size(), c.points);
    ASSERT_EQ(lsize.size(), c.points);
    const double r = c.radius + c.incr * 0.5;
    for (std::size_t i = 0; i < label.size(); ++i) {
      // The tolerance is relative because the radii reach 1e5, where a float's own rounding is far
      // larger than at radius 10.
      EXPECT_NEAR(norm(label[i]), r, r * 1e-6);
      EXPECT_NEAR(angleDiff(angleOf(label[i]), c.firstAngle + double(i) * c.step), 0.0, 1e-6);
      EXPECT_DOUBLE_EQ(lsize[i], c.height);
    }
  }
}

// A sector too narrow for text along the ring, whose label runs outwards along its middle angle
// instead.
struct RadialCase {
  const char* name;
  double a1, a2, radius, incr;
  double r1, r2; // end radii of the segment
};

TEST(LabelPath, RadialCases) {
  // At the middle radius 21 the sector of 0.08 is 1.68 wide, against 10 / 6 = 1.67, while the one
  // of 0.01 is just 0.21 wide. Zero width takes the whole ring, as a segment scaled by the width
  // would shrink to a point.
  const RadialCase cases[] = {
      {"narrow: the whole ring", 0, 0.2, 16, 10, 16, 26},
      {"just above 1/6: still the whole ring", 0, 0.08, 16, 10, 16, 26},
      // labelLength 0.21 < 10/12: a centred segment of length 4 * 0.21 around radius 21.
      {"very narrow: centred segment", 0, 0.01, 16, 10, 21 - 0.42, 21 + 0.42},
      {"zero width: whole ring", 1, 1, 16, 10, 16, 26},
  };
  for (const RadialCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Coord> label;
    std::vector<double> lsize;
    sectorLabelPath(c.a1, c.a2, c.radius, c.incr, label, lsize);
    ASSERT_EQ(label.size(), 4u);
    ASSERT_EQ(lsize.size(), 4u);
    const double halpha = (c.a2 + c.a1) * 0.5, D = c.a2 - c.a1;
    // The inner two points lie at a quarter and three quarters of the segment, not at thirds,
    // because they come from halving twice.
    const double radii[4] = {c.r1, (3 * c.r1 + c.r2) / 4, (c.r1 + 3 * c.r2) / 4, c.r2};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(norm(label[i]), radii[i], 1e-5);
      EXPECT_NEAR(angleDiff(angleOf(label[i]), halpha), 0.0, 1e-6);
      // The height is half the sector's width at that point's radius, so the text may grow
      // outwards.
      EXPECT_NEAR(lsize[i], radii[i] * D * 0.5, 1e-12);
    }
  }
}

TEST(LabelPath, RadialPointsAreSinglePrecisionMidpoints) {
  std::vector<Coord> label;
  std::vector<double> lsize;
  sectorLabelPath(0, 0.2, 16, 10, label, lsize);
  ASSERT_EQ(label.size(), 4u);
  const Coord p1 = pointAt(0.1, 16), p5 = pointAt(0.1, 26);
  Coord p3, p2, p4;
  for (int c = 0; c < 3; ++c) {
    // The middle point p3 is needed for the two quarter points but is not stored. Halving in float
    // at both stages gives the bits expected below; interpolating in double could round otherwise.
    p3[c] = (p1[c] + p5[c]) / 2.0f;
    p2[c] = (p1[c] + p3[c]) / 2.0f;
    p4[c] = (p3[c] + p5[c]) / 2.0f;
  }
  EXPECT_TRUE(sameBits(label[0], p1));
  EXPECT_TRUE(sameBits(label[1], p2));
  EXPECT_TRUE(sameBits(label[2], p4));
  EXPECT_TRUE(sameBits(label[3], p5));
  // Radii 16, 18.5, 23.5 and 26 times half the angle, 0.1.
  const double expected[4] = {1.6, 1.85, 2.35, 2.6};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(lsize[i], expected[i], 1e-12);
}

TEST(LabelPath, EndsWhenTheStepNoLongerMovesTheAngle) {
  std::vector<Coord> label;
  std::vector<double> lsize;
  // A one-ulp sector on a huge ring keeps the arc form, and its step is below the angle's last
  // digit: adding it leaves the angle where it is.
  sectorLabelPath(1.0, std::nextafter(1.0, 2.0), 1e20, 1.0, label, lsize);
  // The starting point is stored before the step turns out to have no effect, and without that
  // stop the walk would not end.
  EXPECT_EQ(label.size(), 1u);
  EXPECT_EQ(lsize.size(), label.size());
  // For angles that are not finite, the calls have to return and keep both vectors equally long;
  // the number of points is left open.
  for (double bad : {NaN, Inf}) {
    sectorLabelPath(0.0, bad, 5, 10, label, lsize);
    EXPECT_EQ(label.size(), lsize.size());
    sectorLabelPath(bad, 1.0, 5, 10, label, lsize);
    EXPECT_EQ(label.size(), lsize.size());
  }
}

TEST(LabelPath, SizesAlwaysMatchThePoints) {
  std::mt19937_64 rng(11);
  // The exponent gives widths from 1e-12 to about 6.3, spread evenly over the magnitudes, so tiny
  // sectors occur that the uniform draw would hardly ever produce.
  std::uniform_real_distribution<double> start(-2.0, 5.0), width(0.0, 6.3), logw(-12.0, 0.8);
  for (int i = 0; i < 20000; ++i) {
    const double a1 = start(rng);
    const double w = i % 2 ? width(rng) : std::pow(10.0, logw(rng));
    std::vector<Coord> label;
    std::vector<double> lsize;
    sectorLabelPath(a1, a1 + w, 5.0 + i % 50, 0.5 + i % 10, label, lsize);
    ASSERT_EQ(label.size(), lsize.size());
    // Four is the size of the radial form, the shorter of the two.
    ASSERT_GE(label.size(), 4u);
  }
}

// ---------------------------------------------------------------------------------------------
// Ring radii

TEST(Radii, CircleAreaAndEqualAreaIncrement) {
  EXPECT_DOUBLE_EQ(circleArea(1.0), pi);
  // Compared exactly, so the product has to be formed in this order.
  EXPECT_EQ(circleArea(3.0), pi * 3.0 * 3.0);
  // The first ring, 5 to 15, covers (225 - 25) * pi. A ring starting at 16 needs the outer radius
  // sqrt(256 + 200) = sqrt(456) for the same area, a thickness of about 5.35.
  EXPECT_NEAR(computeRadiusIncr(5, 10, 16), std::sqrt(456.0) - 16, 1e-12);
  EXPECT_EQ(DEFAULT_RADIUS_INCR, 10.0);
  EXPECT_EQ(raidusSpace, 1.0);
}

// Inner and outer radius of each level of a chain, read back from the polygons.
std::vector<std::pair<double, double>> ringsOfChain(bool equalSurface) {
  auto g = makeChain(4);
  auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
  // The sums must be in place before the layout divides angles by them.
  updateSize(g.get(), node(0), sizes);
  starburstLayout(g.get(), node(0), -1.5707963267948966, 4.71238898038469, 5.0, DEFAULT_RADIUS_INCR, equalSurface,
                  sizes);
  auto* polygons = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
  std::vector<std::pair<double, double>> rings;
  for (unsigned int i = 0; i < 4; ++i) {
    const auto& poly = polygons->getNodeValue(node(i));
    // The inner arc fills the first half of the polygon, so the point at size / 2 is the first on
    // the outer radius.
    rings.emplace_back(norm(poly.front()), norm(poly[poly.size() / 2]));
  }
  return rings;
}

TEST(Radii, EqualThicknessRings) {
  const auto rings = ringsOfChain(false);
  // A gap of 1 separates the rings: 15 + 1 = 16, then 16 + 10 = 26.
  const double expected[4][2] = {{5, 15}, {16, 26}, {27, 37}, {38, 48}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(rings[i].first, expected[i][0], 1e-5) << "level " << i;
    EXPECT_NEAR(rings[i].second, expected[i][1], 1e-5) << "level " << i;
  }
}

TEST(Radii, EqualAreaRings) {
  const auto rings = ringsOfChain(true);
  double inner = 5, outer = 15;
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(rings[i].first, inner, 1e-5) << "level " << i;
    EXPECT_NEAR(rings[i].second, outer, 1e-5) << "level " << i;
    EXPECT_NEAR(pi * (outer * outer - inner * inner), 200 * pi, 1e-9);
    // The gap is added before the next outer radius is solved from the constant 200 = 15 * 15 - 5
    // * 5.
    inner = outer + 1;
    outer = std::sqrt(inner * inner + 200);
  }
  EXPECT_NEAR(rings[1].second, std::sqrt(456.0), 1e-5);
}

// Called on its own, the layout writes nothing through a name held by another type.
TEST(Layout, SkipsANameOfAnotherType) {
  auto g = makeGraph(2, {{0, 1}});
  auto* intruder = g->getLocalProperty<vlm::StringProperty>(petalon::view::labelPaths);
  auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
  updateSize(g.get(), node(0), sizes);
  starburstLayout(g.get(), node(0), 0.0, 1.0, 5.0, 10.0, false, sizes);
  EXPECT_EQ(intruder->getNodeValue(node(1)), "");
  // The single child takes the parent's whole angle of 1: 8 + 4 = 12 samples on two arcs. Its
  // label sizes are still stored although the paths have nowhere to go.
  EXPECT_EQ(g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords)->getNodeValue(node(1)).size(), 24u);
  EXPECT_EQ(g->getLocalProperty<vlm::DoubleVectorProperty>(petalon::view::labelPathsSize)->getNodeValue(node(1)).size(), 21u);
}

// The properties are looked up by name for every node: a listener that gives a name a local
// property of its own halfway through sends the remaining nodes' values there.
TEST(Layout, LooksTheNamesUpAgainWhenAWriteMayChangeThem) {
  auto root = makeGraph(3, {{0, 1}, {0, 2}});
  vlm::Graph* sub = wholeSubGraph(root.get());
  auto* inherited = root->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
  // Gives the subgraph its own polygon property on the first write seen; the check keeps later
  // writes from doing so again. The graph pointer must be set before a write can arrive.
  struct LocalAfterFirstWrite : vlm::PropertyListener {
    vlm::Graph* graph;
    void afterSetNodeValue(vlm::PropertyInterface*, node) override {
      if (!graph->hasLocalProperty(petalon::view::polygonCoords))
        graph->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
    }
  } listener;
  listener.graph = sub;
  // A node's label path is stored before its polygon, so the switch happens while node 0 is still
  // being written.
  root->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::labelPaths)->addListener(&listener);
  auto* sizes = root->getLocalProperty<vlm::DoubleProperty>("size");
  updateSize(sub, node(0), sizes);
  starburstLayout(sub, node(0), 0.0, pi, 5.0, 10.0, false, sizes);
  // Node 0's three properties were looked up before its first write; nodes 1 and 2 find the new one.
  auto* local = sub->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
  ASSERT_NE(local, inherited);
  for (unsigned int i = 0; i < 3; ++i) {
    EXPECT_EQ(inherited->getNodeValue(node(i)).empty(), i != 0) << i;
    EXPECT_EQ(local->getNodeValue(node(i)).empty(), i == 0) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Sector tiling

TEST(Tiling, TwoChildrenOneAndThree) {
  auto g = makeGraph(3, {{0, 1}, {0, 2}});
  auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
  sizes->setNodeValue(node(1), 1.0);
  sizes->setNodeValue(node(2), 3.0);
  updateSize(g.get(), node(0), sizes);
  EXPECT_EQ(sizes->getNodeValue(node(0)), 4.0);
  starburstLayout(g.get(), node(0), 0.0, pi, 5.0, 10.0, false, sizes);
  auto* polygons = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
  // Angle per unit of weight. The expected sectors multiply it by 1 and 3 exactly as written,
  // since the polygons are compared bitwise.
  const double deltaAlpha = pi / 4.0;
  const double split = 1.0 * deltaAlpha + 0.0;
  std::vector<Coord> first, second;
  sectorPolygon(0.0, 0.0 + 1.0 * deltaAlpha, 16.0, 10.0, first);
  sectorPolygon(split, split + 3.0 * deltaAlpha, 16.0, 10.0, second);
  EXPECT_TRUE(sameBits(polygons->getNodeValue(node(1)), first));
  EXPECT_TRUE(sameBits(polygons->getNodeValue(node(2)), second));
}

// Every child's sector starts where its predecessor ended, the first at the parent's start, the
// last ends at the parent's end, and each spans its share of the weight.
TEST(Tiling, ChildrenTileTheirParentOnRandomTrees) {
  for (unsigned int seed : {1u, 2u, 3u, 4u}) {
    for (bool equalSurface : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", equal area " << equalSurface);
      auto g = makeRandomTree(300, seed);
      auto* sizes = g->getLocalProperty<vlm::DoubleProperty>("size");
      updateSize(g.get(), node(0), sizes);
      starburstLayout(g.get(), node(0), -1.5707963267948966, 4.71238898038469, 5.0, DEFAULT_RADIUS_INCR,
                      equalSurface, sizes);
      auto* polygons = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
      auto startOf = [&](node n) { return angleOf(polygons->getNodeValue(n).front()); };
      auto endOf = [&](node n) {
        const auto& p = polygons->getNodeValue(n);
        // Last point of the inner arc, which lies at the sector's end angle.
        return angleOf(p[p.size() / 2 - 1]);
      };
      // Shares multiply out along a path: a node's part of its parent times the parent's part of
      // the whole leaves its weight over the root's sum.
      const double total = sizes->getNodeValue(node(0));
      for (node n : g->nodes()) {
        const auto kids = children(g.get(), n);
        if (kids.empty()) continue;
        EXPECT_NEAR(angleDiff(startOf(kids.front()), startOf(n)), 0.0, 2e-6);
        EXPECT_NEAR(angleDiff(endOf(kids.back()), endOf(n)), 0.0, 2e-6);
        for (std::size_t k = 1; k < kids.size(); ++k)
          EXPECT_NEAR(angleDiff(startOf(kids[k]), endOf(kids[k - 1])), 0.0, 2e-6);
        // A node's angle is its share of the whole circle, whatever the depth of its subtree.
        for (node kid : kids)
          EXPECT_NEAR(angleDiff(endOf(kid) - startOf(kid), sizes->getNodeValue(kid) / total * 2 * pi), 0.0, 5e-6);
      }
    }
  }
}

} // namespace
