#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <numbers>

#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"
#include "host/Velmora.h"
#include "plugin/ViewPropertyNames.h"
#include "tests/support/HostTestTools.h"

namespace plugintest {

using testsupport::drain;
using testsupport::CapturedDiagnostics;

using Edges = std::vector<std::pair<unsigned int, unsigned int>>;

// A root graph with n nodes (ids 0..n-1) and the given edges, created in the given order.
inline std::unique_ptr<vlm::Graph> makeGraph(unsigned int n, const Edges& edges) {
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  for (unsigned int i = 0; i < n; ++i) g->addNode();
  for (auto [s, t] : edges) g->addEdge(vlm::node(s), vlm::node(t));
  return g;
}

// A subgraph of `root` holding all of its nodes and edges, so that it inherits root's properties.
inline vlm::Graph* wholeSubGraph(vlm::Graph* root) {
  vlm::Graph* sub = root->addSubGraph("part");
  for (vlm::node n : root->nodes()) sub->addNode(n);
  for (vlm::edge e : root->edges()) sub->addEdge(e);
  return sub;
}

// A chain 0 -> 1 -> ... -> n-1.
inline std::unique_ptr<vlm::Graph> makeChain(unsigned int n) {
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  g->reserve(n, n);
  for (unsigned int i = 0; i < n; ++i) g->addNode();
  for (unsigned int i = 1; i < n; ++i) g->addEdge(vlm::node(i - 1), vlm::node(i));
  return g;
}

// A random tree of n nodes: each new node hangs below a random earlier one; leaf weights in "size".
inline std::unique_ptr<vlm::Graph> makeRandomTree(unsigned int n, unsigned int seed) {
  std::mt19937 rng(seed);
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  g->addNode();
  for (unsigned int i = 1; i < n; ++i) {
    g->addNode();
    // Half the nodes hang below one of the last few nodes, so that the tree also gets deep.
    const unsigned int parent = rng() % 2 ? rng() % i : i - 1 - rng() % std::min(i, 4u);
    g->addEdge(vlm::node(parent), vlm::node(i));
  }
  auto* size = g->getLocalProperty<vlm::DoubleProperty>("size");
  std::uniform_real_distribution<double> weight(0.0, 10.0);
  for (vlm::node v : g->nodes())
    if (g->outDegree(v) == 0) size->setNodeValue(v, weight(rng));
  return g;
}


inline std::vector<vlm::node> children(const vlm::Graph* g, vlm::node n) { return drain(g->outNeighbours(n)); }

// Bitwise equality of the stored floats (Coord's own == tolerates small differences).
inline bool sameBits(const vlm::Coord& a, const vlm::Coord& b) { return std::memcmp(a.data(), b.data(), 12) == 0; }
inline bool sameBits(const std::vector<vlm::Coord>& a, const std::vector<vlm::Coord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameBits(a[i], b[i])) return false;
  return true;
}
inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), 8 * a.size()) == 0);
}

// The point stored for angle a on the circle of radius r.
inline vlm::Coord pointAt(double a, double r) {
  return vlm::Coord(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f);
}

inline double norm(const vlm::Coord& p) { return std::hypot(double(p[0]), double(p[1])); }
inline double angleOf(const vlm::Coord& p) { return std::atan2(double(p[1]), double(p[0])); }

// Difference of two angles folded into (-pi, pi].
inline double angleDiff(double a, double b) { return std::remainder(a - b, 2 * std::numbers::pi); }


// Sends std::cout to a string for the lifetime of the object.
class CapturedStdout {
public:
  CapturedStdout() : previous(std::cout.rdbuf(out.rdbuf())) {}
  ~CapturedStdout() { std::cout.rdbuf(previous); }
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;
  std::string text() const { return out.str(); }

private:
  std::ostringstream out;
  std::streambuf* previous;
};

// Records every node write of the properties it listens to, as (property name, node id).
class WriteLog : public vlm::PropertyListener {
public:
  std::vector<std::pair<std::string, unsigned int>> writes;
  void afterSetNodeValue(vlm::PropertyInterface* p, vlm::node n) override { writes.emplace_back(p->getName(), n.id); }
};

// Everything a run stores for one node.
struct NodeDrawing {
  std::vector<vlm::Coord> polygon, labelPath;
  std::vector<double> labelSizes;
  vlm::Coord position;
  vlm::Size size;
  int shape = 0;
};

inline NodeDrawing drawingOf(vlm::Graph* g, vlm::node n) {
  NodeDrawing d;
  d.polygon = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords)->getNodeValue(n);
  d.labelPath = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::labelPaths)->getNodeValue(n);
  d.labelSizes = g->getLocalProperty<vlm::DoubleVectorProperty>(petalon::view::labelPathsSize)->getNodeValue(n);
  d.position = g->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout)->getNodeValue(n);
  d.size = g->getLocalProperty<vlm::SizeProperty>(petalon::view::size)->getNodeValue(n);
  d.shape = g->getLocalProperty<vlm::IntegerProperty>(petalon::view::shape)->getNodeValue(n);
  return d;
}

inline bool sameDrawing(const NodeDrawing& a, const NodeDrawing& b) {
  return sameBits(a.polygon, b.polygon) && sameBits(a.labelPath, b.labelPath) &&
         sameBits(a.labelSizes, b.labelSizes) && sameBits(a.position, b.position) && sameBits(a.size, b.size) &&
         a.shape == b.shape;
}

} // namespace plugintest
