#pragma once

#include <string>

#include "host/GraphElements.h"
#include "host/PropertyInterface.h"
#include "properties/DataMem.h"
#include "properties/Iterator.h"
#include "properties/MutableContainer.h"

namespace vlm {

class Graph;

// A property holding one value per node and per edge of its graph, with a default for each
// kind. Tnode/Tedge are value traits (RealType, text and binary forms); Tprop is the property
// interface implemented. Every change of values goes through setNodeValue, setEdgeValue,
// setAllNodeValue and setAllEdgeValue, so an override of those four sees all of them; only the
// binary readers write the containers directly. The members not defined here are compiled once,
// in AbstractProperty.cpp, for the two vector property kinds, the only ones made of it.
template <typename Tnode, typename Tedge, typename Tprop>
class AbstractProperty : public Tprop {
public:
  using NodeValue = typename Tnode::RealType;
  using EdgeValue = typename Tedge::RealType;

  // Meta-value calculators of this property kind; the property never deletes them.
  class MetaValueCalculator : public PropertyInterface::MetaValueCalculator {
  public:
    virtual void computeMetaValue(AbstractProperty*, node, Graph*, Graph*) {}
    virtual void computeMetaValue(AbstractProperty*, edge, Iterator<edge>*, Graph*) {}
  };

  AbstractProperty(Graph* sg, const std::string& n);
  ~AbstractProperty() override = default;

  void erase(const node n) override { setNodeValue(n, nodeDefaultValue); }
  void erase(const edge e) override { setEdgeValue(e, edgeDefaultValue); }
  // A null property, or one of another kind, is refused (false, nothing changed).
  bool copy(const node destination, const node source, PropertyInterface* property,
            bool ifNotDefault = false) override;
  bool copy(const edge destination, const edge source, PropertyInterface* property,
            bool ifNotDefault = false) override;
  // Whole-property assignment; a null property or one of another kind is ignored.
  void copy(PropertyInterface* property) override;

  std::string getNodeStringValue(const node n) const override { return Tnode::toString(getNodeValue(n)); }
  std::string getEdgeStringValue(const edge e) const override { return Tedge::toString(getEdgeValue(e)); }
  bool setNodeStringValue(const node n, const std::string& v) override;
  bool setEdgeStringValue(const edge e, const std::string& v) override;
  std::string getNodeDefaultStringValue() const override { return Tnode::toString(getNodeDefaultValue()); }
  std::string getEdgeDefaultStringValue() const override { return Tedge::toString(getEdgeDefaultValue()); }
  bool setAllNodeStringValue(const std::string& v, const Graph* graph = nullptr) override;
  bool setAllEdgeStringValue(const std::string& v, const Graph* graph = nullptr) override;

  // Boxes are TypedValueContainer<NodeValue>/<EdgeValue>, owned by the caller. A box of another
  // type handed to a setter is ignored.
  DataMem* getNodeDefaultDataMemValue() const override;
  DataMem* getEdgeDefaultDataMemValue() const override;
  void setAllNodeDataMemValue(const DataMem* v) override;
  void setAllEdgeDataMemValue(const DataMem* v) override;
  DataMem* getNodeDataMemValue(const node n) const override;
  DataMem* getEdgeDataMemValue(const edge e) const override;
  DataMem* getNonDefaultDataMemValue(const node n) const override;
  DataMem* getNonDefaultDataMemValue(const edge e) const override;
  void setNodeDataMemValue(const node n, const DataMem* v) override;
  void setEdgeDataMemValue(const edge e, const DataMem* v) override;

  Iterator<node>* getNonDefaultValuatedNodes(const Graph* g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedNodes(const Graph* g = nullptr) const override;
  Iterator<edge>* getNonDefaultValuatedEdges(const Graph* g = nullptr) const override;
  unsigned int numberOfNonDefaultValuatedEdges(const Graph* g = nullptr) const override;

  unsigned int nodeValueSize() const override { return 0; }
  void writeNodeDefaultValue(std::ostream& oss) const override { Tnode::writeb(oss, nodeDefaultValue); }
  void writeNodeValue(std::ostream& oss, node n) const override { Tnode::writeb(oss, nodeProperties.get(n.id)); }
  bool readNodeDefaultValue(std::istream& iss) override;
  bool readNodeValue(std::istream& iss, node n) override;
  unsigned int edgeValueSize() const override { return 0; }
  void writeEdgeDefaultValue(std::ostream& oss) const override { Tedge::writeb(oss, edgeDefaultValue); }
  void writeEdgeValue(std::ostream& oss, edge e) const override { Tedge::writeb(oss, edgeProperties.get(e.id)); }
  bool readEdgeDefaultValue(std::istream& iss) override;
  bool readEdgeValue(std::istream& iss, edge e) override;

  void computeMetaValue(node n, Graph* sg, Graph* mg) override;
  void computeMetaValue(edge e, Iterator<edge>* itE, Graph* mg) override;
  // A calculator of another property kind is a programming error: warns and aborts.
  void setMetaValueCalculator(PropertyInterface::MetaValueCalculator* mvCalc) override;

  int compare(const node n1, const node n2) const override;
  int compare(const edge e1, const edge e2) const override;

  // The reference stays valid until the property is next changed.
  virtual const NodeValue& getNodeValue(const node n) const { return nodeProperties.get(n.id); }
  virtual const EdgeValue& getEdgeValue(const edge e) const { return edgeProperties.get(e.id); }
  virtual NodeValue getNodeDefaultValue() const { return nodeDefaultValue; }
  virtual EdgeValue getEdgeDefaultValue() const { return edgeDefaultValue; }
  virtual void setNodeValue(const node n, const NodeValue& v);
  virtual void setEdgeValue(const edge e, const EdgeValue& v);
  // No graph or the own graph: the default changes. A graph strictly below the own one: each of
  // its elements is set. Any other graph: nothing happens.
  virtual void setAllNodeValue(const NodeValue& v, const Graph* graph = nullptr);
  virtual void setAllEdgeValue(const EdgeValue& v, const Graph* graph = nullptr);

  // Takes prop's defaults and values (same graph), or the values of the elements both graphs
  // share (different graphs). Assigning a property to itself does nothing.
  virtual AbstractProperty& operator=(AbstractProperty& prop);

protected:
  // Run at the end of operator=, for kinds that carry more than values.
  virtual void clone_handler(AbstractProperty&) {}

  MutableContainer<NodeValue> nodeProperties;
  MutableContainer<EdgeValue> edgeProperties;
  NodeValue nodeDefaultValue;
  EdgeValue edgeDefaultValue;

private:
  template <typename V>
  static int order(const V& a, const V& b);
  template <typename ELT>
  static unsigned int countAndDelete(Iterator<ELT>* it);
};

} // namespace vlm
