#include "engine/picture/SectorShare.h"

#include <numbers>

namespace petalon {

namespace {

// The layout's angles: the root runs from straight up round to straight up again.
constexpr double ROOT_START = -std::numbers::pi / 2;
constexpr double ROOT_END = 3 * std::numbers::pi / 2;
constexpr double TURN = 2 * std::numbers::pi;

} // namespace

std::vector<SectorShare> sectorShares(const TreeOrder& index, const vlm::DoubleProperty& subtreeWeights) {
  std::vector<SectorShare> shares(index.idCount());
  if (index.root() == TreeOrder::NONE) return shares;
  // Angles are carried as the layout computes them (radians per unit of weight, added up child
  // by child), so that a share is exactly where the stored polygon starts and ends. In pre-order
  // a node's children come in order after it, each after the subtrees of those before it: one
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
    shares[id] = {(start - ROOT_START) / TURN, (end - ROOT_START) / TURN};
  }
  return shares;
}

} // namespace petalon
