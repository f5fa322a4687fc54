#include "engine/picture/SectorShare.h"

#include <numbers>

#include "engine/tree/LayoutFields.h"
#include "engine/tree/SectorGeometry.h"

namespace petalon {

namespace {

constexpr double ROOT_START = layout::ROOT_START_ANGLE;
constexpr double TURN = 2 * std::numbers::pi;

} // namespace

std::vector<SectorShare> sectorShares(const TreeOrder& index, const vlm::DoubleProperty& subtreeWeights) {
  // From the layout's own angles, so that a share is exactly where the stored polygon starts
  // and ends.
  const std::vector<SectorSpan> spans = layoutSpans(index, subtreeWeights);
  std::vector<SectorShare> shares(spans.size());
  if (index.root() == TreeOrder::NONE) return shares;
  for (std::uint32_t id : index.preorder())
    shares[id] = {(spans[id].start - ROOT_START) / TURN, (spans[id].end - ROOT_START) / TURN};
  return shares;
}

} // namespace petalon
