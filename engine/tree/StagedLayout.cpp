/*
 * Collects the layout's node values in chunks of consecutive ids and reports how many leading
 * nodes can be read. The constructor registers one intercepting property per layout field, and a
 * write to it goes through stage(), which starts the node's chunk if need be and stores the value
 * there. Once the chunk's last unfinished node has its last field, chunkComplete() may call ready.
 * Readers then take values() and hand the chunk to release(), from whose queue, guarded by
 * spareMutex, startChunk() draws storage again. completeAll() has to follow the layout to fill in
 * what it left unwritten.
 */
#include "engine/tree/StagedLayout.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "engine/tree/OwnProperty.h"

namespace petalon {

namespace {

using Field = LayoutField;
constexpr std::size_t RESTING_CHUNKS = 32;
// One bit per field: six fields give 63, the mask of a finished node.
constexpr unsigned ALL_FIELDS = (1u << LAYOUT_FIELD_COUNT) - 1;
constexpr unsigned bit(Field f) { return 1u << static_cast<unsigned>(f); }

// A property of the field's class whose node writes go to a StagedLayout instead of its storage.
template <Field F>
class StagedProperty final : public LayoutFieldProperty<F> {
  using P = LayoutFieldProperty<F>;

public:
  StagedProperty(vlm::Graph* graph, const std::string& name, StagedLayout* staged) : P(graph, name), staged(staged) {}
  void setNodeValue(const vlm::node n, const typename P::NodeValue& v) override {
    if (!staged) throw std::logic_error(std::string("the layout wrote ") + this->getName() + " after its output was made");
    staged->stage<F>(n, v);
  }
  // Every node at once is no layout's write, and would not be staged.
  void setAllNodeValue(const typename P::NodeValue&, const vlm::Graph* = nullptr) override {
    throw std::logic_error(std::string("the layout set every node's ") + this->getName() + " at once");
  }
  bool declaresOrderFreeWrites() const override { return true; }
  void detach() { staged = nullptr; }

private:
  StagedLayout* staged;
};

template <Field F>
using StagedPointer = StagedProperty<F>*;

} // namespace

struct StagedLayout::Properties {
  // Null until registered, so that detach() can skip the missing ones when construction stops
  // halfway.
  PerLayoutField<StagedPointer> registered{};
  template <Field F>
  StagedProperty<F>* get() const {
    return fieldOf<F>(registered);
  }
  // The graph keeps them: a write after this is a fault, not a write to freed memory.
  void detach() const {
    forEachLayoutField([&]<Field F>() {
      if (get<F>()) get<F>()->detach();
    });
  }
};

// Points and numbers of a chunk's nodes one after the other; each node's ranges among them.
struct StagedLayout::Chunk {
  // Offsets rather than pointers, because points and numbers may move in memory as later nodes
  // append to them.
  struct Entry {
    std::uint32_t polygonBegin = 0, polygonEnd = 0, labelBegin = 0, labelEnd = 0, sizesBegin = 0, sizesEnd = 0;
    vlm::Coord position;
    vlm::Size size;
    int shape = 0;
    unsigned written = 0; // the fields' bits
  };
  std::vector<vlm::Coord> points;
  std::vector<double> numbers;
  std::vector<Entry> entries;
  std::size_t completeEntries = 0;
};

// The chunk count rounds up: 10 nodes in chunks of 4 make 3 chunks, and chunkShift is 2.
StagedLayout::StagedLayout(vlm::Graph& graph, std::size_t chunkNodes, Ready ready)
    : chunkShift(static_cast<unsigned>(std::countr_zero(chunkNodes))), chunkNodes(chunkNodes),
      nodeCount(graph.numberOfNodes()), ready(std::move(ready)),
      properties(std::make_unique<Properties>()), chunks((nodeCount + chunkNodes - 1) / chunkNodes),
      complete(chunks.size(), 0) {
  if (!std::has_single_bit(chunkNodes)) throw std::invalid_argument("chunks of staged nodes must be a power of two long");
  Properties& p = *properties;
  try {
    forEachLayoutField([&]<Field F>() {
      const char* name = LayoutFieldInfo<F>::name;
      fieldOf<F>(p.registered) = registerOwnProperty<StagedProperty<F>>(graph, name, this);
      if (!p.get<F>()) throw std::logic_error(std::string("the property ") + name + " is taken: the layout cannot be staged");
    });
  } catch (...) {
    // The destructor does not run when a constructor throws, yet the graph keeps the properties
    // registered so far, which still point here.
    p.detach();
    throw;
  }
}

// Reaches into properties the graph owns, so the graph must still hold them at this point.
StagedLayout::~StagedLayout() { properties->detach(); }

// Ids must equal positions because stage() and values() compute chunk and slot from the id alone;
// nodes 0, 2 would fail at the second.
bool StagedLayout::idsInOrder(const vlm::Graph& graph) {
  const std::vector<vlm::node>& nodes = graph.nodes();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].id != i) return false;
  return true;
}

