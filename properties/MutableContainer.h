#pragma once

#include <algorithm>
#include <climits>
#include <ostream>

#include "properties/Diagnostics.h"
#include "properties/HandleDeque.h"
#include "properties/IdHashMap.h"
#include "properties/Iterator.h"
#include "properties/IteratorHash.h"
#include "properties/IteratorValue.h"
#include "properties/IteratorVect.h"
#include "properties/MutableContainerSignatures.h"
#include "properties/StoredType.h"
#include "properties/StoredValuePool.h"

namespace vlm {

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

// ---- template bodies ------------------------------------------------------------------------

template <typename TYPE>
MutableContainer<TYPE>::MutableContainer()
    : minIndex(UINT_MAX), maxIndex(UINT_MAX), defaultValue(StoredType<TYPE>::defaultValue()), state(VECT),
      elementInserted(0), ratio(0.25), compressing(false) {}

template <typename TYPE>
MutableContainer<TYPE>::~MutableContainer() {
  if (state != VECT && state != HASH) reportState(MutableContainerSignatures<TYPE>::destructor);
  freeStoredValues();
  StoredType<TYPE>::destroy(defaultValue);
}

template <typename TYPE>
void MutableContainer<TYPE>::reportState(const char* signature) {
  error() << signature << "unexpected state value (serious bug)" << std::endl;
}

template <typename TYPE>
void MutableContainer<TYPE>::freeStoredValues() {
  for (Value handle : vData)
    if (handle != defaultValue) pool.release(handle);
  vData.release();
  for (auto* s = hData.rawBegin(); s != hData.rawEnd(); ++s)
    if (s->key != SparseStore::FREE && s->value != defaultValue) pool.release(s->value);
  hData.release();
  pool.clear();
}

template <typename TYPE>
void MutableContainer<TYPE>::setAll(const TYPE& value) {
  // The new default is copied before anything is freed: value may be the default object or an
  // own copy of this very container.
  Value newDefault = StoredType<TYPE>::clone(value);
  if (state != VECT && state != HASH) reportState(MutableContainerSignatures<TYPE>::setAll);
  freeStoredValues();
  StoredType<TYPE>::destroy(defaultValue);
  defaultValue = newDefault;
  state = VECT;
  maxIndex = minIndex = UINT_MAX;
  elementInserted = 0;
}

template <typename TYPE>
void MutableContainer<TYPE>::set(unsigned int i, const TYPE& value) {
  const bool isDefault = StoredType<TYPE>::equal(defaultValue, value);
  if (!compressing && !isDefault) {
    compressing = true;
    compress(std::min(i, minIndex), std::max(i, maxIndex), elementInserted);
    compressing = false;
  }

  if (isDefault) {
    switch (state) {
    case VECT:
      if (i > maxIndex || i < minIndex) return;
      if (Value& slot = vData[i - minIndex]; slot != defaultValue) {
        Value old = slot;
        slot = defaultValue;
        pool.release(old);
        --elementInserted;
      }
      return;
    case HASH:
      if (auto* entry = hData.find(i)) {
        pool.release(entry->value);
        hData.erase(entry);
        --elementInserted;
      }
      return;
    default:
      reportState(MutableContainerSignatures<TYPE>::set);
      return;
    }
  }

  switch (state) {
  case VECT:
    storeDense(i, value);
    return;
  case HASH: {
    bool inserted = false;
    auto* entry = hData.insert(i, defaultValue, inserted);
    if (inserted) {
      try {
        entry->value = pool.make(value);
      } catch (...) {
        hData.erase(entry);
        throw;
      }
      ++elementInserted;
    } else {
      StoredType<TYPE>::overwrite(*entry->value, value);
    }
    maxIndex = std::max(maxIndex, i);
    minIndex = std::min(minIndex, i);
    return;
  }
  default:
    reportState(MutableContainerSignatures<TYPE>::set);
    return;
  }
}

template <typename TYPE>
typename MutableContainer<TYPE>::Value& MutableContainer<TYPE>::densePosition(unsigned int i) {
  if (minIndex == UINT_MAX) {
    vData.growBack(1, defaultValue);
    minIndex = maxIndex = i;
  } else if (i > maxIndex) {
    vData.growBack(i - maxIndex, defaultValue);
    maxIndex = i;
  } else if (i < minIndex) {
    vData.growFront(minIndex - i, defaultValue);
    minIndex = i;
  }
  return vData[i - minIndex];
}

template <typename TYPE>
void MutableContainer<TYPE>::storeDense(unsigned int i, const TYPE& value) {
  Value& slot = densePosition(i);
  if (slot != defaultValue) {
    StoredType<TYPE>::overwrite(*slot, value);
  } else {
    slot = pool.make(value);
    ++elementInserted;
  }
}

template <typename TYPE>
void MutableContainer<TYPE>::vectset(unsigned int i, Value value) {
  Value& slot = densePosition(i);
  if (slot != defaultValue)
    pool.release(slot);
  else
    ++elementInserted;
  slot = value;
}

template <typename TYPE>
void MutableContainer<TYPE>::compress(unsigned int min, unsigned int max, unsigned int nbElements) {
  if (max == UINT_MAX || max - min < 10) return;
  const double limitValue = ratio * (static_cast<double>(max) - static_cast<double>(min) + 1.0);
  switch (state) {
  case VECT:
    if (nbElements < limitValue) vecttohash();
    return;
  case HASH:
    if (nbElements > limitValue * 1.5) hashtovect();
    return;
  default:
    reportState(MutableContainerSignatures<TYPE>::compress);
    return;
  }
}

template <typename TYPE>
void MutableContainer<TYPE>::vecttohash() {
  // Room for the store that triggered the conversion too.
  hData.reserve(static_cast<std::size_t>(elementInserted) + 1);
  unsigned int newMaxIndex = 0;
  unsigned int newMinIndex = UINT_MAX;
  elementInserted = 0;
  for (std::size_t k = 0; k < vData.size(); ++k) {
    Value handle = vData[k];
    if (handle == defaultValue) continue;
    const unsigned int id = minIndex + static_cast<unsigned int>(k);
    bool inserted = false;
    hData.insert(id, handle, inserted);
    newMaxIndex = std::max(newMaxIndex, id);
    newMinIndex = std::min(newMinIndex, id);
    ++elementInserted;
  }
  maxIndex = newMaxIndex;
  minIndex = newMinIndex;
  vData.release();
  state = HASH;
}

template <typename TYPE>
void MutableContainer<TYPE>::hashtovect() {
  // The result does not depend on the order of the entries, so the covered range is measured
  // first and the dense store made at its final size at once; vectset then only places handles.
  unsigned int lo = UINT_MAX, hi = 0;
  for (auto* s = hData.begin(); s != hData.end(); s = hData.next(s + 1))
    if (s->value != defaultValue) {
      lo = std::min(lo, s->key);
      hi = std::max(hi, s->key);
    }
  // Allocated before anything changes, so that a failure leaves the sparse form intact.
  if (lo != UINT_MAX) vData.assign(static_cast<std::size_t>(hi - lo) + 1, defaultValue);
  minIndex = lo;
  maxIndex = lo == UINT_MAX ? UINT_MAX : hi;
  elementInserted = 0;
  state = VECT;
  for (auto* s = hData.begin(); s != hData.end(); s = hData.next(s + 1))
    if (s->value != defaultValue) vectset(s->key, s->value);
  hData.release();
}

// The dense case is tested first: with nothing stored its position range is empty, so it gives
// the default exactly as the emptiness test would, in one comparison.
template <typename TYPE>
typename StoredType<TYPE>::ReturnedConstValue MutableContainer<TYPE>::get(unsigned int i) const {
  if (state == VECT) {
    const std::size_t k = i - minIndex; // wraps to a huge offset below minIndex
    return k < vData.size() ? *vData[k] : *defaultValue;
  }
  if (maxIndex == UINT_MAX) return *defaultValue;
  if (state == HASH) {
    const auto* entry = hData.find(i);
    return entry ? *entry->value : *defaultValue;
  }
  reportState(MutableContainerSignatures<TYPE>::get);
  return *defaultValue;
}

template <typename TYPE>
typename StoredType<TYPE>::ReturnedValue MutableContainer<TYPE>::get(unsigned int i, bool& notDefault) const {
  if (state == VECT) {
    const std::size_t k = i - minIndex;
    Value handle = k < vData.size() ? vData[k] : defaultValue;
    notDefault = handle != defaultValue;
    return *handle;
  }
  notDefault = false;
  if (maxIndex == UINT_MAX) return *defaultValue;
  if (state == HASH) {
    const auto* entry = hData.find(i);
    if (!entry) return *defaultValue;
    notDefault = true;
    return *entry->value;
  }
  reportState(MutableContainerSignatures<TYPE>::getNotDefault);
  return *defaultValue;
}

template <typename TYPE>
unsigned int MutableContainer<TYPE>::numberOfNonDefaultValues() const {
  return elementInserted;
}

template <typename TYPE>
IteratorValue* MutableContainer<TYPE>::findAllValues(const TYPE& value, bool equal) const {
  if (equal && StoredType<TYPE>::equal(defaultValue, value)) return nullptr;
  switch (state) {
  case VECT:
    return new IteratorVect<TYPE>(value, equal, &vData, minIndex);
  case HASH:
    return new IteratorHash<TYPE>(value, equal, &hData);
  default:
    reportState(MutableContainerSignatures<TYPE>::findAllValues);
    return nullptr;
  }
}

template <typename TYPE>
Iterator<unsigned int>* MutableContainer<TYPE>::findAll(const TYPE& value, bool equal) const {
  return findAllValues(value, equal);
}

} // namespace vlm
