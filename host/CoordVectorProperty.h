#pragma once

#include <string>

#include "host/AbstractProperty.h"
#include "host/AbstractVectorProperty.h"
#include "host/VectorPropertyInterface.h"
#include "properties/PropertyTypes.h"
#include "properties/SerializableVectorType.h"
#include "properties/Vector.h"

namespace vlm {

static_assert(sizeof(Coord) == 12, "a point's binary form is its three floats with nothing between");

extern template class AbstractProperty<SerializableVectorType<Coord, PointType, 1>,
                                       SerializableVectorType<Coord, PointType, 1>, VectorPropertyInterface>;
extern template class AbstractVectorProperty<SerializableVectorType<Coord, PointType, 1>, Coord,
                                             VectorPropertyInterface>;

// One vector of points per node and per edge (e.g. sector polygons and label paths).
class CoordVectorProperty
    : public AbstractVectorProperty<SerializableVectorType<Coord, PointType, 1>, Coord, VectorPropertyInterface> {
public:
  CoordVectorProperty(Graph* g, const std::string& name = "") : AbstractVectorProperty(g, name) {}
  ~CoordVectorProperty() override;
  std::string getTypename() const override { return "vector<coord>"; }
  // A new unregistered property of this kind with the same defaults; the caller owns it.
  PropertyInterface* clonePrototype(Graph* g, const std::string& name) const override;
  using AbstractProperty::operator=;
  CoordVectorProperty& operator=(CoordVectorProperty& prop) {
    AbstractProperty::operator=(prop);
    return *this;
  }
};

} // namespace vlm
