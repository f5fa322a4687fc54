// The members of AbstractProperty, compiled here for the two vector property kinds, so that each
// has one home for its code: a property made in a plug-in module and one made by the host program
// are of the same type.
#include "host/AbstractProperty.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "host/Graph.h"
#include "host/GraphEltIterator.h"
#include "host/UINTIterator.h"
#include "host/VectorPropertyInterface.h"
#include "properties/Diagnostics.h"
#include "properties/PropertyTypes.h"
#include "properties/SerializableVectorType.h"
#include "properties/Vector.h"

namespace vlm {

namespace {

// Signature text written with the wrong-calculator warning of each instantiation.
template <typename Tnode, typename Tedge, typename Tprop>
struct MetaValueCalculatorSignature {
  // This general text is the fallback for a type combination without a specialization. The two
  // instantiations at the end of the file each match one below, so they print concrete types
  // instead.
  static constexpr const char* text =
      "void vlm::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator(vlm::PropertyInterface::"
      "MetaValueCalculator*)";
};
// Chosen when both value types are the double vector, so that the warning names the instantiation
// it came from. The text is a literal and has to be kept in step with the types by hand.
template <>
struct MetaValueCalculatorSignature<SerializableVectorType<double, DoubleType, 0>,
                                    SerializableVectorType<double, DoubleType, 0>, VectorPropertyInterface> {
  static constexpr const char* text =
      "void vlm::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator(vlm::PropertyInterface::"
      "MetaValueCalculator*) [with Tnode = vlm::SerializableVectorType<double, vlm::DoubleType, 0>; Tedge = "
      "vlm::SerializableVectorType<double, vlm::DoubleType, 0>; Tprop = vlm::VectorPropertyInterface]";
};
// The message spells Coord out as Vector<float, 3u, double>, so searching the program's output for
// "Coord" will not find it.
template <>
struct MetaValueCalculatorSignature<SerializableVectorType<Coord, PointType, 1>,
                                    SerializableVectorType<Coord, PointType, 1>, VectorPropertyInterface> {
  static constexpr const char* text =
      "void vlm::AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator(vlm::PropertyInterface::"
      "MetaValueCalculator*) [with Tnode = vlm::SerializableVectorType<vlm::Vector<float, 3u, double>, "
      "vlm::PointType, 1>; Tedge = vlm::SerializableVectorType<vlm::Vector<float, 3u, double>, vlm::PointType, "
      "1>; Tprop = vlm::VectorPropertyInterface]";
};

} // namespace

// The graph and the name go to the base class. Everything below sets up the value stores, so that
// any id can be read before a value is set.
template <typename Tnode, typename Tedge, typename Tprop>
AbstractProperty<Tnode, Tedge, Tprop>::AbstractProperty(Graph* sg, const std::string& n) : Tprop(sg, n) {
  // The defaults have to be in place before the setAll calls, which fill the stores from these
  // members.
  nodeDefaultValue = Tnode::defaultValue();
  edgeDefaultValue = Tedge::defaultValue();
  nodeProperties.setAll(nodeDefaultValue);
  edgeProperties.setAll(edgeDefaultValue);
  // The base is a template parameter, so its members are found only through this->. The same holds
  // for graph, name and the notify calls below.
  this->metaValueCalculator = nullptr;
}

// ---- values ---------------------------------------------------------------------------------

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setNodeValue(const node n, const NodeValue& v) {
  // The notifications come in a pair around the store: observers of the first still see the old
  // value, those of the second the new one. Both are sent even for the invalid id, where nothing
  // is stored.
  this->notifyBeforeSetNodeValue(n);
  // The invalid id has no slot, as in the scalar properties: storing it would grow the store
  // towards 2^32 values.
  if (n.id != INVALID_ID) nodeProperties.set(n.id, v);
  this->notifyAfterSetNodeValue(n);
}

// Edge twin of setNodeValue, with the same notification order and the same treatment of the
// invalid id.
template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setEdgeValue(const edge e, const EdgeValue& v) {
  this->notifyBeforeSetEdgeValue(e);
  if (e.id != INVALID_ID) edgeProperties.set(e.id, v);
  this->notifyAfterSetEdgeValue(e);
}

// Three cases. A graph that this property's graph contains as a subgraph has its nodes set one by
// one, and the default stays. A null graph or the property's own graph replaces the default and
// drops every individual value. Any other graph is ignored without a report.
template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeValue(const NodeValue& v, const Graph* graph) {
  if (graph && this->graph && this->graph->containsSubgraph(graph)) {
    // The iterator is allocated for the caller, hence the owner. Each node goes through
    // setNodeValue and so sends its own pair of notifications.
    std::unique_ptr<Iterator<node>> it(graph->allNodes());
    while (it->hasNext()) setNodeValue(it->next(), v);
  } else if (!graph || graph == this->graph) {
    // One pair of notifications stands for the whole reset, so an observer of single nodes hears
    // nothing about each of them.
    this->notifyBeforeSetAllNodeValue();
    nodeDefaultValue = v;
    // The member, not v: v may refer into the container being reset.
    nodeProperties.setAll(nodeDefaultValue);
    this->notifyAfterSetAllNodeValue();
  }
}

// Chooses between single edges, a full reset and nothing just as setAllNodeValue does.
template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeValue(const EdgeValue& v, const Graph* graph) {
  if (graph && this->graph && this->graph->containsSubgraph(graph)) {
    std::unique_ptr<Iterator<edge>> it(graph->allEdges());
    while (it->hasNext()) setEdgeValue(it->next(), v);
  } else if (!graph || graph == this->graph) {
    this->notifyBeforeSetAllEdgeValue();
    // The default is assigned first and then passed on, since v may refer to a value inside the
    // store that setAll resets.
    edgeDefaultValue = v;
    edgeProperties.setAll(edgeDefaultValue);
    this->notifyAfterSetAllEdgeValue();
  }
}

// Copies one value from another property of exactly this instantiation. A null property or one of
// another kind gives false and changes nothing. With ifNotDefault set, a source node at its
// default also gives false; otherwise the source's default is stored here as an ordinary value,
// even if this property's default differs.
template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::copy(const node destination, const node source,
                                                 PropertyInterface* property, bool ifNotDefault) {
  auto* other = dynamic_cast<AbstractProperty*>(property);
  if (!other) return false;
  bool notDefault = false;
  // The source id is looked up in the other property's store, while the destination id belongs to
  // this one. The call also fills in notDefault, so a single lookup answers both questions.
  const NodeValue& value = other->nodeProperties.get(source.id, notDefault);
  if (ifNotDefault && !notDefault) return false;
  setNodeValue(destination, value);
  return true;
}

// The same rules as for nodes, applied to the edge stores.
template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::copy(const edge destination, const edge source,
                                                 PropertyInterface* property, bool ifNotDefault) {
  auto* other = dynamic_cast<AbstractProperty*>(property);
  if (!other) return false;
  bool notDefault = false;
  const EdgeValue& value = other->edgeProperties.get(source.id, notDefault);
  if (ifNotDefault && !notDefault) return false;
  setEdgeValue(destination, value);
  return true;
}

// ---- text forms -----------------------------------------------------------------------------

template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setNodeStringValue(const node n, const std::string& v) {
  // Parsing goes into a local, so text that is refused leaves the old value in place and notifies
  // nobody.
  NodeValue parsed;
  if (!Tnode::fromString(parsed, v)) return false;
  setNodeValue(n, parsed);
  return true;
}

template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setEdgeStringValue(const edge e, const std::string& v) {
  EdgeValue parsed;
  if (!Tedge::fromString(parsed, v)) return false;
  setEdgeValue(e, parsed);
  return true;
}

template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeStringValue(const std::string& v, const Graph* graph) {
  // The text is parsed once, before the first node is touched, so a refusal cannot leave the nodes
  // half changed. The graph argument then has the meaning it has in setAllNodeValue.
  NodeValue parsed;
  if (!Tnode::fromString(parsed, v)) return false;
  setAllNodeValue(parsed, graph);
  return true;
}

template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeStringValue(const std::string& v, const Graph* graph) {
  EdgeValue parsed;
  if (!Tedge::fromString(parsed, v)) return false;
  setAllEdgeValue(parsed, graph);
  return true;
}

// ---- binary forms: the readers write the containers directly and notify nothing ----------------

template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readNodeDefaultValue(std::istream& iss) {
  // Reads into a local so that a failed read keeps both the old default and the nodes' values. A
  // successful one drops all individual node values, since the store is reset to the new default.
  NodeValue value;
  if (!Tnode::readb(iss, value)) return false;
  // After the move the local no longer holds the value, so the store must be filled from the
  // member.
  nodeDefaultValue = std::move(value);
  nodeProperties.setAll(nodeDefaultValue);
  return true;
}

namespace {
// One read buffer per thread and value type, reused from value to value: the container copies
// what it keeps, so reading many values costs no allocation of its own. A buffer grown by an
// unusually long value is given back.
template <typename VALUE>
VALUE& readBuffer() {
  // The key is the value type, not the element kind: both instantiations use one type for nodes
  // and edges, so their readers share this buffer. A reference to it must not be held across
  // another read on the same thread.
  thread_local VALUE buffer;
  return buffer;
}
template <typename VALUE>
void trimReadBuffer(VALUE& buffer) {
  // The limit is on capacity in bytes, not on length. With 8-byte doubles a capacity of 8192 is
  // exactly 65536 bytes and is kept, while 8193 is released. Swapping with an empty temporary
  // frees the memory, which clear() would not do.
  if (buffer.capacity() * sizeof(typename VALUE::value_type) > 64 * 1024) VALUE().swap(buffer);
}
} // namespace

template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readNodeValue(std::istream& iss, node n) {
  // The buffer may still hold an earlier value or part of a failed read, so its content counts
  // only when readbInto succeeds.
  NodeValue& value = readBuffer<NodeValue>();
  const bool ok = Tnode::readbInto(iss, value);
  // For the invalid id the value is still taken from the stream and the result is still true; it
  // is just not stored. A caller reading a sequence therefore stays at the right position.
  if (ok && n.id != INVALID_ID) nodeProperties.set(n.id, value);
  // Trimming has to follow the store, which copies from the buffer. It also runs after a failed
  // read, which may have grown the buffer too.
  trimReadBuffer(value);
  return ok;
}

// Works as readNodeDefaultValue does: all or nothing, and success drops the individual edge
// values.
template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readEdgeDefaultValue(std::istream& iss) {
  EdgeValue value;
  if (!Tedge::readb(iss, value)) return false;
  edgeDefaultValue = std::move(value);
  edgeProperties.setAll(edgeDefaultValue);
  return true;
}

template <typename Tnode, typename Tedge, typename Tprop>
bool AbstractProperty<Tnode, Tedge, Tprop>::readEdgeValue(std::istream& iss, edge e) {
  // If a node value was read before on this thread, this is the same buffer, as the two value
  // types are equal in both instantiations.
  EdgeValue& value = readBuffer<EdgeValue>();
  const bool ok = Tedge::readbInto(iss, value);
  if (ok && e.id != INVALID_ID) edgeProperties.set(e.id, value);
  trimReadBuffer(value);
  return ok;
}

// ---- boxed values ---------------------------------------------------------------------------

template <typename Tnode, typename Tedge, typename Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNodeDefaultDataMemValue() const {
  // The box is a new heap object holding the value, and it passes to the caller, as with the other
  // getters of this section.
  return new TypedValueContainer<NodeValue>(getNodeDefaultValue());
}

template <typename Tnode, typename Tedge, typename Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDefaultDataMemValue() const {
  return new TypedValueContainer<EdgeValue>(getEdgeDefaultValue());
}

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllNodeDataMemValue(const DataMem* v) {
  // The cast gives null for a null pointer and for a box of another type, and the call then does
  // nothing. The null graph asks for a full reset, so the default is replaced as well.
  if (const auto* box = dynamic_cast<const TypedValueContainer<NodeValue>*>(v)) setAllNodeValue(box->value, nullptr);
}

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setAllEdgeDataMemValue(const DataMem* v) {
  if (const auto* box = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v)) setAllEdgeValue(box->value, nullptr);
}

