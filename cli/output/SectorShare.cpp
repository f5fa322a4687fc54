#include "cli/output/SectorShare.h"

#include <numbers>

namespace petalon {

namespace {

// The layout's angles: the root runs from straight up round to straight up again.
constexpr double ROOT_START = -std::numbers::pi / 2;
constexpr double ROOT_END = 3 * std::numbers::pi / 2;
constexpr double TURN = 2 * std::numbers::pi;

} // namespace

std::vector<SectorShare> sectorShares(const TreeIndex& index, const vlm::DoubleProperty& subtreeWeights) {
  std::vector<SectorShare> shares(index.idCount());
  if (index.root() == TreeIndex::NONE) return shares;
  // Angles are carried as the layout computes them (radians per unit of weight, added up child
  // by child), so that a share is exactly where the stored polygon starts and ends.
  std::vector<double> startAngle(index.idCount(), 0.0), endAngle(index.idCount(), 0.0);
  startAngle[index.root()] = ROOT_START;
  endAngle[index.root()] = ROOT_END;
  for (std::uint32_t id : index.preorder()) {
    const auto children = index.children(id);
    if (children.empty()) continue;
    const double perWeight = (endAngle[id] - startAngle[id]) / subtreeWeights.getNodeValue(vlm::node(id));
    double cursor = startAngle[id];
    for (std::uint32_t child : children) {
      startAngle[child] = cursor;
      cursor = subtreeWeights.getNodeValue(vlm::node(child)) * perWeight + cursor;
      endAngle[child] = cursor;
    }
  }
  for (std::uint32_t id : index.preorder())
    shares[id] = {(startAngle[id] - ROOT_START) / TURN, (endAngle[id] - ROOT_START) / TURN};
  return shares;
}

} // namespace petalon
