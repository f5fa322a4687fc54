/*
 * Implements the reading, writing, copying and comparing of property values once for value types
 * that differ in their traits; the concrete class is passed in as Derived so that cloning and
 * copying can name it. Values sit in two stores indexed by element id, which also hold the
 * defaults. Writes from text, boxed values, copies and erasure all end in the virtual setters,
 * which notify listeners around the change. The binary readers write to the stores directly, so
 * they notify nobody and run no overridden setter.
 */
#pragma once

#include <memory>
#include <string>

#include "host/DenseValues.h"
#include "host/Graph.h"
#include "host/NonDefaultIterator.h"
#include "host/PropertyInterface.h"
#include "properties/DataMem.h"
#include "properties/Iterator.h"

namespace vlm {

// The host's scalar properties: one value per node and per edge, stored densely.
// NodeType/EdgeType are value traits with RealType, write/read and writeb/readb.
template <typename NodeType, typename EdgeType, typename Derived>
class ScalarProperty : public PropertyInterface {
public:
  using NodeValue = typename NodeType::RealType;
  using EdgeValue = typename EdgeType::RealType;

  ScalarProperty(Graph* g, const std::string& n) : PropertyInterface(g, n) {}

  // Takes over the two defaults but none of the single values. The unique_ptr frees the new
  // property if a setter throws; after release the caller holds it.
  PropertyInterface* clonePrototype(Graph* g, const std::string& n) const override {
    auto p = std::make_unique<Derived>(g, n);
    p->setAllNodeValue(getNodeDefaultValue());
    p->setAllEdgeValue(getEdgeDefaultValue());
    return p.release();
  }

  // The reference leads into the store, so a caller that writes to the property while still using
  // the value needs its own copy.
  const NodeValue& getNodeValue(const node n) const { return nodeValues.get(n.id); }
  const EdgeValue& getEdgeValue(const edge e) const { return edgeValues.get(e.id); }
  NodeValue getNodeDefaultValue() const { return nodeValues.getDefault(); }
  EdgeValue getEdgeDefaultValue() const { return edgeValues.getDefault(); }

  virtual void setNodeValue(const node n, const NodeValue& v) {
    notifyBeforeSetNodeValue(n);
    // Passed as a callable, the root graph's node count is looked up only if the store calls for
    // it; a property without a graph gives 0.
    nodeValues.set(n.id, v, [this] { return graph ? std::size_t(graph->getRoot()->numberOfNodes()) : 0; });
    notifyAfterSetNodeValue(n);
  }
  virtual void setEdgeValue(const edge e, const EdgeValue& v) {
    notifyBeforeSetEdgeValue(e);
    edgeValues.set(e.id, v, [this] { return graph ? std::size_t(graph->getRoot()->numberOfEdges()) : 0; });
    notifyAfterSetEdgeValue(e);
  }
  // Without a graph (or with the own graph) the default changes; with a graph strictly below,
  // only its elements are set; any other graph is ignored.
  virtual void setAllNodeValue(const NodeValue& v, const Graph* g = nullptr) {
    if (g && graph && graph->containsSubgraph(g)) {
      const NodeValue value = v; // v may be one of this property's own values
      // Each node goes through the virtual setter, so listeners get one pair of calls per node and
      // no set-all call, and the default stays as it was.
      for (node n : g->nodes()) setNodeValue(n, value);
    } else if (!g || g == graph) {
      notifyBeforeSetAllNodeValue();
      nodeValues.setAll(v);
      notifyAfterSetAllNodeValue();
    }
  }
  virtual void setAllEdgeValue(const EdgeValue& v, const Graph* g = nullptr) {
    if (g && graph && graph->containsSubgraph(g)) {
      const EdgeValue value = v; // v may be one of this property's own values
      for (edge e : g->edges()) setEdgeValue(e, value);
    } else if (!g || g == graph) {
      notifyBeforeSetAllEdgeValue();
      edgeValues.setAll(v);
      notifyAfterSetAllEdgeValue();
    }
  }

  // An erased element goes back to the default as an ordinary write, so listeners hear of it.
  void erase(const node n) override { setNodeValue(n, nodeValues.getDefault()); }
  void erase(const edge e) override { setEdgeValue(e, edgeValues.getDefault()); }

