#pragma once

#include <cstddef>
#include <new>
#include <utility>

#ifdef PETALON_SANITIZED
#include <sanitizer/asan_interface.h>
#endif

namespace vlm {

// Recycles the TYPE objects that a container's handles point to, so that storing a value costs
// the copy of its contents and not also a separate allocation of the TYPE object. Objects are
// carved from slabs that live until the pool is cleared or destroyed; a released object's slot
// goes on a free list for the next one. The pool never destroys live objects: its owner releases
// every object it made before clear() or destruction.
template <typename TYPE>
class StoredValuePool {
  union Slot {
    Slot* nextFree;
    alignas(TYPE) unsigned char storage[sizeof(TYPE)];
  };
  struct Slab {
    Slab* next;
    std::size_t capacity;
    Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
  };
  static_assert(sizeof(Slab) % alignof(Slot) == 0 && alignof(Slot) <= alignof(std::max_align_t));

  static constexpr std::size_t FIRST_SLAB = 32;
  static constexpr std::size_t MAX_SLAB = 8192;

  Slab* _slabs = nullptr;      // newest first
  std::size_t _used = 0;       // slots handed out from the newest slab
  std::size_t _carved = 0;     // slots in all slabs
  Slot* _free = nullptr;

  // In the sanitizer builds slots not in use are poisoned (all but the free-list link), so that a
  // read of a released value is caught even though its slab is still allocated.
  static void poison([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef PETALON_SANITIZED
    ASAN_POISON_MEMORY_REGION(at, bytes);
#endif
  }
  static void unpoison([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef PETALON_SANITIZED
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
  }

  Slot* takeSlot() {
    if (_free) {
      Slot* s = _free;
      _free = s->nextFree;
      unpoison(s, sizeof(Slot));
      return s;
    }
    if (!_slabs || _used == _slabs->capacity) {
      std::size_t cap = _carved < FIRST_SLAB ? FIRST_SLAB : (_carved < MAX_SLAB ? _carved : MAX_SLAB);
      void* raw = ::operator new(sizeof(Slab) + cap * sizeof(Slot));
      Slab* slab = static_cast<Slab*>(raw);
      slab->next = _slabs;
      slab->capacity = cap;
      _slabs = slab;
      _used = 0;
      _carved += cap;
      poison(slab->slots(), cap * sizeof(Slot));
    }
    Slot* s = _slabs->slots() + _used++;
    unpoison(s, sizeof(Slot));
    return s;
  }
  void giveBack(Slot* s) {
    s->nextFree = _free;
    _free = s;
    poison(reinterpret_cast<unsigned char*>(s) + sizeof(Slot*), sizeof(Slot) - sizeof(Slot*));
  }

public:
  StoredValuePool() = default;
  StoredValuePool(const StoredValuePool&) = delete;
  StoredValuePool& operator=(const StoredValuePool&) = delete;
  ~StoredValuePool() { clear(); }

  // A new object copied (or moved) from value; if the copy throws, the slot is kept for later.
  template <typename ARG>
  TYPE* make(ARG&& value) {
    Slot* s = takeSlot();
    try {
      return ::new (static_cast<void*>(s->storage)) TYPE(std::forward<ARG>(value));
    } catch (...) {
      giveBack(s);
      throw;
    }
  }

  void release(TYPE* object) {
    object->~TYPE();
    giveBack(reinterpret_cast<Slot*>(object));
  }

  // Drops every slab; only valid once all objects made by the pool have been released.
  void clear() {
    while (_slabs) {
      Slab* next = _slabs->next;
      unpoison(_slabs->slots(), _slabs->capacity * sizeof(Slot));
      ::operator delete(static_cast<void*>(_slabs));
      _slabs = next;
    }
    _used = 0;
    _carved = 0;
    _free = nullptr;
  }
};

} // namespace vlm
