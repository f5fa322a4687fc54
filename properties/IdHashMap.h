#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

namespace vlm {

// Map from element id to handle with open addressing and linear probing. UINT_MAX, which is never
// a valid id, marks a free slot; erasure shifts the following cluster back, so there are no
// tombstones and lookups stay short after many resets.
template <typename HANDLE>
class IdHashMap {
public:
  static constexpr unsigned int FREE = UINT_MAX;
  struct Slot {
    unsigned int key;
    HANDLE value;
  };

private:
  Slot* _slots = nullptr;
  std::size_t _mask = 0; // capacity - 1; capacity is a power of two
  unsigned int _shift = 64;
  std::size_t _size = 0;

  std::size_t home(unsigned int key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> _shift);
  }
  std::size_t capacity() const { return _slots ? _mask + 1 : 0; }

  void rehash(std::size_t newCap) {
    Slot* old = _slots;
    const std::size_t oldCap = capacity();
    _slots = static_cast<Slot*>(::operator new(newCap * sizeof(Slot)));
    for (std::size_t k = 0; k < newCap; ++k) _slots[k].key = FREE;
    _mask = newCap - 1;
    _shift = 64;
    for (std::size_t c = newCap; c > 1; c >>= 1) --_shift;
    for (std::size_t k = 0; k < oldCap; ++k)
      if (old[k].key != FREE) {
        std::size_t p = home(old[k].key);
        while (_slots[p].key != FREE) p = (p + 1) & _mask;
        _slots[p] = old[k];
      }
    ::operator delete(static_cast<void*>(old));
  }
  // Smallest power-of-two capacity keeping n entries at most 3/4 full.
  static std::size_t capacityFor(std::size_t n) {
    std::size_t cap = 16;
    while (cap * 3 < n * 4) cap *= 2;
    return cap;
  }

public:
  IdHashMap() = default;
  IdHashMap(const IdHashMap&) = delete;
  IdHashMap& operator=(const IdHashMap&) = delete;
  ~IdHashMap() { ::operator delete(static_cast<void*>(_slots)); }

  std::size_t size() const { return _size; }

  void reserve(std::size_t n) {
    if (capacityFor(n) > capacity()) rehash(capacityFor(n));
  }

  Slot* find(unsigned int key) {
    if (!_slots) return nullptr;
    for (std::size_t p = home(key);; p = (p + 1) & _mask) {
      if (_slots[p].key == key) return _slots + p;
      if (_slots[p].key == FREE) return nullptr;
    }
  }
  const Slot* find(unsigned int key) const { return const_cast<IdHashMap*>(this)->find(key); }

  // The slot of key, made with the given value when key is new; inserted tells which.
  Slot* insert(unsigned int key, HANDLE value, bool& inserted) {
    if ((_size + 1) * 4 > capacity() * 3) rehash(capacity() ? 2 * capacity() : 16);
    std::size_t p = home(key);
    for (; _slots[p].key != FREE; p = (p + 1) & _mask)
      if (_slots[p].key == key) {
        inserted = false;
        return _slots + p;
      }
    _slots[p].key = key;
    _slots[p].value = value;
    ++_size;
    inserted = true;
    return _slots + p;
  }

  void erase(Slot* slot) {
    std::size_t hole = static_cast<std::size_t>(slot - _slots);
    for (std::size_t p = (hole + 1) & _mask; _slots[p].key != FREE; p = (p + 1) & _mask) {
      const std::size_t h = home(_slots[p].key);
      // Move the entry back into the hole unless its home lies cyclically in (hole, p].
      const bool stays = hole <= p ? (hole < h && h <= p) : (hole < h || h <= p);
      if (!stays) {
        _slots[hole] = _slots[p];
        hole = p;
      }
    }
    _slots[hole].key = FREE;
    --_size;
  }

  // Slot order iteration: first occupied slot at or after k, or end().
  const Slot* next(const Slot* s) const {
    const Slot* e = end();
    while (s != e && s->key == FREE) ++s;
    return s;
  }
  const Slot* begin() const { return next(_slots); }
  const Slot* end() const { return _slots + capacity(); }
  Slot* rawBegin() { return _slots; }
  Slot* rawEnd() { return _slots + capacity(); }

  void release() {
    ::operator delete(static_cast<void*>(_slots));
    _slots = nullptr;
    _mask = 0;
    _shift = 64;
    _size = 0;
  }

  std::size_t bytesReserved() const { return capacity() * sizeof(Slot); }
};

} // namespace vlm
