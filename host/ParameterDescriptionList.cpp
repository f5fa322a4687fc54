/*
 * Finds a declared parameter by its exact name and builds the HTML text that documents one
 * parameter.
 */
#include "host/ParameterDescriptionList.h"

namespace vlm {

namespace {
std::string escapeHtml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '&': out += "&amp;"; break;
    default: out += c;
    }
  }
  return out;
}
const char* directionText(ParameterDirection d) {
  switch (d) {
  case OUT_PARAM: return "output";
  case INOUT_PARAM: return "input/output";
  default: return "input";
  }
}
} // namespace

// The result points into the parameters vector, so adding another parameter may leave it dangling.
const ParameterDescription* ParameterDescriptionList::find(const std::string& parameterName) const {
  for (const auto& p : parameters)
    if (p.name == parameterName) return &p;
  return nullptr;
}

// Name, type and default are escaped as plain text, while the values description and the help go
// in unchanged and may therefore contain markup.
std::string ParameterDescriptionList::generateParameterHTMLDocumentation(
    const std::string& name, const std::string& help, const std::string& type,
    const std::string& defaultValue, const std::string& valuesDescription, ParameterDirection direction) {
  std::string doc = "<table><tr><td><b>" + escapeHtml(name) + "</b></td></tr>";
  doc += "<tr><td>type</td><td>" + escapeHtml(type) + "</td></tr>";
  doc += "<tr><td>default</td><td>" + escapeHtml(defaultValue) + "</td></tr>";
  doc += std::string("<tr><td>direction</td><td>") + directionText(direction) + "</td></tr>";
  if (!valuesDescription.empty()) doc += "<tr><td>values</td><td>" + valuesDescription + "</td></tr>";
  doc += "</table>";
  // The help text lands after the closed table, not in a row of it.
  if (!help.empty()) doc += help;
  return doc;
}

} // namespace vlm
