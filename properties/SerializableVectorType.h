#pragma once

#include <algorithm>
#include <cctype>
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

#include "properties/DoubleText.h"
#include "properties/SerializableType.h"

namespace vlm {

namespace vectorform {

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
