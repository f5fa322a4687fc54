#pragma once

#include <memory>

#include "properties/Iterator.h"

namespace vlm {

// Turns an iterator over element ids into one over nodes or edges; owns the id iterator (a null
// one yields nothing).
template <typename TYPE>
class UINTIterator : public Iterator<TYPE> {
public:
  explicit UINTIterator(Iterator<unsigned int>* it) : it(it) {}
  ~UINTIterator() override = default;
  TYPE next() override { return TYPE(it->next()); }
  bool hasNext() override { return it && it->hasNext(); }

private:
  std::unique_ptr<Iterator<unsigned int>> it;
};

} // namespace vlm
