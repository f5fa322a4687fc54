#pragma once

#include "host/ScalarProperty.h"
#include "properties/PropertyTypes.h"

namespace vlm {

// Node positions and edge bend lists.
class LayoutProperty : public ScalarProperty<PointType, LineType, LayoutProperty> {
public:
  LayoutProperty(Graph* g, const std::string& n = "") : ScalarProperty(g, n) {}
  ~LayoutProperty() override;
  std::string getTypename() const override { return "layout"; }
};

} // namespace vlm
