/*
 * Implements a tree of graphs in which the root owns the node and edge records and each graph
 * below holds a subset of the same ids. A subgraph keeps its membership twice, as a bit mask for
 * tests and as a vector for walks, and takes only elements its super-graph already has. New
 * elements are therefore created at the root and then entered downwards. Member vectors are sorted
 * when read, neighbour walks follow the root's linked edge lists filtered by the mask, and
 * property lookups climb from a graph towards the root.
 */
#include "host/Graph.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "host/GraphStorage.h"
#include "properties/Diagnostics.h"

namespace vlm {

namespace {

// Keeps the memory of finished iterators for the next one: graph walks ask for an iterator per
// node, and a general-purpose allocation each time costs more than the walk itself.
template <std::size_t SIZE>
class RecycledBlocks {
public:
  RecycledBlocks() = default;
  RecycledBlocks(const RecycledBlocks&) = delete;
  RecycledBlocks& operator=(const RecycledBlocks&) = delete;
  ~RecycledBlocks() {
    while (head) ::operator delete(std::exchange(head, head->next));
  }
  void* take() {
    if (!head) return ::operator new(SIZE);
    --count;
    return std::exchange(head, head->next);
  }
  void give(void* p) {
    // The free memory itself holds the link to the next block. Past 256 kept blocks, memory goes
    // back to the allocator, which bounds what an idle list holds.
    if (count == LIMIT) return ::operator delete(p);
    head = ::new (p) Block{head};
    ++count;
  }

private:
  struct Block {
    Block* next;
  };
  static_assert(SIZE >= sizeof(Block));
  static constexpr std::size_t LIMIT = 256;
  Block* head = nullptr;
  std::size_t count = 0;
};

// Class-level allocation through a per-thread RecycledBlocks; the sanitizer builds keep the plain
// allocation so that AddressSanitizer still sees every use of a deleted iterator.
template <typename Self>
struct RecycledAllocation {
#ifndef PETALON_SANITIZED
  // The pool's blocks have a single size, so a request of another size, as from a larger derived
  // class, uses the general allocator; the sized delete below makes the same choice.
  static void* operator new(std::size_t size) {
    return size == sizeof(Self) ? blocks().take() : ::operator new(size);
  }
  static void operator delete(void* p, std::size_t size) {
    if (size == sizeof(Self)) blocks().give(p);
    else ::operator delete(p);
  }

private:
  static auto& blocks() {
    // One list per thread needs no lock. A block freed on another thread simply joins that
    // thread's list.
    thread_local RecycledBlocks<sizeof(Self)> recycled;
    return recycled;
  }
#endif
};

// Refers to the caller's vector, which must outlive the walk. The length is fixed at the start, so
// elements appended meanwhile are not visited, and access by index survives a reallocation.
template <typename T>
class VectorIterator : public Iterator<T>, public RecycledAllocation<VectorIterator<T>> {
public:
  explicit VectorIterator(const std::vector<T>& v) : items(v), count(v.size()) {}
  bool hasNext() override { return pos < count; }
  T next() override { return items[pos++]; }

private:
  const std::vector<T>& items;
  std::size_t count, pos = 0;
};

// Walks a node's outgoing (or incoming) edge list, skipping edges outside the mask when one is given.
template <typename T, bool OUT>
class IncidenceIterator : public Iterator<T>, public RecycledAllocation<IncidenceIterator<T, OUT>> {
public:
  IncidenceIterator(const GraphStorage& s, const std::vector<bool>* mask, unsigned int first)
      : storage(s), edgeMask(mask), current(first) {
    // Moves to the first accepted edge at once, so hasNext() only has to compare with INVALID_ID.
    skip();
  }
  bool hasNext() override { return current != INVALID_ID; }
  T next() override {
    const EdgeRecord& e = storage.edges[current];
    const unsigned int id = current;
    current = OUT ? e.nextOut : e.nextIn;
    skip();
    // Node walks give the far end of each edge, so a neighbour joined by two edges comes up twice.
    if constexpr (std::is_same_v<T, edge>) return edge(id);
    else return node(OUT ? e.target : e.source);
  }

private:
  void skip() {
    if (!edgeMask) return;
    // An id past the end of the mask counts as outside, because the mask grows only as far as
    // members need. With mask {1,0,1} and the list 1, 2, edge 1 is skipped and the walk stops at
    // 2.
    while (current != INVALID_ID && !(current < edgeMask->size() && (*edgeMask)[current]))
      current = OUT ? storage.edges[current].nextOut : storage.edges[current].nextIn;
  }
  const GraphStorage& storage;
  const std::vector<bool>* edgeMask;
  unsigned int current;
};

// The head of a node's edge list; an id outside the graph has none.
unsigned int firstOutEdge(const GraphStorage& s, node n) { return n.id < s.nodes.size() ? s.nodes[n.id].firstOut : INVALID_ID; }
unsigned int firstInEdge(const GraphStorage& s, node n) { return n.id < s.nodes.size() ? s.nodes[n.id].firstIn : INVALID_ID; }

bool inMask(const std::vector<bool>& mask, unsigned int id) { return id < mask.size() && mask[id]; }

void setMask(std::vector<bool>& mask, unsigned int id) {
  // At least doubling keeps rising ids cheap: at size 8, id 8 grows the mask to 16 and id 40 to
  // 41.
  if (id >= mask.size()) mask.resize(std::max<std::size_t>(std::size_t(id) + 1, mask.size() * 2));
  mask[id] = true;
}

} // namespace

Graph* newGraph() { return new Graph(nullptr, ""); }

// The top graph is its own root and alone has storage; the others reach it through root.
Graph::Graph(Graph* super, std::string n) : superGraph(super), root(super ? super->root : this), name(std::move(n)) {
  if (!super) storage = std::make_unique<GraphStorage>();
}

Graph::~Graph() {
  // Subgraphs go first, while the root's storage still exists. Their destructors leave this list
  // alone, so it can be walked directly.
  for (Graph* g : subGraphList) delete g;
  // Latest first, the reverse of registration.
  while (!properties.empty()) properties.pop_back();
}

node Graph::addNode() {
  if (isRoot()) {
    node n(storage->addNode());
    memberNodes.push_back(n);
    return n;
  }
  node n = root->addNode();
  addNodeToThisAndBelowRoot(n);
  return n;
}

// Climbs before adding, so that each graph finds the node in its super-graph. For root > A > B, a
// call on B enters the node in A, then in B.
void Graph::addNodeToThisAndBelowRoot(node n) {
  if (isRoot()) return;
  superGraph->addNodeToThisAndBelowRoot(n);
  addNode(n);
}

void Graph::addNode(const node n) {
  if (isRoot()) {
    if (!containsNode(n)) error() << "Graph::addNode: node " << n.id << " does not exist" << std::endl;
    return;
  }
  if (!superGraph->containsNode(n)) {
    error() << "Graph::addNode: node " << n.id << " is not an element of the super-graph" << std::endl;
    return;
  }
  // Adding a member again changes nothing, which keeps memberNodes free of duplicates.
  if (inMask(nodeMask, n.id)) return;
  setMask(nodeMask, n.id);
  // Ids 3, 7, then 5 clear the flag, and it stays cleared until sortMembers() runs.
  if (!memberNodes.empty() && n < memberNodes.back()) nodesSorted = false;
  memberNodes.push_back(n);
}

edge Graph::addEdge(const node s, const node t) {
  // Both ends must be in this graph, not merely in the root; otherwise no edge is created.
  if (!containsNode(s) || !containsNode(t)) {
    error() << "Graph::addEdge: an end of the edge " << s.id << " -> " << t.id << " is not in the graph" << std::endl;
    return edge();
  }
  if (isRoot()) {
    edge e(storage->addEdge(s.id, t.id));
    memberEdges.push_back(e);
    return e;
  }
  edge e = root->addEdge(s, t);
  addEdgeToThisAndBelowRoot(e);
  return e;
}

void Graph::addEdgeToThisAndBelowRoot(edge e) {
  if (isRoot()) return;
  superGraph->addEdgeToThisAndBelowRoot(e);
  addEdge(e);
}

void Graph::addEdge(const edge e) {
  if (isRoot()) {
    if (!containsEdge(e)) error() << "Graph::addEdge: edge " << e.id << " does not exist" << std::endl;
    return;
  }
  if (!superGraph->containsEdge(e)) {
    error() << "Graph::addEdge: edge " << e.id << " is not an element of the super-graph" << std::endl;
    return;
  }
  if (inMask(edgeMask, e.id)) return;
  // The ends join before the edge, so a subgraph holding an edge also holds both its nodes.
  addNode(source(e));
  addNode(target(e));
  setMask(edgeMask, e.id);
  if (!memberEdges.empty() && e < memberEdges.back()) edgesSorted = false;
  memberEdges.push_back(e);
}

void Graph::reserve(unsigned int nodes, unsigned int edges) {
  // The records live at the root even when a subgraph is asked; its own member lists then just
  // grow as needed.
  root->storage->nodes.reserve(nodes);
  root->storage->edges.reserve(edges);
  if (isRoot()) {
    memberNodes.reserve(nodes);
    memberEdges.reserve(edges);
  }
}

Graph* Graph::addSubGraph(const std::string& n) {
  // The new graph starts empty and belongs to this one, whose destructor deletes it.
  auto* g = new Graph(this, n);
  subGraphList.push_back(g);
  return g;
}

// Searches all depths below; a graph does not contain itself.
bool Graph::containsSubgraph(const Graph* g) const {
  for (const Graph* sub : subGraphList)
    if (sub == g || sub->containsSubgraph(g)) return true;
  return false;
}

unsigned int Graph::numberOfNodes() const { return static_cast<unsigned int>(memberNodes.size()); }
unsigned int Graph::numberOfEdges() const { return static_cast<unsigned int>(memberEdges.size()); }

bool Graph::containsNode(const node n) const {
  // The root has no mask: every id below the record count is a member.
  if (isRoot()) return n.id < storage->nodes.size();
  return inMask(nodeMask, n.id);
}

bool Graph::containsEdge(const edge e) const {
  if (isRoot()) return e.id < storage->edges.size();
  return inMask(edgeMask, e.id);
}

// Reads the root's records, so it also answers for an edge outside this graph; an unknown id gives
// a default node.
node Graph::source(const edge e) const {
  return e.id < root->storage->edges.size() ? node(root->storage->edges[e.id].source) : node();
}
node Graph::target(const edge e) const {
  return e.id < root->storage->edges.size() ? node(root->storage->edges[e.id].target) : node();
}

unsigned int Graph::outDegree(const node n) const {
  const GraphStorage& s = *root->storage;
  if (n.id >= s.nodes.size()) return 0;
  if (isRoot()) return s.nodes[n.id].outDegree;
  unsigned int d = 0;
  // The root has a stored count, but a subgraph must walk the node's whole root list: three edges
  // with two in the mask give 2.
  for (unsigned int e = s.nodes[n.id].firstOut; e != INVALID_ID; e = s.edges[e].nextOut) d += inMask(edgeMask, e);
  return d;
}

unsigned int Graph::inDegree(const node n) const {
  const GraphStorage& s = *root->storage;
  if (n.id >= s.nodes.size()) return 0;
  if (isRoot()) return s.nodes[n.id].inDegree;
  unsigned int d = 0;
  for (unsigned int e = s.nodes[n.id].firstIn; e != INVALID_ID; e = s.edges[e].nextIn) d += inMask(edgeMask, e);
  return d;
}

// Returns the lowest id without incoming edges, an isolated node included. An empty graph, or one
// where every node has an incoming edge, gives a default node.
node Graph::rootNode() const {
  for (node n : nodes())
    if (inDegree(n) == 0) return n;
  return node();
}

// Runs from const readers, so a const call may still reorder the vectors; membership is unchanged.
void Graph::sortMembers() const {
  if (!nodesSorted) {
    std::sort(memberNodes.begin(), memberNodes.end());
    nodesSorted = true;
  }
  if (!edgesSorted) {
    std::sort(memberEdges.begin(), memberEdges.end());
    edgesSorted = true;
  }
}

const std::vector<node>& Graph::nodes() const {
  sortMembers();
  return memberNodes;
}

const std::vector<edge>& Graph::edges() const {
  sortMembers();
  return memberEdges;
}

Iterator<node>* Graph::allNodes() const { return new VectorIterator<node>(nodes()); }
Iterator<edge>* Graph::allEdges() const { return new VectorIterator<edge>(edges()); }

Iterator<node>* Graph::outNeighbours(const node n) const {
  // The null mask spares the root a test per edge. The iterator keeps pointers into the graph,
  // which must outlive it.
  return new IncidenceIterator<node, true>(*root->storage, isRoot() ? nullptr : &edgeMask,
                                           firstOutEdge(*root->storage, n));
}
Iterator<node>* Graph::inNeighbours(const node n) const {
  return new IncidenceIterator<node, false>(*root->storage, isRoot() ? nullptr : &edgeMask,
                                            firstInEdge(*root->storage, n));
}
Iterator<edge>* Graph::outEdges(const node n) const {
  return new IncidenceIterator<edge, true>(*root->storage, isRoot() ? nullptr : &edgeMask,
                                           firstOutEdge(*root->storage, n));
}
Iterator<edge>* Graph::inEdges(const node n) const {
  return new IncidenceIterator<edge, false>(*root->storage, isRoot() ? nullptr : &edgeMask,
                                            firstInEdge(*root->storage, n));
}

// Inline, like the lookup below: both are called only from this file, for every fetch.
inline Graph::PropertyKey::PropertyKey(const std::string& name) : length(name.size()), head(0), tail(0) {
  const char* text = name.data();
  // Names of 8 to 15 bytes overlap in the two halves: "viewColor" gives "viewColo" and "iewColor".
  // Shorter names fit in head, padded with zeros.
  if (length >= 8) {
    std::memcpy(&head, text, 8);
    std::memcpy(&tail, text + length - 8, 8);
  } else {
    std::memcpy(&head, text, length);
  }
}

inline PropertyInterface* Graph::findLocalProperty(const std::string& n) const {
  const PropertyKey key(n);
  for (const NamedProperty& entry : properties) {
    if (!(entry.key == key)) continue;
    // Only the bytes between the first and the last eight are still to compare.
    const char* a = entry.name.data();
    const char* b = n.data();
    // For 20 bytes this compares indices 8 to 11; up to 16 bytes the key has covered everything
    // and the entry matches at once.
    std::size_t i = 8;
    while (i + 8 < key.length && a[i] == b[i]) ++i;
    if (i + 8 >= key.length) return entry.property.get();
  }
  return nullptr;
}

bool Graph::registerLocalProperty(const std::string& n, PropertyInterface* property) {
  if (!property) return false;
  // Only this graph's names are checked, so a subgraph may reuse a name from above. On false the
  // caller still owns the property.
  if (findLocalProperty(n)) return false;
  // The entry is made first and the property adopted only after, so that a failed allocation
  // leaves the property with the caller and never frees it twice.
  properties.push_back(NamedProperty{PropertyKey(n), n, nullptr});
  properties.back().property.reset(property);
  ++root->registrations;
  return true;
}

PropertyInterface* Graph::lookupProperty(const std::string& n) const {
  // The nearest graph wins, so a local property hides one of the same name higher up.
  for (const Graph* g = this; g; g = g->superGraph)
    if (PropertyInterface* found = g->findLocalProperty(n)) return found;
  return nullptr;
}

bool Graph::hasProperty(const std::string& n) const { return lookupProperty(n) != nullptr; }
bool Graph::hasLocalProperty(const std::string& n) const { return findLocalProperty(n) != nullptr; }

std::vector<std::string> Graph::localPropertyNames() const {
  std::vector<std::string> names;
  for (const NamedProperty& entry : properties) names.push_back(entry.name);
  // Sorted by name, so the result does not depend on registration order.
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace vlm
