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
  // by child), so that a share is exactly where the stored polygon starts and ends; they are
  // turned into shares in place once every child has its angles.
  shares[index.root()] = {ROOT_START, ROOT_END};
  for (std::uint32_t id : index.preorder()) {
    const auto children = index.children(id);
    if (children.empty()) continue;
    const double perWeight = (shares[id].end - shares[id].start) / subtreeWeights.getNodeValue(vlm::node(id));
    double cursor = shares[id].start;
    for (std::uint32_t child : children) {
      shares[child].start = cursor;
      cursor = subtreeWeights.getNodeValue(vlm::node(child)) * perWeight + cursor;
      shares[child].end = cursor;
    }
  }
  for (std::uint32_t id : index.preorder())
    shares[id] = {(shares[id].start - ROOT_START) / TURN, (shares[id].end - ROOT_START) / TURN};
  return shares;
}

} // namespace petalon
