#pragma once

#include <string>
#include <typeinfo>
#include <vector>

namespace vlm {

enum ParameterDirection { IN_PARAM = 0, OUT_PARAM = 1, INOUT_PARAM = 2 };

// One declared parameter of a plug-in.
struct ParameterDescription {
  std::string name;
  std::string type; // the run-time type name of the value type, e.g. "b" for bool
  std::string help; // HTML documentation built by generateParameterHTMLDocumentation
  std::string defaultValue;
  bool mandatory = false;
  ParameterDirection direction = IN_PARAM;
};

// The declared parameters of a plug-in, in declaration order.
class ParameterDescriptionList {
public:
  std::vector<ParameterDescription> parameters;

  // Declares a parameter of value type T; a name already declared is ignored.
  template <typename T>
  void add(const std::string& parameterName, const std::string& help, const std::string& defaultValue,
           bool isMandatory = false, ParameterDirection direction = IN_PARAM,
           const std::string& valuesDescription = "") {
    for (const auto& p : parameters)
      if (p.name == parameterName) return;
    const std::string type = typeid(T).name();
    parameters.push_back({parameterName, type,
                          generateParameterHTMLDocumentation(parameterName, help, type, defaultValue,
                                                             valuesDescription, direction),
                          defaultValue, isMandatory, direction});
  }

  const ParameterDescription* find(const std::string& parameterName) const;

  // The documentation stored for a parameter: the given help followed by a small HTML table of
  // its type, default, direction and accepted values.
  static std::string generateParameterHTMLDocumentation(const std::string& name, const std::string& help,
                                                        const std::string& type,
                                                        const std::string& defaultValue,
                                                        const std::string& valuesDescription,
                                                        ParameterDirection direction);
};

} // namespace vlm
