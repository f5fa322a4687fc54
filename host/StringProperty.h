/*
 * Stores one string per node and per edge through the scalar template, and reports "string" as its
 * type name.
 */
#pragma once

#include "host/ScalarProperty.h"
#include "properties/PropertyTypes.h"

namespace vlm {

class StringProperty : public ScalarProperty<StringType, StringType, StringProperty> {
public:
  StringProperty(Graph* g, const std::string& n = "") : ScalarProperty(g, n) {}
  ~StringProperty() override;
  std::string getTypename() const override { return "string"; }
};

} // namespace vlm