template <typename Tnode, typename Tedge, typename Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNodeDataMemValue(const node n) const {
  // A node without a value of its own yields a box with the default. Use getNonDefaultDataMemValue
  // to tell the two apart.
  return new TypedValueContainer<NodeValue>(getNodeValue(n));
}

template <typename Tnode, typename Tedge, typename Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getEdgeDataMemValue(const edge e) const {
  return new TypedValueContainer<EdgeValue>(getEdgeValue(e));
}

// Returns null for a node at its default, so a caller can skip it without comparing values.
template <typename Tnode, typename Tedge, typename Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultDataMemValue(const node n) const {
  bool notDefault = false;
  const NodeValue& value = nodeProperties.get(n.id, notDefault);
  return notDefault ? new TypedValueContainer<NodeValue>(value) : nullptr;
}

template <typename Tnode, typename Tedge, typename Tprop>
DataMem* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultDataMemValue(const edge e) const {
  bool notDefault = false;
  const EdgeValue& value = edgeProperties.get(e.id, notDefault);
  return notDefault ? new TypedValueContainer<EdgeValue>(value) : nullptr;
}

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setNodeDataMemValue(const node n, const DataMem* v) {
  // Goes through setNodeValue, so observers are told, unlike with the binary readers above.
  if (const auto* box = dynamic_cast<const TypedValueContainer<NodeValue>*>(v)) setNodeValue(n, box->value);
}

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setEdgeDataMemValue(const edge e, const DataMem* v) {
  if (const auto* box = dynamic_cast<const TypedValueContainer<EdgeValue>*>(v)) setEdgeValue(e, box->value);
}

