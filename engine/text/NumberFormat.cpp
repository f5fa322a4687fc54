#include "engine/text/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/text/DecimalDigits.h"
#include "engine/text/ShortestNumber.h"

namespace petalon {

namespace {

constexpr std::int64_t POW10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

} // namespace

char* formatUnsigned(char* p, std::uint64_t v) { return decimal::writeUnsigned(p, v); }

char* formatInteger(char* p, std::int64_t v) {
  if (v < 0) {
    *p++ = '-';
    return formatUnsigned(p, ~static_cast<std::uint64_t>(v) + 1);
  }
  return formatUnsigned(p, static_cast<std::uint64_t>(v));
}

namespace {
template <typename T>
char* shortest(char* p, T v) {
  if (std::isfinite(v)) return writeShortestFinite(p, v);
  return std::to_chars(p, p + MAX_NUMBER_CHARS, v).ptr;
}
} // namespace

char* formatShortest(char* p, double v) { return shortest(p, v); }
char* formatShortest(char* p, float v) { return shortest(p, v); }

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
  return writeShortestFinite(p, v);
}
} // namespace

char* formatJsonNumber(char* p, double v) { return jsonNumber(p, v); }
char* formatJsonNumber(char* p, float v) { return writeShortestOrNull(p, v); }

char* formatFixed(char* p, double v, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 6) decimals = 6;
  const double scaled = v * static_cast<double>(POW10[decimals]);
  // Beyond 2^53 the scaled value has no fraction left to round; the general path copes. From
  // 1e21 on, the fixed form (up to 309 digits) would not fit the room: the exponent form.
  if (!(std::fabs(scaled) < 9.0e15)) {
    if (!(std::fabs(v) < 1e21)) return formatShortest(p, v);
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
    *p++ = decimal::DIGIT_PAIRS[frac * 2];
    if (frac % 10 != 0) *p++ = decimal::DIGIT_PAIRS[frac * 2 + 1];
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
  // Whole bytes stay whole; larger units get about three significant digits, and past a
  // million EiB an exponent.
  if (std::fabs(v) >= 1e6) p = std::to_chars(p, p + MAX_NUMBER_CHARS - 4, v, std::chars_format::scientific, 2).ptr;
  else p = formatFixed(p, v, unit == 0 || std::fabs(v) >= 100.0 ? 0 : 1);
  *p++ = ' ';
  const std::size_t n = std::strlen(UNITS[unit]);
  std::memcpy(p, UNITS[unit], n);
  return p + n;
}

char* formatReadable(char* p, double v) {
  if (!std::isfinite(v)) return formatShortest(p, v);
  if (v == 0) {
    *p = '0';
    return p + 1;
  }
  // d.ddddddddddde±x: the rounded digits and where the point goes.
  char sci[32];
  const char* end = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 11).ptr;
  const char* e = std::find(static_cast<const char*>(sci), end, 'e');
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
  const char* first = sci[0] == '-' ? sci + 1 : sci;
  char digits[12];
  std::size_t count = 0;
  for (const char* c = first; c < e; ++c)
    if (*c != '.') digits[count++] = *c;
  while (count > 1 && digits[count - 1] == '0') --count;
  if (exponent < -6 || exponent >= 21) {
    // Rounding may have removed all noise; the shortest form of what is left reads back as it.
    double rounded = 0;
    std::from_chars(sci, end, rounded);
    return formatShortest(p, rounded);
  }
  if (sci[0] == '-') *p++ = '-';
  if (exponent < 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > exponent; --i) *p++ = '0';
    std::memcpy(p, digits, count);
    return p + count;
  }
  const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  for (std::size_t i = 0; i < whole; ++i) {
    if (i > 0 && (whole - i) % 3 == 0) *p++ = ',';
    *p++ = i < count ? digits[i] : '0';
  }
  if (count > whole) {
    *p++ = '.';
    std::memcpy(p, digits + whole, count - whole);
    p += count - whole;
  }
  return p;
}

std::string readableNumber(double v, bool bytes) {
  char buf[MAX_NUMBER_CHARS];
  return std::string(buf, bytes ? formatBytes(buf, v) : formatReadable(buf, v));
}

} // namespace petalon
