// Each sector's share of the circle, as the writers compute it, against the angles of the
// polygons the layout stored: over a table of trees, in both ring modes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "engine/picture/SectorShare.h"
#include "engine/tree/SectorGeometry.h"
#include "engine/tree/TreeIndex.h"
#include "tests/writers/WriterTestSupport.h"

namespace {

// The two vectors run in parallel: entry i holds the parent and the weight of node i, and -1 marks
// the root.
struct TreeCase {
  const char* name;
  std::vector<int> parents;
  std::vector<double> weights;
};

std::vector<TreeCase> treeCases() {
  // The fourth tree has a branch, node 1, whose only leaves weigh 0 and -4, beside leaves of 1e-9
  // and 2. This tests how a sector without any positive weight is placed.
  std::vector<TreeCase> cases = {
      {"single node", {-1}, {3}},
      {"star", {-1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}},
      {"chain", {-1, 0, 1, 2, 3}, {0, 0, 0, 0, 7}},
      {"zero, negative and tiny leaves", {-1, 0, 0, 0, 1, 1, 2}, {0, 0, 0, 1e-9, 0, -4, 2}},
      {"uneven depths", {-1, 0, 0, 1, 1, 3, 3, 2}, {0, 0, 0, 5, 0, 1, 1, 9}},
  };
  // A random tree: each node hangs below an earlier one, leaves weigh 1 to 1000.
  std::mt19937 random(7);
  // The fixed seed gives the same tree on each call, so both ring modes and both tests see the
  // same data.
  TreeCase big{"random 600 nodes", {-1}, {0}};
  for (int i = 1; i < 600; ++i) {
    // The parent is drawn from the nodes already there, 0 to i - 1, so there is no cycle and every
    // node hangs below the root.
    big.parents.push_back(std::uniform_int_distribution<int>(0, i - 1)(random));
    big.weights.push_back(std::uniform_real_distribution<double>(1, 1000)(random));
  }
  cases.push_back(big);
  return cases;
}

// The direction of a point, as an angle's cosine and sine.
void expectDirection(const vlm::Coord& point, double angle, const std::string& what) {
  // Dividing by the distance leaves the direction alone, whatever ring the point is on. Cosine and
  // sine are compared instead of angles because -π/2 and 3π/2 are the same direction; a full
  // circle starts and ends there.
  const double r = std::hypot(point[0], point[1]);
  ASSERT_GT(r, 0) << what;
  EXPECT_NEAR(point[0] / r, std::cos(angle), 1e-6) << what;
  EXPECT_NEAR(point[1] / r, std::sin(angle), 1e-6) << what;
}

TEST(SectorShare, MatchesTheStoredPolygonsAndChildrenTileTheirParent) {
  for (const bool equalThickness : {false, true})
    for (const TreeCase& c : treeCases()) {
      petalon::InputTree tree = writertest::makeTree(c.parents, std::vector<std::string>(c.parents.size(), "n"), c.weights);
      petalon::runLayout(tree, equalThickness, PETALON_PLUGIN_PATH);
      const petalon::TreeIndex index(*tree.graph);
      const auto shares = petalon::sectorShares(index, *tree.weights);
      const auto* polygons = writertest::polygons(tree);
      const std::string label = std::string(c.name) + (equalThickness ? ", equal thickness" : ", equal area");
      ASSERT_EQ(index.preorder().size(), c.parents.size()) << label;
      EXPECT_EQ(shares[index.root()].start, 0.0) << label;
      EXPECT_EQ(shares[index.root()].end, 1.0) << label;
      for (std::uint32_t id : index.preorder()) {
        const std::string what = label + ", node " + std::to_string(id);
        const auto& poly = polygons->getNodeValue(vlm::node(id));
        // Four points are the least that give two on each arc, so that the index of the inner
        // arc's end below is valid.
        ASSERT_GE(poly.size(), 4u) << what;
        // The polygon runs along its inner arc from start to end, then back along the outer arc.
        const double turn = 2 * std::numbers::pi, top = -std::numbers::pi / 2;
        // A share of the circle becomes an angle from the top: 0 gives -π/2 and 0.25 gives 0.
        expectDirection(poly.front(), top + turn * shares[id].start, what + " start");
        // The first half of the points is the inner arc, so its last point is at size / 2 - 1:
        // index 3 of 8.
        expectDirection(poly[poly.size() / 2 - 1], top + turn * shares[id].end, what + " end");

        if (HasFailure()) return; // one node's report is enough
        const auto children = index.children(id);
        if (children.empty()) continue;
        EXPECT_EQ(shares[children.front()].start, shares[id].start) << what;
        // The last end may be off by rounding, so it gets a tolerance. The first start and the
        // borders between neighbours must be the same number exactly, or sectors would leave gaps
        // or overlap.
        EXPECT_NEAR(shares[children.back()].end, shares[id].end, 1e-12) << what;
        for (std::size_t k = 1; k < children.size(); ++k)
          EXPECT_EQ(shares[children[k]].start, shares[children[k - 1]].end) << what;
      }
    }
}

// The angles and rings the JSON and TSV outputs write are those the layout drew with, exactly.
TEST(SectorGeometry, IsWhereTheLayoutPutEveryPolygon) {
  for (const bool equalThickness : {false, true})
    for (const TreeCase& c : treeCases()) {
      petalon::InputTree tree = writertest::makeTree(c.parents, std::vector<std::string>(c.parents.size(), "n"), c.weights);
      petalon::runLayout(tree, equalThickness, PETALON_PLUGIN_PATH);
      const petalon::TreeIndex index(*tree.graph);
      // The ring rule has to match the flag given to runLayout, or the radii would differ from the
      // second ring on.
      const petalon::LayoutGeometry geometry = petalon::layoutGeometry(
          index, tree.weights, equalThickness ? petalon::RingRule::EqualThickness : petalon::RingRule::EqualArea);
      const auto* polygons = writertest::polygons(tree);
      const std::string label = std::string(c.name) + (equalThickness ? ", equal thickness" : ", equal area");
      EXPECT_EQ(geometry.span(index.root()).start, -std::numbers::pi / 2) << label;
      EXPECT_EQ(geometry.ring(0).inner, 5.0) << label;
      EXPECT_EQ(geometry.ring(0).outer, 15.0) << label;
      for (std::uint32_t id : index.preorder()) {
        const petalon::SectorSpan span = geometry.span(id);
        // The ring depends only on the depth, the span on the node itself.
        const petalon::RingSpan ring = geometry.ring(index.depth(id));
        EXPECT_TRUE(writertest::polygonIsSector(polygons->getNodeValue(vlm::node(id)), span.start, span.end, ring.inner,
                                                ring.outer))
            << label << ", node " << id;
        if (HasFailure()) return;
      }
      for (std::size_t d = 1; d < geometry.rings.size(); ++d) {
        const petalon::RingSpan in = geometry.rings[d - 1], out = geometry.rings[d];
        // Rings stand one unit apart: the root's ends at 15, so the next begins at 16.
        EXPECT_EQ(out.inner, in.outer + 1) << label;
        // With equal thickness the second ring runs from 16 to 26. With equal area it keeps 15² -
        // 5² = 200, so it ends at the root of 256 + 200, about 21.35. The tolerance grows with the
        // outer radius squared, because subtracting two large squares loses digits.
        if (equalThickness) EXPECT_EQ(out.outer - out.inner, 10.0) << label;
        else EXPECT_NEAR(out.outer * out.outer - out.inner * out.inner, in.outer * in.outer - in.inner * in.inner, 1e-9 * out.outer * out.outer) << label;
      }
    }
}

} // namespace
