/*
 * Provides fixed-length numeric vectors with component-wise arithmetic, comparison, text output
 * and hashing over the storage inherited from the array base. The compound operators change a
 * vector in place, and the binary ones apply them to a copy of the left operand. Equality and
 * ordering use the same absolute tolerance, which does not scale with the size of the components.
 */
#pragma once

#include <cmath>
#include <functional>
#include <ostream>

#include "properties/Array.h"

namespace vlm {

// Tolerance of point equality: the square root of the float epsilon 2^-23.
inline constexpr double COORD_EPSILON = 0.00034526698300124393;

// True when a - b, taken in double precision, lies within [-eps, eps]; a NaN difference counts as within.
inline bool withinEpsilon(double a, double b) {
  const double d = a - b;
  // Negated so that NaN, for which both comparisons are false, yields true. 1.0 and 1.0003 are
  // within the bound, 1.0 and 1.0004 are not.
  return !(d > COORD_EPSILON || d < -COORD_EPSILON);
}

// A fixed-size numeric vector. OTYPE is the precision of comparisons; DTYPE only shapes the
// platform's name of the type (it defaults to the element type).
template <typename TYPE, unsigned int SIZE, typename OTYPE = double, typename DTYPE = TYPE>
class Vector : public Array<TYPE, SIZE> {
  using Array<TYPE, SIZE>::_data;

public:
  Vector() = default;
  explicit Vector(TYPE v) {
    for (unsigned int i = 0; i < SIZE; ++i) _data[i] = v;
  }
  // Takes exactly SIZE values and casts each, so Coord(1, 2.5, 3) accepts mixed types; a single
  // number goes to the explicit fill constructor instead.
  template <typename... T>
    requires(sizeof...(T) == SIZE && SIZE > 1)
  Vector(T... values) : Array<TYPE, SIZE>{} {
    TYPE tmp[SIZE] = {static_cast<TYPE>(values)...};
    for (unsigned int i = 0; i < SIZE; ++i) _data[i] = tmp[i];
  }

  TYPE getX() const { return _data[0]; }
  TYPE getY() const requires(SIZE > 1) { return _data[1]; }
  TYPE getZ() const requires(SIZE > 2) { return _data[2]; }
  void setX(TYPE v) { _data[0] = v; }
  void setY(TYPE v) requires(SIZE > 1) { _data[1] = v; }
  void setZ(TYPE v) requires(SIZE > 2) { _data[2] = v; }
  TYPE x() const { return getX(); }
  TYPE y() const requires(SIZE > 1) { return getY(); }
  TYPE z() const requires(SIZE > 2) { return getZ(); }

// Multiplication is per component, not a dot product: (1,2,3) * (4,5,6) gives (4,10,18). The
// scalar is taken by value, so v /= v[0] divides every component by the old first one.
#define VLM_VECTOR_COMPOUND(op)                                                                    \
  Vector& operator op##=(const Vector& o) {                                                        \
    for (unsigned int i = 0; i < SIZE; ++i) _data[i] op## = o._data[i];                            \
    return *this;                                                                                  \
  }                                                                                                \
  Vector& operator op##=(TYPE s) {                                                                 \
    for (unsigned int i = 0; i < SIZE; ++i) _data[i] op## = s;                                     \
    return *this;                                                                                  \
  }                                                                                                \
  friend Vector operator op(Vector a, const Vector& b) { return a op## = b; }                      \
  friend Vector operator op(Vector a, TYPE s) { return a op## = s; }
  VLM_VECTOR_COMPOUND(+)
  VLM_VECTOR_COMPOUND(-)
  VLM_VECTOR_COMPOUND(*)
  VLM_VECTOR_COMPOUND(/)
#undef VLM_VECTOR_COMPOUND

  Vector operator-() const {
    Vector r;
    for (unsigned int i = 0; i < SIZE; ++i) r[i] = -_data[i];
    return r;
  }

  // Component-wise equality within COORD_EPSILON, differences taken in OTYPE.
  bool operator==(const Vector& o) const {
    // Closeness does not chain: for x at 0, 0.0003 and 0.0006, neighbours are equal but the outer
    // two are not.
    for (unsigned int i = 0; i < SIZE; ++i)
      if (!withinEpsilon(static_cast<OTYPE>(_data[i]), static_cast<OTYPE>(o._data[i]))) return false;
    return true;
  }
  bool operator!=(const Vector& o) const { return !(*this == o); }

  // Lexicographic order in which components within COORD_EPSILON do not decide.
  bool operator<(const Vector& o) const {
    // For (1, 5, 0) < (1.0002, 3, 0), x differs by too little to decide, then y gives 2 and the
    // answer is false.
    for (unsigned int i = 0; i < SIZE; ++i) {
      const OTYPE d = static_cast<OTYPE>(_data[i]) - static_cast<OTYPE>(o._data[i]);
      if (d > COORD_EPSILON) return false;
      if (d < -COORD_EPSILON) return true;
    }
    return false;
  }
  bool operator>(const Vector& o) const { return o < *this; }
};

using Coord = Vector<float, 3u, double>;

template <typename TYPE, unsigned int SIZE, typename OTYPE, typename DTYPE>
std::ostream& operator<<(std::ostream& os, const Vector<TYPE, SIZE, OTYPE, DTYPE>& v) {
  os << '(';
  for (unsigned int i = 0; i < SIZE; ++i) {
    if (i) os << ',';
    // The cast makes character-sized elements print as numbers; the stream's own precision still
    // applies.
    os << static_cast<double>(v[i]);
  }
  return os << ')';
}

} // namespace vlm

template <typename TYPE, unsigned int SIZE, typename OTYPE, typename DTYPE>
struct std::hash<vlm::Vector<TYPE, SIZE, OTYPE, DTYPE>> {
  std::size_t operator()(const vlm::Vector<TYPE, SIZE, OTYPE, DTYPE>& v) const noexcept {
    std::size_t h = 0;
    // Multiplying before mixing in the next component makes position count, so (1,2) and (2,1)
    // normally hash differently.
    for (unsigned int i = 0; i < SIZE; ++i) h = h * 1000003u ^ std::hash<TYPE>{}(v[i]);
    return h;
  }
};