// ---- non-default queries --------------------------------------------------------------------

template <typename Tnode, typename Tedge, typename Tprop>
Iterator<node>* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultValuatedNodes(const Graph* g) const {
  // Passing false asks for the ids whose value differs from the default. The id iterator is
  // wrapped to yield nodes, and the caller must delete what is returned.
  auto* it = new UINTIterator<node>(nodeProperties.findAll(nodeDefaultValue, false));
  // An unnamed property is not registered with its graph, so it may hold values of elements that
  // are no longer there: always filter it.
  if (this->name.empty()) return new GraphEltIterator<node>(g ? g : this->graph, it);
  // A named property's values are taken to belong to its own graph, so no filter is needed there;
  // any other graph gets one.
  if (!g || g == this->graph) return it;
  return new GraphEltIterator<node>(g, it);
}

// Edge twin of getNonDefaultValuatedNodes, including the filter for unnamed properties.
template <typename Tnode, typename Tedge, typename Tprop>
Iterator<edge>* AbstractProperty<Tnode, Tedge, Tprop>::getNonDefaultValuatedEdges(const Graph* g) const {
  auto* it = new UINTIterator<edge>(edgeProperties.findAll(edgeDefaultValue, false));
  if (this->name.empty()) return new GraphEltIterator<edge>(g ? g : this->graph, it);
  if (!g || g == this->graph) return it;
  return new GraphEltIterator<edge>(g, it);
}

