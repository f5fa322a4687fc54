#include "engine/output/TsvWriter.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/text/NumberFormat.h"
#include "engine/io/OrderedChunks.h"
#include "engine/io/OutputBuffer.h"
#include "engine/text/TextEscape.h"
#include "engine/tree/LayoutFields.h"
#include "engine/tree/SectorGeometry.h"
#include "engine/tree/TreeOrder.h"

namespace petalon {

namespace {

// The layout's list fields, each a column of its property's name.
std::vector<const char*> vectorColumns() {
  std::vector<const char*> columns;
  forEachLayoutField([&]<LayoutField F>() {
    if constexpr (LayoutFieldInfo<F>::vector) columns.push_back(LayoutFieldInfo<F>::name);
  });
  return columns;
}

// Beside the polygon, as d3 users draw a sector.
const char* const GEOMETRY_COLUMNS[] = {"startAngle", "endAngle", "innerRadius", "outerRadius"};

// A number, or an empty cell for none.
void appendNumber(std::string& row, double v) {
  char buf[MAX_NUMBER_CHARS];
  if (std::isfinite(v)) row.append(buf, formatShortest(buf, v));
}

} // namespace

void writeTsv(std::ostream& out, const InputTree& tree, unsigned threads) {
  const vlm::Graph& graph = *tree.graph;
  const TreeOrder parents(graph);
  const LayoutGeometry geometry =
      layoutGeometry(parents, tree.weights, tree.equalThickness ? RingRule::EqualThickness : RingRule::EqualArea);
  const std::vector<const char*> columns = vectorColumns();
  std::vector<const vlm::PropertyInterface*> vectors;
  for (const char* column : columns) vectors.push_back(graph.lookupProperty(column));

  // The weight column keeps the weight key, so the table reads back as an id/parent input;
  // a key that would clash with another column is called "weight" instead.
  std::string weightColumn = tree.weightKey.empty() ? "weight" : tree.weightKey;
  for (const char* other : {"id", "parent", "name"})
    if (weightColumn == other) weightColumn = "weight";
  for (const char* other : GEOMETRY_COLUMNS)
    if (weightColumn == other) weightColumn = "weight";
  for (const char* other : columns)
    if (weightColumn == other) weightColumn = "weight";

  OutputBuffer ob(out);
  std::string row = "id\tparent\tname\t";
  appendTsvField(row, weightColumn);
  for (const char* column : GEOMETRY_COLUMNS) {
    row += '\t';
    row += column;
  }
  for (const char* column : columns) {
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
      if (parent != TreeOrder::NONE) row.append(buf, formatUnsigned(buf, parent));
      row += '\t';
      if (tree.names) appendTsvText(row, tree.names->getNodeValue(n));
      row += '\t';
      if (tree.weights) row.append(buf, formatShortest(buf, tree.weights->getNodeValue(n)));
      const SectorSpan span = geometry.span(n.id);
      const RingSpan ring = geometry.ring(parents.depth(n.id));
      for (const double v : {span.start, span.end, ring.inner, ring.outer}) {
        row += '\t';
        appendNumber(row, v);
      }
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
