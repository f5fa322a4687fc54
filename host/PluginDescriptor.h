#pragma once

#include <string>

#include "host/ParameterDescriptionList.h"

namespace vlm {

// What the registry learned about a plug-in when its factory registered.
struct PluginDescriptor {
  std::string name, group, category, author, date, info, release, velmoraRelease;
  ParameterDescriptionList parameters;
};

} // namespace vlm
