#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace petalon {

// A string-keyed index of dense ids with open addressing: the keys stay where the caller keeps
// them (keyOf(id) returns one), the table holds only a hash and an id per slot. Tables of
// millions of rows look up several times faster than with a node-based map.
class FlatIndex {
public:
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

  explicit FlatIndex(std::size_t expected = 0) { rehash(capacityFor(expected)); }

  // The id under key, or NONE.
  template <typename KeyOf>
  std::uint32_t find(std::string_view key, KeyOf&& keyOf) const {
    const std::uint32_t h = hash(key);
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots[i];
      if (slot == EMPTY) return NONE;
      if (static_cast<std::uint32_t>(slot >> 32) == h && keyOf(static_cast<std::uint32_t>(slot)) == key)
        return static_cast<std::uint32_t>(slot);
    }
  }

  // Adds key -> id unless the key is there: {the id under key, whether it was added}.
  template <typename KeyOf>
  std::pair<std::uint32_t, bool> insert(std::string_view key, std::uint32_t id, KeyOf&& keyOf) {
    if ((count + 1) * 2 > slots.size()) rehash(slots.size() * 2);
    const std::uint32_t h = hash(key);
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const std::uint64_t slot = slots[i];
      if (slot == EMPTY) {
        slots[i] = (std::uint64_t(h) << 32) | id;
        ++count;
        return {id, true};
      }
      if (static_cast<std::uint32_t>(slot >> 32) == h && keyOf(static_cast<std::uint32_t>(slot)) == key)
        return {static_cast<std::uint32_t>(slot), false};
    }
  }

private:
  static constexpr std::uint64_t EMPTY = ~std::uint64_t(0);
  static std::uint32_t hash(std::string_view key) {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
  }
  static std::size_t capacityFor(std::size_t n) {
    std::size_t c = 16;
    while (c < n * 2) c *= 2;
    return c;
  }
  void rehash(std::size_t capacity) {
    std::vector<std::uint64_t> old(capacity, EMPTY);
    old.swap(slots);
    mask = capacity - 1;
    for (std::uint64_t slot : old) {
      if (slot == EMPTY) continue;
      std::size_t i = static_cast<std::uint32_t>(slot >> 32) & mask;
      while (slots[i] != EMPTY) i = (i + 1) & mask;
      slots[i] = slot;
    }
  }

  std::vector<std::uint64_t> slots;
  std::size_t mask = 0, count = 0;
};

} // namespace petalon
