#pragma once

#include <bit>
#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>

namespace vlm {

static_assert(std::endian::native == std::endian::little,
              "the binary value forms are written in the machine's own little-endian order");

// Value traits: the stored type and its default.
template <typename T>
class TypeInterface {
public:
  using RealType = T;
  static RealType defaultValue() { return RealType(); }
};

// Value traits with a text form and a binary form (the value's bytes). The text form is Derived's
// write and read when a derived traits class gives its own, else the stream operators.
template <typename T, typename Derived = void>
class SerializableType : public TypeInterface<T> {
  using Form = std::conditional_t<std::is_void_v<Derived>, SerializableType, Derived>;

public:
  static void write(std::ostream& os, const T& v) { os << v; }
  static bool read(std::istream& is, T& v) { return static_cast<bool>(is >> v); }

  static std::string toString(const T& v) {
    std::ostringstream oss;
    Form::write(oss, v);
    return oss.str();
  }
  static bool fromString(T& v, const std::string& s) {
    std::istringstream iss(s);
    return Form::read(iss, v);
  }

  static void writeb(std::ostream& os, const T& v) {
    os.write(reinterpret_cast<const char*>(&v), sizeof(T));
  }
  static bool readb(std::istream& is, T& v) {
    T tmp;
    if (!is.read(reinterpret_cast<char*>(&tmp), sizeof(T))) return false;
    v = tmp;
    return true;
  }
};

} // namespace vlm
