// The vector property templates are instantiated here, and the concrete classes' destructors are
// out of line, so that each class has one home for its code, vtable and type information: a
// property made in a plug-in module and one made by the host program are of the same type.
#include <memory>

#include "CoordVectorProperty.h"
#include "DoubleVectorProperty.h"

namespace vlm {

template class AbstractProperty<SerializableVectorType<double, DoubleType, 0>,
                                SerializableVectorType<double, DoubleType, 0>, VectorPropertyInterface>;
template class AbstractVectorProperty<SerializableVectorType<double, DoubleType, 0>, double, VectorPropertyInterface>;
template class AbstractProperty<SerializableVectorType<Coord, PointType, 1>, SerializableVectorType<Coord, PointType, 1>,
                                VectorPropertyInterface>;
template class AbstractVectorProperty<SerializableVectorType<Coord, PointType, 1>, Coord, VectorPropertyInterface>;

DoubleVectorProperty::~DoubleVectorProperty() = default;
CoordVectorProperty::~CoordVectorProperty() = default;

PropertyInterface* DoubleVectorProperty::clonePrototype(Graph* g, const std::string& name) const {
  auto p = std::make_unique<DoubleVectorProperty>(g, name);
  p->setAllNodeValue(getNodeDefaultValue());
  p->setAllEdgeValue(getEdgeDefaultValue());
  return p.release();
}

PropertyInterface* CoordVectorProperty::clonePrototype(Graph* g, const std::string& name) const {
  auto p = std::make_unique<CoordVectorProperty>(g, name);
  p->setAllNodeValue(getNodeDefaultValue());
  p->setAllEdgeValue(getEdgeDefaultValue());
  return p.release();
}

} // namespace vlm
