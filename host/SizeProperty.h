/*
 * Binds the scalar property template to SizeType for both nodes and edges and reports the type
 * name "size".
 */
#pragma once

#include "host/ScalarProperty.h"
#include "properties/PropertyTypes.h"

namespace vlm {

class SizeProperty : public ScalarProperty<SizeType, SizeType, SizeProperty> {
public:
  SizeProperty(Graph* g, const std::string& n = "") : ScalarProperty(g, n) {}
  ~SizeProperty() override;
  std::string getTypename() const override { return "size"; }
};

} // namespace vlm
