// The JSON output, read back with a real parser.
#include <gtest/gtest.h>

#include <simdjson.h>

#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

#include "engine/output/JsonWriter.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;
using writertest::makeTree;

namespace {

// The output is held as one string so that a test can both parse it and search it for the exact
// digits written.
std::string jsonOf(const InputTree& tree) {
  std::ostringstream out;
  writeJson(out, tree);
  return out.str();
}

// Root 0 with children 2 and 1 (edges created in that order), 1 has child 3; odd names, a NaN
// weight, infinite and negative-zero coordinates.
InputTree handMadeTree() {
  InputTree tree;
  tree.graph.reset(vlm::newGraph());
  tree.names = tree.graph->getLocalProperty<vlm::StringProperty>("name");
  tree.weights = tree.graph->getLocalProperty<vlm::DoubleProperty>("size");
  vlm::node n[4];
  for (auto& x : n) x = tree.graph->addNode();
  // Node 2 is linked before node 1, so a walk along the edges meets 0, 2, 1, 3. A writer that
  // followed child order instead of ids would fail the id check.
  tree.graph->addEdge(n[0], n[2]);
  tree.graph->addEdge(n[0], n[1]);
  tree.graph->addEdge(n[1], n[3]);
  // The \x01 escape ends at 'n', which is no hex digit. A lone 0xFF byte can't occur in valid
  // UTF-8, so the writer has to replace it for the output to parse.
  const char* names[] = {"root", "a \"quoted\"\n\x01name", "b\xFF", "c"};
  const double weights[] = {6.5, 0.1, std::nan(""), 1e-5};
  for (int i = 0; i < 4; ++i) {
    tree.names->setNodeValue(n[i], names[i]);
    tree.weights->setNodeValue(n[i], weights[i]);
  }
  auto* poly = writertest::polygons(tree);
  // -16.000002f is the float next to -16. At a stream's default six digits it would print as -16
  // and read back as another number.
  poly->setNodeValue(n[1], {vlm::Coord(0.1f, -16.000002f, 0), vlm::Coord(1.0f / 3, HUGE_VALF, 0)});
  poly->setNodeValue(n[2], {vlm::Coord(3.0616169e-16f, -5, 0)});
  writertest::labelPaths(tree)->setNodeValue(n[2], {vlm::Coord(1, 2, 3)});
  // 0.1 + 0.2 is 0.30000000000000004 as a double and 1e300 is beyond float range, so these values
  // survive only if label sizes are written as doubles.
  writertest::labelSizes(tree)->setNodeValue(n[2], {0.1 + 0.2, std::nan(""), 1e300});
  // Node 3 alone gets a position, size and shape. The other nodes keep the property defaults,
  // which the number test reads through node 0.
  tree.graph->getLocalProperty<vlm::LayoutProperty>(petalon::view::layout)->setNodeValue(n[3], vlm::Coord(0.3f, -0.0f, 7));
  tree.graph->getLocalProperty<vlm::SizeProperty>(petalon::view::size)->setNodeValue(n[3], vlm::Size(29.99f, 1e-7f, 1));
  tree.graph->getLocalProperty<vlm::IntegerProperty>(petalon::view::shape)->setNodeValue(n[3], 50);
  return tree;
}

// Accessors that copy out of the parser's results: binding a reference to a temporary result
// would dangle.
template <typename R>
simdjson::dom::array arr(R r) {
  simdjson::dom::array a;
  // EXPECT and not ASSERT, because ASSERT expands to a plain return and can't be used in a
  // function that returns a value.
  EXPECT_EQ(r.get_array().get(a), simdjson::SUCCESS);
  return a;
}
// R is an element or a simdjson_result of one, as lookups by key or index give. A failed lookup
// carries its error through to get(), so a missing key fails the check here.
template <typename R>
simdjson::dom::object obj(R r) {
  simdjson::dom::object o;
  EXPECT_EQ(r.get_object().get(o), simdjson::SUCCESS);
  return o;
}
template <typename R>
double num(R r) {
  double d = 0;
  // get_double also takes integers, so a coordinate written as -5 reads as -5.0. On a wrong type
  // the check fails and 0 is returned.
  EXPECT_EQ(r.get_double().get(d), simdjson::SUCCESS);
  return d;
}
template <typename R>
std::int64_t integer(R r) {
  std::int64_t i = 0;
  // Unlike get_double, this refuses a number written with a fraction or exponent: 50 passes and
  // 50.0 fails.
  EXPECT_EQ(r.get_int64().get(i), simdjson::SUCCESS);
  return i;
}
template <typename R>
std::string str(R r) {
  std::string_view v;
  EXPECT_EQ(r.get_string().get(v), simdjson::SUCCESS);
  return std::string(v);
}
template <typename R>
bool isNull(R r) {
  // A missing key gives false, so a test for null also proves that the key is there.
  return r.is_null();
}

// Null becomes NaN so that later entries keep their index: [1,null,3] gives {1, NaN, 3}. NaN
// equals nothing, so a null makes a comparison of whole vectors fail.
template <typename R>
std::vector<double> numbers(R r) {
  std::vector<double> out;
  for (simdjson::dom::element e : arr(r)) out.push_back(e.is_null() ? NAN : num(e));
  return out;
}

TEST(JsonWriter, NodesInIdOrderWithExactlyTheKeysAndTreeFields) {
  InputTree tree = handMadeTree();
  const std::string text = jsonOf(tree);
  // The document and the elements taken from it are views into the parser's buffers. The parser
  // must outlive them and must not parse again while they are in use.
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  ASSERT_EQ(parser.parse(text).get(doc), simdjson::SUCCESS) << text;
  simdjson::dom::object top = obj(doc);
  ASSERT_EQ(top.size(), 1u);
  simdjson::dom::array nodes = arr(doc["nodes"]);
  // Another count must stop the test here, since id indexes the four-entry tables below.
  ASSERT_EQ(nodes.size(), 4u);

  const std::set<std::string> expectedKeys{"id",         "name",        "parent",      "depth",   "weight",
                                           "startAngle", "endAngle",    "innerRadius", "outerRadius", "polygon",
                                           "labelPath",  "labelSizes",  "position",    "size",    "shape"};
  // -1 marks the root, whose parent must be null in the output. Depth counts edges from the root,
  // so node 3, reached as 0, 1, 3, has depth 2.
  const std::int64_t parents[] = {-1, 0, 0, 1};
  const std::uint64_t depths[] = {0, 1, 1, 2};
  std::uint64_t id = 0;
  for (simdjson::dom::element node : nodes) {
    std::set<std::string> keys;
    // The set would swallow a repeated key and still equal the expected one, so the result of each
    // insert is checked too.
    for (auto field : obj(node)) EXPECT_TRUE(keys.insert(std::string(field.key)).second) << "repeated key";
    EXPECT_EQ(keys, expectedKeys);
    // The id must equal the position in the array. The at(k) lookups in these tests rely on this
    // to reach node k.
    EXPECT_EQ(std::uint64_t(integer(node["id"])), id);
    if (parents[id] < 0) EXPECT_TRUE(isNull(node["parent"]));
    else EXPECT_EQ(integer(node["parent"]), parents[id]);
    EXPECT_EQ(std::uint64_t(integer(node["depth"])), depths[id]);
    ++id;
  }
  // Escapes read back to the names; an invalid byte comes back as U+FFFD.
  EXPECT_EQ(str(nodes.at(1)["name"]), "a \"quoted\"\n\x01name");
  EXPECT_EQ(str(nodes.at(2)["name"]), "b\xEF\xBF\xBD");
}

// Reading values back proves that no precision is lost, but not that the form is short:
// 0.10000000000000001 also reads as 0.1. The searches in the raw text cover that.
TEST(JsonWriter, NumbersAreShortestFormsThatReadBackAndNonFiniteIsNull) {
  InputTree tree = handMadeTree();
  const std::string text = jsonOf(tree);
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  ASSERT_EQ(parser.parse(text).get(doc), simdjson::SUCCESS);
  simdjson::dom::array nodes = arr(doc["nodes"]);

  // Doubles read back to the same double, floats to the same float.
  EXPECT_EQ(num(nodes.at(0)["weight"]), 6.5);
  EXPECT_EQ(num(nodes.at(1)["weight"]), 0.1);
  EXPECT_TRUE(isNull(nodes.at(2)["weight"]));
  EXPECT_EQ(num(nodes.at(3)["weight"]), 1e-5);
  const std::vector<double> sizes = numbers(nodes.at(2)["labelSizes"]);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], 0.1 + 0.2);
  EXPECT_TRUE(std::isnan(sizes[1]));
  EXPECT_EQ(sizes[2], 1e300);

  simdjson::dom::array poly = arr(nodes.at(1)["polygon"]);
  ASSERT_EQ(poly.size(), 2u);
  const std::vector<double> p0 = numbers(poly.at(0)), p1 = numbers(poly.at(1));
  // The parsed double 0.1 differs from 0.1f widened to double, about 0.10000000149, so the value
  // is narrowed to float before comparing.
  EXPECT_EQ(float(p0[0]), 0.1f);
  EXPECT_EQ(float(p0[1]), -16.000002f);
  EXPECT_EQ(float(p1[0]), 1.0f / 3);
  EXPECT_TRUE(std::isnan(p1[1])); // infinity
  // Written as floats: 0.1f is "0.1", not the double expansion of the float.
  EXPECT_NE(text.find("[0.1,-16.000002,0]"), std::string::npos) << text;
  // The tree was given 3.0616169e-16f, but one digit fewer already names the same float, so the
  // shorter form is expected.
  EXPECT_NE(text.find("[[3.061617e-16,-5,0]]"), std::string::npos);

  EXPECT_EQ(numbers(arr(nodes.at(2)["labelPath"]).at(0)), (std::vector<double>{1, 2, 3}));
  const std::vector<double> position = numbers(nodes.at(3)["position"]);
  EXPECT_EQ(float(position[0]), 0.3f);
  // The text is searched because -0.0 == 0.0 holds, so comparing parsed values would miss a lost
  // sign.
  EXPECT_NE(text.find("[0.3,-0,7]"), std::string::npos); // -0 keeps its sign
  EXPECT_EQ(float(numbers(nodes.at(3)["size"])[1]), 1e-7f);
  EXPECT_EQ(integer(nodes.at(3)["shape"]), 50);
  // Unset vectors are empty arrays, unset points the default point.
  EXPECT_EQ(arr(nodes.at(0)["polygon"]).size(), 0u);
  // Setting node 3's position created the property, so node 0 has a default point. Without the
  // property the value is null, as the next test shows.
  EXPECT_EQ(numbers(nodes.at(0)["position"]), (std::vector<double>{0, 0, 0}));
}

