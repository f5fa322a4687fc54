#include "engine/tree/SectorGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "plugin/LayoutConstants.h"

namespace petalon {

namespace {

constexpr double ROOT_START = layout::ROOT_START_ANGLE;
constexpr double ROOT_END = layout::ROOT_END_ANGLE;
constexpr double ROOT_INNER = layout::ROOT_INNER_RADIUS;
constexpr double THICKNESS = layout::RING_THICKNESS;
constexpr double GAP = layout::RING_GAP;

double circleArea(double radius) { return std::numbers::pi * radius * radius; }

// The thickness the layout gives a ring at nextInner to match the area of the ring inside it,
// in its order of operations.
double equalAreaThickness(double inner, double thickness, double nextInner) {
  const double currentArea = circleArea(inner + thickness) - circleArea(inner);
  const double r4 = std::sqrt((currentArea + circleArea(nextInner)) / std::numbers::pi);
  return r4 - nextInner;
}

} // namespace

std::vector<RingSpan> layoutRings(std::size_t depths, RingRule rule) {
  std::vector<RingSpan> rings;
  rings.reserve(depths);
  double inner = ROOT_INNER, thickness = THICKNESS;
  for (std::size_t d = 0; d < depths; ++d) {
    rings.push_back({inner, inner + thickness});
    const double next = inner + thickness + GAP;
    thickness = rule == RingRule::EqualArea ? equalAreaThickness(inner, thickness, next) : THICKNESS;
    inner = next;
  }
  return rings;
}

std::vector<SectorSpan> layoutSpans(const TreeOrder& index, const vlm::DoubleProperty& subtreeWeights) {
  std::vector<SectorSpan> spans(index.idCount());
  if (index.root() == TreeOrder::NONE) return spans;
  // The layout's sums: radians per unit of weight, added up child by child. In pre-order a
  // node's children come in order after it, each after the subtrees of those before it: one
  // running angle per depth, that of the node last seen there, serves them all.
  struct Running {
    double cursor, perWeight;
  };
  std::vector<Running> above; // by depth: where the next child of the node there starts
  for (std::uint32_t id : index.preorder()) {
    const std::uint32_t depth = index.depth(id);
    double start = ROOT_START, end = ROOT_END;
    if (id != index.root()) {
      Running& parent = above[depth - 1];
      start = parent.cursor;
      parent.cursor = subtreeWeights.getNodeValue(vlm::node(id)) * parent.perWeight + parent.cursor;
      end = parent.cursor;
    }
    if (above.size() <= depth) above.resize(depth + 1);
    above[depth] = {start, (end - start) / subtreeWeights.getNodeValue(vlm::node(id))};
    spans[id] = {start, end};
  }
  return spans;
}

LayoutGeometry layoutGeometry(const TreeOrder& index, const vlm::DoubleProperty* subtreeWeights, RingRule rule) {
  LayoutGeometry geometry;
  if (subtreeWeights) {
    geometry.spans = layoutSpans(index, *subtreeWeights);
  } else {
    const double none = std::numeric_limits<double>::quiet_NaN();
    geometry.spans.assign(index.idCount(), {none, none});
  }
  std::uint32_t deepest = 0;
  for (std::uint32_t id : index.preorder()) deepest = std::max(deepest, index.depth(id));
  geometry.rings = layoutRings(index.root() == TreeOrder::NONE ? 0 : std::size_t(deepest) + 1, rule);
  return geometry;
}

} // namespace petalon
