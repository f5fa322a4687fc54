#pragma once

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "PropertyTypes.h"
#include "SerializableType.h"

namespace vlm {

namespace vectorform {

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

// Bytes the stream can still deliver: exact for seekable streams, else UNKNOWN.
inline constexpr std::uint64_t UNKNOWN = std::numeric_limits<std::uint64_t>::max();
inline std::uint64_t bytesLeft(std::istream& is, std::uint64_t wanted) {
  std::streambuf* sb = is.rdbuf();
  if (!sb) return 0;
  const std::streamsize buffered = sb->in_avail();
  if (buffered > 0 && static_cast<std::uint64_t>(buffered) >= wanted) return static_cast<std::uint64_t>(buffered);
  const auto failed = std::streambuf::pos_type(std::streambuf::off_type(-1));
  const auto here = sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  if (here == failed) return UNKNOWN;
  const auto end = sb->pubseekoff(0, std::ios_base::end, std::ios_base::in);
  if (sb->pubseekpos(here, std::ios_base::in) == failed || end == failed) return UNKNOWN;
  return end >= here ? static_cast<std::uint64_t>(end - here) : 0;
}

// Elements read per step from a stream of unknown length, so that memory only grows with the
// bytes actually delivered.
inline constexpr std::size_t CHUNK_BYTES = 64 * 1024;

} // namespace vectorform

// Value traits of a vector-valued property: the stored vector, its text form (elements read by
// ELT_READER; openParen 1 when each element's text starts with "(") and its binary form
// (u32 count, then the elements' little-endian bytes).
template <typename ELT_TYPE, typename ELT_READER, int openParen>
class SerializableVectorType : public TypeInterface<std::vector<ELT_TYPE>> {
public:
  using RealType = std::vector<ELT_TYPE>;
  using ElementType = ELT_TYPE;

  static_assert(std::is_trivially_copyable_v<ELT_TYPE>, "elements are read and written as raw bytes");
  static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<float>::is_iec559,
                "the binary forms are IEEE 754");

  // Text of one element as a default-configured stream writes it.
  static char* appendElement(char* out, const ELT_TYPE& e) {
    if constexpr (std::is_arithmetic_v<ELT_TYPE>) {
      return vectorform::appendDouble(out, static_cast<double>(e));
    } else {
      *out++ = '(';
      for (unsigned int i = 0; i < ELT_TYPE::size(); ++i) {
        if (i) *out++ = ',';
        out = vectorform::appendDouble(out, static_cast<double>(e[i]));
      }
      *out++ = ')';
      return out;
    }
  }
  static constexpr std::size_t maxElementChars() {
    if constexpr (std::is_arithmetic_v<ELT_TYPE>) return vectorform::MAX_DOUBLE_CHARS;
    else return 2 + ELT_TYPE::size() * (vectorform::MAX_DOUBLE_CHARS + 1);
  }

  // Appends "(e1, e2, ...)" to out.
  static void appendVector(std::string& out, const RealType& v) {
    char buf[maxElementChars() + 2];
    out.push_back('(');
    for (std::size_t i = 0; i < v.size(); ++i) {
      char* p = buf;
      if (i) {
        *p++ = ',';
        *p++ = ' ';
      }
      p = appendElement(p, v[i]);
      out.append(buf, static_cast<std::size_t>(p - buf));
    }
    out.push_back(')');
  }

