#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "host/GraphElements.h"
#include "host/Observable.h"
#include "host/PropertyListener.h"
#include "properties/DataMem.h"
#include "properties/Iterator.h"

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

  // Listeners are not owned; they are called in the order they were added. A callback may add or
  // remove listeners; one removed during a notification is not called again.
  void addListener(PropertyListener* listener);
  void removeListener(PropertyListener* listener);
  bool hasListeners() const { return !listeners.empty(); }

  // Whether no code can tell in which order the writes to this property come: a write changes
  // nothing else in the graph and reads nothing an algorithm may still be writing. The host's own
  // classes only store, and algorithms know them by their type; a class derived from one of them
  // whose overridden writes keep the values elsewhere, or not at all, may say so here, and an
  // algorithm may then order its writes as it would for the host's own class. Listeners are
  // told apart on their own (hasListeners).
  virtual bool declaresOrderFreeWrites() const { return false; }
  // Whether the values written to this property are dropped rather than kept: a class derived
  // from one of the host's whose overridden writes keep nothing (and run no code) says so here,
  // and an algorithm may then leave out the work of values that would only be written to it.
  virtual bool declaresUnkeptWrites() const { return false; }

protected:
  void notifyBeforeSetNodeValue(const node n) {
    dispatch([&](PropertyListener* l) { l->beforeSetNodeValue(this, n); });
  }
  void notifyAfterSetNodeValue(const node n) {
    dispatch([&](PropertyListener* l) { l->afterSetNodeValue(this, n); });
  }
  void notifyBeforeSetEdgeValue(const edge e) {
    dispatch([&](PropertyListener* l) { l->beforeSetEdgeValue(this, e); });
  }
  void notifyAfterSetEdgeValue(const edge e) {
    dispatch([&](PropertyListener* l) { l->afterSetEdgeValue(this, e); });
  }
  void notifyBeforeSetAllNodeValue() {
    dispatch([&](PropertyListener* l) { l->beforeSetAllNodeValue(this); });
  }
  void notifyAfterSetAllNodeValue() {
    dispatch([&](PropertyListener* l) { l->afterSetAllNodeValue(this); });
  }
  void notifyBeforeSetAllEdgeValue() {
    dispatch([&](PropertyListener* l) { l->beforeSetAllEdgeValue(this); });
  }
  void notifyAfterSetAllEdgeValue() {
    dispatch([&](PropertyListener* l) { l->afterSetAllEdgeValue(this); });
  }

  Graph* graph;
  std::string name;
  MetaValueCalculator* metaValueCalculator = nullptr;

private:
  // The common case, nobody listening, is decided where a value is set; the walk is out of line.
  template <typename Call>
  void dispatch(Call call) {
    if (!listeners.empty()) callListeners(call);
  }
  // Calls every listener in order. A listener removed during the walk is only blanked (and
  // skipped), so that removal from inside a callback neither skips nor calls a removed one.
  template <typename Call>
  [[gnu::noinline]] void callListeners(Call call) {
    struct Depth {
      PropertyInterface& p;
      explicit Depth(PropertyInterface& p) : p(p) { ++p.dispatchDepth; }
      ~Depth() {
        if (--p.dispatchDepth == 0) p.dropRemovedListeners();
      }
    } depth(*this);
    for (std::size_t i = 0; i < listeners.size(); ++i)
      if (listeners[i]) call(listeners[i]);
  }
  void dropRemovedListeners();

  std::vector<PropertyListener*> listeners;
  unsigned int dispatchDepth = 0;
};

} // namespace vlm
