#include "engine/text/ShortestNumber.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/text/DecimalDigits.h"
#include "engine/text/ShortestNumberTables.h"

// The digits: for v = c * 2^q, the decimals that read back as v are those in the rounding interval
// around it (its ends included when c is even). With k = floor(log10 of the interval's width),
// the interval spans between 1 and 10 units of 10^k, so it holds at most one multiple of 10 units
// (which is then the shortest choice) and at least one whole unit; failing the former, the
// shortest are the whole units in it, and the nearest of them to v is one of the two around it.
// The interval's ends and v are scaled by 10^-k with one multiplication each, keeping the integer
// part and whether there is a fraction: enough to compare them exactly with any whole number.
// scripts/gen-shortest-tables.py writes the powers of ten and proves that their precision is
// enough for every float and double.

namespace petalon {

namespace {

using decimal::DIGIT_PAIRS;
using decimal::writeUnsigned;

__extension__ typedef unsigned __int128 uint128;

// floor(e log10 2), floor(log10(3/4 2^e)), floor(e log2 10) over the exponents used (checked by
// the table script).
constexpr int floorLog10Pow2(int e) { return (e * 315653) >> 20; }
constexpr int floorLog10ThreeQuartersPow2(int e) { return (e * 315653 - 131072) >> 20; }
constexpr int floorLog2Pow10(int e) { return (e * 1741647) >> 19; }

// What scales the numbers of one binary exponent q: the power of ten 10^-k, k and the shift h.
template <typename Power>
struct Scaling {
  Power power;
  int k;
  int h;
};

template <typename Float>
struct Format;

template <>
struct Format<float> {
  using Bits = std::uint32_t;
  static constexpr int FRACTION_BITS = 23;
  static constexpr int EXPONENT_BIAS = 150; // q = biased exponent - this
  static constexpr int Q_MIN = -149, Q_MAX = 104;

  static constexpr Scaling<std::uint64_t> scalingFor(int k, int q) {
    return {shortest::FLOAT_POWERS[k - shortest::FLOAT_K_MIN], k, q + floorLog2Pow10(-k) + 1};
  }
  static const Scaling<std::uint64_t>& scaling(int q) {
    // One load instead of three multiplications on the way to the first product.
    static constexpr auto TABLE = [] {
      std::array<Scaling<std::uint64_t>, Q_MAX - Q_MIN + 1> table{};
      for (int e = Q_MIN; e <= Q_MAX; ++e) table[e - Q_MIN] = scalingFor(floorLog10Pow2(e), e);
      return table;
    }();
    return TABLE[q - Q_MIN];
  }
  static Scaling<std::uint64_t> scalingBelowPowerOfTwo(int q) { return scalingFor(floorLog10ThreeQuartersPow2(q), q); }

  // m * 10^-k in the units the comparisons use: the integer part, odd if a fraction was cut off.
  static Bits scale(std::uint64_t power, Bits m) {
    const uint128 full = static_cast<uint128>(power) * m;
    const Bits integer = static_cast<Bits>(full >> 64);
    return integer | (static_cast<std::uint64_t>(full) > m);
  }
};

template <>
struct Format<double> {
  using Bits = std::uint64_t;
  static constexpr int FRACTION_BITS = 52;
  static constexpr int EXPONENT_BIAS = 1075;

  static Scaling<const shortest::Power128*> scalingFor(int k, int q) {
    return {&shortest::DOUBLE_POWERS[k - shortest::DOUBLE_K_MIN], k, q + floorLog2Pow10(-k) + 1};
  }
  static Scaling<const shortest::Power128*> scaling(int q) { return scalingFor(floorLog10Pow2(q), q); }
  static Scaling<const shortest::Power128*> scalingBelowPowerOfTwo(int q) {
    return scalingFor(floorLog10ThreeQuartersPow2(q), q);
  }