  static void writeVector(std::ostream& os, const RealType& v) {
    if (vectorform::hasDefaultNumberFormat(os)) {
      std::string text;
      text.reserve(2 + v.size() * (std::is_arithmetic_v<ELT_TYPE> ? 10 : 30));
      appendVector(text, v);
      os.write(text.data(), static_cast<std::streamsize>(text.size()));
      return;
    }
    // A stream with its own formatting keeps it, as the element writers would.
    os << '(';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) os << ", ";
      ELT_READER::write(os, v[i]);
    }
    os << ')';
  }

  // Parses a vector whose opening, separator and closing characters are chosen by the caller;
  // 0 means "none" for the opening and closing characters. v holds the elements read so far
  // when the parse fails.
  static bool readVector(std::istream& is, RealType& v, char openChar, char sepChar, char closeChar) {
    v.clear();
    char c = ' ';
    bool firstVal = true;
    bool sepFound = false;

    while ((is >> c) && isSpace(c)) {
    }
    if (openChar != 0) {
      if (c != openChar) return false;
    } else {
      is.unget();
    }

    for (;;) {
      if (!(is >> c)) return !sepFound && closeChar == 0;
      if (isSpace(c)) continue;
      // Closing comes before the separator, so a caller passing the same character for both
      // gets the closing behaviour.
      if (c == closeChar) return openChar != 0 && !sepFound;
      if (c == sepChar) {
        if (firstVal || sepFound) return false;
        sepFound = true;
        continue;
      }
      if (!firstVal && !sepFound) return false;
      if (openParen == 1 && c != '(') return false;
      is.unget();
      ELT_TYPE element{};
      if (!ELT_READER::read(is, element)) return false;
      v.push_back(element);
      firstVal = false;
      sepFound = false;
    }
  }

  static void write(std::ostream& os, const RealType& v) { writeVector(os, v); }
  static bool read(std::istream& is, RealType& v, char openChar = '(', char sepChar = ',', char closeChar = ')') {
    return readVector(is, v, openChar, sepChar, closeChar);
  }

  static std::string toString(const RealType& v) {
    // A fresh stream takes the global locale; honour one whose numbers look different.
    if (!vectorform::plainNumbers(std::locale())) {
      std::ostringstream os;
      writeVector(os, v);
      return os.str();
    }
    std::string text;
    text.reserve(2 + v.size() * (std::is_arithmetic_v<ELT_TYPE> ? 10 : 30));
    appendVector(text, v);
    return text;
  }
  static bool fromString(RealType& v, const std::string& s) {
    std::istringstream iss(s);
    return read(iss, v, '(', ',', ')');
  }

  static void writeb(std::ostream& os, const RealType& v) {
    const auto n = static_cast<std::uint32_t>(v.size());
    const std::size_t bytes = v.size() * sizeof(ELT_TYPE);
    // Small values (polygons, label paths) go out in one write.
    char buf[512];
    if (bytes <= sizeof buf - sizeof n) {
      std::memcpy(buf, &n, sizeof n);
      if (bytes) std::memcpy(buf + sizeof n, v.data(), bytes);
      os.write(buf, static_cast<std::streamsize>(sizeof n + bytes));
      return;
    }
    os.write(reinterpret_cast<const char*>(&n), sizeof n);
    os.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(bytes));
  }

  // Reads into v only when the whole value arrived.
  static bool readb(std::istream& is, RealType& v) {
    RealType tmp;
    if (!readbInto(is, tmp)) return false;
    v = std::move(tmp);
    return true;
  }

  // The reading itself, into a buffer whose contents are unspecified after a failure (so that a
  // caller may reuse one buffer for many values). A count the stream cannot deliver is refused
  // before anything is allocated; on a stream of unknown length the elements come in bounded
  // chunks, so memory only grows with the bytes that actually arrive.
  static bool readbInto(std::istream& is, RealType& buffer) {
    std::uint32_t n = 0;
    if (!is.read(reinterpret_cast<char*>(&n), sizeof n)) return false;
    const std::uint64_t bytes = std::uint64_t(n) * sizeof(ELT_TYPE);
    const std::uint64_t left = vectorform::bytesLeft(is, bytes);
    if (left != vectorform::UNKNOWN) {
      if (left < bytes) {
        is.setstate(std::ios_base::failbit);
        return false;
      }
      buffer.resize(n);
      return static_cast<bool>(is.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(bytes)));
    }
    constexpr std::size_t chunk = std::max<std::size_t>(1, vectorform::CHUNK_BYTES / sizeof(ELT_TYPE));
    buffer.clear();
    std::size_t remaining = n;
    while (remaining) {
      const std::size_t k = std::min(remaining, chunk);
      const std::size_t old = buffer.size();
      buffer.resize(old + k);
      if (!is.read(reinterpret_cast<char*>(buffer.data() + old), static_cast<std::streamsize>(k * sizeof(ELT_TYPE))))
        return false;
      remaining -= k;
    }
    return true;
  }

private:
  static bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
};

} // namespace vlm
