// Number formatting, escaping and the tree indexes the writers share.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "engine/text/NumberFormat.h"
#include "engine/text/WeightUnit.h"
#include "engine/text/TextEscape.h"
#include "engine/tree/ParentTable.h"
#include "engine/tree/TreeIndex.h"
#include "properties/DoubleText.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

// The formatter writes no terminating zero and returns the end of its text, so the string is built
// from the two pointers.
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
  // T is passed on as it is, so a float reaches the float form of formatJsonNumber and is not
  // widened to a double first.
  char buf[MAX_NUMBER_CHARS];
  return std::string(buf, formatJsonNumber(buf, v));
}

// A value that rounds to zero loses its sign: -0.004 gives "0", while -0.005 gives "-0.01". A
// carry may run into the whole part: 99.96 to one decimal becomes 100.0 and then "100". Very large
// values keep their zeros, so 1e20 ends in ".00" where 2.0 gives just "2".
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
  // A fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> d(-5000, 5000);
  for (int i = 0; i < 20000; ++i) {
    const double v = d(rng);
    const double back = std::strtod(fixed(v, 2).c_str(), nullptr);
    // Two decimals can be off by at most half of the last one, 0.005. The 1e-9 leaves room for the
    // binary rounding of the values and of their difference.
    EXPECT_LE(std::fabs(back - v), 0.005 + 1e-9) << v;
  }
}

