#pragma once

#include <string>
#include <vector>

#include "host/PluginDescriptor.h"

namespace vlm {

class FactoryInterface;
class Plugin;
class PluginContext;

// The process-wide plug-in registry.
class PluginLister {
public:
  // Keeps the factory (not owned) under the name of a plug-in it creates with a null context.
  // A second factory for a name already registered is ignored with a warning.
  static void registerPlugin(FactoryInterface* factory);

  static bool pluginExists(const std::string& name);
  // Registered names, sorted.
  static std::vector<std::string> availablePlugins();
  // A new plug-in object owned by the caller, or null for an unknown name.
  static Plugin* getPluginObject(const std::string& name, PluginContext* context);
  // Null for an unknown name.
  static const PluginDescriptor* descriptor(const std::string& name);
};

} // namespace vlm
