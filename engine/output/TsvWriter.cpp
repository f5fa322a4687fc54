#include "engine/output/TsvWriter.h"

#include <string>

#include "engine/text/NumberFormat.h"
#include "engine/io/OrderedChunks.h"
#include "engine/io/OutputBuffer.h"
#include "engine/text/TextEscape.h"
#include "engine/tree/ParentTable.h"
#include "plugin/ViewPropertyNames.h"

namespace petalon {

namespace {

const char* const VECTOR_COLUMNS[] = {view::polygonCoords, view::labelPaths, view::labelPathsSize};

} // namespace

void writeTsv(std::ostream& out, const InputTree& tree, unsigned threads) {
  const vlm::Graph& graph = *tree.graph;
  const ParentTable parents(graph, false);
  const vlm::PropertyInterface* vectors[3];
  for (int i = 0; i < 3; ++i) vectors[i] = graph.lookupProperty(VECTOR_COLUMNS[i]);

  // The weight column keeps the weight key, so the table reads back as an id/parent input;
  // a key that would clash with another column is called "weight" instead.
  std::string weightColumn = tree.weightKey.empty() ? "weight" : tree.weightKey;
  for (const char* other : {"id", "parent", "name", VECTOR_COLUMNS[0], VECTOR_COLUMNS[1], VECTOR_COLUMNS[2]})
    if (weightColumn == other) weightColumn = "weight";

  OutputBuffer ob(out);
  std::string row = "id\tparent\tname\t";
  appendTsvField(row, weightColumn);
  for (const char* column : VECTOR_COLUMNS) {
    row += '\t';
    row += column;
  }
  row += '\n';
  ob << std::string_view(row);

  const std::vector<vlm::node>& nodes = graph.nodes();
  const auto writeRows = [&](std::size_t begin, std::size_t end, OutputBuffer& into) {
    std::string row;
    char buf[MAX_NUMBER_CHARS];
    for (std::size_t i = begin; i < end; ++i) {
      const vlm::node n = nodes[i];
      row.clear();
      row.append(buf, formatUnsigned(buf, n.id));
      row += '\t';
      const std::uint32_t parent = parents.parent(n.id);
      if (parent != ParentTable::NONE) row.append(buf, formatUnsigned(buf, parent));
      row += '\t';
      if (tree.names) appendTsvText(row, tree.names->getNodeValue(n));
      row += '\t';
      if (tree.weights) row.append(buf, formatShortest(buf, tree.weights->getNodeValue(n)));
      for (const vlm::PropertyInterface* property : vectors) {
        row += '\t';
        if (property) appendTsvField(row, property->getNodeStringValue(n));
      }
      row += '\n';
      into << std::string_view(row);
    }
  };
  // About 130 KB of text a chunk, as the JSON writer's: every chunk in flight is held in memory.
  formatInOrder(nodes.size(), 384, threads, writeRows, ob);
  ob.flush();
}

} // namespace petalon
