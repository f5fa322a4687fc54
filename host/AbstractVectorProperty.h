#pragma once

#include <string>

#include "host/AbstractProperty.h"
#include "host/GraphElements.h"

namespace vlm {

// A property whose values are vectors of eltType: adds the text reader with caller-chosen
// opening, separator and closing characters. Compiled in AbstractVectorProperty.cpp for the two
// vector property kinds.
template <typename vectType, typename eltType, typename propType>
class AbstractVectorProperty : public AbstractProperty<vectType, vectType, propType> {
  using Base = AbstractProperty<vectType, vectType, propType>;

public:
  using Base::Base;
  using RealType = typename vectType::RealType;

  bool setNodeStringValueAsVector(const node n, const std::string& s, char openChar, char sepChar,
                                  char closeChar) override;
  bool setEdgeStringValueAsVector(const edge e, const std::string& s, char openChar, char sepChar,
                                  char closeChar) override;
};

} // namespace vlm