TEST(JsonWriter, WithoutLayoutPropertiesTheKeysStayWithEmptyValues) {
  InputTree tree = makeTree({-1, 0}, {"r", "x"}, {1, 1});
  const std::string text = jsonOf(tree);
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  ASSERT_EQ(parser.parse(text).get(doc), simdjson::SUCCESS) << text;
  // Turning the lookup result into an element throws if the node is missing, which ends the test
  // as a failure.
  simdjson::dom::element n = doc["nodes"].at(1);
  EXPECT_EQ(arr(n["polygon"]).size(), 0u);
  EXPECT_TRUE(isNull(n["position"]));
  EXPECT_TRUE(isNull(n["shape"]));
}

// In both ring modes: each node's angles and radii are those its polygon was drawn with.
TEST(JsonWriter, AnglesAndRadiiAreThoseOfThePolygons) {
  for (const bool equalThickness : {false, true}) {
    InputTree tree = writertest::layOut(R"({"name":"r","children":[{"name":"a","size":1},
        {"name":"b","children":[{"name":"c","size":2},{"name":"d","children":[{"name":"e","size":0.3}]}]}]})",
                                        equalThickness);
    const std::string text = jsonOf(tree);
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    ASSERT_EQ(parser.parse(text).get(doc), simdjson::SUCCESS);
    // The polygons come from the graph, not from the JSON, so the written angles and radii are
    // checked against separate data.
    auto* poly = writertest::polygons(tree);
    std::uint32_t id = 0;
    for (simdjson::dom::element node : arr(doc["nodes"])) {
      const double start = num(node["startAngle"]), end = num(node["endAngle"]);
      const double inner = num(node["innerRadius"]), outer = num(node["outerRadius"]);
      EXPECT_TRUE(writertest::polygonIsSector(poly->getNodeValue(vlm::node(id)), start, end, inner, outer))
          << (equalThickness ? "equal thickness, node " : "equal area, node ") << id << ": " << start << " " << end
          << " " << inner << " " << outer;
      ++id;
    }
    // From -π/2 to 3π/2 is a full turn of 2π. Exact equality is fair because doubles are written
    // so that they read back unchanged.
    EXPECT_EQ(num(doc["nodes"].at(0)["startAngle"]), -std::numbers::pi / 2);
    EXPECT_EQ(num(doc["nodes"].at(0)["endAngle"]), 3 * std::numbers::pi / 2);
    // This checks both ways: with equal thickness the radius must be exactly 27, and with equal
    // area it must not be. Two modes that gave the same rings would fail in one pass of the loop.
    EXPECT_EQ(num(doc["nodes"].at(4)["innerRadius"]) == 27.0, equalThickness);
    EXPECT_EQ(num(doc["nodes"].at(4)["outerRadius"]) == 37.0, equalThickness);
  }
}