  static Bits scale(const shortest::Power128* power, Bits m) {
    const uint128 low = static_cast<uint128>(power->lo) * m;
    const uint128 high = static_cast<uint128>(power->hi) * m;
    const uint128 middle = static_cast<std::uint64_t>(high) + (low >> 64);
    const Bits integer = static_cast<Bits>(high >> 64) + static_cast<Bits>(middle >> 64);
    // The low 128 bits of the product are the fraction; an exact integer leaves at most m there.
    const bool fraction = static_cast<std::uint64_t>(middle) != 0 || static_cast<std::uint64_t>(low) > m;
    return integer | fraction;
  }
};

template <typename Bits>
struct Decimal {
  Bits digits; // may end in zeros
  int exponent;
};

// c * 2^q, c > 0, as the decimal digits * 10^exponent to print.
template <typename Float>
Decimal<typename Format<Float>::Bits> shortestDecimal(typename Format<Float>::Bits c, int q, bool nextToPowerOfTwo) {
  using F = Format<Float>;
  using Bits = typename F::Bits;
  const Bits out = c & 1; // an odd c leaves the interval's ends out
  const Bits cb = c << 2;
  const Bits cbr = cb + 2;
  // Below a power of two the spacing halves: the interval reaches half as far down.
  const Bits cbl = cb - 2 + nextToPowerOfTwo;
  const auto scaling = nextToPowerOfTwo ? F::scalingBelowPowerOfTwo(q) : F::scaling(q);
  const int k = scaling.k, h = scaling.h;
  const Bits vb = F::scale(scaling.power, cb << h);
  const Bits vbl = F::scale(scaling.power, cbl << h);
  const Bits vbr = F::scale(scaling.power, cbr << h);

  // Chosen with arithmetic rather than branches: each outcome is a coin toss for layout values.
  // In units of 10^k / 4, a whole number n * 4 is in the interval if lowest <= 4n <= highest.
  const Bits lowest = vbl + out, highest = vbr - out;
  const Bits s = vb >> 2;
  // The whole unit nearest to v (ties to even: vb's low bits are 2 exactly on the midpoint). The
  // interval reaches at least half a unit above v, and below it too but next to a power of two.
  Bits digits = (vb + 1 + (s & 1)) >> 2;
  digits += digits << 2 < lowest;
  // A multiple of ten units in the interval is shorter; it holds at most one (it spans less
  // than ten units). (Below ten units, where s and 10 would be as long, come only the seven
  // smallest floats and the two smallest doubles, and 10 is then outside or the nearest.)
  const Bits sp10 = s / 10 * 10;
  const Bits tp10 = sp10 + 10;
  const bool sp10In = lowest <= sp10 << 2;
  const bool tp10In = tp10 << 2 <= highest;
  const Bits shorter = tp10 - 10 * Bits{sp10In};
  const Bits useShorter = Bits{0} - (sp10In | tp10In);
  digits = (shorter & useShorter) | (digits & ~useShorter);
  return {digits, k};
}

// A whole number of up to 128 bits (below 10^38).
char* writeWide(char* p, uint128 v) {
  if (v >> 64 == 0) return writeUnsigned(p, static_cast<std::uint64_t>(v));
  constexpr std::uint64_t TEN19 = 10000000000000000000u;
  p = writeUnsigned(p, static_cast<std::uint64_t>(v / TEN19));
  std::uint64_t low = static_cast<std::uint64_t>(v % TEN19);
  for (int i = 18; i >= 0; --i) {
    p[i] = static_cast<char>('0' + low % 10);
    low /= 10;
  }
  return p + 19;
}

static_assert(std::endian::native == std::endian::little, "the digit bytes below are laid out little-endian");

// The eight decimal digits of v < 10^8 as byte values 0..9, the first digit in the lowest byte:
// four lanes of 2 digits, then eight of 1, each split with a multiplication.
[[gnu::always_inline]] inline std::uint64_t eightDigits(std::uint32_t v) {
  const std::uint64_t x = (v / 10000) | static_cast<std::uint64_t>(v % 10000) << 32;
  const std::uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
  const std::uint64_t pairs = hundreds | (x - hundreds * 100) << 16;
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
  return tens | (pairs - tens * 10) << 8;
}

constexpr std::uint64_t ASCII_ZEROS = 0x3030303030303030u;

// The significant digits of a number as text held in registers: `first`, then the bytes of
// `rest` from the lowest. Stored with fixed-size writes, never read back from memory: a load
// spanning several fresh narrower stores would wait for them to retire.
template <typename Rest>
struct DigitText {
  char first;
  Rest rest;
  int count;    // significant digits
  int trailing; // zeros dropped after them
};

// A float's digits are below 2 * 10^8: a comparison instead of a division.
[[gnu::always_inline]] inline DigitText<std::uint64_t> toText(std::uint32_t v) {
  const std::uint32_t top = v >= 100000000;
  const std::uint64_t low = eightDigits(v - top * 100000000);
  // Without branches: the digit count varies from number to number. (low and top are not both 0.)
  const int leading = (top == 0) * (1 + std::countr_zero(low | std::uint64_t{1} << 63) / 8);
  const int trailing = std::countl_zero(low | 1) / 8 + (low == 0);
  const std::uint64_t ascii = low + ASCII_ZEROS;
  if (top != 0) return {static_cast<char>('0' + top), ascii, 9 - trailing, trailing};
  const std::uint64_t shifted = ascii >> (8 * (leading - 1));
  return {static_cast<char>(shifted), shifted >> 8, 9 - leading - trailing, trailing};
}

[[gnu::always_inline]] inline DigitText<uint128> toText(std::uint64_t v) {
  const auto top = static_cast<std::uint32_t>(v / 10000000000000000u);
  const std::uint64_t rest = v % 10000000000000000u;
  const std::uint64_t middle = eightDigits(static_cast<std::uint32_t>(rest / 100000000));
  const std::uint64_t low = eightDigits(static_cast<std::uint32_t>(rest % 100000000));
  const int leading = top != 0 ? 0 : middle != 0 ? 1 + std::countr_zero(middle) / 8 : 9 + std::countr_zero(low) / 8;
  const int trailing = low != 0 ? std::countl_zero(low) / 8 : middle != 0 ? 8 + std::countl_zero(middle) / 8 : 16;
  const uint128 ascii = (middle + ASCII_ZEROS) | static_cast<uint128>(low + ASCII_ZEROS) << 64;
  if (top != 0) return {static_cast<char>('0' + top), ascii, 17 - trailing, trailing};
  const uint128 shifted = ascii >> (8 * (leading - 1));
  return {static_cast<char>(shifted), shifted >> 8, 17 - leading - trailing, trailing};
}

// The digits from the `from`th on (from >= 1), stored at p.
template <typename Rest>
void storeFrom(char* p, const DigitText<Rest>& t, int from) {
  const Rest shifted = t.rest >> (8 * (from - 1));
  std::memcpy(p, &shifted, sizeof shifted);
}
template <typename Rest>
void storeAll(char* p, const DigitText<Rest>& t) {
  p[0] = t.first;
  std::memcpy(p + 1, &t.rest, sizeof t.rest);
}

template <typename Float>
char* writeShortest(char* p, Float v) {
  using F = Format<Float>;
  using Bits = typename F::Bits;
  const Bits bits = std::bit_cast<Bits>(v);
  constexpr int SIGN_SHIFT = sizeof(Bits) * 8 - 1;
  *p = '-';
  p += bits >> SIGN_SHIFT;
  const Bits fraction = bits & ((Bits{1} << F::FRACTION_BITS) - 1);
  const int biased = static_cast<int>((bits << 1) >> (F::FRACTION_BITS + 1));
  if ((bits << 1) == 0) {
    *p = '0';
    return p + 1;
  }
  const Bits c = biased == 0 ? fraction : fraction | Bits{1} << F::FRACTION_BITS;
  const int q = (biased == 0 ? 1 : biased) - F::EXPONENT_BIAS;
  using Rest = decltype(toText(Bits{}).rest);
  DigitText<Rest> t;
  int exponent;
  if constexpr (sizeof(Bits) == 8) {
    // A whole number below 2^53 (weights, counts) is its own shortest form: no scaling needed,
    // and below 2 * 10^8 its digits are made as a float's.
    const double magnitude = std::bit_cast<double>(bits & ~(Bits{1} << SIGN_SHIFT));
    const auto whole = static_cast<std::int64_t>(magnitude < 0x1p53 ? magnitude : 0);
    if (static_cast<double>(whole) == magnitude) {
      exponent = 0;
      if (whole < 200000000) {
        const auto small = toText(static_cast<std::uint32_t>(whole));
        t = {small.first, small.rest, small.count, small.trailing};
      } else {
        t = toText(static_cast<std::uint64_t>(whole));
      }
    } else {
      auto [digits, decimalExponent] = shortestDecimal<Float>(c, q, fraction == 0 && biased > 1);
      // The one value that needs an 18th digit, 10^17, is a single one.
      if (digits >= 100000000000000000u) {
        digits /= 10;
        decimalExponent += 1;
      }
      t = toText(digits);
      exponent = decimalExponent;
    }
  } else {
    const auto [digits, decimalExponent] = shortestDecimal<Float>(c, q, fraction == 0 && biased > 1);
    t = toText(digits);
    exponent = decimalExponent;
  }
  const int count = t.count;
  exponent += t.trailing;
  const int scientific = exponent + count - 1; // the exponent of the first digit

  // The shorter of the fixed and the exponent form; the fixed one on a tie. The stores are of
  // fixed sizes, past the end of the digits.
  if (exponent < 0 && scientific >= 0) {
    // The point among the digits, the common case: always shorter than the exponent form.
    storeAll(p, t);
    p[scientific + 1] = '.';
    storeFrom(p + scientific + 2, t, scientific + 1);
    return p + count + 1;
  }
  const int exponentLength = count + (count > 1) + (scientific >= 100 || scientific <= -100 ? 5 : 4);
  if (exponent >= 0) {
    if (scientific + 1 <= exponentLength) {
      // A whole number: beyond the precision (q > 0) its exact value, as printf gives it.
      if (q > 0) return writeWide(p, static_cast<uint128>(c) << q);
      storeAll(p, t);
      std::memset(p + count, '0', 8);
      return p + count + exponent;
    }
  } else if (count + 1 - scientific <= exponentLength) {
    std::memcpy(p, "0.000000", 8);
    storeAll(p + 1 - scientific, t);
    return p + 1 - scientific + count;
  }

  p[0] = t.first;
  p[1] = '.';
  std::memcpy(p + 2, &t.rest, sizeof t.rest);
  p += count + (count > 1);
  *p++ = 'e';
  int e = scientific;
  *p++ = e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  if (e >= 100) {
    *p++ = static_cast<char>('0' + e / 100);
    e %= 100;
  }
  std::memcpy(p, DIGIT_PAIRS + e * 2, 2);
  return p + 2;
}

#if defined(__SSE2__)

// The float fast path: normal floats of magnitude below 2^21 that are not powers of two, which
// the layout's coordinates almost all are; anything else goes the general way above. The same
// digits as shortestDecimal, with far fewer instructions on the integer units (the bound at
// millions of numbers a second):
// - With q <= -3 neither end of the rounding interval is a whole number of quarter units
//   ((2c -+ 1) 2^(q+1) 10^-k has an odd factor over a power of two), so the high parts of the
//   products are their floors, whatever the ends' inclusion; the centre is whole only when c has
//   enough trailing zeros (a table mask says how many), and only then can v be a tie. One shift
//   for every q (h = 4, with powers of its own: scripts/gen-shortest-tables.py proves them).
// - The digits are scaled to nine (a multiply by 1, 10 or 100) so that the text always has the
//   same shape, and made in SSE2 registers: the vector units are idle otherwise.

constexpr unsigned FAST_BIASED_MAX = shortest::FLOAT_FAST_Q_MAX + Format<float>::EXPONENT_BIAS;
static_assert(shortest::FLOAT_FAST_Q_MIN == 1 - Format<float>::EXPONENT_BIAS);

struct FastExponent {
  std::int32_t point;      // the digits before the point when the decimal has nine: k + 9
  std::uint32_t wholeMask; // c & wholeMask is 0 exactly when the centre is a whole number
};

constexpr auto FAST_EXPONENTS = [] {
  std::array<FastExponent, FAST_BIASED_MAX> table{}; // by biased exponent - 1
  for (unsigned i = 0; i < FAST_BIASED_MAX; ++i) {
    const int q = shortest::FLOAT_FAST_Q_MIN + static_cast<int>(i);
    const int k = floorLog10Pow2(q);
    // 4c 2^q 10^-k = c 2^(q + 2 - k) 5^-k: whole when 2^(k - q - 2) divides c.
    const int zeros = std::min(24, std::max(0, k - q - 2));
    table[i] = {k + 9, (std::uint32_t{1} << zeros) - 1};
  }
  return table;
}();

// For each set of zero digits among eight (bit i: digit i is 0), how many up to the last nonzero.
constexpr auto DIGITS_TO_LAST_NONZERO = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned zeros = 0; zeros < 256; ++zeros)
    for (unsigned i = 0; i < 8; ++i)
      if ((zeros >> i & 1) == 0) table[zeros] = static_cast<std::uint8_t>(i + 1);
  return table;
}();