template <typename Tnode, typename Tedge, typename Tprop>
template <typename ELT>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::countAndDelete(Iterator<ELT>* it) {
  // Takes over the iterator, so it is freed even if stepping through it throws.
  std::unique_ptr<Iterator<ELT>> owned(it);
  unsigned int count = 0;
  while (owned->hasNext()) {
    owned->next();
    ++count;
  }
  return count;
}

template <typename Tnode, typename Tedge, typename Tprop>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::numberOfNonDefaultValuatedNodes(const Graph* g) const {
  // Without a graph the store's own count is returned, with no walk and no filter, even for an
  // unnamed property. With a graph the elements are counted one by one, in time that grows with
  // their number.
  if (!g) return nodeProperties.numberOfNonDefaultValues();
  return countAndDelete(this->getNonDefaultValuatedNodes(g));
}

template <typename Tnode, typename Tedge, typename Tprop>
unsigned int AbstractProperty<Tnode, Tedge, Tprop>::numberOfNonDefaultValuatedEdges(const Graph* g) const {
  if (!g) return edgeProperties.numberOfNonDefaultValues();
  return countAndDelete(this->getNonDefaultValuatedEdges(g));
}

// ---- comparison -----------------------------------------------------------------------------

// Lexicographic with the elements' own < and ==: a pair where neither is less (equal within ε for
// points, or a NaN) does not decide. std::vector's operators are not used because C++20 makes
// them stop at the first unordered (NaN) pair.
template <typename Tnode, typename Tedge, typename Tprop>
template <typename V>
int AbstractProperty<Tnode, Tedge, Tprop>::order(const V& a, const V& b) {
  // Only the common length is compared pair by pair. {1, 5} against {1, 7} is decided at the
  // second pair and gives -1.
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  bool less = false;
  bool decided = false;
  for (std::size_t i = 0; i < common && !decided; ++i) {
    if (a[i] < b[i]) {
      less = decided = true;
    } else if (b[i] < a[i]) {
      decided = true;
    }
  }
  // With no deciding pair the shorter vector comes first: {1, 2} against {1, 2, 3} gives -1.
  if (!decided) less = a.size() < b.size();
  if (less) return -1;
  if (a.size() != b.size()) return 1;
  // Reached with equal lengths, either because b was less or because no pair decided. Zero needs
  // every pair to be equal by ==, so {NaN} compared with {NaN} gives 1.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return 1;
  return 0;
}

