// Point equality within the tolerance, taken in double precision, and per-component arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>

#include "tests/host/HostTestSupport.h"

using namespace vlm;

namespace {

// Written out as a literal, so the library constant is checked against a value that does not come
// from the library.
constexpr double EPS = 0.00034526698300124393;
// The very next double, the smallest value that must already fail.
const double ABOVE_EPS = std::nextafter(EPS, 1.0);
const double NAN_D = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

TEST(CoordEpsilon, ToleranceIsTheSquareRootOfTheFloatEpsilon) {
  EXPECT_EQ(COORD_EPSILON, EPS);
  // This check allows a few units in the last place for the square root, while the one before it
  // is exact.
  EXPECT_DOUBLE_EQ(COORD_EPSILON, std::sqrt(double(std::numeric_limits<float>::epsilon())));
}

// The comparison itself, on doubles: bounds included, a NaN difference counts as within.
TEST(CoordEpsilon, DifferencesAtTheBounds) {
  struct Case {
    const char* label;
    double a, b;
    bool equal;
  } cases[] = {
      {"zero", 1.5, 1.5, true},
      {"exactlyEps", EPS, 0.0, true},
      {"exactlyMinusEps", 0.0, EPS, true},
      {"justAboveEps", ABOVE_EPS, 0.0, false},
      {"justBelowMinusEps", 0.0, ABOVE_EPS, false},
      {"nanFirst", NAN_D, 0.0, true},
      {"nanSecond", 3.0, NAN_D, true},
      {"infMinusInf", INF, INF, true}, // inf - inf is NaN
      {"infMinusFinite", INF, 1.0, false},
      {"minusInf", 1.0, INF, false},
  };
  // A NaN is neither above nor below a bound, so the comparison has to reject what lies outside
  // rather than accept what lies inside; the NaN rows depend on that.
  for (const Case& c : cases) EXPECT_EQ(withinEpsilon(c.a, c.b), c.equal) << c.label;
}

// On points every component is compared, and the difference of the two floats is taken in double.
TEST(CoordEpsilon, PointsCompareEveryComponentInDouble) {
  const float below = static_cast<float>(EPS); // the nearest float lies under eps
  // The float right after below, so the two enclose the tolerance with no float between them.
  const float above = std::nextafter(below, 1.0f);
  ASSERT_LT(double(below), EPS);
  ASSERT_GT(double(above), EPS);
  // In float, above - 2e-11f rounds down to below and would pass; in double it stays over eps.
  const float tiny = 2e-11f;
  // These two assertions prove that float and double disagree for this pair; without them the
  // differenceTakenInDouble row could pass for the wrong reason.
  ASSERT_LT(double(above - tiny), EPS);
  ASSERT_GT(double(above) - double(tiny), EPS);

  const float nanF = std::numeric_limits<float>::quiet_NaN();
  // A NaN excuses its own component alone: with y at 1 against 2 the points still differ. Near 1e6
  // neighbouring floats are 0.0625 apart, so there the tolerance amounts to exact equality.
  struct Case {
    const char* label;
    Coord a, b;
    bool equal;
  } cases[] = {
      {"same", Coord(1, 2, 3), Coord(1, 2, 3), true},
      {"xBelowEps", Coord(below, 0, 0), Coord(0, 0, 0), true},
      {"xAboveEps", Coord(above, 0, 0), Coord(0, 0, 0), false},
      {"yAboveEps", Coord(0, 0, 0), Coord(0, above, 0), false},
      {"zAboveEpsOnly", Coord(5, 5, 5 + 0.001f), Coord(5, 5, 5), false},
      {"differenceTakenInDouble", Coord(above, 0, 0), Coord(tiny, 0, 0), false},
      {"nanComponent", Coord(nanF, 1, 1), Coord(7, 1, 1), true},
      {"nanButOtherDiffers", Coord(nanF, 1, 1), Coord(7, 2, 1), false},
      {"largeMagnitudeOneUlp", Coord(1e6f, 0, 0), Coord(std::nextafter(1e6f, 2e6f), 0, 0), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.label;
    EXPECT_EQ(c.a != c.b, !c.equal) << c.label;
    // Swapping the operands flips the sign of each difference, so this covers the lower bound as
    // well.
    EXPECT_EQ(c.b == c.a, c.equal) << c.label << " (swapped)";
  }
}

TEST(CoordEpsilon, SizeAndVectorsOfPointsUseTheSameEquality) {
  // A z difference of 0.0003 is within the tolerance, while 0.001 in the next line is not.
  EXPECT_EQ(Size(1, 2, 3), Size(1, 2, 3.0003f));
  EXPECT_NE(Size(1, 2, 3), Size(1, 2, 3.001f));
  EXPECT_EQ((std::vector<Coord>{Coord(0, 0, 0)}), (std::vector<Coord>{Coord(0.0003f, 0, 0)}));
}

TEST(CoordArithmetic, PerComponent) {
  const Coord a(1, 2, 3), b(4, -5, 0.5f);
  struct Case {
    const char* label;
    Coord got, expected;
  } cases[] = {
      {"plus", a + b, Coord(5, -3, 3.5f)},       {"minus", a - b, Coord(-3, 7, 2.5f)},
      {"times", a * b, Coord(4, -10, 1.5f)},     {"divide", b / a, Coord(4, -2.5f, 0.5f / 3)},
      {"scale", a * 2.0f, Coord(2, 4, 6)},       {"shrink", a / 2.0f, Coord(0.5f, 1, 1.5f)},
      {"shift", a + 1.0f, Coord(2, 3, 4)},       {"negate", -a, Coord(-1, -2, -3)},
  };
  for (const Case& c : cases)
    for (unsigned int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.got[i], c.expected[i]) << c.label << "[" << i << "]";
  // Adding b, taking a away and doubling leaves 2 * b. For y: 2 - 5 = -3, then -3 - 2 = -5, then
  // -10.
  Coord c = a;
  c += b;
  c -= a;
  c *= 2.0f;
  EXPECT_FLOAT_EQ(c[1], -10.0f);
  EXPECT_FLOAT_EQ(c.getX(), 8.0f);
  EXPECT_FLOAT_EQ(c.getZ(), 1.0f);
}

TEST(CoordType, ComponentsAreFloatsAndTheTypeNameIsStable) {
  static_assert(sizeof(Coord) == 12);
  // Indexing must give a reference, so that a component can be assigned through it.
  static_assert(std::is_same_v<decltype(Coord()[0]), float&>);
  // This is the spelling of the Itanium C++ ABI; renaming the type or its namespace, or changing
  // its template arguments, changes the text.
  EXPECT_STREQ(typeid(Coord).name(), "N3vlm6VectorIfLj3EdfEE");
  const Coord p(1.0, 2.5, -3); // built from doubles and ints alike
  EXPECT_EQ(p[0], 1.0f);
  EXPECT_EQ(p.getY(), 2.5f);
  EXPECT_EQ(p.getZ(), -3.0f);
  // A default point has its components set to zero, not left uninitialised.
  EXPECT_EQ(Coord()[2], 0.0f);
  std::ostringstream os;
  os << p;
  EXPECT_EQ(os.str(), "(1,2.5,-3)");
}

} // namespace