[[gnu::always_inline]] inline std::uint32_t highPart(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::uint32_t>((static_cast<uint128>(a) * b) >> 64);
}

// The first digit of n < 10^9 (in lane 0) and the other eight as byte values 0..9, the second
// digit in the lowest byte. Exact for every n below 10^9 (checked for all of them).
struct NineDigits {
  __m128i first;
  __m128i rest;
};
[[gnu::always_inline]] inline NineDigits nineDigits(std::uint32_t n) {
  // upper = n / 10^4 and first = upper / 10^4, with the 32-bit reciprocal of 10^4; then the
  // two groups of four digits, hi and lo.
  const __m128i reciprocal = _mm_set1_epi32(static_cast<int>(0xD1B71759));
  const __m128i ten4 = _mm_set1_epi32(10000);
  const __m128i all = _mm_cvtsi32_si128(static_cast<int>(n));
  const __m128i upper = _mm_srli_epi64(_mm_mul_epu32(all, reciprocal), 45);
  const __m128i first = _mm_srli_epi64(_mm_mul_epu32(upper, reciprocal), 45);
  const __m128i hi = _mm_sub_epi32(upper, _mm_mul_epu32(first, ten4));
  const __m128i lo = _mm_sub_epi32(all, _mm_mul_epu32(upper, ten4));
  // Each group in four 16-bit lanes, quotients w / 1000, w / 100, w / 10 and w in them:
  // (4w * c) >> 16 with c = ceil(2^(16 + s) / 10^j), then >> s as a multiply by 2^(16 - s).
  const __m128i pair = _mm_unpacklo_epi16(hi, lo);
  const __m128i doubled = _mm_unpacklo_epi16(pair, pair);
  const __m128i groups = _mm_slli_epi16(_mm_unpacklo_epi32(doubled, doubled), 2);
  const __m128i scaled = _mm_mulhi_epu16(groups, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768));
  const __m128i quotients = _mm_mulhi_epu16(scaled, _mm_setr_epi16(128, 2048, 8192, -32768, 128, 2048, 8192, -32768));
  // A digit is its quotient less ten times the quotient before it.
  const __m128i tens = _mm_mullo_epi16(_mm_slli_epi64(quotients, 16), _mm_set1_epi16(10));
  const __m128i digits = _mm_sub_epi16(quotients, tens);
  return {first, _mm_packus_epi16(digits, digits)};
}

