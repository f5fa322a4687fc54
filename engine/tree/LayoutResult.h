#pragma once

#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"
#include "host/Graph.h"
#include "host/IntegerProperty.h"
#include "host/LayoutProperty.h"
#include "host/SizeProperty.h"
#include "plugin/ViewPropertyNames.h"

namespace petalon {

// The properties a layout run leaves on the graph, each null when absent or of another type.
struct LayoutResult {
  explicit LayoutResult(const vlm::Graph& g)
      : polygons(find<vlm::CoordVectorProperty>(g, view::polygonCoords)),
        labelPaths(find<vlm::CoordVectorProperty>(g, view::labelPaths)),
        labelSizes(find<vlm::DoubleVectorProperty>(g, view::labelPathsSize)),
        layout(find<vlm::LayoutProperty>(g, view::layout)), size(find<vlm::SizeProperty>(g, view::size)),
        shape(find<vlm::IntegerProperty>(g, view::shape)) {}

  const vlm::CoordVectorProperty* polygons;
  const vlm::CoordVectorProperty* labelPaths;
  const vlm::DoubleVectorProperty* labelSizes;
  const vlm::LayoutProperty* layout;
  const vlm::SizeProperty* size;
  const vlm::IntegerProperty* shape;

private:
  template <typename T>
  static const T* find(const vlm::Graph& g, const char* name) {
    return dynamic_cast<const T*>(g.lookupProperty(name));
  }
};

} // namespace petalon
