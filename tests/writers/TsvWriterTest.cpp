// The TSV table: one row per node, fixed columns, the vector columns as the properties write them.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/input/CsvParser.h"
#include "engine/input/CsvReader.h"
#include "engine/output/TsvWriter.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

// The table as the TSV reader's parser sees it, so that the rows are what reading it back gives.
std::vector<std::vector<std::string>> rowsOf(const InputTree& tree) {
  std::ostringstream out;
  writeTsv(out, tree);
  const std::string text = out.str();
  // Checked in the helper, so each table read through it must end its last row with a newline.
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::vector<std::string>> rows;
  CsvParser parser(text, '\t');
  // The fields are views, while text and the parser end with this function, so each row copies
  // them into strings of its own.
  for (std::vector<std::string_view> fields; parser.next(fields);) rows.emplace_back(fields.begin(), fields.end());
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
  // A header and three nodes. This is an ASSERT because the lines below index up to rows[3].
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "parent", "name", "bytes", "startAngle", "endAngle", "innerRadius",
                                               "outerRadius", "viewPolygonCoords", "viewLabelPaths", "viewLabelPathsSize"}));
  // A tab or newline from a name that leaked out as a separator would change the field count of
  // its row.
  for (const auto& row : rows) EXPECT_EQ(row.size(), 11u);
  EXPECT_EQ(rows[1][0], "0");
  // The root's parent is an empty field, not -1.
  EXPECT_EQ(rows[1][1], "");
  EXPECT_EQ(rows[2][1], "0");
  EXPECT_EQ(rows[2][2], "tab\there");
  EXPECT_EQ(rows[3][2], "line\nbreak \\ end");
  EXPECT_EQ(rows[3][3], "2.5");
  const std::string names[] = {"viewPolygonCoords", "viewLabelPaths", "viewLabelPathsSize"};
  // Row id + 1 skips the header and columns 8 to 10 hold the vectors: id 1 with c 0 compares
  // rows[2][8] with node 1's viewPolygonCoords. Nodes without a value of their own are compared
  // too.
  for (unsigned id = 0; id < 3; ++id)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(rows[id + 1][8 + c], tree.graph->lookupProperty(names[c])->getNodeStringValue(vlm::node(id)));
  // Node 1 was given a polygon and the root none, so equal fields would mean the loop above had
  // compared nothing but defaults.
  EXPECT_NE(rows[2][8], rows[1][8]);
}

// The angles and radii of a laid-out tree, as the JSON output writes them.
TEST(TsvWriter, AnglesAndRadiiAreThoseOfThePolygons) {
  InputTree tree = writertest::layOut(R"({"name":"r","children":[{"name":"a","size":1},{"name":"b","children":[{"name":"c","size":2}]}]})", true);
  const auto rows = rowsOf(tree);
  ASSERT_EQ(rows.size(), 5u);
  auto* poly = writertest::polygons(tree);
  for (unsigned id = 0; id < 4; ++id) {
    const auto& row = rows[id + 1];
    // Columns 4 to 7 go in as start, end, inner and outer. The corner points are compared as
    // floats without a tolerance, so the text must keep enough digits to give the same floats.
    EXPECT_TRUE(writertest::polygonIsSector(poly->getNodeValue(vlm::node(id)), std::stod(row[4]), std::stod(row[5]),
                                            std::stod(row[6]), std::stod(row[7])))
        << "node " << id;
  }
  // Row 4 is node 3, "c" at depth 2: rings 10 thick and one unit apart from radius 5 give 5 + 2 *
  // 11 = 27, and 37 outside.
  EXPECT_EQ(rows[4][6], "27");
  EXPECT_EQ(rows[4][7], "37");
}

TEST(TsvWriter, WeightColumnNeverClashesWithAnotherColumn) {
  InputTree tree = writertest::makeTree({-1}, {"only"}, {1});
  // One clash from before the weight column, one from after it and one among the vector columns.
  for (const char* clash : {"name", "startAngle", "viewPolygonCoords"}) {
    tree.weightKey = clash;
    EXPECT_EQ(rowsOf(tree)[0][3], "weight") << clash;
  }
}

} // namespace

// Names that broke the table or would run as spreadsheet formulas read back as they were.
TEST(TsvWriter, ReadsBackThroughTheTableReader) {
  // "back\\slash\\n" holds a backslash and an n that must not return as a newline, and
  // "'apostrophe" already starts with the character used as the formula prefix.
  const std::vector<std::string> names = {"root", "tab\there", "\"quoted\" and \"\"", "back\\slash\\n", "=1+1",
                                          "-2+3", "@SUM(A1)", "'apostrophe", "line\r\nbreak"};
  std::vector<int> parents(names.size(), 0);
  parents[0] = -1;
  std::vector<double> weights(names.size(), 1.5);
  // Far from the children's sum of 8 * 1.5 = 12, so the root's own weight has to survive the trip.
  weights[0] = 1e300;
  InputTree tree = writertest::makeTree(parents, names, weights);
  std::ostringstream out;
  writeTsv(out, tree);
  // Looks at the raw text, since reading back removes the prefix and could not show it was
  // written.
  EXPECT_NE(out.str().find("\t'=1+1\t"), std::string::npos) << "a formula is prefixed";
  const InputTree back = readCsvTree(out.str(), '\t', "t.tsv", "size");
  ASSERT_EQ(back.graph->numberOfNodes(), names.size());
  for (unsigned id = 0; id < names.size(); ++id) {
    EXPECT_EQ(back.names->getNodeValue(vlm::node(id)), names[id]);
    EXPECT_EQ(back.weights->getNodeValue(vlm::node(id)), weights[id]);
  }
}
