#include "engine/output/JsonWriter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <span>
#include <system_error>
#include <string>
#include <vector>

#include "engine/text/NumberFormat.h"
#include "engine/io/OrderedChunks.h"
#include "engine/io/OutputBuffer.h"
#include "engine/text/TextEscape.h"
#include "engine/tree/LayoutResult.h"
#include "engine/tree/SectorGeometry.h"
#include "engine/tree/StagedLayout.h"
#include "engine/tree/TreeOrder.h"

namespace petalon {

namespace {

// [x, y, z] from the three floats of a point or size, each the shortest form of the float. The
// layout is flat: a third of all the numbers are a point's z of exactly 0 (not -0), spelt here.
char* putTriple(char* p, const vlm::Vector<float, 3u, double>& v) {
  *p++ = '[';
  p = formatJsonNumber(p, v[0]);
  *p++ = ',';
  p = formatJsonNumber(p, v[1]);
  *p++ = ',';
  if (std::bit_cast<std::uint32_t>(v[2]) == 0) {
    *p++ = '0';
  } else {
    p = formatJsonNumber(p, v[2]);
  }
  *p++ = ']';
  return p;
}

constexpr std::size_t TRIPLE_CHARS = 3 * MAX_NUMBER_CHARS + 5; // with the comma before it

char* putPoints(char* p, std::span<const vlm::Coord> points) {
  *p++ = '[';
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i) *p++ = ',';
    p = putTriple(p, points[i]);
  }
  *p++ = ']';
  return p;
}

char* putNumbers(char* p, std::span<const double> values) {
  *p++ = '[';
  // Label sizes along an arc are all one value: format it once.
  const char* last = nullptr;
  std::size_t lastLength = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) *p++ = ',';
    if (last && std::memcmp(&values[i], &values[i - 1], sizeof(double)) == 0) {
      std::memmove(p, last, lastLength);
      last = p;
      p += lastLength;
      continue;
    }
    last = p;
    p = formatJsonNumber(p, values[i]);
    lastLength = static_cast<std::size_t>(p - last);
  }
  *p++ = ']';
  return p;
}

// Chunks of 256 nodes, about 150 KB of text: small enough that a thread put aside holding one
// stalls little.
constexpr std::size_t CHUNK_NODES = 256;
// Made while the layout runs, chunks of 1024: a worker waits for each chunk the layout completes,
// and waking it costs the layout's thread a few microseconds (256 nodes a chunk cost it 30 ms).
constexpr std::size_t STREAMED_CHUNK_NODES = 1024;

// ,"key": of a field, made once.
template <LayoutField F>
constexpr auto MEMBER = [] {
  constexpr std::string_view key = LayoutFieldInfo<F>::key;
  std::array<char, key.size() + 4> member{};
  member[0] = ',';
  member[1] = '"';
  for (std::size_t i = 0; i < key.size(); ++i) member[2 + i] = key[i];
  member[key.size() + 2] = '"';
  member[key.size() + 3] = ':';
  return member;
}();

// A field's value; null for a scalar the graph does not have.
char* putValue(char* p, std::span<const vlm::Coord> points) { return putPoints(p, points); }
char* putValue(char* p, std::span<const double> numbers) { return putNumbers(p, numbers); }
template <typename Triple>
char* putValue(char* p, const std::optional<Triple>& v) {
  return v ? putTriple(p, *v) : put(p, "null");
}
char* putValue(char* p, const std::optional<int>& v) { return v ? formatInteger(p, *v) : put(p, "null"); }

// The most a field's value takes.
std::size_t roomOf(std::span<const vlm::Coord> points) { return (points.size() + 1) * TRIPLE_CHARS; }
std::size_t roomOf(std::span<const double> numbers) { return numbers.size() * (MAX_NUMBER_CHARS + 1) + 2; }
template <typename Scalar>
std::size_t roomOf(const std::optional<Scalar>&) {
  return TRIPLE_CHARS;
}

// The record of the node at `index` in node order (escaped is the caller's scratch), in room
// reserved once: its keys, numbers, name and the arrays at their longest.
void putRecord(OutputBuffer& ob, std::size_t index, vlm::node n, const InputTree& tree, const TreeOrder& parents,
               const LayoutGeometry& geometry, const LayoutValues& layout, std::string& escaped) {
  escaped.clear();
  if (tree.names) appendJsonEscaped(escaped, tree.names->getNodeValue(n));
  std::size_t room = escaped.size() + 7 * MAX_NUMBER_CHARS + 150;
  forEachLayoutField([&]<LayoutField F>() { room += MEMBER<F>.size() + roomOf(layout.get<F>()); });
  char* p = ob.reserve(room);
  p = put(p, index == 0 ? "\n{\"id\":" : ",\n{\"id\":");
  p = formatUnsigned(p, n.id);
  p = put(p, ",\"name\":\"");
  p = put(p, escaped);
  p = put(p, "\",\"parent\":");
  const std::uint32_t parent = parents.parent(n.id);
  p = parent == TreeOrder::NONE ? put(p, "null") : formatUnsigned(p, parent);
  const std::uint32_t depth = parents.depth(n.id);
  p = put(p, ",\"depth\":");
  p = formatUnsigned(p, depth);
  p = put(p, ",\"weight\":");
  p = tree.weights ? formatJsonNumber(p, tree.weights->getNodeValue(n)) : put(p, "null");
  const SectorSpan span = geometry.span(n.id);
  const RingSpan ring = geometry.ring(depth);
  p = formatJsonNumber(put(p, ",\"startAngle\":"), span.start);
  p = formatJsonNumber(put(p, ",\"endAngle\":"), span.end);
  p = formatJsonNumber(put(p, ",\"innerRadius\":"), ring.inner);
  p = formatJsonNumber(put(p, ",\"outerRadius\":"), ring.outer);
  forEachLayoutField([&]<LayoutField F>() {
    p = put(p, std::string_view(MEMBER<F>.data(), MEMBER<F>.size()));
    p = putValue(p, layout.get<F>());
  });
  *p++ = '}';
  ob.commit(p);
}