// A number that is not whole, from its first digit `lead`, the `more` significant digits after it
// in `text` (one a byte from the lowest, zeros past them) and `point`, the count of digits before
// the point: spelt as std::to_chars spells it, the point among the digits (the common case),
// "0.00ddd" while not longer than "d.ddde-04" (up to two zeros after the point, three with more
// than one digit), else the exponent form. Fixed-size stores past the end. Null for a whole
// number, which is the caller's.
template <typename Text>
[[gnu::always_inline]] inline char* writeNotWhole(char* p, char lead, Text text, int more, int point) {
  constexpr int WIDTH = sizeof(Text);
  if (static_cast<unsigned>(point - 1) < WIDTH && point <= more) {
    p[0] = lead;
    std::memcpy(p + 1, &text, WIDTH);
    p[point] = '.';
    const Text after = text >> (8 * (point - 1));
    std::memcpy(p + point + 1, &after, WIDTH);
    return p + 2 + more;
  }
  if (point > 0) return nullptr;
  const int zeros = -point;
  if (zeros <= 2 + (more != 0)) {
    std::memcpy(p, "0.000000", 8);
    p[2 + zeros] = lead;
    std::memcpy(p + 3 + zeros, &text, WIDTH);
    return p + 3 + zeros + more;
  }
  p[0] = lead;
  p[1] = '.';
  std::memcpy(p + 2, &text, WIDTH);
  p += more == 0 ? 1 : 2 + more;
  std::memcpy(p, "e-", 2);
  int e = 1 - point;
  if (e >= 100) { // doubles only
    p[2] = static_cast<char>('0' + e / 100);
    e %= 100;
    ++p;
  }
  std::memcpy(p + 2, DIGIT_PAIRS + e * 2, 2);
  return p + 4;
}

