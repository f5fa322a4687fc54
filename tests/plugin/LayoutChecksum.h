#pragma once

// A fingerprint of every value a run stores, for catching any change of a single bit when the
// layout's code is reworked for speed.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/plugin/PluginTestSupport.h"

namespace plugintest {

// FNV-1a, 64 bits.
class Fnv1a {
public:
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      hash ^= p[i];
      hash *= 0x100000001b3ull;
    }
  }
  template <typename T>
  void value(const T& v) {
    bytes(&v, sizeof(T));
  }
  void coords(const std::vector<vlm::Coord>& v) {
    value(static_cast<std::uint64_t>(v.size()));
    for (const vlm::Coord& c : v) bytes(c.data(), 3 * sizeof(float));
  }
  void doubles(const std::vector<double>& v) {
    value(static_cast<std::uint64_t>(v.size()));
    if (!v.empty()) bytes(v.data(), v.size() * sizeof(double));
  }
  std::uint64_t hash = 0xcbf29ce484222325ull;
};

// splitmix64: the same sequence on every platform and standard library.
class SplitMix {
public:
  explicit SplitMix(std::uint64_t seed) : state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

private:
  std::uint64_t state;
};

// A fixed tree of n nodes shaped like a file system (directories of 4 to 8 entries, at most 12
// levels), ids in depth-first order, leaf weights spread over six orders of magnitude with some
// zeros. Weights are exact binary fractions, so no library function decides them.
inline std::unique_ptr<vlm::Graph> makeChecksumTree(unsigned int n) {
  SplitMix rng(20000);
  std::vector<unsigned int> depth{0};
  std::vector<std::vector<unsigned int>> entries(1);
  std::vector<unsigned int> files{0};
  while (depth.size() < n && !files.empty()) {
    const std::size_t pick = rng.next() % files.size();
    const unsigned int dir = files[pick];
    files[pick] = files.back();
    files.pop_back();
    const unsigned int count = 4 + rng.next() % 5;
    for (unsigned int i = 0; i < count && depth.size() < n; ++i) {
      const auto child = static_cast<unsigned int>(depth.size());
      entries[dir].push_back(child);
      entries.emplace_back();
      depth.push_back(depth[dir] + 1);
      if (depth.back() < 12) files.push_back(child);
    }
  }
  const auto total = static_cast<unsigned int>(depth.size());
  std::vector<unsigned int> order, pending{0};
  while (!pending.empty()) {
    const unsigned int v = pending.back();
    pending.pop_back();
    order.push_back(v);
    for (auto it = entries[v].rbegin(); it != entries[v].rend(); ++it) pending.push_back(*it);
  }
  std::vector<unsigned int> id(total);
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  for (unsigned int v : order) id[v] = g->addNode().id;
  for (unsigned int v : order)
    for (unsigned int child : entries[v]) g->addEdge(vlm::node(id[v]), vlm::node(id[child]));
  auto* size = g->getLocalProperty<vlm::DoubleProperty>("size");
  for (unsigned int v = 0; v < total; ++v) {
    if (!entries[v].empty()) continue;
    const std::uint64_t r = rng.next();
    // Mantissa of 20 bits scaled by 2^0 .. 2^19; one leaf in 16 weighs 0 and is floored.
    const double w = (r & 15) == 0 ? 0.0 : std::ldexp(double((r >> 8) & 0xFFFFF) + 1.0, int((r >> 40) % 20) - 20);
    size->setNodeValue(vlm::node(id[v]), w);
  }
  return g;
}

// Hash of the six output properties and the weights of every node, in node order, then of the
// edges' bends.
inline std::uint64_t layoutChecksum(vlm::Graph* g) {
  auto* polygons = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
  auto* labels = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::labelPaths);
  auto* sizes = g->getLocalProperty<vlm::DoubleVectorProperty>(petalon::view::labelPathsSize);
  auto* layout = g->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout);
  auto* extent = g->getLocalProperty<vlm::SizeProperty>(petalon::view::size);
  auto* shape = g->getLocalProperty<vlm::IntegerProperty>(petalon::view::shape);
  auto* weights = g->getLocalProperty<vlm::DoubleProperty>("size");
  Fnv1a h;
  for (vlm::node n : g->nodes()) {
    h.coords(polygons->getNodeValue(n));
    h.coords(labels->getNodeValue(n));
    h.doubles(sizes->getNodeValue(n));
    const vlm::Coord p = layout->getNodeValue(n);
    h.bytes(p.data(), 3 * sizeof(float));
    const vlm::Size s = extent->getNodeValue(n);
    h.bytes(s.data(), 3 * sizeof(float));
    h.value(static_cast<std::int32_t>(shape->getNodeValue(n)));
    h.value(weights->getNodeValue(n));
  }
  for (vlm::edge e : g->edges()) h.coords(layout->getEdgeValue(e));
  return h.hash;
}

// Stored values of the 20,000-node checksum tree in each ring mode, as the layout has always
// produced them on this platform.
constexpr unsigned int CHECKSUM_TREE_NODES = 20000;
constexpr std::uint64_t CHECKSUM_EQUAL_AREA = 5253685448242597337ull;
constexpr std::uint64_t CHECKSUM_EQUAL_THICKNESS = 6581362971026053986ull;

} // namespace plugintest