TEST(NumberFormat, ShortestReadsBackExactlyAndNonFiniteIsNull) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 20000; ++i) {
    // Random bits rather than random values: every exponent is equally likely, so tiny and huge
    // numbers come up as often as ordinary ones. The patterns that are infinite or NaN are skipped
    // by the isfinite checks.
    const std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    float f;
    const std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 17);
    std::memcpy(&f, &fbits, sizeof f);
    if (std::isfinite(d)) {
      const std::string s = shortest(d);
      double back = 0;
      // from_chars rounds correctly and ignores the locale, so a difference can only come from the
      // text.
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
  // Widened to a double, 0.1f would need 0.10000000149011612; as a float it is just "0.1".
  EXPECT_EQ(shortest(0.1f), "0.1");
  EXPECT_EQ(shortest(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(shortest(HUGE_VALF), "null");
  EXPECT_EQ(shortest(-HUGE_VALF), "null");
  EXPECT_EQ(shortest(std::numeric_limits<float>::quiet_NaN()), "null");
  EXPECT_EQ(shortest(-HUGE_VAL), "null");
  EXPECT_EQ(shortest(0.0f), "0");
  // The sign of zero is pinned by its text, because -0.0 == 0.0 and reading the number back could
  // not tell them apart.
  EXPECT_EQ(shortest(-0.0f), "-0");
  EXPECT_EQ(shortest(-0.0), "-0");
}

// formatShortest spells every number as std::to_chars does, byte for byte: pinned texts for the
// cases where a formatter goes wrong (the ends of the range, subnormals, whole numbers past the
// precision written out exactly, the switch between the fixed and the exponent form), then a
// sample of every kind of float and double. bench/numbers' check_shortest compares all floats.
template <typename T>
bool shortestAsToChars(T v, std::string* ours, std::string* theirs) {
  // Buffers of exactly the promised room: the sanitizer build sees any write past it.
  char a[MAX_NUMBER_CHARS], b[MAX_NUMBER_CHARS];
  // The two texts are compared by length first, so memcmp reads only bytes that both calls have
  // written. ours and theirs are filled only when the texts differ; after a match they keep
  // whatever they held.
  const char* aEnd = formatShortest(a, v);
  const char* bEnd = std::to_chars(b, b + sizeof b, v).ptr;
  if (aEnd - a == bEnd - b && std::memcmp(a, b, static_cast<std::size_t>(aEnd - a)) == 0) return true;
  *ours = std::string(static_cast<const char*>(a), aEnd);
  *theirs = std::string(static_cast<const char*>(b), bEnd);
  return false;
}

// Each pinned value is checked twice, against std::to_chars and against the text in the table. The
// fixed form wins when it is no longer than the exponent form: 0.001 and 1e-03 both take five
// characters, so "0.001" stays, while 0.0001 takes six and gives way to "1e-04".
TEST(NumberFormat, ShortestSpelledAsToChars) {
  struct FloatCase {
    float v;
    const char* text;
  } floats[] = {
      {0.0f, "0"}, {-0.0f, "-0"}, {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"}, {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {123456790528.0f, "123456790528"}, {1e10f, "1e+10"}, {0.001f, "0.001"}, {1e-4f, "1e-04"},
      {1.5e-4f, "0.00015"}, {16777218.0f, "16777218"}, {33554448.0f, "33554448"}, {-7.038531e-26f, "-7.038531e-26"},
      {0.3f, "0.3"}, {1.0f / 3, "0.33333334"}, {120000.0f, "120000"}, {1e6f, "1e+06"}, {2.5e6f, "2500000"},
      {-149.99998f, "-149.99998"}, {HUGE_VALF, "inf"}, {-HUGE_VALF, "-inf"},
      // Below 2^21 the fast way: ties to even both ways, rounding into a tenth digit, where
      // "0.00ddd" gives way to the exponent form, tiny values, and whole numbers.
      {0.00244140625f, "0.0024414062"}, {0.00341796875f, "0.0034179688"}, {31419.0625f, "31419.062"},
      {-31419.1875f, "-31419.188"}, {9.99999975e-06f, "1e-05"}, {9.99999997e-07f, "1e-06"},
      {0.099999994f, "0.099999994"}, {0.0015f, "0.0015"}, {1.25e-4f, "0.000125"},
      {0.00012345678f, "0.00012345678"}, {9.999999e-05f, "9.999999e-05"}, {-8.742278e-08f, "-8.742278e-08"},
      {3e-38f, "3e-38"}, {1234567.0f, "1234567"}, {2097151.0f, "2097151"}, {999999.94f, "999999.94"},
  };
  // The same length rule holds for doubles: 1.2345678901234567e21 takes 22 characters either way,
  // so it is written out in full with its exact digits. 9007199254740993 is 2^53 + 1, which no
  // double holds, so the literal itself is already ...992.
  struct DoubleCase {
    double v;
    const char* text;
  } doubles[] = {
      {0.0, "0"}, {-0.0, "-0"}, {std::numeric_limits<double>::denorm_min(), "5e-324"}, {5e-310, "5e-310"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {2.2250738585072009e-308, "2.225073858507201e-308"}, {1e23, "1e+23"}, {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"}, {-1.0 / 3, "-0.3333333333333333"},
      {1.2345678901234567e21, "1234567890123456774144"}, {9007199254740993.0, "9007199254740992"},
      {1152921504606846976.0, "1152921504606846976"}, {1e21, "1e+21"}, {1e22, "1e+22"}, {1e100, "1e+100"},
      {123456.0, "123456"}, {-1.5, "-1.5"}, {100.0, "100"}, {1200000.0, "1200000"}, {1e6, "1e+06"},
      {1e-5, "1e-05"}, {1.5e-5, "1.5e-05"}, {-HUGE_VAL, "-inf"},
      // Below 2^50 and not whole, the fast way: ties to even both ways, label sizes, the
      // notation boundaries, three-digit exponents.
      {1024.00006103515625, "1024.0000610351562"}, {1024.00018310546875, "1024.0001831054688"},
      {2.955618417317872e-05, "2.955618417317872e-05"}, {0.00023428284695752854, "0.00023428284695752854"},
      {1e-4, "1e-04"}, {0.00012, "0.00012"}, {9.999999999999999e-05, "9.999999999999999e-05"},
      {0.09999999999999999, "0.09999999999999999"}, {-1.5e-100, "-1.5e-100"}, {1e-300, "1e-300"},
      {1125899906842623.5, "1125899906842623.5"},
  };
  std::string ours, theirs;
  for (const FloatCase& c : floats) {
    EXPECT_TRUE(shortestAsToChars(c.v, &ours, &theirs)) << ours << " vs " << theirs;
    char buf[MAX_NUMBER_CHARS];
    EXPECT_EQ(std::string(buf, formatShortest(buf, c.v)), c.text);
  }
  for (const DoubleCase& c : doubles) {
    EXPECT_TRUE(shortestAsToChars(c.v, &ours, &theirs)) << ours << " vs " << theirs;
    char buf[MAX_NUMBER_CHARS];
    EXPECT_EQ(std::string(buf, formatShortest(buf, c.v)), c.text);
  }

  // Every mismatch is counted, but only the first ten are printed, so a broken formatter does not
  // flood the log with millions of lines.
  int mismatches = 0;
  // The parameter is auto so that floats and doubles each reach their own formatter.
  auto compare = [&](auto v) {
    if (!shortestAsToChars(v, &ours, &theirs) && ++mismatches <= 10) ADD_FAILURE() << ours << " vs " << theirs;
  };
  // Every 257th float bit pattern: all exponents, signs and many significands.
  for (std::uint64_t b = 0; b < (std::uint64_t{1} << 32); b += 257) compare(std::bit_cast<float>(static_cast<std::uint32_t>(b)));
  std::mt19937_64 rng(17);
  // Infinities and NaNs turn up here as well. They need no special case, since texts are compared
  // and not values.
  for (int i = 0; i < 2'000'000; ++i) compare(std::bit_cast<double>(rng()));
  // The smallest subnormals; floats at and next to every power of two, where the spacing changes.
  for (std::uint32_t c = 1; c < 1000; ++c) {
    // A small integer taken as a bit pattern is that many times the smallest subnormal: c = 1 is
    // 1e-45 as a float and 5e-324 as a double below.
    compare(std::bit_cast<float>(c));
    compare(std::bit_cast<double>(std::uint64_t{c}));
  }
  // e << 23 sets the exponent field and leaves the fraction zero, which is a power of two for e of
  // 1 and up. For e = 0 the three patterns are zero, the smallest subnormal and, as the unsigned
  // subtraction wraps, 0xFFFFFFFF, a NaN.
  for (std::uint32_t e = 0; e < 255; ++e)
    for (std::uint32_t b : {e << 23, (e << 23) + 1, (e << 23) - 1}) compare(std::bit_cast<float>(b));
  // Doubles of every exponent with few significant bits, and whole numbers of every length.
  for (int e = -1074; e <= 1023; ++e)
    for (std::uint64_t m : {1u, 3u, 5u, 7u, 255u}) compare(std::ldexp(static_cast<double>(m), e));
  // From 2^53 on, doubles are 2 apart, so odd n are rounded on conversion. The window of 1000 on
  // each side covers both spacings.
  for (std::uint64_t n = (std::uint64_t{1} << 53) - 1000; n < (std::uint64_t{1} << 53) + 1000; ++n)
    compare(static_cast<double>(n));
  for (double n = 199'999'000; n < 200'001'000; ++n) compare(n);
  // Shifting 64 random bits right by 0 to 63 places gives whole numbers of every length, short
  // ones as often as long ones.
  for (int i = 0; i < 100'000; ++i) compare(static_cast<double>(rng() >> (rng() % 64)));
  EXPECT_EQ(mismatches, 0);
}

// Three significant digits at most: 12.34 MiB shows as 12.3 and 123.4 as 123. The unit is chosen
// with rounding in mind: 1048575 bytes are 1023.999 KiB, which would round to 1024 KiB, so the
// text moves on to "1 MiB".
TEST(NumberFormat, BytesForPeople) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0 B"},           {512, "512 B"},         {1023, "1023 B"},      {1024, "1 KiB"},
               {1536, "1.5 KiB"},    {12.34 * 1048576, "12.3 MiB"}, {123.4 * 1048576, "123 MiB"},
               {1048575, "1 MiB"},   {3.0 * 1099511627776.0, "3 TiB"}};
  for (const Case& c : cases) EXPECT_EQ(bytes(c.v), c.text) << c.v;
}

// Every formatter that writes into a fixed room, with the values at the ends of the double:
// each writes into a heap block of exactly the room it promises (the sanitizer build sees any
// byte past it) and must end inside it, in any build. A byte formatter given 1e60 B wrote 44
// bytes into 40, and the SVG got the stack that followed.
TEST(NumberFormat, EveryFormatterFitsItsRoomForEveryDouble) {
  const double max = std::numeric_limits<double>::max(), min = std::numeric_limits<double>::min();
  const double tiny = std::numeric_limits<double>::denorm_min(), nan = std::numeric_limits<double>::quiet_NaN();
  // One step below the smallest normal double; the subtraction is exact because both are multiples
  // of tiny.
  const double largestSubnormal = min - tiny;
  // The formatters leave plain digits at different points. Fixed text still writes -9.5e20 in full
  // and turns to an exponent at 1e21. Bytes have no unit above EiB, so the number in front grows
  // instead: 1e60 / 2^60 gives "8.67e+41 EiB".
  struct Case {
    double v;
    const char* fixed2; // formatFixed(v, 2)
    const char* bytes;
    const char* readable;
    const char* vectorText; // as a stream writes it
  } cases[] = {
      {0.0, "0", "0 B", "0", "0"},
      {-0.0, "0", "0 B", "0", "-0"},
      {tiny, "0", "0 B", "5e-324", "4.94066e-324"},
      {-tiny, "0", "0 B", "-5e-324", "-4.94066e-324"},
      {largestSubnormal, "0", "0 B", "2.22507385851e-308", "2.22507e-308"},
      {min, "0", "0 B", "2.22507385851e-308", "2.22507e-308"},
      {1e15, "1000000000000000.00", "909 TiB", "1,000,000,000,000,000", "1e+15"},
      {-9.5e20, "-950000000000000000000.00", "-824 EiB", "-950,000,000,000,000,000,000", "-9.5e+20"},
      {1e21, "1e+21", "867 EiB", "1e+21", "1e+21"},
      {1e60, "1e+60", "8.67e+41 EiB", "1e+60", "1e+60"},
      {1e308, "1e+308", "8.67e+289 EiB", "1e+308", "1e+308"},
      {-1e308, "-1e+308", "-8.67e+289 EiB", "-1e+308", "-1e+308"},
      {max, "1.7976931348623157e+308", "1.56e+290 EiB", "1.79769313486e+308", "1.79769e+308"},
      {-max, "-1.7976931348623157e+308", "-1.56e+290 EiB", "-1.79769313486e+308", "-1.79769e+308"},
      {HUGE_VAL, "inf", "inf", "inf", "inf"},
      {-HUGE_VAL, "-inf", "-inf", "-inf", "-inf"},
      {nan, "nan", "nan", "nan", "nan"},
      {-nan, "-nan", "-nan", "-nan", "-nan"},
  };
  // The formatter's text, failing the test when it ends outside the room.
  const auto inRoom = [](std::size_t room, double v, auto format) {
    // On the heap and of exactly the promised size, so that a write past the end leaves the block
    // at once instead of landing in a neighbouring variable.
    const std::unique_ptr<char[]> block(new char[room]);
    const char* end = format(block.get(), v);
    EXPECT_TRUE(end >= block.get() && end <= block.get() + room) << v << ": " << end - block.get() << " bytes, room " << room;
    // The expectation above does not stop the test, so the length is clamped to between 0 and
    // room; otherwise building the string after a bad result would itself read outside the block.
    return std::string(block.get(), std::min<std::size_t>(static_cast<std::size_t>(std::max<std::ptrdiff_t>(end - block.get(), 0)), room));
  };
  for (const Case& c : cases) {
    const double v = c.v;
    EXPECT_EQ(inRoom(MAX_NUMBER_CHARS, v, [](char* p, double x) { return formatFixed(p, x, 2); }), c.fixed2) << v;
    EXPECT_EQ(inRoom(MAX_NUMBER_CHARS, v, formatBytes), c.bytes) << v;
    EXPECT_EQ(inRoom(MAX_NUMBER_CHARS, v, formatReadable), c.readable) << v;
    EXPECT_EQ(inRoom(vlm::vectorform::MAX_DOUBLE_CHARS, v, vlm::vectorform::appendDouble), c.vectorText) << v;
    // Only the room is checked in this loop and the calls after it; the returned texts are
    // dropped. The range starts at -1 to include a negative number of decimals.
    for (int decimals = -1; decimals <= 7; ++decimals)
      inRoom(MAX_NUMBER_CHARS, v, [decimals](char* p, double x) { return formatFixed(p, x, decimals); });
    const auto asFloat = [](char* p, double x) { return formatShortest(p, static_cast<float>(x)); };
    const auto asJsonFloat = [](char* p, double x) { return formatJsonNumber(p, static_cast<float>(x)); };
    // Each lambda has a type of its own, and a braced list needs a single one. The unary plus
    // turns them all into the same plain function pointer; without it the loop would not compile.
    for (auto format : {+[](char* p, double x) { return formatShortest(p, x); }, +[](char* p, double x) { return formatJsonNumber(p, x); },
                        +asFloat, +asJsonFloat})
      inRoom(MAX_NUMBER_CHARS, v, format);
    // A whole byte count's longest: the sign and 20 digits.
    inRoom(MAX_NUMBER_CHARS, v, [](char* p, double x) {
      // The double only picks which integer is written: 0 for NaN, the smallest for a negative
      // value, the largest otherwise. It is never converted itself, as that is undefined for
      // values outside the integer's range.
      return formatInteger(p, std::isnan(x) ? 0 : x < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max());
    });
    inRoom(MAX_NUMBER_CHARS, v, formatDecimalBytes);
  }
}

// Weights in a unit of bytes, shown in that unit's family.
TEST(WeightUnit, NamesAndTheNumbersShownInEach) {
  // The weight is a count of the named unit, and the text moves to whichever unit of the same
  // family fits. 5531743 KiB / 1024^2 is 5.3 GiB, whereas 5531743 kB / 1000^2 is 5.5 GB. It also
  // moves down, 0.5 MiB being 512 KiB, and past a rounding: 999.7 MB becomes 1 GB. EB is the last
  // unit here, so 1e12 GB stays at "1000 EB".
  struct Case {
    const char* unit;
    double weight;
    const char* text;
  } cases[] = {
      {"bytes", 1536, "1.5 KiB"},     {"KiB", 5531743, "5.3 GiB"},     {"MiB", 0.5, "512 KiB"},
      {"GiB", 2048, "2 TiB"},         {"kB", 5531743, "5.5 GB"},       {"MB", 999.7, "1 GB"},
      {"GB", 1e12, "1000 EB"},        {"kB", 0.5, "500 B"},           {"GB", 1e290, "1e+281 EB"},
      {"kB", std::nan(""), "nan"},
  };
  for (const Case& c : cases) {
    const std::optional<WeightUnit> unit = weightUnitNamed(c.unit);
    // Has to stop the test here, because the next line dereferences the optional.
    ASSERT_TRUE(unit) << c.unit;
    EXPECT_EQ(weightText(c.weight, *unit), c.text) << c.weight << " " << c.unit;
  }
  EXPECT_EQ(weightText(5531743, PLAIN_NUMBERS), "5,531,743");
  // Names match exactly, case included: "kB" is a unit and "KB" is not. "TB" is refused as well.
  for (const char* wrong : {"", "kib", "KB", "Bytes", "TB"}) EXPECT_FALSE(weightUnitNamed(wrong)) << wrong;
}

// Twelve significant digits are kept. That turns 0.1 + 0.2, stored as 0.30000000000000004, into
// "0.3", and it also replaces the last six digits of 123456789012345678 with zeros. Commas group
// the whole part only, as in "1,234.5678".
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
  // With true as the second argument the number is taken as bytes, and the byte form is used in
  // place of the grouped digits.
  EXPECT_EQ(readableNumber(1536, true), "1.5 KiB");
  // The longest forms fit the room every formatter is given.
  EXPECT_LT(readableNumber(-9.99999999999e20, false).size(), MAX_NUMBER_CHARS);
  EXPECT_LT(readableNumber(-1.23456789012e-6, false).size(), MAX_NUMBER_CHARS);
}

// EF BF BD is U+FFFD, which stands in for whatever XML cannot hold: control characters other than
// tab and line breaks, broken UTF-8 and U+FFFF. A sequence that is cut short, E2 82, gives one
// replacement. Where the second byte is already impossible, as in ED A0 80, each byte gets its
// own, three in all.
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
    // Parsed both as an attribute and as element text, since a bare quote would break only the
    // first.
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

// A field is quoted when it holds a tab or a line break or begins with a quote, and its quotes are
// then doubled; a quote further in changes nothing. The text form also puts an apostrophe before a
// leading =, @ or apostrophe, because spreadsheets read = and @ at the start as a formula. The
// apostrophe goes inside the quotes: "'@SUM(A1)\r".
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
    // Both functions append to what the string holds, so each case starts with two empty ones.
    appendTsvField(field, c.in);
    appendTsvText(text, c.in);
    EXPECT_EQ(field, c.field) << c.in;
    EXPECT_EQ(text, c.text) << c.in;
  }
  // The letters c, a, f, é, the flower and z make six, and the stray byte 0x80 counts as one more.
  EXPECT_EQ(countCharacters("caf\xC3\xA9\xF0\x9F\x8C\xBB\x80z"), 7u);
}

// A graph of `nodes` nodes with the edges made in the order given.
std::unique_ptr<vlm::Graph> graphWithEdges(unsigned nodes, std::initializer_list<std::pair<unsigned, unsigned>> edges) {
  // newGraph hands over a raw pointer, and the unique_ptr takes ownership at once.
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  // A new graph numbers its nodes from 0 in the order they are added, so the numbers in edges can
  // serve directly as node ids.
  for (unsigned i = 0; i < nodes; ++i) g->addNode();
  for (const auto& [from, to] : edges) g->addEdge(vlm::node(from), vlm::node(to));
  return g;
}

TEST(TreeIndex, ChildrenFollowEdgeOrderAndDeepChainsNeedNoRecursion) {
  // Children created out of id order: 0 -> 3, then 0 -> 1, 1 -> 2.
  const std::unique_ptr<vlm::Graph> g = graphWithEdges(4, {{0, 3}, {0, 1}, {1, 2}});
  const TreeIndex index(*g);
  EXPECT_EQ(index.root(), 0u);
  EXPECT_EQ(std::vector<std::uint32_t>(index.children(0).begin(), index.children(0).end()), (std::vector<std::uint32_t>{3, 1}));
  // The whole subtree of a child comes before the next sibling, and siblings follow the order of
  // their edges: 3 before 1, although its id is higher.
  EXPECT_EQ(index.preorder(), (std::vector<std::uint32_t>{0, 3, 1, 2}));
  EXPECT_EQ(index.parent(2), 1u);
  // The root has no parent, which is told by the marker NONE and not by an id.
  EXPECT_EQ(index.parent(0), TreeIndex::NONE);
  EXPECT_EQ(index.depth(2), 2u);

  // Each node's edge made with it, as the readers make them: 0 -> 1, 0 -> 2, 1 -> 3.
  const std::unique_ptr<vlm::Graph> made = graphWithEdges(4, {{0, 1}, {0, 2}, {1, 3}});
  const TreeIndex inOrder(*made);
  EXPECT_EQ(std::vector<std::uint32_t>(inOrder.children(0).begin(), inOrder.children(0).end()), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(inOrder.preorder(), (std::vector<std::uint32_t>{0, 1, 3, 2}));
  EXPECT_TRUE(inOrder.children(2).empty());

  // One level for each node: a visit that recursed would need 200000 nested calls and could run
  // out of stack. last ends as the deepest node, 199999 edges below the root.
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

// The table writers' lighter index must say what TreeIndex says, also where the walk up from a
// node is long, runs into nodes the root does not reach, or meets itself.
TEST(ParentTable, GivesTreeIndexParentsAndDepths) {
  // Edges are pairs of parent and child, given as positions in the list of added nodes.
  struct Case {
    const char* what;
    unsigned nodes;
    std::vector<std::pair<unsigned, unsigned>> edges;
  };
  std::vector<Case> cases = {
      {"a lone root", 1, {}},
      {"children out of id order", 4, {{0, 3}, {0, 1}, {1, 2}}},
      {"parents after their children", 5, {{4, 2}, {2, 0}, {4, 1}, {1, 3}}},
      {"a second tree the root does not reach", 6, {{0, 1}, {2, 3}, {3, 4}, {0, 5}}},
      {"a cycle beside the tree", 4, {{0, 1}, {2, 3}, {3, 2}}},
      {"a cycle and no root", 2, {{0, 1}, {1, 0}}},
  };
  // In the first chain each parent has a lower id than its child. In the second the root is node
  // 199999, so the walk up from node 0, the first id asked about, passes through every other node.
  Case down{"a deep chain down the ids", 200000, {}}, up{"a deep chain up the ids", 200000, {}};
  for (unsigned i = 1; i < 200000; ++i) {
    down.edges.push_back({i - 1, i});
    up.edges.push_back({i, i - 1});
  }
  // Moved, not copied, as each of the two holds 199999 edges.
  cases.push_back(std::move(down));
  cases.push_back(std::move(up));

  const auto expectSame = [](const vlm::Graph& g, const char* what) {
    const TreeIndex index(g);
    // The second table is built with false as its extra argument, and only its parents are
    // compared below, never its depths.
    const ParentTable table(g), parentsOnly(g, false);
    // The loop below asks both indexes about every id up to this count, so it must not run when
    // the counts differ. A failed ASSERT returns from the lambda only, and the remaining cases
    // still run.
    ASSERT_EQ(table.idCount(), index.idCount()) << what;
    EXPECT_EQ(table.root(), index.root()) << what;
    for (std::uint32_t id = 0; id < index.idCount(); ++id) {
      // ASSERT stops at the first wrong node, where EXPECT could print a line for each of 200000
      // nodes.
      ASSERT_EQ(table.parent(id), index.parent(id)) << what << ", node " << id;
      ASSERT_EQ(parentsOnly.parent(id), index.parent(id)) << what << ", node " << id;
      ASSERT_EQ(table.depth(id), index.depth(id)) << what << ", node " << id;
    }
  };
  for (const Case& c : cases) {
    std::unique_ptr<vlm::Graph> g(vlm::newGraph());
    std::vector<vlm::node> n;
    for (unsigned i = 0; i < c.nodes; ++i) n.push_back(g->addNode());
    for (auto [s, t] : c.edges) g->addEdge(n[s], n[t]);
    expectSame(*g, c.what);
  }

  // A sub-graph has gaps in its node ids.
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  // Only the edges 1 -> 3 and 3 -> 4 go into the sub-graph, so ids 0, 2 and 5 are missing from it.
  // Node 1 has a parent in g but none there, and both indexes have to go by the sub-graph's own
  // edges.
  std::vector<vlm::node> n;
  for (int i = 0; i < 6; ++i) n.push_back(g->addNode());
  g->addEdge(n[0], n[1]);
  const vlm::edge e13 = g->addEdge(n[1], n[3]), e34 = g->addEdge(n[3], n[4]);
  g->addEdge(n[0], n[5]);
  vlm::Graph* sub = g->addSubGraph();
  sub->addEdge(e13);
  sub->addEdge(e34);
  expectSame(*sub, "a sub-graph");
}

} // namespace
