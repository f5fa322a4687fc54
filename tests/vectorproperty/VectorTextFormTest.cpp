// The text form of vector values: what is written, what the reader accepts or refuses with the
// default and with caller-chosen characters, and the property operations built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>

#include "tests/vectorproperty/VectorTestSupport.h"

using namespace vlm;
using namespace vectortest;

namespace {

using DoubleTraits = SerializableVectorType<double, DoubleType, 0>;
using CoordTraits = SerializableVectorType<Coord, PointType, 1>;

// One double as a default stream writes it, inside parentheses.
std::string streamed(double d) {
  // The parentheses make the result comparable as a whole with the text of a one-element vector.
  std::ostringstream os;
  os << '(' << d << ')';
  return os.str();
}

TEST(VectorTextWriter, WritesElementsJoinedByCommaSpaceInsideParentheses) {
  EXPECT_EQ(DoubleTraits::toString({}), "()");
  EXPECT_EQ(DoubleTraits::toString({1.5, 2, 0.25}), "(1.5, 2, 0.25)");
  EXPECT_EQ(DoubleTraits::toString({1.0 / 3}), "(0.333333)");
  // Six significant digits are kept, and the exponent form starts below 0.0001 and from a million
  // up: 123456 stays plain, while 1234567 becomes 1.23457e+06.
  EXPECT_EQ(DoubleTraits::toString({1e-5, 123456, 1234567, -0.0001, 1e100}),
            "(1e-05, 123456, 1.23457e+06, -0.0001, 1e+100)");
  EXPECT_EQ(CoordTraits::toString({}), "()");
  // Components are joined by a bare comma, elements by a comma and a space.
  EXPECT_EQ(CoordTraits::toString({Coord(1, 2, 3), Coord(4.5f, 0, -1)}), "((1,2,3), (4.5,0,-1))");
  // Components are widened to double before writing.
  EXPECT_EQ(CoordTraits::toString({Coord(0.1f, 1e7f, -2.5e-6f)}), "((0.1,1e+07,-2.5e-06))");
}

// The fast writer must give exactly what a default-configured stream gives, for every double.
TEST(VectorTextWriter, DoublesMatchTheDefaultStreamForManyValues) {
  // Hand-picked edges come first. For example, 999999.4 is written as 999999, but 999999.5 rounds
  // up to 1e+06 and so also changes form.
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                0.1,
                                999999.4,
                                999999.5,
                                9999995,
                                0.0001,
                                0.00009999995,
                                1e-5,
                                123456.5,
                                2.5e-308,
                                4.9e-324,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  // The fixed seed makes the generator yield the same bits on every run, so a mismatch can be
  // reproduced.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = rng();
    double d;
    // The random bits are copied, not converted, so they become the double's sign, exponent and
    // fraction. This spreads the values over the whole exponent range and leaves ordinary
    // magnitudes rare, which is why the next loops add those.
    std::memcpy(&d, &bits, sizeof d);
    values.push_back(d);
  }
  std::uniform_real_distribution<double> near(-1000, 1000);
  for (int i = 0; i < 200000; ++i) values.push_back(near(rng));
  // Rounding to float and widening again gives doubles that carry only float precision.
  for (int i = 0; i < 100000; ++i) values.push_back(static_cast<float>(near(rng)));
  std::uniform_real_distribution<double> exponent(-25, 32);
  // Drawing the exponent rather than the value spreads the magnitudes evenly from 1e-25 to 1e32,
  // with alternating signs.
  for (int i = 0; i < 300000; ++i) values.push_back((i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng)));
  // Exact midpoints between two 6-digit values, and their neighbours.
  for (double tie : {1234565.0, 100000.5, 999999.5, 0.5, 2.5, 1.0000005e6, 0.0001234565, 8.5e-5}) {
    values.push_back(tie);
    // All ties are positive, so stepping towards 0 and towards 1e300 gives the adjacent doubles
    // below and above. Around 1234565 the lower one must give 1.23456e+06 and the upper one
    // 1.23457e+06.
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(std::nextafter(tie, 1e300));
  }
  // The range passes both ends of double on purpose: 1e-330 underflows to zero and 1e310 overflows
  // to infinity. The factor 9.999995 lies where rounding to six digits may carry into the next
  // power of ten.
  for (int e = -330; e <= 310; ++e) {
    values.push_back(std::pow(10.0, e));
    values.push_back(9.999995 * std::pow(10.0, e));
    values.push_back(-5.0000005 * std::pow(10.0, e));
  }
  std::size_t mismatches = 0;
  for (double d : values) {
    const std::string expected = streamed(d);
    const std::string got = DoubleTraits::toString({d});
    // The counter rises only on a mismatch, and just the first nine are printed in full, so a
    // broken writer does not flood the log. Hexfloat shows the exact double.
    if (got != expected && ++mismatches < 10) ADD_FAILURE() << std::hexfloat << d << ": " << got << " vs " << expected;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(VectorTextWriter, AStreamWithItsOwnFormattingKeepsIt) {
  std::ostringstream plain;
  DoubleTraits::writeVector(plain, {1.0 / 3, 2});
  EXPECT_EQ(plain.str(), "(0.333333, 2)");
  std::ostringstream precise;
  precise << std::setprecision(10);
  // Precision is an upper limit in this format, so 1/3 gets ten digits while 2 is still written as
  // 2.
  DoubleTraits::writeVector(precise, {1.0 / 3, 2});
  EXPECT_EQ(precise.str(), "(0.3333333333, 2)");
  std::ostringstream fixed;
  // With fixed notation the precision counts decimals, and the setting has to reach the components
  // inside each point.
  fixed << std::fixed << std::setprecision(1);
  CoordTraits::writeVector(fixed, {Coord(1, 2, 3)});
  EXPECT_EQ(fixed.str(), "((1.0,2.0,3.0))");
}

// The value is compared only for accepted texts; in refused rows it is an empty placeholder.
struct TextCase {
  const char* text;
  bool accepted;
  Doubles value;
};

TEST(VectorTextReader, DefaultCharactersOnDoubles) {
  // Whitespace may surround every token, but it does not replace a separator, so "(1 2)" is
  // refused. Reading ends at the closing parenthesis, which is why "(1)tail ignored" is accepted.
  // A number beyond the range of double, such as 1e400, refuses the whole text.
  const std::vector<TextCase> cases = {
      {"()", true, {}},
      {"( )", true, {}},
      {" \t\n( \r\n )", true, {}},
      {"(1.5, 2, 0.25)", true, {1.5, 2, 0.25}},
      {"(1.5,2,0.25)", true, {1.5, 2, 0.25}},
      {"(\n1.5\n,\n2\n,\n0.25\n)", true, {1.5, 2, 0.25}},
      {"\v(\f-1e3 ,+4 )", true, {-1000, 4}},
      {"(0.333333)", true, {0.333333}},
      {"(1)tail ignored", true, {1}},
      {"(1))", true, {1}},
      {"", false, {}},
      {"   ", false, {}},
      {"1, 2", false, {}},
      {"[1]", false, {}},
      {"(1,)", false, {}},
      {"(,1)", false, {}},
      {"(1,,2)", false, {}},
      {"(1 2)", false, {}},
      {"(1", false, {}},
      {"(1,", false, {}},
      {"(", false, {}},
      {"(abc)", false, {}},
      {"(1e400)", false, {}},
      {"((1,2,3))", false, {}},
  };
  for (const auto& c : cases) {
    Doubles v;
    EXPECT_EQ(DoubleTraits::fromString(v, c.text), c.accepted) << '"' << c.text << '"';
    if (c.accepted) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(VectorTextReader, DefaultCharactersOnPoints) {
  struct PointCase {
    const char* text;
    bool accepted;
    Points value;
  };
  // The rules for whitespace, separators and trailing text hold for points too, and a point with
  // only two components is refused.
  const std::vector<PointCase> cases = {
      {"()", true, {}},
      {"((1,2,3), (4.5,0,-1))", true, {Coord(1, 2, 3), Coord(4.5f, 0, -1)}},
      {"( ( 1 , 2 , 3 ) ,\n( 4,5,6 ) )", true, {Coord(1, 2, 3), Coord(4, 5, 6)}},
      {"((1,2,3))garbage", true, {Coord(1, 2, 3)}},
      // An element must begin with "(" even where the element reader could cope.
      {"(1,2,3)", false, {}},
      {"( 1 )", false, {}},
      {"((1,2))", false, {}},
      {"((1,2,3),)", false, {}},
      {"(,(1,2,3))", false, {}},
      {"((1,2,3)(4,5,6))", false, {}},
      {"((1,2,3)", false, {}},
      {"((1e39,0,0))", false, {}}, // beyond the float range
  };
  for (const auto& c : cases) {
    Points v;
    EXPECT_EQ(CoordTraits::fromString(v, c.text), c.accepted) << '"' << c.text << '"';
    if (c.accepted) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(VectorTextReader, CallerChosenCharacters) {
  struct CharCase {
    const char* text;
    char open, sep, close;
    bool accepted;
    Doubles value;
  };
  // A zero means that no such character is expected. Without an opening one, the list starts at
  // once, so an empty text is an empty vector; without a closing one, it runs to the end of the
  // stream. In "<1|2|" the bar after 1 is already taken as the closing character, so the result is
  // {1} and the 2 is not part of it.
  const std::vector<CharCase> cases = {
      {"1;2;3", 0, ';', 0, true, {1, 2, 3}},
      {" 1 ; 2 ;3 ", 0, ';', 0, true, {1, 2, 3}},
      {"", 0, ';', 0, true, {}},
      {"  \n", 0, ';', 0, true, {}},
      {"1;2;", 0, ';', 0, false, {}},
      {";1", 0, ';', 0, false, {}},
      {"1 2", 0, ';', 0, false, {}},
      // Without an opening character, a closing character can only fail.
      {"1;2]", 0, ';', ']', false, {}},
      {"1;2", 0, ';', ']', false, {}},
      {"]", 0, ';', ']', false, {}},
      {"[1|2]", '[', '|', ']', true, {1, 2}},
      {"[1|2", '[', '|', 0, true, {1, 2}},
      {"[]", '[', '|', ']', true, {}},
      {"(1,2)", '[', '|', ']', false, {}},
      // Closing is tested before the separator.
      {"<1|", '<', '|', '|', true, {1}},
      {"<1|2|", '<', '|', '|', true, {1}},
      {"<|", '<', '|', '|', true, {}},
  };
  for (const auto& c : cases) {
    std::istringstream is(c.text);
    Doubles v;
    // The characters are passed in the order open, separator, close.
    EXPECT_EQ(DoubleTraits::readVector(is, v, c.open, c.sep, c.close), c.accepted) << '"' << c.text << '"';
    if (c.accepted) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(VectorTextReader, WrittenTextReadsBackToTheSixDigitValues) {
  // Only values that fit in six significant digits survive unchanged: 1/3 comes back as 0.333333
  // and -123456789 as -1.23457e8.
  const Doubles original = {1.5, 2, 0.25, 1.0 / 3, -123456789, 6.02214076e23, 1e-300};
  Doubles back;
  ASSERT_TRUE(DoubleTraits::fromString(back, DoubleTraits::toString(original)));
  EXPECT_EQ(back, (Doubles{1.5, 2, 0.25, 0.333333, -1.23457e8, 6.02214e23, 1e-300}));

  // These components all fit in six digits, so each float must come back exactly, even 1e-3f,
  // which has no exact binary form.
  const Points points = {Coord(1.25f, -7, 1e-3f), Coord(100000, 0.5f, 3)};
  Points pointsBack;
  ASSERT_TRUE(CoordTraits::fromString(pointsBack, CoordTraits::toString(points)));
  // A wrong size has to end the test here, because the loop below indexes both points.
  ASSERT_EQ(pointsBack.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i)
    for (unsigned int k = 0; k < 3; ++k) EXPECT_EQ(pointsBack[i][k], points[i][k]);
}

class VectorTextSetters : public ::testing::Test {
protected:
  SmallGraph sg;
  // The property pointers are initialised from the graph, so the graph member must stay declared
  // above them.
  DoubleVectorProperty* doubles = sg.graph->getLocalProperty<DoubleVectorProperty>("d");
  CoordVectorProperty* points = sg.graph->getLocalProperty<CoordVectorProperty>("p");
  RecordingListener listener;

  void SetUp() override {
    // Node 0 and edge 0 get values before the listener is attached, so the recorded events start
    // empty and tests can tell whether these values were touched.
    doubles->setNodeValue(sg.n[0], {9});
    doubles->setEdgeValue(sg.e[0], {8});
    doubles->addListener(&listener);
    // One listener serves both properties, so their notifications end up in a single list in call
    // order.
    points->addListener(&listener);
  }
};

TEST_F(VectorTextSetters, GettersWriteTheTextForm) {
  points->setNodeValue(sg.n[1], {Coord(1, 2, 3), Coord(4.5f, 0, -1)});
  // This changes the default as well as the edges, so edge 2 and the default give the same text
  // below, while node 2, which was not set, still shows the empty default.
  points->setAllEdgeValue({Coord(0, 0, 0)});
  EXPECT_EQ(points->getNodeStringValue(sg.n[1]), "((1,2,3), (4.5,0,-1))");
  EXPECT_EQ(points->getNodeStringValue(sg.n[2]), "()");
  EXPECT_EQ(points->getEdgeStringValue(sg.e[2]), "((0,0,0))");
  EXPECT_EQ(points->getEdgeDefaultStringValue(), "((0,0,0))");
  EXPECT_EQ(doubles->getNodeDefaultStringValue(), "()");
  EXPECT_EQ(doubles->getEdgeStringValue(sg.e[0]), "(8)");
}

TEST_F(VectorTextSetters, AcceptedTextsGoThroughTheSetters) {
  EXPECT_TRUE(doubles->setNodeStringValue(sg.n[1], "(1.5, 2)"));
  // Edge 1 already holds an empty vector, yet the setter still notifies before and after.
  EXPECT_TRUE(doubles->setEdgeStringValue(sg.e[1], "()"));
  EXPECT_TRUE(doubles->setNodeStringValueAsVector(sg.n[2], "1;2;3", 0, ';', 0));
  // A space does not work as the separator here. The refused call leaves no line in the expected
  // events; the same points separated by a slash are accepted next.
  EXPECT_TRUE(points->setEdgeStringValueAsVector(sg.e[3], "[(1,2,3) (4,5,6)]", '[', ' ', ']') == false);
  EXPECT_TRUE(points->setEdgeStringValueAsVector(sg.e[3], "[(1,2,3)/(4,5,6)]", '[', '/', ']'));
  // Restricted to the sub-graph, the call reaches only edge 1 and is reported as a change of that
  // edge, not of all edges.
  EXPECT_TRUE(doubles->setAllEdgeStringValue("(7)", sg.sub));
  EXPECT_TRUE(doubles->setAllNodeStringValue("(4)"));
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"before node 1 ()", "after node 1 (1.5, 2)", "before edge 1 ()", "after edge 1 ()",
                                      "before node 2 ()", "after node 2 (1, 2, 3)", "before edge 3 ()",
                                      "after edge 3 ((1,2,3), (4,5,6))", "before edge 1 ()", "after edge 1 (7)",
                                      "before all nodes ()", "after all nodes (4)"}));
  // Setting all nodes replaced the 9 from the fixture, while edge 0 lies outside the sub-graph and
  // keeps its 8.
  EXPECT_EQ(doubles->getNodeValue(sg.n[0]), Doubles{4});
  EXPECT_EQ(doubles->getEdgeValue(sg.e[0]), Doubles{8});
}

TEST_F(VectorTextSetters, ARefusedTextChangesNothingAndNotifiesNothing) {
  // The texts fail at different points, some only after a valid first number, so a setter that
  // stored elements while parsing would be caught.
  for (const char* text : {"(1,)", "(1", "", "1", "(1 2)", "((1,2,3))"}) {
    EXPECT_FALSE(doubles->setNodeStringValue(sg.n[0], text)) << text;
    EXPECT_FALSE(doubles->setEdgeStringValue(sg.e[0], text)) << text;
    EXPECT_FALSE(doubles->setAllNodeStringValue(text)) << text;
    EXPECT_FALSE(doubles->setAllEdgeStringValue(text, sg.sub)) << text;
    EXPECT_FALSE(doubles->setNodeStringValueAsVector(sg.n[0], text, '(', ',', ')')) << text;
    EXPECT_FALSE(doubles->setEdgeStringValueAsVector(sg.e[0], text, '(', ',', ')')) << text;
  }
  for (const char* text : {"(1,2,3)", "((1,2,3)", "((1,2,3),)", "((1,2))"}) {
    EXPECT_FALSE(points->setNodeStringValue(sg.n[0], text)) << text;
    EXPECT_FALSE(points->setAllEdgeStringValue(text)) << text;
  }
  // The same holds for caller-chosen characters: a trailing separator is refused, and so is a
  // closing character without an opening one.
  EXPECT_FALSE(doubles->setNodeStringValueAsVector(sg.n[0], "1;2;", 0, ';', 0));
  EXPECT_FALSE(doubles->setNodeStringValueAsVector(sg.n[0], "1;2", 0, ';', ')'));
  // Not even a "before" line may appear, so the text has to be parsed completely before the setter
  // is called.
  EXPECT_TRUE(listener.events.empty());
  EXPECT_EQ(doubles->getNodeValue(sg.n[0]), Doubles{9});
  EXPECT_EQ(doubles->getEdgeValue(sg.e[0]), Doubles{8});
  EXPECT_TRUE(doubles->getNodeDefaultValue().empty());
  // Node 0 is still the only node with a value of its own, so no other node was touched.
  EXPECT_EQ(doubles->numberOfNonDefaultValuatedNodes(), 1u);
}

} // namespace

namespace {

// A locale writing decimal commas, as a host program may install globally.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(VectorTextWriterLocale, TheGlobalLocaleIsHonouredLikeAFreshStreamWould) {
  // The locale takes over the new facet and deletes it when no locale uses it any more. The call
  // returns the former global locale, which is needed for the restore below.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const std::string text = DoubleTraits::toString({1.5, 2});
  // A stream takes the global locale when it is constructed, so this one must be created before
  // the old locale is put back.
  std::ostringstream fresh;
  fresh << 1.5;
  // Restored before the checks, so neither their messages nor later tests run with decimal commas.
  std::locale::global(previous);
  EXPECT_EQ(fresh.str(), "1,5");
  // The decimal comma and the separator now look alike; only the space after the separator tells
  // them apart.
  EXPECT_EQ(text, "(1,5, 2)");
  // Writing again after the restore shows that the writer follows the current global locale and
  // does not hold on to an earlier one.
  EXPECT_EQ(DoubleTraits::toString({1.5, 2}), "(1.5, 2)");
}

} // namespace
