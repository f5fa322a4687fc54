// Number formatting, escaping and the tree index the writers share.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "cli/output/NumberFormat.h"
#include "cli/output/TextEscape.h"
#include "cli/output/TreeIndex.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

std::string fixed(double v, int decimals) {
  char buf[MAX_NUMBER_CHARS];
  return std::string(buf, formatFixed(buf, v, decimals));
}
std::string bytes(double v) {
  char buf[MAX_NUMBER_CHARS];
  return std::string(buf, formatBytes(buf, v));
}
template <typename T>
std::string shortest(T v) {
  char buf[MAX_NUMBER_CHARS];
  return std::string(buf, formatJsonNumber(buf, v));
}

TEST(NumberFormat, FixedRoundsAndDropsTrailingZeros) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 2, "0"},           {-0.0, 2, "0"},          {-0.004, 2, "0"},        {-0.005, 2, "-0.01"},
      {1.5, 2, "1.5"},       {2.0, 2, "2"},           {-15.999, 2, "-16"},     {3.14159, 2, "3.14"},
      {0.105, 2, "0.11"},    {-4.9649053, 2, "-4.96"}, {1234567.891, 2, "1234567.89"}, {0.07, 2, "0.07"},
      {0.1, 2, "0.1"},       {12.3456, 3, "12.346"},  {99.96, 1, "100"},       {7, 0, "7"},
      {1e20, 2, "100000000000000000000.00"}, {-1e20, 0, "-100000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.v, c.decimals), c.text) << c.v << " to " << c.decimals;
  EXPECT_EQ(fixed(std::nan(""), 2), "nan");
  EXPECT_EQ(fixed(-HUGE_VAL, 2), "-inf");
}

TEST(NumberFormat, FixedAgreesWithRoundingEverywhere) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> d(-5000, 5000);
  for (int i = 0; i < 20000; ++i) {
    const double v = d(rng);
    const double back = std::strtod(fixed(v, 2).c_str(), nullptr);
    EXPECT_LE(std::fabs(back - v), 0.005 + 1e-9) << v;
  }
}

TEST(NumberFormat, ShortestReadsBackExactlyAndNonFiniteIsNull) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    float f;
    const std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 17);
    std::memcpy(&f, &fbits, sizeof f);
    if (std::isfinite(d)) {
      const std::string s = shortest(d);
      double back = 0;
      std::from_chars(s.data(), s.data() + s.size(), back);
      EXPECT_EQ(back, d) << s;
    }
    if (std::isfinite(f)) {
      const std::string s = shortest(f);
      float back = 0;
      std::from_chars(s.data(), s.data() + s.size(), back);
      EXPECT_EQ(back, f) << s;
      // The float form is the float's own shortest, not that of the double it widens to.
      EXPECT_LE(s.size(), shortest(static_cast<double>(f)).size());
    }
  }
  EXPECT_EQ(shortest(0.1f), "0.1");
  EXPECT_EQ(shortest(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(shortest(HUGE_VALF), "null");
  EXPECT_EQ(shortest(-HUGE_VAL), "null");
}

TEST(NumberFormat, BytesForPeople) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0 B"},           {512, "512 B"},         {1023, "1023 B"},      {1024, "1 KiB"},
               {1536, "1.5 KiB"},    {12.34 * 1048576, "12.3 MiB"}, {123.4 * 1048576, "123 MiB"},
               {1048575, "1 MiB"},   {3.0 * 1099511627776.0, "3 TiB"}};
  for (const Case& c : cases) EXPECT_EQ(bytes(c.v), c.text) << c.v;
}

TEST(NumberFormat, ReadableGroupsDigitsAndDropsFloatNoise) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {3525179000, "3,525,179,000"},
      {-4800000, "-4,800,000"},
      {1234.5678, "1,234.5678"},
      {0.002200000000000001, "0.0022"},
      {0.1 + 0.2, "0.3"},
      {0.000001, "0.000001"},
      {1.5e-9, "1.5e-09"},
      {123456789012345678.0, "123,456,789,012,000,000"},
      {1e21, "1e+21"},
      {-HUGE_VAL, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(readableNumber(c.v, false), c.text) << c.v;
  EXPECT_EQ(readableNumber(1536, true), "1.5 KiB");
  // The longest forms fit the room every formatter is given.
  EXPECT_LT(readableNumber(-9.99999999999e20, false).size(), MAX_NUMBER_CHARS);
  EXPECT_LT(readableNumber(-1.23456789012e-6, false).size(), MAX_NUMBER_CHARS);
}

