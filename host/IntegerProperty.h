/*
 * Instantiates the scalar property template with the integer type for both nodes and edges, under
 * the kind name "int".
 */
#pragma once

#include "host/ScalarProperty.h"
#include "properties/PropertyTypes.h"

namespace vlm {

class IntegerProperty : public ScalarProperty<IntegerType, IntegerType, IntegerProperty> {
public:
  IntegerProperty(Graph* g, const std::string& n = "") : ScalarProperty(g, n) {}
  ~IntegerProperty() override;
  std::string getTypename() const override { return "int"; }
};

} // namespace vlm