// Where the fast way's first test sends a value: zeros, subnormals, powers of two, magnitudes
// from 2^21 on, and (for JSON) infinities and NaNs.
template <bool JSON>
[[gnu::noinline]] char* writeOutsideFastRange(char* p, float v) {
  if (JSON && !std::isfinite(v)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  return writeShortest(p, v);
}

template <bool JSON>
char* writeShortestFloat(char* p, float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t fraction = bits & 0x7fffff;
  const std::uint32_t index = ((bits >> 23) & 0xff) - 1;
  if ((fraction == 0) | (index >= FAST_BIASED_MAX)) return writeOutsideFastRange<JSON>(p, v);
  const std::uint64_t power = shortest::FLOAT_FAST_POWERS[index];
  const FastExponent exponent = FAST_EXPONENTS[index];
  const std::uint32_t c = fraction | 0x800000;

  // v and the interval's ends in quarter units of 10^k, rounded down. The whole units in the
  // interval are the multiples of 4 above `below` and not above `above`.
  const std::uint32_t vb = highPart(power, std::uint64_t{c} << 6);
  const std::uint32_t below = highPart(power, std::uint64_t{c * 4 - 2} << 4);
  const std::uint32_t above = highPart(power, std::uint64_t{c * 4 + 2} << 4);

  // A multiple of ten units in the interval is the shortest choice (the interval spans less
  // than ten units: at most one). Else the whole unit nearest to v, ties to even: always inside
  // away from a power of two. (vb | inexact marks a cut-off fraction, as in shortestDecimal.)
  const std::uint32_t tensAbove = above / 40, tensBelow = below / 40;
  const std::uint32_t s = vb >> 2;
  const std::uint32_t inexact = (c & exponent.wholeMask) != 0;
  const std::uint32_t nearest = ((vb | inexact) + 1 + (s & 1)) >> 2;
  // Scaled to nine digits (v's are at least 2^23) by what makes s nine digits long; when
  // rounding carries into a tenth digit (rare), the general way.
  static constexpr std::uint32_t SCALES[] = {1, 10, 100};
  const std::uint32_t shortBy = (s < 100000000) + (s < 10000000);
  const std::uint32_t scale = SCALES[shortBy];
  // Selected with masks: compilers would branch, and each outcome is a coin toss.
  const std::uint32_t useShorter = 0 - static_cast<std::uint32_t>(tensAbove > tensBelow);
  const std::uint32_t nine = (((tensAbove * 10) & useShorter) | (nearest & ~useShorter)) * scale;
  if (nine >= 1000000000) return writeShortest(p, v);

  const NineDigits digits = nineDigits(nine);
  const __m128i zero = _mm_setzero_si128();
  const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits.rest, zero))) & 0xff;
  const int more = DIGITS_TO_LAST_NONZERO[zeros]; // significant digits after the first
  const auto first = static_cast<char>('0' + _mm_cvtsi128_si32(digits.first));
  const auto ascii = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_add_epi8(digits.rest, _mm_set1_epi8('0'))));
  const int point = exponent.point - static_cast<int>(shortBy); // digits before the point
  *p = '-';
  p += bits >> 31;
  if (char* end = writeNotWhole(p, first, ascii, more, point)) return end;
  return writeShortest(p - (bits >> 31), v); // a whole number
}

