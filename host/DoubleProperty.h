/*
 * Binds the scalar property template to doubles for both nodes and edges, and passes itself as the
 * third argument.
 */
#pragma once

#include "host/ScalarProperty.h"
#include "properties/PropertyTypes.h"

namespace vlm {

class DoubleProperty : public ScalarProperty<DoubleType, DoubleType, DoubleProperty> {
public:
  DoubleProperty(Graph* g, const std::string& n = "") : ScalarProperty(g, n) {}
  ~DoubleProperty() override;
  std::string getTypename() const override { return "double"; }
};

} // namespace vlm