StagedLayout::Chunk& StagedLayout::startChunk(std::size_t number) {
  std::unique_ptr<Chunk> chunk;
  {
    std::lock_guard lock(spareMutex);
    // The room longest released, and only once a few more wait: memory another thread has just
    // read is slow to write again while that thread's cache still holds it (reusing the latest
    // room cost the layout about 0.1 s at 10^6 nodes).
    if (spare.size() > RESTING_CHUNKS) {
      chunk = std::move(spare.front());
      spare.pop_front();
    }
  }
  if (!chunk) chunk = std::make_unique<Chunk>();
  // Clearing keeps the vectors' capacity, which is what reusing a released chunk gains.
  chunk->points.clear();
  chunk->numbers.clear();
  // The last chunk may be shorter, and must be, or it would wait for nodes that do not exist: with
  // 10 nodes in chunks of 4, chunk 2 gets min(4, 10 - 8) = 2 entries.
  chunk->entries.assign(std::min(chunkNodes, nodeCount - number * chunkNodes), Chunk::Entry{});
  chunk->completeEntries = 0;
  chunks[number] = std::move(chunk);
  return *chunks[number];
}

template <Field F>
void StagedLayout::stage(vlm::node n, const typename LayoutFieldProperty<F>::NodeValue& value) {
  if (n.id >= nodeCount) throw std::logic_error("the layout wrote a node the graph does not have");
  const std::size_t number = n.id >> chunkShift;
  // Tested before the chunk is looked up: a released chunk's pointer is null, and the write would
  // otherwise start a new one under the same number.
  if (complete[number]) throw std::logic_error("the layout wrote node " + std::to_string(n.id) + " again after its output was made");
  Chunk& chunk = chunks[number] ? *chunks[number] : startChunk(number);
  // The low bits are the slot: with chunks of 4, node 6 is in chunk 6 >> 2 = 1 at slot 6 & 3 = 2.
  Chunk::Entry& entry = chunk.entries[n.id & (chunkNodes - 1)];
  const auto append = [](auto& into, const auto& values, std::uint32_t& begin, std::uint32_t& end) {
    begin = static_cast<std::uint32_t>(into.size());
    into.insert(into.end(), values.begin(), values.end());
    end = static_cast<std::uint32_t>(into.size());
  };
  if constexpr (F == Field::Polygon) append(chunk.points, value, entry.polygonBegin, entry.polygonEnd);
  if constexpr (F == Field::LabelPath) append(chunk.points, value, entry.labelBegin, entry.labelEnd);
  if constexpr (F == Field::LabelSizes) append(chunk.numbers, value, entry.sizesBegin, entry.sizesEnd);
  if constexpr (F == Field::Position) entry.position = value;
  if constexpr (F == Field::Size) entry.size = value;
  if constexpr (F == Field::Shape) entry.shape = value;
  // A field written again before its chunk is complete takes the new value but is not counted
  // twice; a list's earlier elements stay in the chunk, unreferenced.
  if (entry.written & bit(F)) return;
  entry.written |= bit(F);
  if (entry.written == ALL_FIELDS && ++chunk.completeEntries == chunk.entries.size()) chunkComplete(number);
}

void StagedLayout::chunkComplete(std::size_t number) {
  complete[number] = 1;
  // Chunks may complete out of order, but ready counts only an unbroken run from the first. With
  // 10 nodes in chunks of 4, completing chunks 0, 2, 1 calls ready(4), then nothing, then
  // ready(10), the last capped by nodeCount.
  const std::size_t before = readyChunks;
  while (readyChunks < complete.size() && complete[readyChunks]) ++readyChunks;
  if (readyChunks != before) ready(std::min(readyChunks * chunkNodes, nodeCount));
}

LayoutValues StagedLayout::values(std::uint32_t id) const {
  const Chunk& chunk = *chunks[id >> chunkShift];
  const Chunk::Entry& e = chunk.entries[id & (chunkNodes - 1)];
  const vlm::Coord* points = chunk.points.data();
  LayoutValues v;
  v.get<Field::Polygon>() = {points + e.polygonBegin, points + e.polygonEnd};
  v.get<Field::LabelPath>() = {points + e.labelBegin, points + e.labelEnd};
  v.get<Field::LabelSizes>() = {chunk.numbers.data() + e.sizesBegin, chunk.numbers.data() + e.sizesEnd};
  v.get<Field::Position>() = e.position;
  v.get<Field::Size>() = e.size;
  v.get<Field::Shape>() = e.shape;
  return v;
}

void StagedLayout::release(std::size_t chunk) {
  std::lock_guard lock(spareMutex);
  // Moving the chunk out leaves its slot null, while its complete flag stays set.
  spare.push_back(std::move(chunks[chunk]));
}

void StagedLayout::stageDefaults(std::uint32_t id, unsigned written) {
  const vlm::node n(id);
  forEachLayoutField([&]<Field F>() {
    // Tests the bits passed in, not the entry: staging the last missing default can complete the
    // chunk and hand it to the readers.
    if (!(written & bit(F))) stage<F>(n, properties->get<F>()->getNodeDefaultValue());
  });
}

void StagedLayout::completeAll() {
  for (std::size_t number = 0; number < chunks.size(); ++number) {
    if (complete[number]) continue;
    const std::size_t first = number * chunkNodes, end = std::min(first + chunkNodes, nodeCount);
    for (std::size_t id = first; id < end; ++id) {
      const Chunk* chunk = chunks[number].get();
      // A chunk without any write has no storage yet; it counts as 0, and the first default staged
      // starts it.
      const unsigned written = chunk ? chunk->entries[id - first].written : 0;
      if (written != ALL_FIELDS) stageDefaults(static_cast<std::uint32_t>(id), written);
    }
  }
}

} // namespace petalon