// The double fast path, the float's way for doubles of magnitude below 2^50 (q <= -3 again)
// that are not whole numbers: the label sizes, mostly in the exponent form. (Whole numbers, the
// weights, have a way of their own in writeShortest.) The general powers and shifts, whose
// products' floors are exact by the table script's proof; seventeen digits made in SSE2 registers.

// floor(P * m / 2^128) for the 128-bit power P.
[[gnu::always_inline]] inline std::uint64_t scaledFloor(const shortest::Power128& power, std::uint64_t m) {
  const uint128 high = static_cast<uint128>(power.hi) * m;
  const auto low = static_cast<std::uint64_t>((static_cast<uint128>(power.lo) * m) >> 64);
  return static_cast<std::uint64_t>((high + low) >> 64);
}

// Sixteen digits, hi * 10^8 + lo (both < 10^8), as byte values 0..9 from the first.
[[gnu::always_inline]] inline __m128i sixteenDigits(std::uint32_t hi, std::uint32_t lo) {
  const __m128i reciprocal = _mm_set1_epi32(static_cast<int>(0xD1B71759));
  const __m128i ten4 = _mm_set1_epi32(10000);
  const __m128i both = _mm_unpacklo_epi64(_mm_cvtsi32_si128(static_cast<int>(hi)), _mm_cvtsi32_si128(static_cast<int>(lo)));
  const __m128i upper = _mm_srli_epi64(_mm_mul_epu32(both, reciprocal), 45);
  const __m128i lower = _mm_sub_epi32(both, _mm_mul_epu32(upper, ten4));
  // As nineDigits: four groups of four digits, each in four 16-bit lanes of its quotients.
  const __m128i scale1 = _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768);
  const __m128i scale2 = _mm_setr_epi16(128, 2048, 8192, -32768, 128, 2048, 8192, -32768);
  const __m128i ten = _mm_set1_epi16(10);
  const auto digitsOf = [&](__m128i pair) {
    const __m128i doubled = _mm_unpacklo_epi16(pair, pair);
    const __m128i groups = _mm_slli_epi16(_mm_unpacklo_epi32(doubled, doubled), 2);
    const __m128i quotients = _mm_mulhi_epu16(_mm_mulhi_epu16(groups, scale1), scale2);
    return _mm_sub_epi16(quotients, _mm_mullo_epi16(_mm_slli_epi64(quotients, 16), ten));
  };
  const __m128i first8 = digitsOf(_mm_unpacklo_epi16(upper, lower));
  const __m128i last8 = digitsOf(_mm_unpackhi_epi16(upper, lower));
  return _mm_packus_epi16(first8, last8);
}

