#pragma once

#include "properties/DataMem.h"
#include "properties/Iterator.h"

namespace vlm {

// An id iterator that can also hand out the value of each id it yields.
class IteratorValue : public Iterator<unsigned int> {
public:
  ~IteratorValue() override = default;
  // Writes the current value into val (a TypedValueContainer of the iterator's TYPE), then as next().
  virtual unsigned int nextValue(DataMem& val) = 0;
};

} // namespace vlm
