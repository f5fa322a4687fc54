#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace vlm {

// Handles indexed by position, growable at both ends: one buffer with slack in front and behind,
// so that position access is a single load and growth at either end is amortised constant.
// HANDLE is a raw pointer; the array never owns what the handles point to.
template <typename HANDLE>
class HandleDeque {
  HANDLE* _buf = nullptr;
  std::size_t _cap = 0;
  HANDLE* _first = nullptr; // first live position, inside _buf
  std::size_t _size = 0;

  // Moves the contents into a new buffer of newCap handles, starting at position at.
  void reallocate(std::size_t newCap, std::size_t at) {
    HANDLE* buf = static_cast<HANDLE*>(::operator new(newCap * sizeof(HANDLE)));
    if (_size) std::memcpy(static_cast<void*>(buf + at), _first, _size * sizeof(HANDLE));
    ::operator delete(static_cast<void*>(_buf));
    _buf = buf;
    _cap = newCap;
    _first = buf + at;
  }
  // At least 2 x the new size; the growing end gets at least half of the slack, the other end
  // keeps what it had up to the other half, so capacity stays within twice the contents.
  static std::size_t grownCapacity(std::size_t newSize) { return newSize < 8 ? 16 : 2 * newSize; }
  std::size_t frontSlack() const { return static_cast<std::size_t>(_first - _buf); }
  std::size_t backSlack() const { return _buf ? _cap - frontSlack() - _size : 0; }

public:
  HandleDeque() = default;
  HandleDeque(const HandleDeque&) = delete;
  HandleDeque& operator=(const HandleDeque&) = delete;
  ~HandleDeque() { ::operator delete(static_cast<void*>(_buf)); }

  std::size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  HANDLE* begin() { return _first; }
  HANDLE* end() { return _first + _size; }
  const HANDLE* begin() const { return _first; }
  const HANDLE* end() const { return _first + _size; }
  HANDLE& operator[](std::size_t k) { return _first[k]; }
  const HANDLE& operator[](std::size_t k) const { return _first[k]; }

  // Appends n copies of fill at the back.
  void growBack(std::size_t n, HANDLE fill) {
    if (backSlack() < n) {
      const std::size_t newCap = grownCapacity(_size + n);
      const std::size_t slack = newCap - _size - n;
      reallocate(newCap, std::min(frontSlack(), slack / 2));
    }
    for (std::size_t k = 0; k < n; ++k) _first[_size + k] = fill;
    _size += n;
  }

  // Inserts n copies of fill at the front.
  void growFront(std::size_t n, HANDLE fill) {
    if (frontSlack() < n) {
      const std::size_t newCap = grownCapacity(_size + n);
      const std::size_t slack = newCap - _size - n;
      const std::size_t back = std::min(backSlack(), slack / 2);
      reallocate(newCap, newCap - back - _size);
    }
    _first -= n;
    for (std::size_t k = 0; k < n; ++k) _first[k] = fill;
    _size += n;
  }

  // Exactly n copies of fill, nothing else, in a buffer of exactly that size.
  void assign(std::size_t n, HANDLE fill) {
    release();
    if (!n) return;
    _buf = static_cast<HANDLE*>(::operator new(n * sizeof(HANDLE)));
    _cap = n;
    _first = _buf;
    _size = n;
    for (std::size_t k = 0; k < n; ++k) _first[k] = fill;
  }

  // Drops every position and the buffer.
  void release() {
    ::operator delete(static_cast<void*>(_buf));
    _buf = nullptr;
    _first = nullptr;
    _cap = 0;
    _size = 0;
  }

  std::size_t bytesReserved() const { return _cap * sizeof(HANDLE); }
};

} // namespace vlm
