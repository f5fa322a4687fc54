// The TSV table: one row per node, fixed columns, the vector columns as the properties write them.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/output/TsvWriter.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

std::vector<std::vector<std::string>> rowsOf(const InputTree& tree) {
  std::ostringstream out;
  writeTsv(out, tree);
  const std::string text = out.str();
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

TEST(TsvWriter, OneRowPerNodeWithTheVectorColumnsAsThePropertiesWriteThem) {
  InputTree tree = writertest::makeTree({-1, 0, 0}, {"root", "tab\there", "line\nbreak \\ end"}, {3, 1, 2.5});
  tree.weightKey = "bytes";
  auto* poly = writertest::polygons(tree);
  poly->setNodeValue(vlm::node(1), {vlm::Coord(1, 2, 0), vlm::Coord(0.5f, -3, 0)});
  writertest::labelPaths(tree)->setNodeValue(vlm::node(2), {vlm::Coord(7, 8, 9)});
  writertest::labelSizes(tree)->setNodeValue(vlm::node(2), {0.25, 1e-5});
  const auto rows = rowsOf(tree);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "parent", "name", "bytes", "viewPolygonCoords", "viewLabelPaths",
                                               "viewLabelPathsSize"}));
  for (const auto& row : rows) EXPECT_EQ(row.size(), 7u);
  EXPECT_EQ(rows[1][0], "0");
  EXPECT_EQ(rows[1][1], "");
  EXPECT_EQ(rows[2][1], "0");
  EXPECT_EQ(rows[2][2], "tab\\there");
  EXPECT_EQ(rows[3][2], "line\\nbreak \\\\ end");
  EXPECT_EQ(rows[3][3], "2.5");
  const std::string names[] = {"viewPolygonCoords", "viewLabelPaths", "viewLabelPathsSize"};
  for (unsigned id = 0; id < 3; ++id)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(rows[id + 1][4 + c], tree.graph->lookupProperty(names[c])->getNodeStringValue(vlm::node(id)));
  EXPECT_NE(rows[2][4], rows[1][4]);
}

TEST(TsvWriter, WeightColumnNeverClashesWithAnotherColumn) {
  InputTree tree = writertest::makeTree({-1}, {"only"}, {1});
  tree.weightKey = "name";
  EXPECT_EQ(rowsOf(tree)[0][3], "weight");
}

} // namespace
