#include "cli/output/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace petalon {

namespace {

// Indexed by the number of decimals, 0 to 6. formatFixed clamps to that range, but formatScaled
// does not, so its callers must keep to it.
constexpr std::int64_t POW10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Digit pairs, so that an integer takes one division per two digits.
constexpr char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

} // namespace

unsigned digitCount(std::uint64_t v) {
  unsigned n = 1;
  for (;;) {
    if (v < 10) return n;
    if (v < 100) return n + 1;
    if (v < 1000) return n + 2;
    if (v < 10000) return n + 3;
    v /= 10000;
    n += 4;
  }
}

char* formatUnsigned(char* p, std::uint64_t v) {
  // Written from the end straight into place: no scratch copy.
  char* const end = p + digitCount(v);
  char* t = end;
  while (v >= 100) {
    const unsigned pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    *--t = DIGIT_PAIRS[pair + 1];
    *--t = DIGIT_PAIRS[pair];
  }
  if (v >= 10) {
    *--t = DIGIT_PAIRS[v * 2 + 1];
    *--t = DIGIT_PAIRS[v * 2];
  } else {
    *--t = static_cast<char>('0' + v);
  }
  return end;
}

char* formatInteger(char* p, std::int64_t v) {
  if (v < 0) {
    *p++ = '-';
    // Negated as unsigned, because -v overflows for the smallest 64-bit integer.
    return formatUnsigned(p, ~static_cast<std::uint64_t>(v) + 1);
  }
  return formatUnsigned(p, static_cast<std::uint64_t>(v));
}

char* formatShortest(char* p, double v) { return std::to_chars(p, p + MAX_NUMBER_CHARS, v).ptr; }
char* formatShortest(char* p, float v) { return std::to_chars(p, p + MAX_NUMBER_CHARS, v).ptr; }

namespace {
template <typename T>
char* jsonNumber(char* p, T v) {
  // Every point has z = 0: worth skipping the general formatter for.
  if (v == 0 && !std::signbit(v)) {
    *p = '0';
    return p + 1;
  }
  if (!std::isfinite(v)) {
    std::memcpy(p, "null", 4);
    return p + 4;
  }
  return formatShortest(p, v);
}
} // namespace

char* formatJsonNumber(char* p, double v) { return jsonNumber(p, v); }
char* formatJsonNumber(char* p, float v) { return jsonNumber(p, v); }

char* formatFixed(char* p, double v, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 6) decimals = 6;
  const double scaled = v * static_cast<double>(POW10[decimals]);
  // Beyond 2^53 the scaled value has no fraction left to round; the general path copes.
  if (!(std::fabs(scaled) < 9.0e15)) {
    // The negated comparison above is also true for NaN, so both NaN and infinities arrive here.
    if (!std::isfinite(v)) return formatShortest(p, v);
    return std::to_chars(p, p + MAX_NUMBER_CHARS, v, std::chars_format::fixed, decimals).ptr;
  }
  return formatScaled(p, roundScaled(scaled), decimals);
}

char* formatScaled(char* p, std::int64_t q, int decimals) {
  if (q < 0) {
    *p++ = '-';
    q = -q;
  }
  if (decimals == 2) {
    // Drawing coordinates: constant divisors and a table for the two decimals.
    p = formatUnsigned(p, static_cast<std::uint64_t>(q / 100));
    const unsigned frac = static_cast<unsigned>(q % 100);
    if (frac == 0) return p;
    *p++ = '.';
    *p++ = DIGIT_PAIRS[frac * 2];
    if (frac % 10 != 0) *p++ = DIGIT_PAIRS[frac * 2 + 1];
    return p;
  }
  const std::int64_t unit = POW10[decimals];
  p = formatUnsigned(p, static_cast<std::uint64_t>(q / unit));
  std::int64_t frac = q % unit;
  if (frac == 0) return p;
  int digits = decimals;
  while (frac % 10 == 0) {
    frac /= 10;
    --digits;
  }
  *p++ = '.';
  for (int i = digits - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + frac % 10);
    frac /= 10;
  }
  return p + digits;
}

// Divides by 1024 up to the last unit: 1536 becomes "1.5 KiB". 1048200 is 1023.63 KiB, which the
// carry turns into "1 MiB".
char* formatBytes(char* p, double bytes) {
  static const char* const UNITS[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (!std::isfinite(bytes)) return formatShortest(p, bytes);
  int unit = 0;
  double v = bytes;
  while (std::fabs(v) >= 1024.0 && unit < 6) {
    v /= 1024.0;
    ++unit;
  }
  // 1023.7 KiB would round to "1024 KiB": carry into the next unit instead.
  if (unit > 0 && unit < 6 && std::fabs(v) >= 1023.5) {
    v /= 1024.0;
    ++unit;
  }
  // Whole bytes stay whole; larger units get about three significant digits.
  p = formatFixed(p, v, unit == 0 || std::fabs(v) >= 100.0 ? 0 : 1);
  *p++ = ' ';
  const std::size_t n = std::strlen(UNITS[unit]);
  std::memcpy(p, UNITS[unit], n);
  return p + n;
}

} // namespace petalon
