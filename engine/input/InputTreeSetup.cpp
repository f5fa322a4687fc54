/*
 * Starts a tree with a fresh graph and its properties, for the caller to fill.
 */
#include "engine/input/InputTreeSetup.h"

#include <utility>

namespace petalon {

InputTree newInputTree(std::string source, std::string weightKey, bool fromDirectory) {
  InputTree tree;
  tree.source = std::move(source);
  tree.weightKey = std::move(weightKey);
  tree.fromDirectory = fromDirectory;
  if (fromDirectory) tree.unit = BYTES;
  // The graph must exist before the properties below, which are created on it.
  tree.graph.reset(vlm::newGraph());
  tree.names = tree.graph->getLocalProperty<vlm::StringProperty>("name");
  // Reads the member, since the parameter was moved from above.
  if (!tree.weightKey.empty()) tree.weights = tree.graph->getLocalProperty<vlm::DoubleProperty>(tree.weightKey);
  return tree;
}

} // namespace petalon
