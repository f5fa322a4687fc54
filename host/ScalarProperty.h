#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../properties/DataSet.h"
#include "../properties/Iterator.h"
#include "Graph.h"
#include "PropertyInterface.h"

namespace vlm {

// Dense per-id storage with a default: a direct index for every id up to the largest one set
// (the store may reach a little further, holding the default there).
template <typename T>
class DenseValues {
public:
  const T& get(unsigned int id) const { return id < values.size() ? values[id] : defaultValue; }
  bool isDefault(unsigned int id) const { return id >= values.size() || values[id] == defaultValue; }
  void set(unsigned int id, const T& v) { set(id, v, [] { return std::size_t(0); }); }
  // sizeHint() gives the number of ids the store will likely hold (the graph's element count); it
  // is asked only when the store has to grow.
  template <typename SizeHint>
  void set(unsigned int id, const T& v, SizeHint sizeHint) {
    if (id < values.size()) values[id] = v;
    else setBeyond(id, v, sizeHint());
  }
  void setAll(const T& v) {
    T copy = v; // v may refer into values
    values.clear();
    values.shrink_to_fit();
    defaultValue = std::move(copy);
  }
  const T& getDefault() const { return defaultValue; }
  unsigned int extent() const { return static_cast<unsigned int>(values.size()); }

private:
  // Kept out of line so that the in-range store above stays a few instructions.
  [[gnu::noinline]] void setBeyond(unsigned int id, const T& v, std::size_t hint) {
    // The invalid id has no slot: storing it would mean growing to 2^32 values.
    if (id == INVALID_ID || v == defaultValue) return;
    T copy = v; // v may refer into values, which grow() reallocates
    grow(id, hint);
    values[id] = std::move(copy);
  }
  // Doubles from the capacity, and jumps to the hinted size once past half of it, so that filling
  // a large graph touches its memory about twice instead of about three times. The whole capacity
  // is filled with the default, so that the next ids are plain stores.
  void grow(unsigned int id, std::size_t hint) {
    std::size_t n = values.capacity() < 16 ? 16 : values.capacity();
    while (n <= id) n *= 2;
    if (n > std::size_t(id) + 1 + (std::size_t(1) << 24)) n = std::size_t(id) + 1 + (std::size_t(1) << 24);
    if (hint > id && n < hint && 2 * n > hint) n = hint;
    values.reserve(n);
    values.resize(n, defaultValue);
  }
  std::vector<T> values;
  T defaultValue{};
};

// Iterator over the ids of a dense store whose value differs from its default, optionally
// restricted to a graph's elements.
template <typename ELT, typename T>
class NonDefaultIterator : public Iterator<ELT> {
public:
  NonDefaultIterator(const DenseValues<T>& values, const Graph* g) : values(values), graph(g) { advance(); }
  bool hasNext() override { return pos < values.extent(); }
  ELT next() override {
    ELT e(pos++);
    advance();
    return e;
  }

private:
  bool member(unsigned int id) const {
    if (!graph) return true;
    if constexpr (std::is_same_v<ELT, node>) return graph->containsNode(node(id));
    else return graph->containsEdge(edge(id));
  }
  void advance() {
    while (pos < values.extent() && (values.isDefault(pos) || !member(pos))) ++pos;
  }
  const DenseValues<T>& values;
  const Graph* graph;
  unsigned int pos = 0;
};

// The host's scalar properties: one value per node and per edge, stored densely.
// NodeType/EdgeType are value traits with RealType, write/read and writeb/readb.
template <typename NodeType, typename EdgeType, typename Derived>
class ScalarProperty : public PropertyInterface {
public:
  using NodeValue = typename NodeType::RealType;
  using EdgeValue = typename EdgeType::RealType;

  ScalarProperty(Graph* g, const std::string& n) : PropertyInterface(g, n) {}

  PropertyInterface* clonePrototype(Graph* g, const std::string& n) const override {
    auto p = std::make_unique<Derived>(g, n);
    p->setAllNodeValue(getNodeDefaultValue());
    p->setAllEdgeValue(getEdgeDefaultValue());
    return p.release();
  }

  const NodeValue& getNodeValue(const node n) const { return nodeValues.get(n.id); }
  const EdgeValue& getEdgeValue(const edge e) const { return edgeValues.get(e.id); }
  NodeValue getNodeDefaultValue() const { return nodeValues.getDefault(); }
  EdgeValue getEdgeDefaultValue() const { return edgeValues.getDefault(); }

  virtual void setNodeValue(const node n, const NodeValue& v) {
    notifyBeforeSetNodeValue(n);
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

  void erase(const node n) override { setNodeValue(n, nodeValues.getDefault()); }
  void erase(const edge e) override { setEdgeValue(e, edgeValues.getDefault()); }

  bool copy(const node d, const node s, PropertyInterface* p, bool ifNotDefault = false) override {
    auto* other = dynamic_cast<Derived*>(p);
    if (!other || (ifNotDefault && other->nodeValues.isDefault(s.id))) return false;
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
    if (!other || other == this) return;
    setAllNodeValue(other->getNodeDefaultValue());
    setAllEdgeValue(other->getEdgeDefaultValue());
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
  void setAllNodeDataMemValue(const DataMem* v) override {
    if (auto* box = dynamic_cast<const TypedValueContainer<NodeValue>*>(v)) setAllNodeValue(box->value);
  }
  void setAllEdgeDataMemValue(const DataMem* v) override {
    if (auto* box = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v)) setAllEdgeValue(box->value);
  }
  DataMem* getNodeDataMemValue(const node n) const override { return new TypedValueContainer<NodeValue>(getNodeValue(n)); }
  DataMem* getEdgeDataMemValue(const edge e) const override { return new TypedValueContainer<EdgeValue>(getEdgeValue(e)); }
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
  template <typename V>
  static int order(const V& a, const V& b) {
    if (a < b) return -1;
    if (a == b) return 0;
    return 1;
  }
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
