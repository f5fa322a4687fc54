// The text reader of AbstractVectorProperty, compiled here for the two vector property kinds.
#include "host/AbstractVectorProperty.h"

#include <sstream>

#include "host/VectorPropertyInterface.h"
#include "properties/PropertyTypes.h"
#include "properties/SerializableVectorType.h"
#include "properties/Vector.h"

namespace vlm {

// Parses into a local vector first, so text that readVector refuses returns false and leaves the
// node's stored value as it was.
template <typename vectType, typename eltType, typename propType>
bool AbstractVectorProperty<vectType, eltType, propType>::setNodeStringValueAsVector(const node n, const std::string& s,
                                                                                     char openChar, char sepChar,
                                                                                     char closeChar) {
  RealType parsed;
  std::istringstream iss(s);
  if (!vectType::readVector(iss, parsed, openChar, sepChar, closeChar)) return false;
  // Storing through the virtual setter, not the container, lets an override see the new value. The
  // this-> is required because the setter comes from a base class that depends on the template
  // parameters.
  this->setNodeValue(n, parsed);
  return true;
}

template <typename vectType, typename eltType, typename propType>
bool AbstractVectorProperty<vectType, eltType, propType>::setEdgeStringValueAsVector(const edge e, const std::string& s,
                                                                                     char openChar, char sepChar,
                                                                                     char closeChar) {
  RealType parsed;
  std::istringstream iss(s);
  if (!vectType::readVector(iss, parsed, openChar, sepChar, closeChar)) return false;
  // Reached only after a complete parse, as for nodes; the edge keeps its old value otherwise.
  this->setEdgeValue(e, parsed);
  return true;
}

// The member definitions above are visible only here, so a further vector kind needs its own
// instantiation line or its users fail to link.
template class AbstractVectorProperty<SerializableVectorType<double, DoubleType, 0>, double, VectorPropertyInterface>;
template class AbstractVectorProperty<SerializableVectorType<Coord, PointType, 1>, Coord, VectorPropertyInterface>;

} // namespace vlm
