/*
 * Writes one JSON record per node, in the order of graph.nodes(). writeNodes formats a range of
 * nodes and formatInOrder puts the ranges together in order, so the tree, parents and result are
 * only read while threads run. Text is appended either with << or through a pointer from reserve()
 * that is handed back with commit(). A later reserve() or << may flush or replace the block, so no
 * such pointer may be used across one.
 */
#include "cli/output/JsonWriter.h"
#include "cli/output/LayoutResult.h"

#include <cstring>
#include <string>
#include <vector>

#include "cli/output/NumberFormat.h"
#include "cli/output/OrderedChunks.h"
#include "cli/output/OutputBuffer.h"
#include "cli/output/TextEscape.h"
#include "cli/output/ParentTable.h"
#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"

namespace petalon {

namespace {

void putLiteral(OutputBuffer& ob, const char* s) { ob << std::string_view(s); }

// [x, y, z] from the three floats of a point or size, each the shortest form of the float.
char* putTriple(char* p, const vlm::Vector<float, 3u, double>& v) {
  *p++ = '[';
  p = formatJsonNumber(p, v[0]);
  *p++ = ',';
  p = formatJsonNumber(p, v[1]);
  *p++ = ',';
  p = formatJsonNumber(p, v[2]);
  *p++ = ']';
  return p;
}

// Reserves the worst case once, so the loop needs no checks: two outer brackets, and for each
// point three numbers plus five characters (two brackets, two inner commas and the comma before
// it).
void putPoints(OutputBuffer& ob, const std::vector<vlm::Coord>& points) {
  char* p = ob.reserve(2 + points.size() * (3 * MAX_NUMBER_CHARS + 5));
  *p++ = '[';
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i) *p++ = ',';
    p = putTriple(p, points[i]);
  }
  *p++ = ']';
  ob.commit(p);
}

void putNumbers(OutputBuffer& ob, const std::vector<double>& values) {
  char* p = ob.reserve(2 + values.size() * (MAX_NUMBER_CHARS + 1));
  *p++ = '[';
  // Label sizes along an arc are all one value: format it once.
  const char* last = nullptr;
  std::size_t lastLength = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) *p++ = ',';
    // Compares bits, not values: 0.0 and -0.0 are kept apart, as their texts may differ, and a
    // repeated NaN still counts as equal. For 1.5, 1.5, 2 the second text is copied from the first
    // and the third is formatted.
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
  ob.commit(p);
}

} // namespace

void writeJson(std::ostream& out, const InputTree& tree, unsigned threads) {
  static const std::vector<vlm::Coord> NO_POINTS;
  static const std::vector<double> NO_NUMBERS;
  const vlm::Graph& graph = *tree.graph;
  const ParentTable parents(graph);
  const LayoutResult result(graph); // named, not unpacked: lambdas may not capture unpacked names before clang 16
  const std::vector<vlm::node>& nodes = graph.nodes();

  const auto writeNodes = [&](std::size_t begin, std::size_t end, OutputBuffer& ob) {
    std::string name;
    for (std::size_t i = begin; i < end; ++i) {
      const vlm::node n = nodes[i];
      // Tests the index in the whole list, not in the range: a second range starting at 256 still
      // gets its comma, so the joined text is the same however the nodes are split.
      putLiteral(ob, i == 0 ? "\n{\"id\":" : ",\n{\"id\":");
      char* p = ob.reserve(3 * MAX_NUMBER_CHARS + 64);
      p = formatUnsigned(p, n.id);
      ob.commit(p);

      putLiteral(ob, ",\"name\":\"");
      name.clear();
      if (tree.names) appendJsonEscaped(name, tree.names->getNodeValue(n));
      ob << std::string_view(name);

      // Asks for room again, since appending the name may have flushed the buffer and made the old
      // pointer stale.
      p = ob.reserve(3 * MAX_NUMBER_CHARS + 64);
      p = put(p, "\",\"parent\":");
      const std::uint32_t parent = parents.parent(n.id);
      if (parent == ParentTable::NONE) {
        p = put(p, "null");
      } else {
        p = formatUnsigned(p, parent);
      }
      p = put(p, ",\"depth\":");
      p = formatUnsigned(p, parents.depth(n.id));
      p = put(p, ",\"weight\":");
      if (tree.weights) {
        p = formatJsonNumber(p, tree.weights->getNodeValue(n));
      } else {
        p = put(p, "null");
      }
      ob.commit(put(p, ",\"polygon\":"));
      // A missing list property gives an empty array here and for the label fields below, whereas
      // a missing single value gives null.
      putPoints(ob, result.polygons ? result.polygons->getNodeValue(n) : NO_POINTS);
      putLiteral(ob, ",\"labelPath\":");
      putPoints(ob, result.labelPaths ? result.labelPaths->getNodeValue(n) : NO_POINTS);
      putLiteral(ob, ",\"labelSizes\":");
      putNumbers(ob, result.labelSizes ? result.labelSizes->getNodeValue(n) : NO_NUMBERS);

      // Enough for the rest of the record: at most seven numbers (three for position, three for
      // size, one for shape) and under 64 characters of keys and punctuation.
      p = ob.reserve(8 * MAX_NUMBER_CHARS + 64);
      p = put(p, ",\"position\":");
      if (result.layout) {
        p = putTriple(p, result.layout->getNodeValue(n));
      } else {
        p = put(p, "null");
      }
      p = put(p, ",\"size\":");
      if (result.size) {
        p = putTriple(p, result.size->getNodeValue(n));
      } else {
        p = put(p, "null");
      }
      p = put(p, ",\"shape\":");
      if (result.shape) {
        p = formatInteger(p, result.shape->getNodeValue(n));
      } else {
        p = put(p, "null");
      }
      *p++ = '}';
      ob.commit(p);
    }
  };

  OutputBuffer ob(out);
  putLiteral(ob, "{\"nodes\": [");
  // About 150 KB of text a chunk: small enough that a thread put aside holding one stalls little.
  formatInOrder(nodes.size(), 256, threads, writeNodes, ob);
  // With no nodes the array holds only a line break, which is still valid JSON.
  putLiteral(ob, "\n]}\n");
  ob.flush();
}

} // namespace petalon