template <typename Tnode, typename Tedge, typename Tprop>
int AbstractProperty<Tnode, Tedge, Tprop>::compare(const node n1, const node n2) const {
  // Nodes without a value of their own take part with the default.
  return order(getNodeValue(n1), getNodeValue(n2));
}

template <typename Tnode, typename Tedge, typename Tprop>
int AbstractProperty<Tnode, Tedge, Tprop>::compare(const edge e1, const edge e2) const {
  return order(getEdgeValue(e1), getEdgeValue(e2));
}

// ---- meta values ----------------------------------------------------------------------------

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::setMetaValueCalculator(PropertyInterface::MetaValueCalculator* mvCalc) {
  // MetaValueCalculator without a qualifier is this class's own nested type, narrower than the one
  // in the parameter. Null passes the test and removes the calculator.
  if (mvCalc && !dynamic_cast<MetaValueCalculator*>(mvCalc)) {
    // typeid is applied to the pointer types, so the message shows the two static types and not
    // the actual class of mvCalc.
    warning() << "Warning : " << MetaValueCalculatorSignature<Tnode, Tedge, Tprop>::text
              << " ... invalid conversion of " << typeid(PropertyInterface::MetaValueCalculator*).name() << "into "
              << typeid(MetaValueCalculator*).name() << std::endl;
    // std::endl has flushed the message by now, which matters because abort does not flush
    // streams.
    std::abort();
  }
  this->metaValueCalculator = mvCalc;
}

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::computeMetaValue(node n, Graph* sg, Graph* mg) {
  // The base's setter stores without a test, so the kind is checked again here.
  if (auto* calc = dynamic_cast<MetaValueCalculator*>(this->metaValueCalculator)) calc->computeMetaValue(this, n, sg, mg);
}

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::computeMetaValue(edge e, Iterator<edge>* itE, Graph* mg) {
  // Null or a calculator of another kind makes this a no-op, as for nodes.
  if (auto* calc = dynamic_cast<MetaValueCalculator*>(this->metaValueCalculator)) calc->computeMetaValue(this, e, itE, mg);
}

