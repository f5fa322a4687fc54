#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "DataSet.h"
#include "Iterator.h"
#include "StoredType.h"
#include "Vector.h"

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

// An id iterator that can also hand out the value of each id it yields.
class IteratorValue : public Iterator<unsigned int> {
public:
  ~IteratorValue() override = default;
  // Writes the current value into val (a TypedValueContainer of the iterator's TYPE), then as next().
  virtual unsigned int nextValue(DataMem& val) = 0;
};

// Walks the dense store from id minIndex on, gaps included, yielding the ids whose value equals
// (equal true) or differs from (equal false) the searched value.
template <typename TYPE>
class IteratorVect : public IteratorValue {
public:
  using Store = HandleDeque<typename StoredType<TYPE>::Value>;

  IteratorVect(const TYPE& value, bool equal, const Store* vData, unsigned int minIndex)
      : _value(value), _equal(equal), _pos(minIndex), vData(vData), it(vData->begin()) {
    skip();
  }
  ~IteratorVect() override = default;

  bool hasNext() override { return _pos != UINT_MAX && it != vData->end(); }
  unsigned int next() override {
    const unsigned int id = _pos;
    ++it;
    ++_pos;
    skip();
    return id;
  }
  unsigned int nextValue(DataMem& val) override {
    if (auto* box = dynamic_cast<TypedValueContainer<TYPE>*>(&val)) box->value = StoredType<TYPE>::get(*it);
    return next();
  }

private:
  void skip() {
    while (it != vData->end() && StoredType<TYPE>::equal(*it, _value) != _equal) {
      ++it;
      ++_pos;
    }
  }

  const TYPE _value;
  bool _equal;
  unsigned int _pos;
  const Store* vData;
  const typename StoredType<TYPE>::Value* it;
};

// Walks the entries of the sparse store in the map's own order with the same filter.
template <typename TYPE>
class IteratorHash : public IteratorValue {
public:
  using Store = IdHashMap<typename StoredType<TYPE>::Value>;

  IteratorHash(const TYPE& value, bool equal, const Store* hData)
      : _value(value), _equal(equal), hData(hData), it(hData->begin()) {
    skip();
  }
  ~IteratorHash() override = default;

  bool hasNext() override { return it != hData->end(); }
  unsigned int next() override {
    const unsigned int id = it->key;
    it = hData->next(it + 1);
    skip();
    return id;
  }
  unsigned int nextValue(DataMem& val) override {
    if (auto* box = dynamic_cast<TypedValueContainer<TYPE>*>(&val)) box->value = StoredType<TYPE>::get(it->value);
    return next();
  }

private:
  void skip() {
    while (it != hData->end() && StoredType<TYPE>::equal(it->value, _value) != _equal) it = hData->next(it + 1);
  }

  const TYPE _value;
  bool _equal;
  const Store* hData;
  const typename Store::Slot* it;
};

// The full signature texts written with the diagnostic for an impossible state.
template <typename TYPE>
struct MutableContainerSignatures {
  static constexpr const char* set = "void vlm::MutableContainer<TYPE>::set(unsigned int, const TYPE&)";
  static constexpr const char* compress =
      "void vlm::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int)";
  static constexpr const char* setAll = "void vlm::MutableContainer<TYPE>::setAll(const TYPE&)";
  static constexpr const char* destructor = "vlm::MutableContainer<TYPE>::~MutableContainer()";
  static constexpr const char* get =
      "typename vlm::StoredType<TYPE>::ReturnedConstValue vlm::MutableContainer<TYPE>::get(unsigned int) const";
  static constexpr const char* getNotDefault =
      "typename vlm::StoredType<TYPE>::ReturnedValue vlm::MutableContainer<TYPE>::get(unsigned int, bool&) const";
  static constexpr const char* findAllValues =
      "vlm::IteratorValue* vlm::MutableContainer<TYPE>::findAllValues(const TYPE&, bool) const";
};

template <>
struct MutableContainerSignatures<std::vector<double>> {
  static constexpr const char* set = "void vlm::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = "
                                     "std::vector<double, std::allocator<double> >]";
  static constexpr const char* compress =
      "void vlm::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int) [with TYPE = "
      "std::vector<double, std::allocator<double> >]";
  static constexpr const char* setAll =
      "void vlm::MutableContainer<TYPE>::setAll(const TYPE&) [with TYPE = std::vector<double, std::allocator<double> >]";
  static constexpr const char* destructor =
      "vlm::MutableContainer<TYPE>::~MutableContainer() [with TYPE = std::vector<double, std::allocator<double> >]";
  static constexpr const char* get =
      "typename vlm::StoredType<TYPE>::ReturnedConstValue vlm::MutableContainer<TYPE>::get(unsigned int) const [with "
      "TYPE = std::vector<double, std::allocator<double> >; typename vlm::StoredType<TYPE>::ReturnedConstValue = const "
      "std::vector<double, std::allocator<double> >&]";
  static constexpr const char* getNotDefault =
      "typename vlm::StoredType<TYPE>::ReturnedValue vlm::MutableContainer<TYPE>::get(unsigned int, bool&) const [with "
      "TYPE = std::vector<double, std::allocator<double> >; typename vlm::StoredType<TYPE>::ReturnedValue = "
      "std::vector<double, std::allocator<double> >&]";
  static constexpr const char* findAllValues =
      "vlm::IteratorValue* vlm::MutableContainer<TYPE>::findAllValues(const TYPE&, bool) const [with TYPE = "
      "std::vector<double, std::allocator<double> >]";
};