  // Returns false and writes nothing if p is null or of another property class, or if ifNotDefault
  // is set and s holds the default of p.
  bool copy(const node d, const node s, PropertyInterface* p, bool ifNotDefault = false) override {
    auto* other = dynamic_cast<Derived*>(p);
    if (!other || (ifNotDefault && other->nodeValues.isDefault(s.id))) return false;
    // The explicit NodeValue makes a copy: p may be this same property, and the write would then
    // go to the store that the reference points into.
    setNodeValue(d, NodeValue(other->getNodeValue(s)));
    return true;
  }
  bool copy(const edge d, const edge s, PropertyInterface* p, bool ifNotDefault = false) override {
    auto* other = dynamic_cast<Derived*>(p);
    if (!other || (ifNotDefault && other->edgeValues.isDefault(s.id))) return false;
    setEdgeValue(d, EdgeValue(other->getEdgeValue(s)));
    return true;
  }
  void copy(PropertyInterface* p) override {
    auto* other = dynamic_cast<Derived*>(p);
    // For the property itself the set-all calls would write to the store that the loops below
    // still have to read.
    if (!other || other == this) return;
    setAllNodeValue(other->getNodeDefaultValue());
    setAllEdgeValue(other->getEdgeDefaultValue());
    // Defaults go first, then just the values that differ: with default 1.0 and 2.5 at id 3 alone,
    // one set-all call is followed by one setNodeValue for node 3. The loop runs over the ids of
    // the other store and does not ask whether this property's graph has the node.
    for (unsigned int i = 0; i < other->nodeValues.extent(); ++i)
      if (!other->nodeValues.isDefault(i)) setNodeValue(node(i), NodeValue(other->getNodeValue(node(i))));
    for (unsigned int i = 0; i < other->edgeValues.extent(); ++i)
      if (!other->edgeValues.isDefault(i)) setEdgeValue(edge(i), EdgeValue(other->getEdgeValue(edge(i))));
  }

  std::string getNodeStringValue(const node n) const override { return NodeType::toString(getNodeValue(n)); }
  std::string getEdgeStringValue(const edge e) const override { return EdgeType::toString(getEdgeValue(e)); }
  std::string getNodeDefaultStringValue() const override { return NodeType::toString(getNodeDefaultValue()); }
  std::string getEdgeDefaultStringValue() const override { return EdgeType::toString(getEdgeDefaultValue()); }
  bool setNodeStringValue(const node n, const std::string& s) override {
    NodeValue v{};
    if (!NodeType::fromString(v, s)) return false;
    setNodeValue(n, v);
    return true;
  }
  bool setEdgeStringValue(const edge e, const std::string& s) override {
    EdgeValue v{};
    if (!EdgeType::fromString(v, s)) return false;
    setEdgeValue(e, v);
    return true;
  }
  // The result tells whether the text could be parsed, not whether something was written: for a
  // graph that setAllNodeValue ignores it is still true.
  bool setAllNodeStringValue(const std::string& s, const Graph* g = nullptr) override {
    NodeValue v{};
    if (!NodeType::fromString(v, s)) return false;
    setAllNodeValue(v, g);
    return true;
  }
  bool setAllEdgeStringValue(const std::string& s, const Graph* g = nullptr) override {
    EdgeValue v{};
    if (!EdgeType::fromString(v, s)) return false;
    setAllEdgeValue(v, g);
    return true;
  }

