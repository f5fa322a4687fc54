// Out-of-line destructors give each vector property class one home for its vtable and type
// information, so that a property made in a plug-in module and one made by the host program are
// of the same type (the templates below them are compiled in AbstractProperty.cpp and
// AbstractVectorProperty.cpp).
#include <memory>

#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"

namespace vlm {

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