// ---- whole-property assignment --------------------------------------------------------------

template <typename Tnode, typename Tedge, typename Tprop>
void AbstractProperty<Tnode, Tedge, Tprop>::copy(PropertyInterface* property) {
  // A null property or one of another kind is ignored; the rest is left to the assignment
  // operator.
  if (auto* other = dynamic_cast<AbstractProperty*>(property)) *this = *other;
}

template <typename Tnode, typename Tedge, typename Tprop>
AbstractProperty<Tnode, Tedge, Tprop>& AbstractProperty<Tnode, Tedge, Tprop>::operator=(AbstractProperty& prop) {
  // Self-assignment must stop here, since the reset below would erase the values before they are
  // read.
  if (&prop == this) return *this;
  // A property without a graph adopts the source's, which then leads into the same-graph branch.
  if (!this->graph) this->graph = prop.getGraph();
  Graph* const otherGraph = prop.getGraph();

  // On a shared graph the result is a full copy: the defaults first, then only the values that
  // differ from them. If only the source lacks a graph, neither branch runs and no value changes.
  if (this->graph == otherGraph) {
    // The resets must come before the loops, as they drop every individual value.
    setAllNodeValue(prop.getNodeDefaultValue(), nullptr);
    setAllEdgeValue(prop.getEdgeDefaultValue(), nullptr);
    {
      // The inner block frees the node iterator before the edges are started.
      std::unique_ptr<Iterator<node>> it(prop.getNonDefaultValuatedNodes(nullptr));
      while (it->hasNext()) {
        const node n = it->next();
        setNodeValue(n, prop.getNodeValue(n));
      }
    }
    std::unique_ptr<Iterator<edge>> it(prop.getNonDefaultValuatedEdges(nullptr));
    while (it->hasNext()) {
      const edge e = it->next();
      setEdgeValue(e, prop.getEdgeValue(e));
    }
  } else if (otherGraph) {
    {
      // With different graphs only the shared elements are copied, and this property keeps its
      // defaults. If this graph has nodes 1, 2, 3 and the other 2, 3, 4, then 2 and 3 are set and
      // 1 keeps its value.
      std::unique_ptr<Iterator<node>> it(this->graph->allNodes());
      while (it->hasNext()) {
        const node n = it->next();
        // A node at the source's default receives that default as a value of its own here.
        if (otherGraph->containsNode(n)) setNodeValue(n, prop.getNodeValue(n));
      }
    }
    std::unique_ptr<Iterator<edge>> it(this->graph->allEdges());
    while (it->hasNext()) {
      const edge e = it->next();
      if (otherGraph->containsEdge(e)) setEdgeValue(e, prop.getEdgeValue(e));
    }
  }
  // Called last, once the values are in place, and also when no value was copied.
  clone_handler(prop);
  return *this;
}

// The member bodies are visible only in this source file, so these instantiations supply the code
// other files link against. Another value type needs its own line here.
template class AbstractProperty<SerializableVectorType<double, DoubleType, 0>,
                                SerializableVectorType<double, DoubleType, 0>, VectorPropertyInterface>;
template class AbstractProperty<SerializableVectorType<Coord, PointType, 1>, SerializableVectorType<Coord, PointType, 1>,
                                VectorPropertyInterface>;

} // namespace vlm
