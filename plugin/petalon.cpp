#include "plugin/petalon.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

// The category texts must be built before the factory below registers itself.
#include "host/AlgorithmCategories.h"
#include "host/CoordVectorProperty.h"
#include "host/DoubleProperty.h"
#include "host/DoubleVectorProperty.h"
#include "host/Graph.h"
#include "host/IntegerProperty.h"
#include "host/LayoutProperty.h"
#include "host/PluginLister.h"
#include "host/SizeProperty.h"
#include "host/TreeTest.h"
#include "plugin/CirclePoints.h"
#include "plugin/LayoutConstants.h"
#include "plugin/ViewPropertyNames.h"
#include "properties/DataSet.h"
#include "properties/Diagnostics.h"
#include "properties/Size.h"

using vlm::Coord;
using vlm::CoordVectorProperty;
using vlm::DoubleProperty;
using vlm::DoubleVectorProperty;
using vlm::Graph;
using vlm::Iterator;
using vlm::node;

double DEFAULT_RADIUS_INCR = petalon::layout::RING_THICKNESS;
double raidusSpace = petalon::layout::RING_GAP;

namespace {

using std::numbers::pi;
constexpr double TWO_PI = 2 * pi;
constexpr double HALF_PI = pi / 2;
constexpr double QUARTER_PI = pi / 4;
static_assert(petalon::layout::ROOT_START_ANGLE == -HALF_PI && petalon::layout::ROOT_END_ANGLE == 3 * HALF_PI);

// The property and parameter names, built at first use (nothing but the registration runs at
// load) and once only: the layout looks its properties up again for every node.
struct Names {
  const std::string polygons = petalon::view::polygonCoords;
  const std::string labelPaths = petalon::view::labelPaths;
  const std::string labelSizes = petalon::view::labelPathsSize;
  const std::string layout = petalon::view::layout;
  const std::string size = petalon::view::size;
  const std::string shape = petalon::view::shape;
  const std::string weights = "size";
  const std::string leafsize = "leafsize";
  const std::string realSurface = "Real surface";
};

const Names& names() {
  static const Names instance;
  return instance;
}

const char* const LEAFSIZE_HELP =
    "<p>The node property, of type <b>DoubleProperty</b>, that gives each leaf its weight: a node's "
    "angle is proportional to the summed weights of the leaves below it.</p>"
    "<p>Optional; with the default <b>none</b> the graph's \"size\" property is used.</p>";

inline Coord pointAt(double cosA, double sinA, double r) {
  return Coord(static_cast<float>(r * cosA), static_cast<float>(r * sinA), 0.0f);
}

// The fused sine/cosine call stores its two results one by one; read back as one 16-byte pair
// (which the compiler does to multiply both at once) they miss store forwarding and stall for
// longer than the multiplications take. A value passed through here is read on its own.
inline double onItsOwn(double v) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  asm("" : "+x"(v));
#endif
  return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Weights and radii

namespace {

// The depth-first walk of a subtree in the graph's child order, as the weights and then the
// layout take it: every node once, before its children, with its number of children. Recorded
// by the weights' walk, so that the layout's walk reads it instead of asking the graph again.
struct RecordedWalk {
  std::vector<node> nodes;
  std::vector<unsigned int> childCounts;
  void add(node n, unsigned int children) {
    nodes.push_back(n);
    childCounts.push_back(children);
  }
};

// What made weights non-finite, for the run's warning: leaves given NaN or infinity, and inner
// nodes whose finite children add up beyond the largest double.
struct WeightFaults {
  unsigned int nonFiniteLeaves = 0;
  unsigned int overflowingSums = 0;
};

void updateSizeOf(Graph* tree, node n, DoubleProperty* sizes, RecordedWalk* walk, WeightFaults* faults = nullptr) {
  auto floorLeaf = [sizes, faults](node leaf) {
    const double w = sizes->getNodeValue(leaf);
    if (w < petalon::layout::WEIGHT_FLOOR) sizes->setNodeValue(leaf, petalon::layout::WEIGHT_FLOOR);
    else if (faults && !std::isfinite(w)) ++faults->nonFiniteLeaves;
  };
  const unsigned int rootChildren = tree->outDegree(n);
  if (walk) walk->add(n, rootChildren);
  if (rootChildren == 0) {
    floorLeaf(n);
    return;
  }
  // One frame per inner node on the current path; an explicit stack keeps any depth off the
  // call stack.
  struct Frame {
    node n;
    std::unique_ptr<Iterator<node>> children;
    double sum;
    bool finiteChildren = true;
  };
  std::vector<Frame> path;
  path.push_back({n, std::unique_ptr<Iterator<node>>(tree->outNeighbours(n)), 0.0});
  while (!path.empty()) {
    Frame& top = path.back();
    if (top.children->hasNext()) {
      const node child = top.children->next();
      const unsigned int children = tree->outDegree(child);
      if (walk) walk->add(child, children);
      if (children == 0) {
        floorLeaf(child);
        const double w = sizes->getNodeValue(child);
        top.sum += w;
        top.finiteChildren &= std::isfinite(w);
      } else {
        path.push_back({child, std::unique_ptr<Iterator<node>>(tree->outNeighbours(child)), 0.0});
      }
      continue;
    }
    top.children.reset();
    const node done = top.n;
    if (faults && top.finiteChildren && std::isinf(top.sum)) ++faults->overflowingSums;
    sizes->setNodeValue(done, top.sum);
    path.pop_back();
    if (!path.empty()) {
      const double w = sizes->getNodeValue(done);
      path.back().sum += w;
      path.back().finiteChildren &= std::isfinite(w);
    }
  }
}

} // namespace

void updateSize(Graph* tree, node n, DoubleProperty* sizes) { updateSizeOf(tree, n, sizes, nullptr); }

// The layout calls the exported functions below directly: the module is built with
// -fno-semantic-interposition, so the compiler neither goes through the symbol table for them
// nor keeps a second, inlinable copy of each (bench_plugin_run shows no difference in speed).

double circleArea(double radius) { return pi * radius * radius; }

double computeRadiusIncr(double currentStartRadius, double radiusIncr, double nexStartRadius) {
  const double currentArea = circleArea(currentStartRadius + radiusIncr) - circleArea(currentStartRadius);
  const double r4 = std::sqrt((currentArea + circleArea(nexStartRadius)) / pi);
  return r4 - nexStartRadius;
}

// ---------------------------------------------------------------------------------------------
// One sector

unsigned int sectorSampleCount(double D) {
  // nearbyint rounds halfway cases to even in the default rounding mode.
  const double count = 4.0 + std::nearbyint(D * 50.0 / TWO_PI);
  if (!(count >= 0.0 && count <= 4294967295.0)) return 0;
  return static_cast<unsigned int>(count);
}

void sectorPolygon(double alpha1, double alpha2, double radius, double radiusIncr, std::vector<Coord>& shape) {
  const unsigned int slices = sectorSampleCount(alpha2 - alpha1);
  if (slices == 0) {
    shape.clear();
    return;
  }
  const double dalpha = (alpha2 - alpha1) / static_cast<double>(slices - 1);
  // Every point is written below; a scratch sequence of the right size already (nearly every
  // node has 8 points) is not cleared and filled with zeros first.
  shape.resize(2 * std::size_t(slices));
  petalon::pointsOnArc(alpha1, dalpha, slices, radius, shape.data());
  // Subtracting dalpha and adding -dalpha round alike.
  petalon::pointsOnArc(alpha2, -dalpha, slices, radius + radiusIncr, shape.data() + slices);
}

void sectorLabelPath(double alpha1, double alpha2, double radius, double radiusIncr, std::vector<Coord>& label,
                     std::vector<double>& lsize) {
  label.clear();
  lsize.clear();
  const double D = alpha2 - alpha1;
  const double labelLength = D * (radius + radiusIncr * 0.5);
  double labelHeight = radiusIncr * 0.5;
  const double labelratio = labelLength / labelHeight;
  if (labelratio < 4) labelHeight = labelLength * 0.25;

  if (labelratio < 1) {
    // Narrow sector: a radial segment on the bisector; the arc would be discarded, so it is
    // never built.
    const double halpha = (alpha2 + alpha1) * 0.5;
    double r1 = radius;
    double r2 = radius + radiusIncr;
    if (labelratio < 0.16666666666666666 && labelLength > 0) {
      // Very narrow: the segment keeps the length 4 * labelLength, centred in the ring.
      const double d = radiusIncr - 4 * labelLength;
      r1 = radius + d / 2;
      r2 = radius + radiusIncr - d / 2;
    }
    const double c = onItsOwn(std::cos(halpha));
    const double s = onItsOwn(std::sin(halpha));
    const Coord p1 = pointAt(c, s, r1);
    const Coord p5 = pointAt(c, s, r2);
    Coord p3, p2, p4;
    for (unsigned int i = 0; i < 3; ++i) {
      p3[i] = (p1[i] + p5[i]) / 2.0f;
      p2[i] = (p1[i] + p3[i]) / 2.0f;
      p4[i] = (p3[i] + p5[i]) / 2.0f;
    }
    const double s1 = r1 * D * 0.5;
    const double s5 = r2 * D * 0.5;
    const double s3 = (s1 + s5) * 0.5;
    const double s2 = (s1 + s3) * 0.5;
    const double s4 = (s3 + s5) * 0.5;
    label.assign({p1, p2, p4, p5});
    lsize.assign({s1, s2, s4, s5});
    return;
  }

  double alpha1label = alpha1;
  double alpha2label = alpha2;
  if (D > HALF_PI) {
    const double center = (alpha2 + alpha1) * 0.5;
    alpha1label = center - QUARTER_PI;
    alpha2label = center + QUARTER_PI;
  }
  const double width = alpha2label - alpha1label;
  double dalphalabel = width / 20;
  if (width < QUARTER_PI) dalphalabel = width / 6;
  const double r = radius + radiusIncr * 0.5;
  // The angles are counted first, as the loop that places the points stepped them.
  std::size_t points = 0;
  double alpha = alpha1label;
  while (alpha < alpha2label + 0.0001) {
    ++points;
    const double next = alpha + dalphalabel;
    // A step too small to move the angle (or not a forward step at all) would never reach the end.
    if (!(next > alpha)) break;
    alpha = next;
  }
  label.resize(points);
  petalon::pointsOnArc(alpha1label, dalphalabel, points, r, label.data());
  lsize.assign(label.size(), labelHeight);
}


// ---------------------------------------------------------------------------------------------
// The subtree layout

namespace {

// What Graph::getProperty gives, with one registry lookup instead of two.
template <typename T>
T* fetchProperty(Graph* g, const std::string& name) {
  if (vlm::PropertyInterface* found = g->lookupProperty(name)) return vlm::propertyCast<T>(found);
  return g->getLocalProperty<T>(name);
}

// Scratch sequences reused for every node of one layout call.
struct SectorScratch {
  std::vector<Coord> shape, label;
  std::vector<double> lsize;
};

// A property of the host's own class, or of one that declares its writes free of order, that
// nobody listens to: no code can tell in which order it is written. A missing property (or one of
// another type) is not written at all.
template <typename T>
bool quiet(const T* p) {
  return !p || ((typeid(*p) == typeid(T) || p->declaresOrderFreeWrites()) && !p->hasListeners());
}

// The properties a sector is stored in, as the graph names them. Code run by a write (a
// listener, or a property class of the caller's that overrides the writes or the weights' reads)
// may change what a name means, which it can only do by registering a property: they are looked
// up again before a node's writes whenever one was (looking them up for every node took a tenth
// of the layout's time at 10^6 nodes). When the three properties are quiet and the weights are
// the host's own class, no code that could see the order of the writes runs while it writes.
class SectorTargets {
public:
  SectorTargets(Graph* tree, const DoubleProperty* sizes) : tree(tree) {
    fetch();
    fixed = quiet(polygons) && quiet(labelPath) && quiet(labelPathSze) && sizes && typeid(*sizes) == typeid(DoubleProperty);
  }
  // Before each node's writes.
  void refresh() {
    if (tree->propertyRegistrations() != fetchedAt) fetch();
  }
  // Whether no code but the layout's own runs while it writes.
  bool isFixed() const { return fixed; }
  CoordVectorProperty* polygons = nullptr;
  CoordVectorProperty* labelPath = nullptr;
  DoubleVectorProperty* labelPathSze = nullptr;

private:
  void fetch() {
    const Names& name = names();
    polygons = fetchProperty<CoordVectorProperty>(tree, name.polygons);
    labelPath = fetchProperty<CoordVectorProperty>(tree, name.labelPaths);
    labelPathSze = fetchProperty<DoubleVectorProperty>(tree, name.labelSizes);
    fetchedAt = tree->propertyRegistrations(); // after any the fetch made
  }
  Graph* tree;
  bool fixed = false;
  std::uint64_t fetchedAt = 0;
};

// What a node hands down to its children.
struct ChildRing {
  double deltaAlpha, nextStartRadius, nextRadiusIncrement;
};

// A node's position (the centre of its polygon's bounding box), size (the box, depth 1) and
// shape. Returns false for a node without a polygon, which only non-finite weights leave: it
// gets no extent.
bool storeExtentOf(node n, const std::vector<Coord>& poly, vlm::LayoutProperty* layout, vlm::SizeProperty* size,
                   vlm::IntegerProperty* shape) {
  if (poly.empty()) {
    layout->setNodeValue(n, Coord(0.0f, 0.0f, 0.0f));
    size->setNodeValue(n, vlm::Size(0.0f, 0.0f, 1.0f));
    shape->setNodeValue(n, 50);
    return false;
  }
  // The corners in locals rather than in two Coord in memory, whose components the loop would
  // otherwise load and store again for every point.
  float minX = poly[0][0], minY = poly[0][1], minZ = poly[0][2];
  float maxX = minX, maxY = minY, maxZ = minZ;
  const std::size_t count = poly.size();
  for (std::size_t i = 1; i < count; ++i) {
    const float x = poly[i][0], y = poly[i][1], z = poly[i][2];
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
    if (z < minZ) minZ = z;
    if (z > maxZ) maxZ = z;
  }
  const Coord position((minX + maxX) / 2.0f, (minY + maxY) / 2.0f, (minZ + maxZ) / 2.0f);
  vlm::Size extent(maxX - minX, maxY - minY, maxZ - minZ);
  extent[2] = 1.0f;
  layout->setNodeValue(n, position);
  size->setNodeValue(n, extent);
  shape->setNodeValue(n, 50);
  return true;
}

// Where a run stores every node's extent once the sectors are laid out. When no code but the
// layout's runs in between (see quiet), the order of these writes cannot be seen, and each
// node's extent is stored right after its polygon, from the sequence still at hand, instead of
// reading every polygon back in a pass of its own.
struct ExtentTargets {
  vlm::LayoutProperty* layout;
  vlm::SizeProperty* size;
  vlm::IntegerProperty* shape;
  bool stored = false;       // by the layout, alongside the polygons
  unsigned int undrawn = 0;  // nodes without a polygon among them
  bool quietWith(const SectorTargets& targets) const {
    return targets.isFixed() && targets.polygons && layout && size && shape && quiet(layout) && quiet(size) && quiet(shape);
  }
};

// Missing, or declared to keep nothing written to it.
bool unkept(const vlm::PropertyInterface* p) { return !p || p->declaresUnkeptWrites(); }

// Samples and stores a node's sector, and its extent with it when `extents` is given. The label
// path is not even computed when neither of its properties would keep it.
void layoutSector(node n, double alpha1, double alpha2, double radius, double radiusIncr, SectorScratch& scratch,
                  SectorTargets& targets, ExtentTargets* extents) {
  sectorPolygon(alpha1, alpha2, radius, radiusIncr, scratch.shape);
  targets.refresh();
  if (!unkept(targets.labelPath) || !unkept(targets.labelPathSze)) {
    sectorLabelPath(alpha1, alpha2, radius, radiusIncr, scratch.label, scratch.lsize);
    if (targets.labelPath) targets.labelPath->setNodeValue(n, scratch.label);
    if (targets.labelPathSze) targets.labelPathSze->setNodeValue(n, scratch.lsize);
  }
  if (targets.polygons) targets.polygons->setNodeValue(n, scratch.shape);
  if (extents && !storeExtentOf(n, scratch.shape, extents->layout, extents->size, extents->shape)) ++extents->undrawn;
}

// The ring a node's children share; only used, so only computed, for a node with children.
ChildRing childRing(node n, double alpha1, double alpha2, double radius, double radiusIncr, bool equalSurface,
                    DoubleProperty* sizes) {
  ChildRing ring;
  const double curS = sizes->getNodeValue(n);
  ring.deltaAlpha = (alpha2 - alpha1) / curS;
  ring.nextStartRadius = radius + radiusIncr + raidusSpace;
  ring.nextRadiusIncrement = DEFAULT_RADIUS_INCR;
  if (equalSurface) ring.nextRadiusIncrement = computeRadiusIncr(radius, radiusIncr, ring.nextStartRadius);
  return ring;
}

// Lays out n and everything below it, children taken from Children: open(v) gives a cursor over
// v's children (after v's own sector is stored), more(cursor) and take(cursor) walk it. One frame
// per inner node on the current path holds where its next child starts, so the depth of the tree
// is not limited by the call stack.
template <typename Children>
void layoutSubtree(Children& children, Graph* tree, node n, double alpha1, double alpha2, double radius,
                   double radiusIncr, bool equalSurface, DoubleProperty* sizes, ExtentTargets* extents = nullptr) {
  using Cursor = typename Children::Cursor;
  SectorScratch scratch;
  SectorTargets targets(tree, sizes);
  ExtentTargets* alongside = extents && extents->quietWith(targets) ? extents : nullptr;
  if (alongside) alongside->stored = true;
  struct Frame {
    Cursor cursor;
    double alpha1;
    ChildRing ring;
    node child; // the child being laid out, valid while it is
  };
  std::vector<Frame> path;
  auto visit = [&](node v, double a1, double a2, double r, double ri) {
    layoutSector(v, a1, a2, r, ri, scratch, targets, alongside);
    Cursor cursor = children.open(v);
    if (children.more(cursor))
      path.push_back({std::move(cursor), a1, childRing(v, a1, a2, r, ri, equalSurface, sizes), node()});
  };

  visit(n, alpha1, alpha2, radius, radiusIncr);
  while (!path.empty()) {
    Frame& top = path.back();
    if (top.child.isValid()) {
      // The previous child is done: the next one starts where it ended.
      const double w = sizes->getNodeValue(top.child);
      top.alpha1 = w * top.ring.deltaAlpha + top.alpha1;
      top.child = node();
    }
    if (!children.more(top.cursor)) {
      path.pop_back();
      continue;
    }
    const node child = children.take(top.cursor);
    const double w = sizes->getNodeValue(child);
    top.child = child;
    const double a1 = top.alpha1;
    const ChildRing ring = top.ring;
    visit(child, a1, a1 + w * ring.deltaAlpha, ring.nextStartRadius, ring.nextRadiusIncrement); // may move top
  }
}

// Children as the graph's neighbour iterators give them; a leaf gets no iterator.
struct IteratedChildren {
  using Cursor = std::unique_ptr<Iterator<node>>;
  Graph* tree;
  Cursor open(node v) const { return Cursor(tree->outDegree(v) != 0 ? tree->outNeighbours(v) : nullptr); }
  static bool more(const Cursor& c) { return c && c->hasNext(); }
  static node take(Cursor& c) { return c->next(); }
};

// Children from a walk recorded by updateSizeOf on the same, unchanged graph: the same nodes in
// the same order, without an iterator or a degree query per node.
struct RecordedChildren {
  using Cursor = unsigned int; // children left to take
  const RecordedWalk& walk;
  std::size_t visited = 0, taken = 1;
  Cursor open(node) { return walk.childCounts[visited++]; }
  static bool more(Cursor c) { return c != 0; }
  node take(Cursor& c) {
    --c;
    return walk.nodes[taken++];
  }
};

} // namespace

void starburstLayout(Graph* tree, node n, double alpha1, double alpha2, double radius, double radiusIncr,
                     bool equalSurface, DoubleProperty* sizes) {
  IteratedChildren children{tree};
  layoutSubtree(children, tree, n, alpha1, alpha2, radius, radiusIncr, equalSurface, sizes);
}

namespace {

// starburstLayout over a walk recorded by updateSizeOf: the same reads and writes.
void starburstLayoutAlong(const RecordedWalk& walk, Graph* tree, double alpha1, double alpha2, double radius,
                          double radiusIncr, bool equalSurface, DoubleProperty* sizes, ExtentTargets* extents) {
  if (walk.nodes.empty()) return;
  RecordedChildren children{walk};
  layoutSubtree(children, tree, walk.nodes[0], alpha1, alpha2, radius, radiusIncr, equalSurface, sizes, extents);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The plug-in object

Starburst::Starburst(const vlm::PluginContext* context) : vlm::Algorithm(context) {
  addInParameter<DoubleProperty>(names().leafsize, LEAFSIZE_HELP, "none", false, "");
  addInParameter<bool>(names().realSurface, "", "true", false, "");
}

Starburst::~Starburst() = default;

bool Starburst::check(std::string& erreurMsg) {
  erreurMsg = "";
  const bool isTree = vlm::TreeTest::isTree(graph);
  if (!isTree) erreurMsg = "The graph is not a tree";
  return isTree;
}

namespace {

// Nodes of an iterator taken a few steps early, with a cache hint for each one's polygon.
class LookAhead {
public:
  LookAhead(Iterator<node>* nodes, const CoordVectorProperty* polygons) : nodes(nodes), polygons(polygons) {
    while (count < DEPTH && nodes->hasNext()) pull();
  }
  bool empty() const { return count == 0; }
  node pop() {
    const node n = ring[first];
    first = (first + 1) % DEPTH;
    --count;
    if (nodes->hasNext()) pull();
    return n;
  }

private:
  static constexpr unsigned int DEPTH = 8;
  void pull() {
    const node n = nodes->next();
    ring[(first + count) % DEPTH] = n;
    ++count;
#if defined(__GNUC__)
    const auto* value = reinterpret_cast<const char*>(&polygons->getNodeValue(n));
    __builtin_prefetch(value);
    __builtin_prefetch(value + 64);
#endif
  }
  Iterator<node>* nodes;
  const CoordVectorProperty* polygons;
  node ring[DEPTH];
  unsigned int first = 0, count = 0;
};

const char* const RUN_SIGNATURE = "virtual bool Starburst::run()";

// True when name can be used as a T: absent (it will be created) or a T already. Otherwise
// reports the property on the error stream.
template <typename T>
bool usableAs(const Graph* g, const std::string& name, bool localOnly, const char* typeNeeded) {
  if (!(localOnly ? g->hasLocalProperty(name) : g->hasProperty(name))) return true;
  const vlm::PropertyInterface* found = g->lookupProperty(name);
  if (dynamic_cast<const T*>(found)) return true;
  vlm::error() << RUN_SIGNATURE << ": the property \"" << name << "\" has the type \""
               << (found ? found->getTypename() : std::string("none")) << "\" where a " << typeNeeded
               << " is needed; nothing was laid out" << std::endl;
  return false;
}

// The properties a run writes, created (or found) before anything is laid out.
struct ViewProperties {
  CoordVectorProperty* polygons;
  vlm::LayoutProperty* layout;
  vlm::SizeProperty* size;
  vlm::IntegerProperty* shape;
};

// The run's parameters: the weights given as "leafsize" (null when none is given or it is not a
// DoubleProperty, which is warned about) and the ring rule.
struct RunParameters {
  DoubleProperty* weights = nullptr;
  bool equalSurface = true;
};

RunParameters readParameters(const vlm::DataSet* dataSet) {
  RunParameters parameters;
  if (!dataSet) return parameters;
  if (!dataSet->get(names().leafsize, parameters.weights) && dataSet->exists(names().leafsize))
    vlm::warning() << RUN_SIGNATURE << ": the parameter \"" << names().leafsize
                   << "\" does not hold a DoubleProperty; the weights come from \"" << names().weights << "\""
                   << std::endl;
  dataSet->get(names().realSurface, parameters.equalSurface);
  return parameters;
}

// A name taken by a property of another type would silently lose part of the drawing: every
// property the run reads or writes is checked (and each misfit reported) before anything is
// created or written.
bool propertiesUsable(const Graph* graph, bool weightsGiven) {
  bool usable = true;
  if (!weightsGiven) usable &= usableAs<DoubleProperty>(graph, names().weights, false, "DoubleProperty");
  usable &= usableAs<CoordVectorProperty>(graph, names().polygons, true, "CoordVectorProperty");
  usable &= usableAs<vlm::LayoutProperty>(graph, names().layout, true, "LayoutProperty");
  usable &= usableAs<vlm::SizeProperty>(graph, names().size, true, "SizeProperty");
  usable &= usableAs<vlm::IntegerProperty>(graph, names().shape, true, "IntegerProperty");
  usable &= usableAs<CoordVectorProperty>(graph, names().labelPaths, true, "CoordVectorProperty");
  usable &= usableAs<DoubleVectorProperty>(graph, names().labelSizes, true, "DoubleVectorProperty");
  return usable;
}

ViewProperties createViewProperties(Graph* graph) {
  ViewProperties view{graph->getLocalProperty<CoordVectorProperty>(names().polygons),
                      graph->getLocalProperty<vlm::LayoutProperty>(names().layout),
                      graph->getLocalProperty<vlm::SizeProperty>(names().size),
                      graph->getLocalProperty<vlm::IntegerProperty>(names().shape)};
  graph->getLocalProperty<CoordVectorProperty>(names().labelPaths);
  graph->getLocalProperty<DoubleVectorProperty>(names().labelSizes);
  return view;
}

// Subtree weights from the leaf weights, and the sectors laid out from them. The weights' walk is
// recorded and the layout follows it: nothing changes the graph between the two, so asking it for
// every node's children a second time would give the same answers. Returns what was wrong with
// the weights.
WeightFaults layOutSectors(Graph* graph, DoubleProperty* weights, bool equalSurface, ExtentTargets& extents) {
  RecordedWalk walk;
  walk.nodes.reserve(graph->numberOfNodes());
  walk.childCounts.reserve(graph->numberOfNodes());
  WeightFaults faults;
  updateSizeOf(graph, graph->rootNode(), weights, &walk, &faults);
  starburstLayoutAlong(walk, graph, petalon::layout::ROOT_START_ANGLE, petalon::layout::ROOT_END_ANGLE,
                       petalon::layout::ROOT_INNER_RADIUS, DEFAULT_RADIUS_INCR, equalSurface, weights, &extents);
  return faults;
}

// Edges get no bends; each node its extent, unless the layout stored them alongside its sectors.
// Returns the number of nodes without a polygon.
unsigned int storeExtents(const Graph* graph, const ViewProperties& view, const ExtentTargets& extents) {
  view.layout->setAllEdgeValue(std::vector<Coord>{}, nullptr);
  if (extents.stored) return extents.undrawn;
  unsigned int undrawn = 0;
  std::unique_ptr<Iterator<node>> nodes(graph->allNodes());
  // The polygons lie in memory in layout order, not in this order: reading a few nodes ahead
  // lets their first cache lines arrive before they are needed.
  LookAhead ahead(nodes.get(), view.polygons);
  while (!ahead.empty()) {
    const node n = ahead.pop();
    // Read in place: nothing writes the polygons before the box is taken.
    if (!storeExtentOf(n, view.polygons->getNodeValue(n), view.layout, view.size, view.shape)) ++undrawn;
  }
  return undrawn;
}

} // namespace

bool Starburst::run() {
  if (!vlm::TreeTest::isTree(graph)) {
    std::cout << "The graph is not a tree" << std::endl;
    return false;
  }
  const RunParameters parameters = readParameters(dataSet);
  if (!propertiesUsable(graph, parameters.weights != nullptr)) {
    _sizeMetric = parameters.weights;
    return false;
  }
  _sizeMetric = parameters.weights ? parameters.weights : graph->getProperty<DoubleProperty>(names().weights);
  const ViewProperties view = createViewProperties(graph);
  ExtentTargets extents{view.layout, view.size, view.shape};
  const WeightFaults faults = layOutSectors(graph, _sizeMetric, parameters.equalSurface, extents);
  const unsigned int undrawn = storeExtents(graph, view, extents);
  // The nodes left without a sector are not the ones whose weights are at fault: a NaN leaf
  // empties its ancestors too, and an overflowing sum its siblings' shares.
  if (undrawn || faults.nonFiniteLeaves || faults.overflowingSums) {
    auto& w = vlm::warning() << RUN_SIGNATURE << ": ";
    if (faults.nonFiniteLeaves) w << faults.nonFiniteLeaves << " leaf weight(s) are not finite";
    if (faults.nonFiniteLeaves && faults.overflowingSums) w << " and ";
    if (faults.overflowingSums)
      w << faults.overflowingSums << " sum(s) of leaf weights exceed the largest number (about 1.8e308)";
    w << "; " << undrawn << " node(s) were given no sector" << std::endl;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Registration

StarburstFactory::StarburstFactory() { vlm::PluginLister::registerPlugin(this); }

vlm::Plugin* StarburstFactory::createPluginObject(vlm::PluginContext* context) { return new Starburst(context); }

StarburstFactory StarburstFactoryInitializer;