TEST(TextEscape, XmlEscapesMarkupAndRepairsText) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
      {"tab\tnew\nline", "tab\tnew\nline"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xBB", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xBB"},
      {"lone \x80 byte", "lone \xEF\xBF\xBD byte"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"truncated \xE2\x82", "truncated \xEF\xBF\xBD"},
      {"truncated \xE2\x82x", "truncated \xEF\xBF\xBDx"},
      {"too big \xF4\x90\x80\x80", "too big \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"nonchar \xEF\xBF\xBF", "nonchar \xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendXmlEscaped(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
    std::string error;
    EXPECT_TRUE(writertest::parseXml("<t a=\"" + out + "\">" + out + "</t>", &error)) << error;
  }
}

TEST(TextEscape, JsonEscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"say \"hi\"", "say \\\"hi\\\""},
      {"C:\\dir", "C:\\\\dir"},
      {"a\nb\tc\rd\be\ff", "a\\nb\\tc\\rd\\be\\ff"},
      {std::string("\0\x1f", 2), "\\u0000\\u001f"},
      {"\x7f and \xC3\xA9", "\x7f and \xC3\xA9"},
      {"bad \xFF\xFE end", "bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
      {"</script>", "</script>"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendJsonEscaped(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(TextEscape, TsvQuotesOnlyWhatNeedsItAndGuardsFormulas) {
  struct Case {
    std::string in, field, text;
  } cases[] = {
      {"plain \\ \xFF", "plain \\ \xFF", "plain \\ \xFF"},
      {"a\tb\nc", "\"a\tb\nc\"", "\"a\tb\nc\""},
      {"\"q\" x", "\"\"\"q\"\" x\"", "\"\"\"q\"\" x\""},
      {"in \"side", "in \"side", "in \"side"},
      {"=1+1", "=1+1", "'=1+1"},
      {"@SUM(A1)\r", "\"@SUM(A1)\r\"", "\"'@SUM(A1)\r\""},
      {"'quoted'", "'quoted'", "''quoted'"},
  };
  for (const Case& c : cases) {
    std::string field, text;
    appendTsvField(field, c.in);
    appendTsvText(text, c.in);
    EXPECT_EQ(field, c.field) << c.in;
    EXPECT_EQ(text, c.text) << c.in;
  }
  EXPECT_EQ(countCharacters("caf\xC3\xA9\xF0\x9F\x8C\xBB\x80z"), 7u);
}

TEST(TreeIndex, ChildrenFollowEdgeOrderAndDeepChainsNeedNoRecursion) {
  // Children created out of id order: 0 -> 3, then 0 -> 1, 1 -> 2.
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  const vlm::node n0 = g->addNode(), n1 = g->addNode(), n2 = g->addNode(), n3 = g->addNode();
  g->addEdge(n0, n3);
  g->addEdge(n0, n1);
  g->addEdge(n1, n2);
  const TreeIndex index(*g);
  EXPECT_EQ(index.root(), 0u);
  EXPECT_EQ(std::vector<std::uint32_t>(index.children(0).begin(), index.children(0).end()), (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(index.preorder(), (std::vector<std::uint32_t>{0, 3, 1, 2}));
  EXPECT_EQ(index.parent(2), 1u);
  EXPECT_EQ(index.parent(0), TreeIndex::NONE);
  EXPECT_EQ(index.depth(2), 2u);

  std::unique_ptr<vlm::Graph> chain(vlm::newGraph());
  vlm::node last = chain->addNode();
  for (int i = 1; i < 200000; ++i) {
    const vlm::node n = chain->addNode();
    chain->addEdge(last, n);
    last = n;
  }
  const TreeIndex deep(*chain);
  EXPECT_EQ(deep.preorder().size(), 200000u);
  EXPECT_EQ(deep.depth(last.id), 199999u);
}

} // namespace
