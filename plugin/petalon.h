#pragma once

#include <string>
#include <vector>

#include "host/Algorithm.h"
#include "host/FactoryInterface.h"
#include "host/GraphElements.h"
#include "properties/Vector.h"

namespace vlm {
class DoubleProperty;
class Graph;
} // namespace vlm

// Thickness of the root's ring and, with rings of equal thickness, of every ring.
extern double DEFAULT_RADIUS_INCR;
// Radial gap between a node's ring and its children's ring.
extern double raidusSpace;

// The sunburst layout of a rooted weighted tree, registered as "Petalon".
class Starburst : public vlm::Algorithm {
public:
  // context is null or an AlgorithmContext; both parameters are declared either way.
  explicit Starburst(const vlm::PluginContext* context);
  ~Starburst() override;

  std::string name() const override { return "Petalon"; }
  std::string group() const override { return "Tree"; }
  std::string author() const override { return "Velmora Team"; }
  std::string date() const override { return "07/01/2011"; }
  std::string info() const override { return "Alpha"; }
  std::string release() const override { return "0.1"; }
  std::string velmoraRelease() const override { return "4.10.0"; }

  bool check(std::string& erreurMsg) override;
  bool run() override;
  void reset() {}

  // The weights of the last run; borrowed from the parameter set or the graph.
  vlm::DoubleProperty* _sizeMetric = nullptr;
};

class StarburstFactory final : public vlm::FactoryInterface {
public:
  // Registers this factory with the host's plug-in registry.
  StarburstFactory();
  // The new object is owned by the caller.
  vlm::Plugin* createPluginObject(vlm::PluginContext* context) override;
};

extern StarburstFactory StarburstFactoryInitializer;

// Turns the leaf weights below n into subtree weights, in place: leaves are raised to at least
// 0.00001, every inner node gets the sum of its children. Any depth; no recursion.
void updateSize(vlm::Graph* tree, vlm::node n, vlm::DoubleProperty* sizes);

// Lays out n and its subtree as annular sectors from alpha1 to alpha2 on the ring starting at
// radius; writes "viewLabelPaths", "viewLabelPathsSize" and "viewPolygonCoords" of every node.
void starburstLayout(vlm::Graph* tree, vlm::node n, double alpha1, double alpha2, double radius, double radiusIncr,
                     bool equalSurface, vlm::DoubleProperty* sizes);

// The thickness a ring starting at nexStartRadius needs to match the area of the current ring.
double computeRadiusIncr(double currentStartRadius, double radiusIncr, double nexStartRadius);
double circleArea(double radius);

// The pieces of one node's drawing, exposed so that they can be checked and measured alone.

// Samples on each arc of a sector of angle D; 0 when the count is not a number of samples
// (a non-finite or negative angle), which leaves the polygon empty.
unsigned int sectorSampleCount(double D);

// The sector's outline: inner arc from alpha1 to alpha2, then outer arc back. Replaces shape.
void sectorPolygon(double alpha1, double alpha2, double radius, double radiusIncr, std::vector<vlm::Coord>& shape);

// The label path and one label size per point. Replaces label and lsize.
void sectorLabelPath(double alpha1, double alpha2, double radius, double radiusIncr, std::vector<vlm::Coord>& label,
                     std::vector<double>& lsize);