constexpr std::string_view OPENING = "{\"nodes\": [", CLOSING = "\n]}\n";

// The records made from a StagedLayout as each chunk of nodes is complete, written at their
// offsets while the layout goes on.
class JsonDuringLayout final : public OutputDuringLayout {
public:
  JsonDuringLayout(std::ostream& out, const InputTree& tree) : tree(tree), ob(out) {}

  // On a thread of its own, or, when there is no room for one (an address-space or process
  // limit), when its result is asked for.
  template <class F> static auto startSoon(F f) {
    try {
      return std::async(std::launch::async, f);
    } catch (const std::system_error&) {
      return std::async(std::launch::deferred, f);
    }
  }

  // False when the output takes no writes at offsets: nothing was written or registered then
  // (the opening goes with the first chunk, for a stream may hold what it was given).
  bool start(unsigned threads) {
    chunks = StreamedChunks::start(nodeCount, STREAMED_CHUNK_NODES, threads, [this](std::size_t begin, std::size_t end, OutputBuffer& into) {
      format(begin, end, into);
    }, ob);
    if (!chunks) return false;
    // The parents are found while the layout starts (nothing is complete before it has summed
    // the weights), on a thread of their own rather than the layout's; the angles, which need
    // the summed weights, once the first chunk is complete.
    parents = startSoon([&graph = *tree.graph] { return TreeOrder(graph); });
    staged.emplace(*tree.graph, STREAMED_CHUNK_NODES, [this](std::size_t nodes) {
      if (!geometry.valid())
        geometry = startSoon([this] {
          return layoutGeometry(parents.get(), tree.weights, tree.equalThickness ? RingRule::EqualThickness : RingRule::EqualArea);
        });
      chunks->ready(nodes);
    });
    return true;
  }

  void finish() override {
    staged->completeAll();
    chunks->finish();
    if (nodeCount == 0) ob << OPENING;
    ob << CLOSING;
    ob.flush();
  }

private:
  void format(std::size_t begin, std::size_t end, OutputBuffer& into) {
    if (begin == 0) into << OPENING;
    std::string name;
    for (std::size_t i = begin; i < end; ++i) {
      putRecord(into, i, vlm::node(static_cast<unsigned>(i)), tree, parents.get(), geometry.get(),
                staged->values(static_cast<std::uint32_t>(i)), name);
    }
    staged->release(begin / STREAMED_CHUNK_NODES);
  }

  const InputTree& tree;
  const std::size_t nodeCount = tree.graph->numberOfNodes();
  OutputBuffer ob;
  std::shared_future<TreeOrder> parents; // read by the threads, which wait for it
  std::shared_future<LayoutGeometry> geometry; // the same; made on the layout's thread
  std::optional<StagedLayout> staged;
  std::unique_ptr<StreamedChunks> chunks; // stopped first: its threads read the others
};

} // namespace

void writeJson(std::ostream& out, const InputTree& tree, unsigned threads) {
  const vlm::Graph& graph = *tree.graph;
  const TreeOrder parents(graph);
  const LayoutGeometry geometry =
      layoutGeometry(parents, tree.weights, tree.equalThickness ? RingRule::EqualThickness : RingRule::EqualArea);
  const LayoutResult result(graph); // named, not unpacked: lambdas may not capture unpacked names before clang 16
  const std::vector<vlm::node>& nodes = graph.nodes();

  const auto writeNodes = [&](std::size_t begin, std::size_t end, OutputBuffer& ob) {
    std::string name;
    for (std::size_t i = begin; i < end; ++i) putRecord(ob, i, nodes[i], tree, parents, geometry, result.values(nodes[i]), name);
  };

  OutputBuffer ob(out);
  ob << OPENING;
  formatInOrder(nodes.size(), CHUNK_NODES, threads, writeNodes, ob);
  ob << CLOSING;
  ob.flush();
}

std::unique_ptr<OutputDuringLayout> startJsonDuringLayout(std::ostream& out, InputTree& tree, unsigned threads) {
  if (threads <= 1 || !StagedLayout::idsInOrder(*tree.graph)) return nullptr;
  auto output = std::make_unique<JsonDuringLayout>(out, tree);
  if (!output->start(threads)) return nullptr;
  return output;
}

} // namespace petalon
