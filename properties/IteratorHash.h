/*
 * Yields the ids held in the hash store whose value passes the equality filter, keeping the cursor
 * parked on the next match so that hasNext is a plain comparison.
 */
#pragma once

#include "properties/DataMem.h"
#include "properties/IdHashMap.h"
#include "properties/IteratorValue.h"
#include "properties/StoredType.h"

namespace vlm {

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
  // The value is read before next moves the cursor on; a box of another type stays untouched, yet
  // the id is still consumed.
  unsigned int nextValue(DataMem& val) override {
    if (auto* box = dynamic_cast<TypedValueContainer<TYPE>*>(&val)) box->value = StoredType<TYPE>::get(it->value);
    return next();
  }

private:
  // A matching slot is kept, so next steps past it before calling this.
  void skip() {
    while (it != hData->end() && StoredType<TYPE>::equal(it->value, _value) != _equal) it = hData->next(it + 1);
  }

  const TYPE _value;
  bool _equal;
  const Store* hData;
  const typename Store::Slot* it;
};

} // namespace vlm
