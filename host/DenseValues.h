#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "host/GraphElements.h"

namespace vlm {

// Dense per-id storage with a default: a direct index for every id up to the largest one set
// (the store may reach a little further, holding the default there).
template <typename T>
class DenseValues {
public:
  const T& get(unsigned int id) const { return id < values.size() ? values[id] : defaultValue; }
  bool isDefault(unsigned int id) const { return id >= values.size() || values[id] == defaultValue; }
  void set(unsigned int id, const T& v) { set(id, v, [] { return std::size_t(0); }); }
  // sizeHint() gives the number of ids the store will likely hold (the graph's element count); it
  // is asked only when the store has to grow.
  template <typename SizeHint>
  void set(unsigned int id, const T& v, SizeHint sizeHint) {
    if (id < values.size()) values[id] = v;
    else setBeyond(id, v, sizeHint());
  }
  void setAll(const T& v) {
    T copy = v; // v may refer into values
    values.clear();
    values.shrink_to_fit();
    defaultValue = std::move(copy);
  }
  const T& getDefault() const { return defaultValue; }
  unsigned int extent() const { return static_cast<unsigned int>(values.size()); }

private:
  // Kept out of line so that the in-range store above stays a few instructions.
  [[gnu::noinline]] void setBeyond(unsigned int id, const T& v, std::size_t hint) {
    // The invalid id has no slot: storing it would mean growing to 2^32 values.
    if (id == INVALID_ID || v == defaultValue) return;
    T copy = v; // v may refer into values, which grow() reallocates
    grow(id, hint);
    values[id] = std::move(copy);
  }
  // Doubles from the capacity, and jumps to the hinted size once past half of it, so that filling
  // a large graph touches its memory about twice instead of about three times. The whole capacity
  // is filled with the default, so that the next ids are plain stores.
  void grow(unsigned int id, std::size_t hint) {
    std::size_t n = values.capacity() < 16 ? 16 : values.capacity();
    while (n <= id) n *= 2;
    if (n > std::size_t(id) + 1 + (std::size_t(1) << 24)) n = std::size_t(id) + 1 + (std::size_t(1) << 24);
    if (hint > id && n < hint && 2 * n > hint) n = hint;
    values.reserve(n);
    values.resize(n, defaultValue);
  }
  std::vector<T> values;
  T defaultValue{};
};

} // namespace vlm
