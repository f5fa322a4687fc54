#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/GraphElements.h"
#include "host/PropertyCast.h"
#include "host/PropertyInterface.h"
#include "properties/Iterator.h"

namespace vlm {

class GraphStorage;

// A directed graph, or a sub-graph of one. A root graph owns the topology shared by all its
// sub-graphs; a sub-graph holds a subset of its super-graph's nodes and edges. Every graph owns
// its sub-graphs and the properties registered with it.
class Graph {
public:
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  virtual ~Graph();

  // Elements. addNode()/addEdge(s, t) create new elements (in the root and every graph from the
  // root down to this one); addNode(n)/addEdge(e) put an element of the super-graph into this one
  // (an edge brings its two ends).
  virtual node addNode();
  virtual void addNode(const node n);
  virtual edge addEdge(const node source, const node target);
  virtual void addEdge(const edge e);
  // Reserve room for n nodes and m edges in the root's storage.
  void reserve(unsigned int nodes, unsigned int edges);

  virtual Graph* addSubGraph(const std::string& name = "");
  Graph* getSuperGraph() const { return superGraph ? superGraph : const_cast<Graph*>(this); }
  Graph* getRoot() const { return root; }
  bool isRoot() const { return superGraph == nullptr; }
  const std::string& getName() const { return name; }
  const std::vector<Graph*>& subGraphs() const { return subGraphList; }
  // True for any graph strictly below this one, at any depth.
  virtual bool containsSubgraph(const Graph* g) const;

  virtual unsigned int numberOfNodes() const;
  virtual unsigned int numberOfEdges() const;
  virtual bool containsNode(const node n) const;
  virtual bool containsEdge(const edge e) const;
  virtual node source(const edge e) const;
  virtual node target(const edge e) const;
  virtual unsigned int inDegree(const node n) const;
  virtual unsigned int outDegree(const node n) const;
  // The lowest-id node without incoming edge in this graph; invalid when there is none.
  virtual node rootNode() const;

  // New iterators, owned by the caller. allNodes()/allEdges() go in increasing id order;
  // neighbour iterators follow edge-creation order, the same each call.
  virtual Iterator<node>* allNodes() const;
  virtual Iterator<edge>* allEdges() const;
  virtual Iterator<node>* outNeighbours(const node n) const;
  virtual Iterator<node>* inNeighbours(const node n) const;
  virtual Iterator<edge>* outEdges(const node n) const;
  virtual Iterator<edge>* inEdges(const node n) const;

  // The elements of this graph in increasing id order, without an iterator.
  const std::vector<node>& nodes() const;
  const std::vector<edge>& edges() const;

  // Property registry. registerLocalProperty takes ownership on success; when the name is taken
  // it returns false and the caller keeps the property.
  bool registerLocalProperty(const std::string& name, PropertyInterface* property);
  // The local property of that name, else the nearest ancestor's; null when none.
  PropertyInterface* lookupProperty(const std::string& name) const;
  bool hasProperty(const std::string& name) const;
  bool hasLocalProperty(const std::string& name) const;
  std::vector<std::string> localPropertyNames() const;
  // How many properties have been registered in this graph's whole hierarchy. Properties are
  // never unregistered, so a look-up by name gives the same property while this stays the same.
  std::uint64_t propertyRegistrations() const { return root->registrations; }

  // Fetch-or-create in this graph: the local property of that name viewed as T (null when it has
  // another type), else a new T registered locally.
  template <typename T>
  T* getLocalProperty(const std::string& name) {
    if (hasLocalProperty(name)) return propertyCast<T>(lookupProperty(name));
    auto property = std::make_unique<T>(this, name);
    if (!registerLocalProperty(name, property.get())) return nullptr;
    return property.release();
  }

  // Fetch (local or inherited) or create locally.
  template <typename T>
  T* getProperty(const std::string& name) {
    if (hasProperty(name)) return propertyCast<T>(lookupProperty(name));
    return getLocalProperty<T>(name);
  }

protected:
  Graph(Graph* superGraph, std::string name);
  friend Graph* newGraph();
  friend class TreeTest;

private:
  void sortMembers() const;
  void addNodeToThisAndBelowRoot(node n);
  void addEdgeToThisAndBelowRoot(edge e);

  Graph* superGraph;
  Graph* root;
  std::string name;
  std::unique_ptr<GraphStorage> storage; // root only
  std::vector<Graph*> subGraphList;
  // A graph holds few properties and some callers fetch them for every element: a flat table
  // searched by the name's length and its first and last eight bytes (which for names of up to
  // 16 bytes are the whole name) costs less per lookup than hashing the whole name.
  struct PropertyKey {
    std::size_t length;
    std::uint64_t head, tail;
    explicit PropertyKey(const std::string& name);
    bool operator==(const PropertyKey&) const = default;
  };
  struct NamedProperty {
    PropertyKey key;
    std::string name;
    std::unique_ptr<PropertyInterface> property;
  };
  std::vector<NamedProperty> properties;
  std::uint64_t registrations = 0; // root only
  PropertyInterface* findLocalProperty(const std::string& name) const;

  // Sub-graph membership (unused in a root graph, whose members are all the storage's elements).
  mutable std::vector<node> memberNodes;
  mutable std::vector<edge> memberEdges;
  mutable bool nodesSorted = true, edgesSorted = true;
  std::vector<bool> nodeMask, edgeMask;
};

// A new root graph, owned by the caller.
Graph* newGraph();

} // namespace vlm
