/*
 * Checks how JSON text becomes a tree of nodes, names and weights, and what the reader says when
 * it refuses an input. Good inputs are read straight from strings and compared by node id. Bad
 * ones go through a helper that turns the thrown InputError into its message, which a table then
 * searches for the place and the reason. One generator of nested objects serves both sides of the
 * depth limit. A last test goes through the file-reading entry point instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/InputError.h"
#include "engine/input/JsonReader.h"

using namespace petalon;

namespace {

// Returns an empty string when the read succeeds, so callers must treat empty as "no error". An
// exception of another type is not caught and fails the test.
std::string errorOf(std::string_view text, const std::string& key = "size") {
  try {
    readJsonTree(text, "t.json", key);
  } catch (const InputError& e) {
    return e.what();
  }
  return "";
}

// Builds depth wrappers around one leaf, so the tree has depth + 1 nodes: nested(1) is
// {"children":[{"size":1}]}, two nodes.
std::string nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"children\":[";
  s += "{\"size\":1}";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

} // namespace

// Ids follow the order in which objects open, so b is node 2 and its children 3 and 4, although
// its name comes after them. Children inside an unknown field such as "extra" make no nodes, and
// null counts as absent for both size and children.
TEST(JsonReader, DocumentOrderNamesAndWeights) {
  InputTree t = readJsonTree(R"({"name":"root","children":[
      {"size":3,"name":"a","extra":{"children":[{"name":"ignored"}]}},
      {"children":[{"name":"c","size":1.5},{"name":"d","size":-2}],"name":"b"},
      {"name":"e","size":null,"children":null}]})",
                             "t.json", "size");
  ASSERT_EQ(t.graph->numberOfNodes(), 6u);
  std::vector<std::string> names;
  for (vlm::node n : t.graph->nodes()) names.push_back(t.names->getNodeValue(n));
  EXPECT_EQ(names, (std::vector<std::string>{"root", "a", "b", "c", "d", "e"}));
  std::vector<unsigned int> children;
  std::unique_ptr<vlm::Iterator<vlm::node>> it(t.graph->outNeighbours(vlm::node(0)));
  while (it->hasNext()) children.push_back(it->next().id);
  EXPECT_EQ(children, (std::vector<unsigned int>{1, 2, 5}));
  EXPECT_DOUBLE_EQ(t.weights->getNodeValue(vlm::node(1)), 3);
  EXPECT_DOUBLE_EQ(t.weights->getNodeValue(vlm::node(3)), 1.5);
  EXPECT_DOUBLE_EQ(t.weights->getNodeValue(vlm::node(4)), -2); // the layout floors it
  EXPECT_TRUE(vlm::TreeTest::isTree(t.graph.get()));
}

// The values are the largest unsigned and smallest signed 64-bit integers, which must not wrap on
// the way to double. With "bytes" as the key, the text in "size" is no fault.
TEST(JsonReader, OtherWeightKeyAndLargeIntegers) {
  InputTree t = readJsonTree(R"({"children":[{"bytes":18446744073709551615},{"bytes":-9223372036854775808,"size":"x"}]})", "t.json", "bytes");
  EXPECT_EQ(t.weights->getName(), "bytes");
  EXPECT_DOUBLE_EQ(t.weights->getNodeValue(vlm::node(1)), 18446744073709551615.0);
  EXPECT_DOUBLE_EQ(t.weights->getNodeValue(vlm::node(2)), -9223372036854775808.0);
}

TEST(JsonReader, TenThousandLevelsAreRead) {
  InputTree t = readJsonTree(nested(10000), "t.json", "size");
  EXPECT_EQ(t.graph->numberOfNodes(), 10001u);
  EXPECT_TRUE(vlm::TreeTest::isTree(t.graph.get()));
}

// Columns count from 1 and point at the offending value: in {"a" 1} the 1 stands at column 6.
// Input that stops early is reported one past its last character. A repeated key is checked again,
// so the second "size" still fails.
TEST(JsonReader, FaultsNameThePlace) {
  struct Case {
    std::string text;
    // Substrings that must all occur in the message, in any order.
    std::vector<std::string> parts;
  } cases[] = {
      {"", {"t.json", "empty input"}},
      {"   \n  ", {"t.json", "empty"}},
      {"[1,2]", {"t.json:1:2: at $[0]", "expected an object", "found a number"}},
      {"\"flare\"", {"t.json: at $", "expected an object", "found a string"}},
      {"{\"name\":\"r\",\"children\":[{\"size\":1},", {"t.json:1:36", "end of input"}},
      {"{\"name\":\"r\",\n \"children\":[{\"size\":1}}", {"t.json:2:24", "expected ',' or ']'"}},
      {"{\"size\":1} x", {"t.json:1:12", "after the end"}},
      {"{\"size\":01}", {"t.json:1:"}},
      {"{\"a\" 1}", {"t.json:1:6", "':'"}},
      {"{\"name\":\"a\nb\"}", {"t.json:1:", "control character"}},
      {"{\"children\":[{\"size\":1e400}]}", {"t.json:1:22", "1e400", "out of range"}},
      {"{\"children\":[{},{\"name\":\"x\",\"size\":\"big\"}]}", {"t.json:1:36: at $.children[1].size", "(\"x\")", "expected a number", "found a string"}},
      {"{\"children\":[{\"size\":1},\n  {\"size\":2, \"children\":[{\"name\":\"n\",\"a\":[1,{\"b\":\"]\"}]}, {\"size\":[]}]}]}",
       {"t.json:2:66: at $.children[1].children[1].size", "found an array"}},
      {"{\"children\":[{\"size\":1, \"size\":\"late\"}]}", {"t.json:1:32: at $.children[0].size"}},
      {"{\"children\":[{\"size\":true}]}", {"$.children[0].size", "found a boolean"}},
      {"{\"children\":[{\"children\":[1]}]}", {"t.json:1:27: at $.children[0].children[0]", "expected a node (an object) or a name", "found a number"}},
      {"{\"children\":\"a\"}", {"at $.children", "an array or an object of children", "found a string"}},
      {"{\"name\":5}", {"at $.name", "expected a string"}},
      {nested(10001), {"t.json:1:", "deeper than", "CSV"}},
  };
  for (const Case& c : cases) {
    const std::string message = errorOf(c.text);
    // The text is cut because the deepest case is about 150,000 characters long.
    ASSERT_FALSE(message.empty()) << c.text.substr(0, 80);
    for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

TEST(JsonReader, MissingFileIsNamed) {
  try {
    readJsonFile("/nonexistent/t.json", ReadOptions{});
    // Reached if nothing was thrown; without it a silent success would pass.
    FAIL();
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/t.json"), std::string::npos);
  }
}
