#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <locale>
#include <ostream>

// The text of a double exactly as a default-configured stream writes it, without the stream.
namespace vlm::vectorform {

// Longest text of one double at 6 significant digits is "-1.23457e-308"; keep room to spare.
inline constexpr std::size_t MAX_DOUBLE_CHARS = 32;

// Exact powers of ten representable in a double.
inline constexpr double EXACT_POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "%g" with 6 significant digits for the common magnitudes (1e-17 .. 1e27), from one correctly
// rounded scaling by an exact power of ten. Returns null, writing nothing, when the value lies
// too close to a rounding boundary to decide from that scaling, or outside the range.
inline char* appendDoubleFast(char* out, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const unsigned int biased = static_cast<unsigned int>((bits >> 52) & 0x7ff);
  if (biased == 0x7ff) return nullptr; // inf, nan
  const bool negative = bits >> 63;
  if ((bits << 1) == 0) {
    if (negative) *out++ = '-';
    *out++ = '0';
    return out;
  }
  if (biased == 0) return nullptr; // subnormal
  const double a = negative ? -v : v;
  // floor(e2 * log10(2)): the decimal exponent or one less.
  const int e2 = static_cast<int>(biased) - 1023;
  int exp10 = (e2 * 78913) >> 18;
  double s = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int k = 5 - exp10;
    if (k > 22 || k < -22) return nullptr;
    s = k >= 0 ? a * EXACT_POW10[k] : a / EXACT_POW10[-k];
    if (s < 1e6) break;
    ++exp10;
  }
  if (!(s < 1e6)) return nullptr;
  // s carries at most half an ulp (< 1.2e-10) of error: decide only clear of the midpoint.
  const double whole = static_cast<double>(static_cast<std::uint64_t>(s));
  const double frac = s - whole;
  if (frac > 0.5 - 1e-7 && frac < 0.5 + 1e-7) return nullptr;
  std::uint64_t digits = static_cast<std::uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
  if (digits == 1000000) {
    digits = 100000;
    ++exp10;
  }
  if (digits < 100000 || digits > 999999) return nullptr;

  char d[6];
  for (int i = 5; i >= 0; --i) {
    d[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  int last = 5; // last significant digit kept once trailing zeros go
  while (last > 0 && d[last] == '0') --last;

  if (negative) *out++ = '-';
  if (exp10 < -4 || exp10 >= 6) {
    *out++ = d[0];
    if (last > 0) {
      *out++ = '.';
      for (int i = 1; i <= last; ++i) *out++ = d[i];
    }
    *out++ = 'e';
    int x = exp10;
    *out++ = x < 0 ? '-' : '+';
    if (x < 0) x = -x;
    if (x >= 100) *out++ = static_cast<char>('0' + x / 100);
    *out++ = static_cast<char>('0' + x / 10 % 10);
    *out++ = static_cast<char>('0' + x % 10);
  } else if (exp10 >= 0) {
    for (int i = 0; i <= exp10; ++i) *out++ = d[i];
    if (last > exp10) {
      *out++ = '.';
      for (int i = exp10 + 1; i <= last; ++i) *out++ = d[i];
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > exp10; --i) *out++ = '0';
    for (int i = 0; i <= last; ++i) *out++ = d[i];
  }
  return out;
}

// A double exactly as a default-configured stream writes it ("%g", 6 significant digits).
inline char* appendDouble(char* out, double v) {
  if (char* end = appendDoubleFast(out, v)) return end;
  return std::to_chars(out, out + MAX_DOUBLE_CHARS, v, std::chars_format::general, 6).ptr;
}

// True when the locale writes numbers with "." and no digit grouping, as the classic one does.
inline bool plainNumbers(const std::locale& loc) {
  const auto& punct = std::use_facet<std::numpunct<char>>(loc);
  return punct.decimal_point() == '.' && punct.grouping().empty();
}

// True when the stream would write numbers exactly as the fast path does: default flags,
// precision and width, and the classic locale's punctuation.
inline bool hasDefaultNumberFormat(const std::ostream& os) {
  if (os.flags() != (std::ios_base::dec | std::ios_base::skipws) || os.precision() != 6 || os.width() != 0)
    return false;
  return plainNumbers(os.getloc());
}

} // namespace vlm::vectorform
