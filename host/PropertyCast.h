#pragma once

#include <typeinfo>

#include "host/PropertyInterface.h"

namespace vlm {

// The property viewed as T (its class or one derived from it), else null. The exact class is
// tested first: it is the common case and costs one comparison of type names.
template <typename T>
T* propertyCast(PropertyInterface* property) {
  if (property && typeid(*property) == typeid(T)) return static_cast<T*>(property);
  return dynamic_cast<T*>(property);
}

} // namespace vlm
