#pragma once

#include <cstddef>

namespace vlm {

// How a container holds values of TYPE: through a heap handle, compared by TYPE's own equality.
// For std::vector<double> that is same length and IEEE == per element (NaN equals nothing); for
// std::vector<Coord> same length and Coord::operator==, the per-component epsilon rule.
template <typename TYPE>
struct StoredType {
  using Value = TYPE*;
  using ReturnedValue = TYPE&;
  using ReturnedConstValue = const TYPE&;
  enum { isPointer = 1 };

  static TYPE& get(Value handle) { return *handle; }

  static bool equal(const TYPE& a, const TYPE& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (!(a[k] == b[k])) return false;
    return true;
  }
  static bool equal(Value handle, const TYPE& value) { return equal(*handle, value); }
  static bool equal(const TYPE& value, Value handle) { return equal(value, *handle); }

  // Gives an own copy a new value, keeping its buffer unless that would waste more than half of it.
  static void overwrite(TYPE& stored, const TYPE& value) {
    if (stored.capacity() / 2 > value.size()) {
      TYPE fresh(value);
      stored.swap(fresh);
    } else {
      stored = value;
    }
  }

  static Value clone(const TYPE& value) { return new TYPE(value); }
  static void destroy(Value handle) { delete handle; }
  static Value defaultValue() { return new TYPE(); }
};

} // namespace vlm