[[gnu::noinline]] char* writeShortestDoubleGenerally(char* p, double v) { return writeShortest(p, v); }

char* writeShortestDouble(char* p, double v) {
  const double magnitude = std::fabs(v);
  if (magnitude < 0x1p53 && static_cast<double>(static_cast<std::int64_t>(magnitude)) == magnitude)
    return writeShortestDoubleGenerally(p, v);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if ((fraction == 0) | (static_cast<unsigned>(biased - 1) >= 1072)) return writeShortestDoubleGenerally(p, v);
  const int q = biased - Format<double>::EXPONENT_BIAS;
  const int k = floorLog10Pow2(q);
  const int h = q + floorLog2Pow10(-k) + 1;
  const shortest::Power128& power = shortest::DOUBLE_POWERS[k - shortest::DOUBLE_K_MIN];
  const std::uint64_t c = fraction | std::uint64_t{1} << 52;

  // As in writeShortestFloat: v and the interval's ends in quarter units, rounded down.
  const std::uint64_t vb = scaledFloor(power, (c * 4) << h);
  const std::uint64_t below = scaledFloor(power, (c * 4 - 2) << h);
  const std::uint64_t above = scaledFloor(power, (c * 4 + 2) << h);
  const std::uint64_t tensAbove = above / 40, tensBelow = below / 40;
  const std::uint64_t s = vb >> 2;
  // 4c 2^q 10^-k = c 2^(q + 2 - k) 5^-k: whole when 2^(k - q - 2) divides c.
  const std::uint64_t inexact = std::countr_zero(c) < k - q - 2;
  const std::uint64_t nearest = ((vb | inexact) + 1 + (s & 1)) >> 2;
  // Scaled to seventeen digits (v's are at least 2^52 > 10^15).
  const std::uint64_t shortBy = s < 10000000000000000u;
  const std::uint64_t scale = 1 + 9 * shortBy;
  const std::uint64_t useShorter = 0 - static_cast<std::uint64_t>(tensAbove > tensBelow);
  const std::uint64_t all = (((tensAbove * 10) & useShorter) | (nearest & ~useShorter)) * scale;
  if (all >= 100000000000000000u) return writeShortestDoubleGenerally(p, v);

  const std::uint64_t first = all / 10000000000000000u;
  const std::uint64_t rest = all - first * 10000000000000000u;
  const auto hi = static_cast<std::uint32_t>(rest / 100000000);
  const __m128i digits = sixteenDigits(hi, static_cast<std::uint32_t>(rest - std::uint64_t{hi} * 100000000));
  const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(digits, _mm_setzero_si128())));
  const int more = std::bit_width(~zeros & 0xffffu); // significant digits after the first
  const __m128i ascii = _mm_add_epi8(digits, _mm_set1_epi8('0'));
  const auto lead = static_cast<char>('0' + first);
  const int point = k + 17 - static_cast<int>(shortBy); // digits before the point
  *p = '-';
  p += bits >> 63;
  const uint128 text = static_cast<std::uint64_t>(_mm_cvtsi128_si64(ascii)) |
                       static_cast<uint128>(static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(ascii, ascii)))) << 64;
  if (char* end = writeNotWhole(p, lead, text, more, point)) return end;
  return writeShortestDoubleGenerally(p - (bits >> 63), v);
}

#else

template <bool JSON>
char* writeShortestFloat(char* p, float v) {
  if (JSON && !std::isfinite(v)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  return writeShortest(p, v);
}
char* writeShortestDouble(char* p, double v) { return writeShortest(p, v); }

#endif

} // namespace

char* writeShortestFinite(char* p, float v) { return writeShortestFloat<false>(p, v); }
char* writeShortestOrNull(char* p, float v) { return writeShortestFloat<true>(p, v); }
char* writeShortestFinite(char* p, double v) { return writeShortestDouble(p, v); }

} // namespace petalon
