#pragma once

// The six values a "Petalon" run leaves on each node, in one list: the layout's property names,
// the host's class of each, the key the JSON output gives it and whether pictures read it. The
// layout's result, the staged layout, the properties that keep nothing and the JSON and TSV
// writers iterate over this list rather than naming the six themselves.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"
#include "host/IntegerProperty.h"
#include "host/LayoutProperty.h"
#include "host/SizeProperty.h"
#include "plugin/LayoutConstants.h"
#include "plugin/ViewPropertyNames.h"

namespace petalon {

// In the order the JSON output writes them.
enum class LayoutField : unsigned { Polygon, LabelPath, LabelSizes, Position, Size, Shape };
inline constexpr std::size_t LAYOUT_FIELD_COUNT = 6;

template <LayoutField F>
struct LayoutFieldInfo;

// Property: the host's class. name: the property's name on the graph. key: the JSON output's.
// vector: a list per node (the TSV output's columns). drawn: the pictures read it; the others
// need not be kept for them.
template <>
struct LayoutFieldInfo<LayoutField::Polygon> {
  using Property = vlm::CoordVectorProperty;
  static constexpr const char* name = view::polygonCoords;
  static constexpr std::string_view key = "polygon";
  static constexpr bool vector = true, drawn = true;
};
template <>
struct LayoutFieldInfo<LayoutField::LabelPath> {
  using Property = vlm::CoordVectorProperty;
  static constexpr const char* name = view::labelPaths;
  static constexpr std::string_view key = "labelPath";
  static constexpr bool vector = true, drawn = false;
};
template <>
struct LayoutFieldInfo<LayoutField::LabelSizes> {
  using Property = vlm::DoubleVectorProperty;
  static constexpr const char* name = view::labelPathsSize;
  static constexpr std::string_view key = "labelSizes";
  static constexpr bool vector = true, drawn = false;
};
template <>
struct LayoutFieldInfo<LayoutField::Position> {
  using Property = vlm::LayoutProperty;
  static constexpr const char* name = view::layout;
  static constexpr std::string_view key = "position";
  static constexpr bool vector = false, drawn = false;
};
template <>
struct LayoutFieldInfo<LayoutField::Size> {
  using Property = vlm::SizeProperty;
  static constexpr const char* name = view::size;
  static constexpr std::string_view key = "size";
  static constexpr bool vector = false, drawn = false;
};
template <>
struct LayoutFieldInfo<LayoutField::Shape> {
  using Property = vlm::IntegerProperty;
  static constexpr const char* name = view::shape;
  static constexpr std::string_view key = "shape";
  static constexpr bool vector = false, drawn = false;
};

template <LayoutField F>
using LayoutFieldProperty = typename LayoutFieldInfo<F>::Property;

// Calls visit.template operator()<F>() for every field, in order.
template <typename Visit>
constexpr void forEachLayoutField(Visit&& visit) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit.template operator()<static_cast<LayoutField>(I)>(), ...);
  }(std::make_index_sequence<LAYOUT_FIELD_COUNT>());
}

// std::tuple<T<F>...> over the fields in order, indexed by static_cast<std::size_t>(F).
template <template <LayoutField> class T, typename = std::make_index_sequence<LAYOUT_FIELD_COUNT>>
struct PerLayoutFieldOf;
template <template <LayoutField> class T, std::size_t... I>
struct PerLayoutFieldOf<T, std::index_sequence<I...>> {
  using type = std::tuple<T<static_cast<LayoutField>(I)>...>;
};
template <template <LayoutField> class T>
using PerLayoutField = typename PerLayoutFieldOf<T>::type;

template <LayoutField F, typename Tuple>
decltype(auto) fieldOf(Tuple&& perField) {
  return std::get<static_cast<std::size_t>(F)>(std::forward<Tuple>(perField));
}

// One node's value of a field as a writer reads it: a list field's elements, a scalar field's
// value (none when there is no such property to read it from).
template <typename Value, bool vector>
struct LayoutFieldValueOf {
  using type = std::optional<Value>;
};
template <typename Value>
struct LayoutFieldValueOf<Value, true> {
  using type = std::span<const typename Value::value_type>;
};
template <LayoutField F>
using LayoutFieldValue =
    typename LayoutFieldValueOf<typename LayoutFieldProperty<F>::NodeValue, LayoutFieldInfo<F>::vector>::type;

// One node's six values.
class LayoutValues {
public:
  template <LayoutField F>
  LayoutFieldValue<F>& get() {
    return fieldOf<F>(values);
  }
  template <LayoutField F>
  const LayoutFieldValue<F>& get() const {
    return fieldOf<F>(values);
  }

private:
  PerLayoutField<LayoutFieldValue> values;
};

} // namespace petalon
