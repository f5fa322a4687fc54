/*
 * Checks CSV input at two levels: the parser that splits text into records of fields, and the
 * reader that turns a table into a graph with names and weights. Parser cases collect whole tables
 * through a helper, or step the parser by hand where record positions matter. Reader cases use
 * small literal tables whose row order fixes the expected node ids. A refused table ends in an
 * InputError, whereas one that makes a graph but not a tree is returned with the reason in
 * treeProblem.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/CsvParser.h"
#include "engine/input/CsvReader.h"
#include "engine/io/InputError.h"

using namespace petalon;

namespace {

// The views are copied into owning strings at once, because the same vector goes back into the
// following call of next. A SyntaxError is let through, which the malformed-quoting test relies
// on.
std::vector<std::vector<std::string>> records(std::string_view text, char delimiter = ',') {
  CsvParser parser(text, delimiter);
  std::vector<std::vector<std::string>> out;
  std::vector<std::string_view> fields;
  while (parser.next(fields)) out.emplace_back(fields.begin(), fields.end());
  return out;
}

// An empty result means that no InputError was thrown. Other exception types pass through and fail
// the calling test.
std::string errorOf(std::string_view text, const std::string& key = "size") {
  try {
    readCsvTree(text, ',', "t.csv", key);
  } catch (const InputError& e) {
    return e.what();
  }
  return "";
}

// Entries follow nodes() order, with INVALID_ID for a node without an incoming edge. Just the
// first in-neighbour is read, so a second parent would not show up here.
std::vector<unsigned int> parents(const InputTree& t) {
  std::vector<unsigned int> out;
  for (vlm::node n : t.graph->nodes()) {
    std::unique_ptr<vlm::Iterator<vlm::node>> in(t.graph->inNeighbours(n));
    out.push_back(in->hasNext() ? in->next().id : vlm::INVALID_ID);
  }
  return out;
}

} // namespace

TEST(CsvParser, QuotingAndLineEnds) {
  // Inside quotes a doubled quote stands for one, so """" yields a single quote mark. Blank lines
  // give no record, but a,, gives three fields. The byte order mark before id is dropped; its last
  // hex escape ends there because i is not a hex digit, whereas a name starting with a to f would
  // be absorbed into the escape.
  struct Case {
    const char* text;
    std::vector<std::vector<std::string>> expected;
  } cases[] = {
      {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"a,b\n\n\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},
      {"\"\"\"\",\"a\"\"\"\"b\"\"\"\n", {{"\"", "a\"\"b\""}}},
      {"\"two\nlines\",z\n", {{"two\nlines", "z"}}},
      {"a,,\n", {{"a", "", ""}}},
      {"\"\",b\n", {{"", "b"}}},
      {"\xEF\xBB\xBFid,parent\n", {{"id", "parent"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(records(c.text), c.expected) << c.text;
  EXPECT_EQ(records("a\tb c\n\"q\tq\"\tx\n", '\t'), (std::vector<std::vector<std::string>>{{"a", "b c"}, {"q\tq", "x"}}));
  // With a tab delimiter, a quote inside a field that did not start with one is plain text; with a
  // comma, as in x"y below, it is a SyntaxError.
  EXPECT_EQ(records("the \"Old Mill\"\t12in\"\n", '\t'), (std::vector<std::vector<std::string>>{{"the \"Old Mill\"", "12in\""}}));
}

TEST(CsvParser, RecordLinesCountBreaksInsideQuotes) {
  CsvParser parser("h\n\"a\nb\nc\"\nnext\n", ',');
  std::vector<std::string_view> f;
  ASSERT_TRUE(parser.next(f));
  ASSERT_TRUE(parser.next(f));
  EXPECT_EQ(parser.recordLine(), 2u);
  ASSERT_TRUE(parser.next(f));
  EXPECT_EQ(parser.recordLine(), 5u);
}

TEST(CsvParser, MalformedQuotingIsPlaced) {
  struct Case {
    const char* text;
    // Both count from 1: in 1,x"y the stray quote is the fourth character.
    std::size_t line, column;
  } cases[] = {
      {"a,b\n1,x\"y\n", 2, 4},    // quote inside an unquoted field
      {"a,b\n1,\"xy\"z\n", 2, 7}, // text after the closing quote
      {"a,b\n1,\"open\n", 2, 3},  // never closed: the place where the field opened
  };
  for (const Case& c : cases) {
    try {
      records(c.text);
      // Reached when records returns without throwing; the remaining cases still run.
      ADD_FAILURE() << c.text;
    } catch (const CsvParser::SyntaxError& e) {
      EXPECT_EQ(e.line, c.line) << c.text;
      EXPECT_EQ(e.column, c.column) << c.text;
    }
  }
}

TEST(CsvReader, IdParentSchemeKeepsRowOrder) {
  // Rows become nodes 0 to 3 in table order, so b is 1 although a sorts before it, and c, whose
  // parent is b, gives the final 1 in the expected list. An empty size is accepted, and a quoted
  // 3.5 still reads as a number.
  InputTree t = readCsvTree("id,parent,name,size\nr,,Root,\nb,r,,2\na,r,Alpha,1\nc,b,,\"3.5\"\n", ',', "t.csv", "size");
  ASSERT_EQ(t.graph->numberOfNodes(), 4u);
  EXPECT_EQ(parents(t), (std::vector<unsigned int>{vlm::INVALID_ID, 0, 0, 1}));
  EXPECT_EQ(t.names->getNodeValue(vlm::node(0)), "Root");
  EXPECT_EQ(t.names->getNodeValue(vlm::node(1)), "b"); // no name: the id
  EXPECT_EQ(t.names->getNodeValue(vlm::node(2)), "Alpha");
  EXPECT_DOUBLE_EQ(t.weights->getNodeValue(vlm::node(3)), 3.5);
  EXPECT_TRUE(t.treeProblem.empty());
  EXPECT_TRUE(vlm::TreeTest::isTree(t.graph.get()));
}

TEST(CsvReader, ChildBeforeParentIsFine) {
  // The root is the last row, node 2, so a parent cannot be looked up among earlier rows alone.
  // The missing size column is accepted too, unlike the missing bytes column among the refused
  // tables.
  InputTree t = readCsvTree("id,parent\nleaf,mid\nmid,top\ntop,\n", ',', "t.csv", "size");
  EXPECT_EQ(parents(t), (std::vector<unsigned int>{1, 2, vlm::INVALID_ID}));
  EXPECT_TRUE(vlm::TreeTest::isTree(t.graph.get()));
}

TEST(CsvReader, PathSchemeMakesIntermediateNodes) {
  // The first row makes src (0) and a.c (1), the second adds lib (2) and b.c (3). The src/lib row
  // names a node that already exists and adds none. Slashes at either end of a path are ignored,
  // so the last row adds just c.c (4) under lib.
  InputTree t = readCsvTree("path,size\nsrc/a.c,10\nsrc/lib/b.c,20\nsrc/lib,\n/src/lib/c.c/,5\n", ',', "t.csv", "size");
  ASSERT_EQ(t.graph->numberOfNodes(), 5u);
  std::vector<std::string> names;
  for (vlm::node n : t.graph->nodes()) names.push_back(t.names->getNodeValue(n));
  EXPECT_EQ(names, (std::vector<std::string>{"src", "a.c", "lib", "b.c", "c.c"}));
  EXPECT_EQ(parents(t), (std::vector<unsigned int>{vlm::INVALID_ID, 0, 0, 2, 2}));
}

TEST(CsvReader, TsvAndOtherWeightColumn) {
  InputTree t = readCsvTree("id\tparent\tbytes\nr\t\t\na\tr\t7\n", '\t', "t.tsv", "bytes");
  EXPECT_EQ(t.weights->getName(), "bytes");
  EXPECT_DOUBLE_EQ(t.weights->getNodeValue(vlm::node(1)), 7);
}

TEST(CsvReader, RefusedTablesNameTheLine) {
  struct Case {
    const char* text;
    const char* key;
    std::vector<std::string> parts;
  } cases[] = {
      {"", "size", {"t.csv", "empty input"}},
      {"id,parent\n", "size", {"t.csv", "no rows"}},
      {"a,b\n1,2\n", "size", {"t.csv:1", "\"id\" and \"parent\"", "found: a, b"}},
      {"id,parent\nr,\nx,r\nx,r\n", "size", {"t.csv:4", "duplicate id \"x\"", "first at line 3"}},
      {"id,parent\nr,\nx,nope\n", "size", {"t.csv:3", "unknown parent \"nope\""}},
      {"id,parent,size\nr,,\nx,r,big\n", "size", {"t.csv:3", "expected a number", "\"big\""}},
      {"id,parent,size\nr,,\nx,r,1e400\n", "size", {"t.csv:3", "out of range"}},
      {"id,parent,size\nr,,\nx,r,nan\n", "size", {"t.csv:3", "finite"}},
      {"id,parent\nr,\nx,r,extra\n", "size", {"t.csv:3", "expected 2 fields", "found 3"}},
      {"id,parent\nr,\n,r\n", "size", {"t.csv:3", "empty id"}},
      {"id,parent\nr,\n", "bytes", {"t.csv:1", "no weight column \"bytes\""}},
      {"path\na//b\n", "size", {"t.csv:2", "empty part"}},
      {"id,parent\nr,\nx,\"r\n", "size", {"t.csv:3:3", "not closed"}},
  };
  for (const Case& c : cases) {
    const std::string message = errorOf(c.text, c.key);
    // An empty message means the table was accepted. The assertion leaves the test at that point,
    // so later cases do not run.
    ASSERT_FALSE(message.empty()) << c.text;
    // The parts are searched for separately, so the wording around them may change freely.
    for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

// Tables that make a graph but not a tree: the graph is built and the reader says why.
TEST(CsvReader, NonTreesAreExplained) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {
      {"id,parent\nr,\nb,c\nc,b\n", {"line 3", "cycle", "\"b\" -> \"c\" -> \"b\""}},
      {"id,parent\nr,\ns,s\n", {"line 3", "\"s\" -> \"s\""}},
      {"id,parent\na,b\nb,a\n", {"no root", "cycle"}},
  };
  for (const Case& c : cases) {
    InputTree t = readCsvTree(c.text, ',', "t.csv", "size");
    EXPECT_FALSE(vlm::TreeTest::isTree(t.graph.get())) << c.text;
    for (const std::string& part : c.parts) EXPECT_NE(t.treeProblem.find(part), std::string::npos) << t.treeProblem;
  }
}

TEST(CsvReader, DeepChainBuildsWithoutRecursion) {
  // Row 0 is the root and each later row hangs below the one before it, giving a chain 100000
  // nodes deep. Code that recursed once per level could exhaust the call stack here.
  std::string text = "id,parent,size\n0,,\n";
  const int depth = 100000;
  for (int i = 1; i < depth; ++i) text += std::to_string(i) + "," + std::to_string(i - 1) + ",1\n";
  InputTree t = readCsvTree(text, ',', "t.csv", "size");
  EXPECT_EQ(t.graph->numberOfNodes(), unsigned(depth));
  EXPECT_TRUE(t.treeProblem.empty());
  EXPECT_TRUE(vlm::TreeTest::isTree(t.graph.get()));
}