  DataMem* getNodeDefaultDataMemValue() const override { return new TypedValueContainer<NodeValue>(getNodeDefaultValue()); }
  DataMem* getEdgeDefaultDataMemValue() const override { return new TypedValueContainer<EdgeValue>(getEdgeDefaultValue()); }
  // A null box or one of another value type is ignored without a report; there is no conversion,
  // so a box of int changes nothing in a property of double.
  void setAllNodeDataMemValue(const DataMem* v) override {
    if (auto* box = dynamic_cast<const TypedValueContainer<NodeValue>*>(v)) setAllNodeValue(box->value);
  }
  void setAllEdgeDataMemValue(const DataMem* v) override {
    if (auto* box = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v)) setAllEdgeValue(box->value);
  }
  DataMem* getNodeDataMemValue(const node n) const override { return new TypedValueContainer<NodeValue>(getNodeValue(n)); }
  DataMem* getEdgeDataMemValue(const edge e) const override { return new TypedValueContainer<EdgeValue>(getEdgeValue(e)); }
  // Null stands for "has the default", so callers must test the result before using it.
  DataMem* getNonDefaultDataMemValue(const node n) const override {
    return nodeValues.isDefault(n.id) ? nullptr : getNodeDataMemValue(n);
  }
  DataMem* getNonDefaultDataMemValue(const edge e) const override {
    return edgeValues.isDefault(e.id) ? nullptr : getEdgeDataMemValue(e);
  }
  void setNodeDataMemValue(const node n, const DataMem* v) override {
    if (auto* box = dynamic_cast<const TypedValueContainer<NodeValue>*>(v)) setNodeValue(n, box->value);
  }
  void setEdgeDataMemValue(const edge e, const DataMem* v) override {
    if (auto* box = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v)) setEdgeValue(e, box->value);
  }

  // The own graph is passed on as null, the same as no graph at all. The caller must delete the
  // iterator, as countAll does.
  Iterator<node>* getNonDefaultValuatedNodes(const Graph* g = nullptr) const override {
    return new NonDefaultIterator<node, NodeValue>(nodeValues, g == graph ? nullptr : g);
  }
  Iterator<edge>* getNonDefaultValuatedEdges(const Graph* g = nullptr) const override {
    return new NonDefaultIterator<edge, EdgeValue>(edgeValues, g == graph ? nullptr : g);
  }
  unsigned int numberOfNonDefaultValuatedNodes(const Graph* g = nullptr) const override {
    return countAll(getNonDefaultValuatedNodes(g));
  }
  unsigned int numberOfNonDefaultValuatedEdges(const Graph* g = nullptr) const override {
    return countAll(getNonDefaultValuatedEdges(g));
  }

  unsigned int nodeValueSize() const override { return 0; }
  unsigned int edgeValueSize() const override { return 0; }
  void writeNodeDefaultValue(std::ostream& os) const override { NodeType::writeb(os, nodeValues.getDefault()); }
  void writeEdgeDefaultValue(std::ostream& os) const override { EdgeType::writeb(os, edgeValues.getDefault()); }
  void writeNodeValue(std::ostream& os, node n) const override { NodeType::writeb(os, getNodeValue(n)); }
  void writeEdgeValue(std::ostream& os, edge e) const override { EdgeType::writeb(os, getEdgeValue(e)); }
  bool readNodeDefaultValue(std::istream& is) override {
    NodeValue v{};
    if (!NodeType::readb(is, v)) return false;
    nodeValues.setAll(v);
    return true;
  }
  bool readEdgeDefaultValue(std::istream& is) override {
    EdgeValue v{};
    if (!EdgeType::readb(is, v)) return false;
    edgeValues.setAll(v);
    return true;
  }
  bool readNodeValue(std::istream& is, node n) override {
    NodeValue v{};
    if (!NodeType::readb(is, v)) return false;
    // Unlike setNodeValue, this gives the store no element count.
    nodeValues.set(n.id, v);
    return true;
  }
  bool readEdgeValue(std::istream& is, edge e) override {
    EdgeValue v{};
    if (!EdgeType::readb(is, v)) return false;
    edgeValues.set(e.id, v);
    return true;
  }

  int compare(const node a, const node b) const override { return order(getNodeValue(a), getNodeValue(b)); }
  int compare(const edge a, const edge b) const override { return order(getEdgeValue(a), getEdgeValue(b)); }

private:
  // Needs just < and == of the value type: 2 against 5 gives -1, 5 against 5 gives 0, 5 against 2
  // gives 1. A pair for which neither holds, such as NaN and a number, also gives 1.
  template <typename V>
  static int order(const V& a, const V& b) {
    if (a < b) return -1;
    if (a == b) return 0;
    return 1;
  }
  // Takes over the iterator and frees it on return. The count is not kept, so each request costs a
  // full walk.
  template <typename ELT>
  static unsigned int countAll(Iterator<ELT>* it) {
    std::unique_ptr<Iterator<ELT>> owned(it);
    unsigned int n = 0;
    for (; owned->hasNext(); owned->next()) ++n;
    return n;
  }

  DenseValues<NodeValue> nodeValues;
  DenseValues<EdgeValue> edgeValues;
};

} // namespace vlm
