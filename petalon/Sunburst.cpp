/*
 * Turns a parent list and leaf weights into one plain sector per node. The lists are checked and
 * depths found first, then a graph is built from them, the layout module runs over it, and the
 * results are gathered from two sources: angles and radii from the computed geometry, outlines and
 * label data from the properties the module leaves on the graph. Nodes keep the caller's indices
 * throughout, so depths, graph nodes and returned sectors all line up by position.
 */
#include "petalon/Sunburst.h"

#include "engine/pipeline/PluginRunner.h"
#include "engine/tree/InputTree.h"
#include "engine/tree/SectorGeometry.h"
#include "engine/tree/TreeOrder.h"
#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"
#include "plugin/ViewPropertyNames.h"

#include <dlfcn.h>

#include <memory>

namespace petalon {

namespace {

// Checks that parents describe one tree, and returns the depth of each node.
std::vector<unsigned> depthsOf(std::span<const std::int64_t> parents) {
  const std::size_t n = parents.size();
  if (n == 0) throw std::invalid_argument("sunburst: the tree has no node");
  std::size_t roots = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t p = parents[i];
    if (p == -1) {
      ++roots;
    } else if (p < 0 || static_cast<std::uint64_t>(p) >= n) {
      throw std::invalid_argument("sunburst: the parent of node " + std::to_string(i) + " is " + std::to_string(p) +
                                  ", not -1 or a node index below " + std::to_string(n));
    } else if (static_cast<std::size_t>(p) == i) {
      throw std::invalid_argument("sunburst: node " + std::to_string(i) + " is its own parent");
    }
  }
  // One root and in-range parents still allow a detached cycle, such as -1, 2, 1, so the walk
  // below has to check for that as well.
  if (roots != 1)
    throw std::invalid_argument("sunburst: a tree has one root (parent -1); these parents give " + std::to_string(roots));
  // Depths by walking up; a walk longer than n steps is in a cycle.
  constexpr unsigned UNKNOWN = ~0u;
  std::vector<unsigned> depths(n, UNKNOWN);
  std::vector<std::size_t> path;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t at = i;
    path.clear();
    // The walk stops at the root or at a node whose depth is known, so no node is put on a
    // finished path twice and the total work stays linear in n.
    while (depths[at] == UNKNOWN && parents[at] != -1) {
      path.push_back(at);
      if (path.size() > n) throw std::invalid_argument("sunburst: node " + std::to_string(i) + " is in a cycle");
      at = static_cast<std::size_t>(parents[at]);
    }
    unsigned depth = parents[at] == -1 && depths[at] == UNKNOWN ? 0 : depths[at];
    depths[at] = depth;
    // Unwinds from the node nearest the root. With parents 1, 2, -1 the first walk collects 0 and
    // 1 and stops at 2 with depth 0; node 1 then gets 1 and node 0 gets 2.
    for (auto it = path.rbegin(); it != path.rend(); ++it) depths[*it] = ++depth;
  }
  return depths;
}

// Keeps x and y only; z is dropped because the layout is flat.
template <class Coords>
std::vector<Point> points(const Coords& coords) {
  std::vector<Point> out;
  out.reserve(coords.size());
  for (const vlm::Coord& c : coords) out.push_back({c.x(), c.y()});
  return out;
}

} // namespace

// Asks the dynamic loader which binary holds this very function and swaps its file name for the
// module's relative path: /usr/lib/libx.so gives /usr/lib/petalon/libpetalon.so, and a bare file
// name gives ./petalon/libpetalon.so.
std::string installedModulePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&installedModulePath), &info) == 0 || !info.dli_fname)
    throw std::runtime_error("sunburst: cannot tell where the Petalon library is");
  const std::string library = info.dli_fname;
  const auto slash = library.find_last_of('/');
  return (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/petalon/libpetalon.so";
}

std::vector<Sector> sunburst(std::span<const std::int64_t> parents, std::span<const double> weights,
                             const SunburstOptions& options) {
  if (parents.size() != weights.size())
    throw std::invalid_argument("sunburst: " + std::to_string(parents.size()) + " parents but " +
                                std::to_string(weights.size()) + " weights");
  const std::vector<unsigned> depths = depthsOf(parents);
  const std::size_t n = parents.size();

  InputTree tree;
  tree.graph.reset(vlm::newGraph());
  tree.names = tree.graph->getLocalProperty<vlm::StringProperty>("name");
  tree.weights = tree.graph->getLocalProperty<vlm::DoubleProperty>("size");
  tree.source = "sunburst()";
  std::vector<vlm::node> nodes(n);
  for (std::size_t i = 0; i < n; ++i) nodes[i] = tree.graph->addNode();
  // Needs all nodes to exist already, since a parent may have a higher index than its child.
  // Adding edges in index order is what puts siblings in index order.
  for (std::size_t i = 0; i < n; ++i) {
    if (parents[i] != -1) tree.graph->addEdge(nodes[static_cast<std::size_t>(parents[i])], nodes[i]);
    tree.weights->setNodeValue(nodes[i], weights[i]);
  }
  try {
    runLayout(tree, options.equalThickness, options.modulePath.empty() ? installedModulePath() : options.modulePath);
  } catch (const LayoutError& e) {
    throw std::runtime_error(e.what());
  }

  const TreeOrder order(*tree.graph);
  // The ring rule must match the flag given to runLayout, or the radii would disagree with the
  // outlines.
  const LayoutGeometry geometry = layoutGeometry(order, tree.weights,
                                                 options.equalThickness ? RingRule::EqualThickness : RingRule::EqualArea);
  auto* polygons = dynamic_cast<vlm::CoordVectorProperty*>(tree.graph->lookupProperty(view::polygonCoords));
  auto* labels = dynamic_cast<vlm::CoordVectorProperty*>(tree.graph->lookupProperty(view::labelPaths));
  auto* sizes = dynamic_cast<vlm::DoubleVectorProperty*>(tree.graph->lookupProperty(view::labelPathsSize));
  // A failed cast and an absent property both end up null, so one test covers both.
  if (!polygons || !labels || !sizes) throw std::runtime_error("sunburst: the layout left no sectors");

  std::vector<Sector> sectors(n);
  for (std::size_t i = 0; i < n; ++i) {
    Sector& s = sectors[i];
    const vlm::node v = nodes[i];
    // Spans are looked up by graph node id, rings by depth: nodes of equal depth share one ring.
    const SectorSpan span = geometry.span(v.id);
    const RingSpan ring = geometry.ring(depths[i]);
    s.startAngle = span.start;
    s.endAngle = span.end;
    s.innerRadius = ring.inner;
    s.outerRadius = ring.outer;
    s.depth = depths[i];
    // Copied into plain vectors because the graph holding these properties goes away with tree on
    // return.
    s.polygon = points(polygons->getNodeValue(v));
    s.labelPath = points(labels->getNodeValue(v));
    const auto& labelSizes = sizes->getNodeValue(v);
    s.labelSizes.assign(labelSizes.begin(), labelSizes.end());
  }
  return sectors;
}

} // namespace petalon
