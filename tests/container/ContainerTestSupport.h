#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "properties/MutableContainer.h"

namespace vlm {

// Reads and forces the private state of a container; tests only.
struct MutableContainerTestAccess {
  template <typename T>
  static int state(const MutableContainer<T>& c) { return c.state; }
  template <typename T>
  static void forceState(MutableContainer<T>& c, int s) { c.state = static_cast<typename MutableContainer<T>::State>(s); }
  template <typename T>
  static unsigned int minIndex(const MutableContainer<T>& c) { return c.minIndex; }
  template <typename T>
  static unsigned int maxIndex(const MutableContainer<T>& c) { return c.maxIndex; }
  template <typename T>
  static std::size_t densePositions(const MutableContainer<T>& c) { return c.vData.size(); }
  template <typename T>
  static std::size_t sparseEntries(const MutableContainer<T>& c) { return c.hData.size(); }
  // Whether the dense position of id i holds the shared default object itself.
  template <typename T>
  static bool holdsDefaultHandle(const MutableContainer<T>& c, unsigned int i) {
    return c.vData[i - c.minIndex] == c.defaultValue;
  }
};

} // namespace vlm

namespace containertest {

using Access = vlm::MutableContainerTestAccess;
using DoubleVec = std::vector<double>;
using CoordVec = std::vector<vlm::Coord>;
constexpr int VECT = 0;
constexpr int HASH = 1;

// Distinct non-empty values of each instantiation: value(k) differs from value(j) for k != j and
// from the empty default.
template <typename T>
T value(int k);
template <>
inline DoubleVec value<DoubleVec>(int k) { return DoubleVec{static_cast<double>(k), 0.5}; }
template <>
inline CoordVec value<CoordVec>(int k) { return CoordVec{vlm::Coord(static_cast<float>(k), 1.f, 2.f)}; }

// Every id an iterator yields, in order; the iterator is deleted.
inline std::vector<unsigned int> drain(vlm::Iterator<unsigned int>* it) {
  std::vector<unsigned int> ids;
  std::unique_ptr<vlm::Iterator<unsigned int>> owner(it);
  if (!it) return ids;
  while (it->hasNext()) ids.push_back(it->next());
  return ids;
}

} // namespace containertest