template <>
struct MutableContainerSignatures<std::vector<Coord>> {
  static constexpr const char* set =
      "void vlm::MutableContainer<TYPE>::set(unsigned int, const TYPE&) [with TYPE = std::vector<vlm::Vector<float, 3u, "
      "double>, std::allocator<vlm::Vector<float, 3u, double> > >]";
  static constexpr const char* compress =
      "void vlm::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int) [with TYPE = "
      "std::vector<vlm::Vector<float, 3u, double>, std::allocator<vlm::Vector<float, 3u, double> > >]";
  static constexpr const char* setAll =
      "void vlm::MutableContainer<TYPE>::setAll(const TYPE&) [with TYPE = std::vector<vlm::Vector<float, 3u, double>, "
      "std::allocator<vlm::Vector<float, 3u, double> > >]";
  static constexpr const char* destructor =
      "vlm::MutableContainer<TYPE>::~MutableContainer() [with TYPE = std::vector<vlm::Vector<float, 3u, double>, "
      "std::allocator<vlm::Vector<float, 3u, double> > >]";
  static constexpr const char* get =
      "typename vlm::StoredType<TYPE>::ReturnedConstValue vlm::MutableContainer<TYPE>::get(unsigned int) const [with "
      "TYPE = std::vector<vlm::Vector<float, 3u, double>, std::allocator<vlm::Vector<float, 3u, double> > >; typename "
      "vlm::StoredType<TYPE>::ReturnedConstValue = const std::vector<vlm::Vector<float, 3u, double>, "
      "std::allocator<vlm::Vector<float, 3u, double> > >&]";
  static constexpr const char* getNotDefault =
      "typename vlm::StoredType<TYPE>::ReturnedValue vlm::MutableContainer<TYPE>::get(unsigned int, bool&) const [with "
      "TYPE = std::vector<vlm::Vector<float, 3u, double>, std::allocator<vlm::Vector<float, 3u, double> > >; typename "
      "vlm::StoredType<TYPE>::ReturnedValue = std::vector<vlm::Vector<float, 3u, double>, "
      "std::allocator<vlm::Vector<float, 3u, double> > >&]";
  static constexpr const char* findAllValues =
      "vlm::IteratorValue* vlm::MutableContainer<TYPE>::findAllValues(const TYPE&, bool) const [with TYPE = "
      "std::vector<vlm::Vector<float, 3u, double>, std::allocator<vlm::Vector<float, 3u, double> > >]";
};

// Defined by tests only: reads and forces the private state of a container.
struct MutableContainerTestAccess;

// One value per element id, with a default for every id holding none of its own. Dense (VECT)
// while at least a quarter of the covered id range holds own values, sparse (HASH) below that,
// back to dense above three eighths; the band between keeps the form from flapping.
// Positions holding the default all share the one default object and are told apart from own
// copies by identity. Not copyable.
template <typename TYPE>
class MutableContainer {
  friend struct MutableContainerTestAccess;

public:
  using Value = typename StoredType<TYPE>::Value;
  using DenseStore = HandleDeque<Value>;
  using SparseStore = IdHashMap<Value>;

  MutableContainer();
  ~MutableContainer();
  MutableContainer(const MutableContainer&) = delete;
  MutableContainer& operator=(const MutableContainer&) = delete;

  // Every id takes value; value may refer into this container (e.g. obtained from get).
  void setAll(const TYPE& value);
  void set(unsigned int i, const TYPE& value);
  // Valid until the next set, setAll or destruction.
  typename StoredType<TYPE>::ReturnedConstValue get(unsigned int i) const;
  typename StoredType<TYPE>::ReturnedValue get(unsigned int i, bool& notDefault) const;
  unsigned int numberOfNonDefaultValues() const;
  // The ids whose value equals (equal true) or differs from value; null when searching for the
  // default with equal true. Owned by the caller; invalidated by any change of the container.
  Iterator<unsigned int>* findAll(const TYPE& value, bool equal) const;

private:
  // A fixed underlying type, so that an impossible value is representable and can be reported.
  enum State : int { VECT = 0, HASH = 1 };

  void vectset(unsigned int i, Value value);
  void compress(unsigned int min, unsigned int max, unsigned int nbElements);
  void vecttohash();
  void hashtovect();
  IteratorValue* findAllValues(const TYPE& value, bool equal) const;

  // The dense position of id i, widening the covered range with default handles as needed.
  Value& densePosition(unsigned int i);
  // Copies value into position i of the dense store, reusing the own copy already there.
  void storeDense(unsigned int i, const TYPE& value);
  // Frees every own copy in both stores and both stores' memory.
  void freeStoredValues();
  static void reportState(const char* signature);

  // Both stores are members; the one of the other form is kept empty, which is what a null
  // store pointer would mean.
  DenseStore vData;
  SparseStore hData;
  unsigned int minIndex;
  unsigned int maxIndex;
  Value defaultValue;
  State state;
  unsigned int elementInserted;
  double ratio;
  bool compressing;
  // Where the own copies live; the default object is allocated apart from it.
  StoredValuePool<TYPE> pool;
};

} // namespace vlm

#include "MutableContainer.cxx"
