#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tree/InputTree.h"
#include "engine/input/InputTreeSetup.h"
#include "engine/input/JsonReader.h"
#include "engine/pipeline/PluginRunner.h"
#include "engine/picture/Picture.h"
#include "engine/picture/SectorShare.h"
#include "engine/tree/TreeIndex.h"
#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"
#include "plugin/ViewPropertyNames.h"

namespace writertest {

// A tree from a parent list (-1 for the root, parents before children), with names and weights.
inline petalon::InputTree makeTree(const std::vector<int>& parents, const std::vector<std::string>& names,
                                   const std::vector<double>& weights) {
  petalon::InputTree tree = petalon::newInputTree("test", "size");
  std::vector<vlm::node> nodes;
  for (std::size_t i = 0; i < parents.size(); ++i) {
    nodes.push_back(tree.graph->addNode());
    if (parents[i] >= 0) tree.graph->addEdge(nodes[static_cast<std::size_t>(parents[i])], nodes.back());
    if (i < names.size()) tree.names->setNodeValue(nodes.back(), names[i]);
    if (i < weights.size()) tree.weights->setNodeValue(nodes.back(), weights[i]);
  }
  return tree;
}

// A JSON hierarchy read and laid out as the command does it.
inline petalon::InputTree layOut(std::string_view json, bool equalThickness = false) {
  petalon::InputTree tree = petalon::readJsonTree(json, "test.json", "size");
  petalon::runLayout(tree, equalThickness, PETALON_PLUGIN_PATH);
  return tree;
}

inline vlm::CoordVectorProperty* polygons(petalon::InputTree& t) {
  return t.graph->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
}

// Outlines where the layout would put them for the tree's weights (taken as subtree weights):
// rings of thickness 10 from radius 5, one unit apart.
inline void shapeLikeTheLayout(petalon::InputTree& tree) {
  const petalon::TreeIndex index(*tree.graph);
  const auto shares = petalon::sectorShares(index, *tree.weights);
  for (std::uint32_t id : index.preorder()) {
    const double a1 = petalon::shareAngle(shares[id].start), a2 = petalon::shareAngle(shares[id].end);
    const double r = 5 + 11.0 * index.depth(id);
    std::vector<vlm::Coord> points;
    const int slices = 12;
    for (int i = 0; i < slices; ++i) {
      const double a = a1 + (a2 - a1) * i / (slices - 1);
      points.emplace_back(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f);
    }
    for (int i = 0; i < slices; ++i) {
      const double a = a2 - (a2 - a1) * i / (slices - 1);
      points.emplace_back(float((r + 10) * std::cos(a)), float((r + 10) * std::sin(a)), 0.0f);
    }
    polygons(tree)->setNodeValue(vlm::node(id), points);
  }
}
// Whether a layout polygon is the sector of these angles and radii, as the layout samples it:
// its first point is the start angle on the inner radius and its outer arc starts at the end
// angle on the outer radius, each point rounded to floats from the doubles.
inline bool polygonIsSector(const std::vector<vlm::Coord>& poly, double start, double end, double inner, double outer) {
  if (poly.size() < 4 || poly.size() % 2 != 0) return false;
  const auto at = [](double a, double r) { return vlm::Coord(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f); };
  const std::size_t half = poly.size() / 2;
  return poly[0] == at(start, inner) && poly[half] == at(end, outer) && poly.back() == at(start, outer);
}

inline vlm::CoordVectorProperty* labelPaths(petalon::InputTree& t) {
  return t.graph->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::labelPaths);
}
inline vlm::DoubleVectorProperty* labelSizes(petalon::InputTree& t) {
  return t.graph->getLocalProperty<vlm::DoubleVectorProperty>(petalon::view::labelPathsSize);
}

// An element of a parsed XML document: enough of a DOM to query what the SVG writer drew.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes; // values with references resolved
  std::vector<std::unique_ptr<XmlElement>> children;
  std::string text; // character data directly inside, references resolved

  std::string attr(const std::string& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
  // Every element of that name at any depth below, in document order.
  void collect(const std::string& tag, std::vector<const XmlElement*>& out) const {
    for (const auto& c : children) {
      if (c->name == tag) out.push_back(c.get());
      c->collect(tag, out);
    }
  }
  std::vector<const XmlElement*> all(const std::string& tag) const {
    std::vector<const XmlElement*> out;
    collect(tag, out);
    return out;
  }
  const XmlElement* child(const std::string& tag) const {
    for (const auto& c : children)
      if (c->name == tag) return c.get();
    return nullptr;
  }
  // Text of this element and all below it.
  std::string allText() const {
    std::string s = text;
    for (const auto& c : children) s += c->allText();
    return s;
  }
};

// A strict parser for the subset of XML the writer produces. On any well-formedness fault
// (unbalanced or mismatched tags, unquoted or repeated attributes, a raw '<' or '&', an unknown
// reference, invalid UTF-8, a character XML forbids) it returns nothing and says why.
std::unique_ptr<XmlElement> parseXml(std::string_view text, std::string* error);

// The numbers of a list such as a viewBox or a path's coordinates ("M1 2L3-4 5 6Z").
std::vector<double> numbersIn(std::string_view s);

} // namespace writertest
