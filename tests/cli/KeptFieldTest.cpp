// The field named by --color-by, kept by every reader of fields as a property of its own name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/CsvReader.h"
#include "engine/io/InputError.h"
#include "engine/input/JsonReader.h"

using namespace petalon;

namespace {

// Leaves all other options at their defaults, so the weight still comes from "size" in these
// tests.
ReadOptions keeping(const std::string& field) {
  ReadOptions o;
  o.keptField = field;
  return o;
}

} // namespace

// The type is settled for the whole field: one value that is not a number makes every value text,
// so 2 beside "high" is kept as "2". A JSON boolean counts as text too, and the 1e3 beside it is
// then written "1000.0". In the path table no row describes r, yet it takes id 0 and has no value.
TEST(KeptField, NumbersEverywhereMakeANumberPropertyElseText) {
  struct Case {
    const char* name;
    std::string text;
    bool numbers;
    std::vector<std::string> values; // by node id; "" where the node has none
  } cases[] = {
      {"t.json", R"({"name":"r","children":[{"name":"a","size":1,"score":2.5},{"name":"b","size":1,"score":-3}]})", true,
       {"", "2.5", "-3"}},
      // A node without the field has no value, not 0 (drawn grey, left out of the scale).
      {"t.json", R"({"name":"r","children":[{"name":"a","size":1},{"name":"b","size":1,"score":-3}]})", true, {"", "", "-3"}},
      {"t.json", R"({"name":"r","children":[{"name":"a","size":1,"score":2},{"name":"b","size":1,"score":"high"}]})", false,
       {"", "2", "high"}},
      {"t.json", R"([{"id":"r"},{"id":"a","parent":"r","size":1,"score":1e3},{"id":"b","parent":"r","size":1,"score":true}])", false,
       {"", "1000.0", "true"}},
      {"t.csv", "id,parent,size,score\nr,,,\na,r,1,7\nb,r,1,0.5\n", true, {"", "7", "0.5"}},
      {"t.csv", "path,size,score\nr/a,1,7\nr/b,1,n/a\n", false, {"", "7", "n/a"}},
  };
  for (const Case& c : cases) {
    // The ending of the case's name picks the reader; the same checks then run on both formats.
    const bool json = std::string(c.name).ends_with(".json");
    InputTree t = json ? readJsonTree(c.text, c.name, keeping("score")) : readCsvTree(c.text, ',', c.name, keeping("score"));
    const vlm::PropertyInterface* p = t.graph->lookupProperty("score");
    ASSERT_TRUE(p) << c.text;
    // The casts reveal which type the reader chose; the asserts below require exactly the expected
    // one to succeed.
    const auto* numbers = dynamic_cast<const vlm::DoubleProperty*>(p);
    const auto* texts = dynamic_cast<const vlm::StringProperty*>(p);
    ASSERT_EQ(numbers != nullptr, c.numbers) << c.text;
    ASSERT_EQ(texts != nullptr, !c.numbers) << c.text;
    for (unsigned int id = 0; id < c.values.size(); ++id) {
      // The empty case must come first: std::stod throws on an empty string, and a missing number
      // is NaN, which never compares equal. In a text property a missing value is simply the empty
      // string.
      if (numbers && c.values[id].empty()) EXPECT_TRUE(std::isnan(numbers->getNodeValue(vlm::node(id)))) << c.text << " " << id;
      else if (numbers) EXPECT_DOUBLE_EQ(numbers->getNodeValue(vlm::node(id)), std::stod(c.values[id])) << c.text;
      else EXPECT_EQ(texts->getNodeValue(vlm::node(id)), c.values[id]) << c.text;
    }
  }
}

// A name that matches nothing stops the read, but one that matches the weight or the names leads
// to the property already there.
TEST(KeptField, AFieldNoNodeHasIsAnErrorAndTheWeightOrNamesNeedNoCopy) {
  try {
    readJsonTree(R"({"name":"r","children":[{"size":1}]})", "t.json", keeping("team"));
    FAIL();
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("t.json: --color-by team: no node has a field of that name"), std::string::npos) << e.what();
  }
  InputTree t = readCsvTree("path,size\nr/a,1\n", ',', "t.csv", keeping("size"));
  // Compares pointers, not values, so a second property with equal contents would fail.
  EXPECT_EQ(t.weights, t.graph->lookupProperty("size"));
  // The table has no "name" column; the names come from the paths, and asking to keep them is
  // still no error.
  t = readCsvTree("path,size\nr/a,1\n", ',', "t.csv", keeping("name"));
  EXPECT_EQ(t.names, t.graph->lookupProperty("name"));
}

// A number that is not finite (or a cell without one) is no value, said once; one too small
// is 0. In a field of texts, such cells stay texts.
TEST(KeptField, MissingAndNotFiniteNumbersHaveNoValueWithOneWarning) {
  InputTree t = readCsvTree("id,parent,size,score\nr,,,\na,r,1,5\nb,r,1,\nc,r,1,inf\nd,r,1,1e400\ne,r,1,NaN\nf,r,1,1e-400\n", ',',
                            "t.csv", keeping("score"));
  const auto* numbers = dynamic_cast<const vlm::DoubleProperty*>(t.graph->lookupProperty("score"));
  ASSERT_TRUE(numbers);
  const double expected[] = {NAN, 5, NAN, NAN, NAN, NAN, 0};
  for (unsigned id = 0; id < 7; ++id) {
    const double v = numbers->getNodeValue(vlm::node(id));
    // NaN differs even from itself, so it needs its own test before the exact comparison.
    if (std::isnan(expected[id])) EXPECT_TRUE(std::isnan(v)) << id << ": " << v;
    else EXPECT_EQ(v, expected[id]) << id;
  }
  // Must stop the test on a mismatch, since the next check indexes the first warning.
  ASSERT_EQ(t.warnings.size(), 1u);
  EXPECT_NE(t.warnings[0].find("t.csv:5: --color-by score: 3 values are not finite numbers, this one first (\"r/c\": \"inf\")"),
            std::string::npos)
      << t.warnings[0];

  // Here "high" makes the field text, so inf is an ordinary value and must raise no warning.
  InputTree texts = readCsvTree("path,size,score\nr/a,1,high\nr/b,1,inf\n", ',', "t.csv", keeping("score"));
  const auto* field = dynamic_cast<const vlm::StringProperty*>(texts.graph->lookupProperty("score"));
  ASSERT_TRUE(field);
  EXPECT_TRUE(texts.warnings.empty());
}
