#pragma once

// Where the layout put each node, as d3 users draw a sector: its start and end angle and the
// inner and outer radius of its ring. The layout stores only polygons (floats, sampled); these
// are derived again from what a run leaves (the subtree weights and the ring rule) with the
// layout's own arithmetic, so that a polygon's first point is exactly the start angle on the
// inner radius and its outer arc starts at the end angle on the outer radius.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/tree/TreeOrder.h"
#include "host/DoubleProperty.h"

namespace petalon {

// Radians as the polygons are drawn: the point at angle a on radius r is (r cos a, r sin a),
// y downwards on screen, so the root runs from -pi/2 (straight up) clockwise to 3 pi/2.
struct SectorSpan {
  double start = 0, end = 0;
};

// The layout's units.
struct RingSpan {
  double inner = 0, outer = 0;
};

// The layout's "Real surface" parameter: rings of equal area (its default) or equal thickness.
enum class RingRule { EqualArea, EqualThickness };

// The rings of depths 0 .. depths-1: the root's from 5 to 15, each next one 1 further out and
// 10 thick, or as thick as gives it the area of the one inside it.
std::vector<RingSpan> layoutRings(std::size_t depths, RingRule rule);

// Every reachable node's span, indexed by node id (nodes the root does not reach keep {0, 0}):
// the root spans the whole circle and each node's span is divided among its children in order,
// in proportion to the weights. Non-finite weights give what the layout's sums give (NaN angles
// where a polygon is empty).
std::vector<SectorSpan> layoutSpans(const TreeOrder& index, const vlm::DoubleProperty& subtreeWeights);

// What the JSON and TSV outputs write of every node beside its polygon.
struct LayoutGeometry {
  std::vector<SectorSpan> spans; // by node id; NaN without weights
  std::vector<RingSpan> rings;   // by depth, as deep as the tree goes
  SectorSpan span(std::uint32_t id) const { return spans[id]; }
  RingSpan ring(std::uint32_t depth) const { return depth < rings.size() ? rings[depth] : RingSpan{}; }
};
LayoutGeometry layoutGeometry(const TreeOrder& index, const vlm::DoubleProperty* subtreeWeights, RingRule rule);

} // namespace petalon
