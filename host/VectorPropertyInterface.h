#pragma once

#include <string>

#include "host/PropertyInterface.h"

namespace vlm {

// Properties whose values are vectors: they also read a value from text with caller-chosen
// opening, separator and closing characters (0 for none).
class VectorPropertyInterface : public PropertyInterface {
public:
  using PropertyInterface::PropertyInterface;
  ~VectorPropertyInterface() override = default;
  virtual bool setNodeStringValueAsVector(const node n, const std::string& s, char openChar, char sepChar,
                                          char closeChar) = 0;
  virtual bool setEdgeStringValueAsVector(const edge e, const std::string& s, char openChar, char sepChar,
                                          char closeChar) = 0;
};

} // namespace vlm
