#pragma once

#include <cmath>
#include <istream>
#include <limits>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "properties/SerializableType.h"
#include "properties/Size.h"
#include "properties/Vector.h"

namespace vlm {

// Element text forms. Doubles are written as a default-configured stream writes them.
class DoubleType : public SerializableType<double, DoubleType> {
public:
  static void write(std::ostream& os, double v) { os << v; }
  static bool read(std::istream& is, double& v) {
    double tmp;
    if (!(is >> tmp)) return false;
    v = tmp;
    return true;
  }
};

class IntegerType : public SerializableType<int> {};

namespace detail {
// "(x,y,z)" with each component widened to double; whitespace allowed between tokens on input.
template <typename V>
void writeTriple(std::ostream& os, const V& v) {
  os << '(' << static_cast<double>(v[0]) << ',' << static_cast<double>(v[1]) << ','
     << static_cast<double>(v[2]) << ')';
}
template <typename V>
bool readTriple(std::istream& is, V& v) {
  char c = 0;
  double d[3];
  if (!(is >> c) || c != '(') return false;
  for (int i = 0; i < 3; ++i) {
    // A component beyond the float range has no value to store (and could not be read back).
    if (!(is >> d[i]) || std::fabs(d[i]) > std::numeric_limits<float>::max()) return false;
    if (!(is >> c) || c != (i < 2 ? ',' : ')')) return false;
  }
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(d[i]);
  return true;
}
} // namespace detail

class PointType : public SerializableType<Coord, PointType> {
public:
  static void write(std::ostream& os, const Coord& v) { detail::writeTriple(os, v); }
  static bool read(std::istream& is, Coord& v) { return detail::readTriple(is, v); }
};

class SizeType : public SerializableType<Size, SizeType> {
public:
  static void write(std::ostream& os, const Size& v) { detail::writeTriple(os, v); }
  static bool read(std::istream& is, Size& v) { return detail::readTriple(is, v); }
};

// Strings are their own text form; the binary form is a u32 length and the bytes.
class StringType : public TypeInterface<std::string> {
public:
  static void write(std::ostream& os, const std::string& v) { os << v; }
  static bool read(std::istream& is, std::string& v) {
    v.assign(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
    return true;
  }
  static std::string toString(const std::string& v) { return v; }
  static bool fromString(std::string& v, const std::string& s) {
    v = s;
    return true;
  }
  static void writeb(std::ostream& os, const std::string& v) {
    const auto n = static_cast<unsigned int>(v.size());
    os.write(reinterpret_cast<const char*>(&n), 4);
    os.write(v.data(), static_cast<std::streamsize>(v.size()));
  }
  static bool readb(std::istream& is, std::string& v);
};

// Edge bends of a layout: a sequence of points, written "((x,y,z), (x,y,z))".
class LineType : public SerializableType<std::vector<Coord>, LineType> {
public:
  static void write(std::ostream& os, const std::vector<Coord>& v) {
    os << '(';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) os << ", ";
      PointType::write(os, v[i]);
    }
    os << ')';
  }
  static bool read(std::istream& is, std::vector<Coord>& v);
  static void writeb(std::ostream& os, const std::vector<Coord>& v) {
    const auto n = static_cast<unsigned int>(v.size());
    os.write(reinterpret_cast<const char*>(&n), 4);
    os.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(12 * v.size()));
  }
  static bool readb(std::istream& is, std::vector<Coord>& v);
};

} // namespace vlm
