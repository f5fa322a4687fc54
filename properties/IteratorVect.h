#pragma once

#include <climits>

#include "properties/DataMem.h"
#include "properties/HandleDeque.h"
#include "properties/IteratorValue.h"
#include "properties/StoredType.h"

namespace vlm {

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

} // namespace vlm
