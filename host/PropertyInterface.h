#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "../properties/DataSet.h"
#include "../properties/Iterator.h"
#include "GraphElements.h"
#include "Observable.h"
#include "PropertyListener.h"

namespace vlm {

class Graph;

// Base of every property: a name, the graph it belongs to, an optional meta-value calculator,
// the change notifications and the generic value interface every property kind implements.
class PropertyInterface : public Observable {
public:
  // Base of the objects that compute meta values; the property never deletes it.
  class MetaValueCalculator {
  public:
    virtual ~MetaValueCalculator() = default;
  };

  PropertyInterface(Graph* graph, std::string name) : graph(graph), name(std::move(name)) {}
  PropertyInterface(const PropertyInterface&) = delete;
  PropertyInterface& operator=(const PropertyInterface&) = delete;
  ~PropertyInterface() override = default;

  const std::string& getName() const { return name; }
  Graph* getGraph() const { return graph; }

  // The kind of the property, e.g. "double" or "vector<coord>".
  virtual std::string getTypename() const = 0;
  // A new, empty property of the same kind for (g, name), not registered; the caller owns it.
  virtual PropertyInterface* clonePrototype(Graph* g, const std::string& name) const = 0;

  virtual void erase(const node n) = 0;
  virtual void erase(const edge e) = 0;
  virtual bool copy(const node destination, const node source, PropertyInterface* property,
                    bool ifNotDefault = false) = 0;
  virtual bool copy(const edge destination, const edge source, PropertyInterface* property,
                    bool ifNotDefault = false) = 0;
  virtual void copy(PropertyInterface* property) = 0;

  virtual std::string getNodeStringValue(const node n) const = 0;
  virtual std::string getEdgeStringValue(const edge e) const = 0;
  virtual bool setNodeStringValue(const node n, const std::string& v) = 0;
  virtual bool setEdgeStringValue(const edge e, const std::string& v) = 0;
  virtual std::string getNodeDefaultStringValue() const = 0;
  virtual std::string getEdgeDefaultStringValue() const = 0;
  virtual bool setAllNodeStringValue(const std::string& v, const Graph* graph = nullptr) = 0;
  virtual bool setAllEdgeStringValue(const std::string& v, const Graph* graph = nullptr) = 0;

  virtual DataMem* getNodeDefaultDataMemValue() const = 0;
  virtual DataMem* getEdgeDefaultDataMemValue() const = 0;
  virtual void setAllNodeDataMemValue(const DataMem* v) = 0;
  virtual void setAllEdgeDataMemValue(const DataMem* v) = 0;
  virtual DataMem* getNodeDataMemValue(const node n) const = 0;
  virtual DataMem* getEdgeDataMemValue(const edge e) const = 0;
  virtual DataMem* getNonDefaultDataMemValue(const node n) const = 0;
  virtual DataMem* getNonDefaultDataMemValue(const edge e) const = 0;
  virtual void setNodeDataMemValue(const node n, const DataMem* v) = 0;
  virtual void setEdgeDataMemValue(const edge e, const DataMem* v) = 0;

  virtual Iterator<node>* getNonDefaultValuatedNodes(const Graph* g = nullptr) const = 0;
  virtual unsigned int numberOfNonDefaultValuatedNodes(const Graph* g = nullptr) const = 0;
  virtual Iterator<edge>* getNonDefaultValuatedEdges(const Graph* g = nullptr) const = 0;
  virtual unsigned int numberOfNonDefaultValuatedEdges(const Graph* g = nullptr) const = 0;

  // Binary value forms; a size of 0 means values have no fixed binary size.
  virtual unsigned int nodeValueSize() const = 0;
  virtual void writeNodeDefaultValue(std::ostream& os) const = 0;
  virtual void writeNodeValue(std::ostream& os, node n) const = 0;
  virtual bool readNodeDefaultValue(std::istream& is) = 0;
  virtual bool readNodeValue(std::istream& is, node n) = 0;
  virtual unsigned int edgeValueSize() const = 0;
  virtual void writeEdgeDefaultValue(std::ostream& os) const = 0;
  virtual void writeEdgeValue(std::ostream& os, edge e) const = 0;
  virtual bool readEdgeDefaultValue(std::istream& is) = 0;
  virtual bool readEdgeValue(std::istream& is, edge e) = 0;

  virtual void computeMetaValue(node, Graph*, Graph*) {}
  virtual void computeMetaValue(edge, Iterator<edge>*, Graph*) {}
  // Stores the calculator without testing its kind.
  virtual void setMetaValueCalculator(MetaValueCalculator* calculator) { metaValueCalculator = calculator; }
  MetaValueCalculator* getMetaValueCalculator() const { return metaValueCalculator; }

  virtual int compare(const node n1, const node n2) const = 0;
  virtual int compare(const edge e1, const edge e2) const = 0;

  // Listeners are not owned; they are called in the order they were added.
  void addListener(PropertyListener* listener);
  void removeListener(PropertyListener* listener);

protected:
  void notifyBeforeSetNodeValue(const node n) {
    for (auto* l : listeners) l->beforeSetNodeValue(this, n);
  }
  void notifyAfterSetNodeValue(const node n) {
    for (auto* l : listeners) l->afterSetNodeValue(this, n);
  }
  void notifyBeforeSetEdgeValue(const edge e) {
    for (auto* l : listeners) l->beforeSetEdgeValue(this, e);
  }
  void notifyAfterSetEdgeValue(const edge e) {
    for (auto* l : listeners) l->afterSetEdgeValue(this, e);
  }
  void notifyBeforeSetAllNodeValue() {
    for (auto* l : listeners) l->beforeSetAllNodeValue(this);
  }
  void notifyAfterSetAllNodeValue() {
    for (auto* l : listeners) l->afterSetAllNodeValue(this);
  }
  void notifyBeforeSetAllEdgeValue() {
    for (auto* l : listeners) l->beforeSetAllEdgeValue(this);
  }
  void notifyAfterSetAllEdgeValue() {
    for (auto* l : listeners) l->afterSetAllEdgeValue(this);
  }

  Graph* graph;
  std::string name;
  MetaValueCalculator* metaValueCalculator = nullptr;

private:
  std::vector<PropertyListener*> listeners;
};

} // namespace vlm
