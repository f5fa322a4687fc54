#pragma once

#include <string>

#include "host/AbstractProperty.h"
#include "host/AbstractVectorProperty.h"
#include "host/VectorPropertyInterface.h"
#include "properties/PropertyTypes.h"
#include "properties/SerializableVectorType.h"

namespace vlm {

extern template class AbstractProperty<SerializableVectorType<double, DoubleType, 0>,
                                       SerializableVectorType<double, DoubleType, 0>, VectorPropertyInterface>;
extern template class AbstractVectorProperty<SerializableVectorType<double, DoubleType, 0>, double,
                                             VectorPropertyInterface>;

// One vector of doubles per node and per edge (e.g. label sizes along a label path).
class DoubleVectorProperty
    : public AbstractVectorProperty<SerializableVectorType<double, DoubleType, 0>, double, VectorPropertyInterface> {
public:
  DoubleVectorProperty(Graph* g, const std::string& name = "") : AbstractVectorProperty(g, name) {}
  ~DoubleVectorProperty() override;
  std::string getTypename() const override { return "vector<double>"; }
  // A new unregistered property of this kind with the same defaults; the caller owns it.
  PropertyInterface* clonePrototype(Graph* g, const std::string& name) const override;
  using AbstractProperty::operator=;
  DoubleVectorProperty& operator=(DoubleVectorProperty& prop) {
    AbstractProperty::operator=(prop);
    return *this;
  }
};

} // namespace vlm
