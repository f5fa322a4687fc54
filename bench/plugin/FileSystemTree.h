#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "host/Velmora.h"

namespace pluginbench {

struct TreeShape {
  unsigned int nodes = 0, leaves = 0, depth = 0;
};

// A random tree shaped like a file system: directories of 4 to 8 entries, at most 12 levels, file
// sizes spread over six orders of magnitude in "size". Grown by turning random files (above the
// last level) into directories until n nodes exist. Node ids follow the growth (a directory's
// entries get consecutive ids, far from its parent's) or, with preorder, a depth-first walk as a
// recursive reader would number them.
inline std::unique_ptr<vlm::Graph> makeFileSystemTree(unsigned int n, unsigned int seed, TreeShape* shape = nullptr,
                                                      bool preorder = false) {
  constexpr unsigned int MAX_DEPTH = 12;
  std::mt19937_64 rng(seed);
  std::vector<unsigned int> depth{0};
  std::vector<std::vector<unsigned int>> entries(1);
  std::vector<unsigned int> files{0}; // leaves that may still become directories
  while (depth.size() < n && !files.empty()) {
    const std::size_t pick = rng() % files.size();
    const unsigned int dir = files[pick];
    files[pick] = files.back();
    files.pop_back();
    const unsigned int count = 4 + rng() % 5;
    for (unsigned int i = 0; i < count && depth.size() < n; ++i) {
      const auto child = static_cast<unsigned int>(depth.size());
      entries[dir].push_back(child);
      entries.emplace_back();
      depth.push_back(depth[dir] + 1);
      if (depth.back() < MAX_DEPTH) files.push_back(child);
    }
  }
  const auto total = static_cast<unsigned int>(depth.size());
  // The order in which the nodes get their ids.
  std::vector<unsigned int> order;
  order.reserve(total);
  if (preorder) {
    std::vector<unsigned int> pending{0};
    while (!pending.empty()) {
      const unsigned int v = pending.back();
      pending.pop_back();
      order.push_back(v);
      for (auto it = entries[v].rbegin(); it != entries[v].rend(); ++it) pending.push_back(*it);
    }
  } else {
    for (unsigned int v = 0; v < total; ++v) order.push_back(v);
  }
  std::vector<unsigned int> id(total);
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  g->reserve(total, total);
  for (unsigned int v : order) id[v] = g->addNode().id;
  for (unsigned int v : order)
    for (unsigned int child : entries[v]) g->addEdge(vlm::node(id[v]), vlm::node(id[child]));

  auto* size = g->getLocalProperty<vlm::DoubleProperty>("size");
  std::uniform_real_distribution<double> logSize(0.0, 6.0);
  TreeShape s;
  s.nodes = total;
  for (unsigned int v = 0; v < total; ++v) { // the same weights whatever the numbering
    if (depth[v] > s.depth) s.depth = depth[v];
    if (!entries[v].empty()) continue;
    ++s.leaves;
    size->setNodeValue(vlm::node(id[v]), std::floor(std::pow(10.0, logSize(rng))));
  }
  if (shape) *shape = s;
  return g;
}

// The algorithm object of the loaded module, as a host would get it.
inline std::unique_ptr<vlm::Algorithm> petalonFor(vlm::Graph* g, vlm::AlgorithmContext& context) {
  context = vlm::AlgorithmContext(g);
  return std::unique_ptr<vlm::Algorithm>(
      dynamic_cast<vlm::Algorithm*>(vlm::PluginLister::getPluginObject("Petalon", &context)));
}

inline bool loadPetalon() {
  std::string message;
  return vlm::PluginLibraryLoader::loadPluginLibrary(PETALON_PLUGIN_PATH, message);
}

} // namespace pluginbench
