#pragma once

#include "engine/tree/LayoutFields.h"
#include "host/Graph.h"

namespace petalon {

// The properties a layout run leaves on the graph, each null when absent or of another type.
class LayoutResult {
public:
  explicit LayoutResult(const vlm::Graph& g) {
    forEachLayoutField([&]<LayoutField F>() {
      fieldOf<F>(properties) = dynamic_cast<const LayoutFieldProperty<F>*>(g.lookupProperty(LayoutFieldInfo<F>::name));
    });
  }

  template <LayoutField F>
  const LayoutFieldProperty<F>* get() const {
    return fieldOf<F>(properties);
  }
  const vlm::CoordVectorProperty* polygons() const { return get<LayoutField::Polygon>(); }

  // A node's values; an absent list reads as empty, an absent scalar as none.
  LayoutValues values(vlm::node n) const {
    LayoutValues v;
    forEachLayoutField([&]<LayoutField F>() {
      if (const auto* property = get<F>()) v.get<F>() = property->getNodeValue(n);
    });
    return v;
  }

private:
  template <LayoutField F>
  using Found = const LayoutFieldProperty<F>*;
  PerLayoutField<Found> properties;
};

} // namespace petalon
