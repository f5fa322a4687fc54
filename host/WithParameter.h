/*
 * Lets a plug-in's constructor declare its input parameters: each is added to the list as IN_PARAM
 * under its value type T, with its default given as text.
 */
#pragma once

#include <string>

#include "host/ParameterDescriptionList.h"

namespace vlm {

// The parameters a plug-in declares, with their documentation.
class WithParameter {
public:
  ParameterDescriptionList parameters;

  template <typename T>
  void addInParameter(const std::string& name, const std::string& help, const std::string& defaultValue,
                      bool isMandatory = true, const std::string& valuesDescription = "") {
    parameters.template add<T>(name, help, defaultValue, isMandatory, IN_PARAM, valuesDescription);
  }
};

} // namespace vlm
