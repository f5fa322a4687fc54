/*
 * Looks up six view properties by name once, when constructed, so that code going over the nodes
 * tests a pointer instead of searching by name for every value.
 */
#pragma once

#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"
#include "host/Graph.h"
#include "host/IntegerProperty.h"
#include "host/LayoutProperty.h"
#include "host/SizeProperty.h"

namespace petalon {

// The properties a layout run leaves on the graph, each null when absent or of another type.
struct LayoutResult {
  explicit LayoutResult(const vlm::Graph& g)
      : polygons(find<vlm::CoordVectorProperty>(g, "viewPolygonCoords")),
        labelPaths(find<vlm::CoordVectorProperty>(g, "viewLabelPaths")),
        labelSizes(find<vlm::DoubleVectorProperty>(g, "viewLabelPathsSize")),
        layout(find<vlm::LayoutProperty>(g, "viewLayout")), size(find<vlm::SizeProperty>(g, "viewSize")),
        shape(find<vlm::IntegerProperty>(g, "viewShape")) {}

  // Borrowed from the graph and not deleted here, so they must not be used after the graph drops
  // the properties.
  const vlm::CoordVectorProperty* polygons;
  const vlm::CoordVectorProperty* labelPaths;
  const vlm::DoubleVectorProperty* labelSizes;
  const vlm::LayoutProperty* layout;
  const vlm::SizeProperty* size;
  const vlm::IntegerProperty* shape;

private:
  template <typename T>
  static const T* find(const vlm::Graph& g, const char* name) {
    // A null from the lookup passes through the cast as null.
    return dynamic_cast<const T*>(g.lookupProperty(name));
  }
};

} // namespace petalon
