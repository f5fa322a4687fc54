#pragma once

#include <cstddef>

namespace vlm {

// Fixed-size value array; the base of the point and size types.
template <typename TYPE, unsigned int SIZE>
class Array {
public:
  TYPE& operator[](std::size_t i) { return _data[i]; }
  const TYPE& operator[](std::size_t i) const { return _data[i]; }
  static constexpr unsigned int size() { return SIZE; }
  TYPE* data() { return _data; }
  const TYPE* data() const { return _data; }

protected:
  TYPE _data[SIZE] = {};
};

} // namespace vlm