TEST(JsonWriter, LaidOutTreeCarriesTheLayoutValuesBitForBit) {
  InputTree tree = writertest::layOut(R"({"name":"r","children":[{"name":"a","size":1},
      {"name":"b","children":[{"name":"c","size":2},{"name":"d","size":0.5}]}]})");
  const std::string text = jsonOf(tree);
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  ASSERT_EQ(parser.parse(text).get(doc), simdjson::SUCCESS);
  auto* poly = writertest::polygons(tree);
  auto* sizes = writertest::labelSizes(tree);
  std::uint32_t id = 0;
  for (simdjson::dom::element node : arr(doc["nodes"])) {
    const std::vector<vlm::Coord>& expected = poly->getNodeValue(vlm::node(id));
    simdjson::dom::array got = arr(node["polygon"]);
    // Stops on a length mismatch, so that expected[i] stays in range below.
    ASSERT_EQ(got.size(), expected.size());
    std::size_t i = 0;
    for (simdjson::dom::element point : got) {
      const std::vector<double> xyz = numbers(point);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(float(xyz[k]), expected[i][k]);
      ++i;
    }
    // Label sizes are doubles and are compared without narrowing or tolerance. A null among them
    // would read as NaN and fail.
    EXPECT_EQ(numbers(node["labelSizes"]), sizes->getNodeValue(vlm::node(id)));
    EXPECT_EQ(integer(node["shape"]), 50);
    ++id;
  }
  // The groups have no size in the input: the root's weight is 1 + 2 + 0.5 = 3.5, and that of "b",
  // node 2, is 2 + 0.5 = 2.5.
  EXPECT_EQ(num(doc["nodes"].at(0)["weight"]), 3.5); // the subtree sum
  EXPECT_EQ(num(doc["nodes"].at(2)["weight"]), 2.5);
}

} // namespace
