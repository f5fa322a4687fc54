/*
 * Supplies the text that MutableContainer passes to its state report when the state is neither
 * VECT nor HASH. The container picks the set of texts by its own TYPE at compile time: two vector
 * types have specialisations that spell the type out, and other types use the primary template,
 * where the word TYPE stays literal. The texts are plain literals, so renaming a method or
 * changing its parameters leaves them as they are until edited by hand.
 */
#pragma once

#include <vector>

#include "properties/Vector.h"

namespace vlm {

// The full signature texts written with the diagnostic for an impossible state.
template <typename TYPE>
struct MutableContainerSignatures {
  static constexpr const char* set = "void vlm::MutableContainer<TYPE>::set(unsigned int, const TYPE&)";
  // compress runs inside set, before the switch there. With an impossible state, storing a
  // non-default value over a wide enough range therefore reports this text first and then the one
  // for set; storing the default reports only the latter.
  static constexpr const char* compress =
      "void vlm::MutableContainer<TYPE>::compress(unsigned int, unsigned int, unsigned int)";
  // After this report setAll still frees both stores and returns the container to VECT, so later
  // calls find a valid state again.
  static constexpr const char* setAll = "void vlm::MutableContainer<TYPE>::setAll(const TYPE&)";
  static constexpr const char* destructor = "vlm::MutableContainer<TYPE>::~MutableContainer()";
  static constexpr const char* get =
      "typename vlm::StoredType<TYPE>::ReturnedConstValue vlm::MutableContainer<TYPE>::get(unsigned int) const";
  // The two overloads of get need separate names here; this one belongs to the overload with the
  // notDefault flag. Both report only when maxIndex is set, since an empty range returns the
  // default before that point.
  static constexpr const char* getNotDefault =
      "typename vlm::StoredType<TYPE>::ReturnedValue vlm::MutableContainer<TYPE>::get(unsigned int, bool&) const";
  // findAll only forwards, so the text names the private method that examines the state.
  static constexpr const char* findAllValues =
      "vlm::IteratorValue* vlm::MutableContainer<TYPE>::findAllValues(const TYPE&, bool) const";
};

// A specialisation inherits nothing from the primary template, so it has to define every name the
// container uses. It matches this exact type only: std::vector<float>, for example, gets the
// primary texts.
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
  // Adjacent literals are joined with nothing between them, so the space closing a piece is part
  // of the text.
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

// Selected through the alias Coord, while the texts spell out the vector type in full.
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

} // namespace vlm
