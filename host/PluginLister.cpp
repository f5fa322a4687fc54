/*
 * Keeps a process-wide map from plug-in name to factory and descriptor. Registration creates a
 * temporary plug-in object to read its name, texts and declared parameters. Later queries use that
 * stored descriptor, and only a request for an object calls the factory again.
 */
#include "host/PluginLister.h"

#include <map>
#include <memory>

#include "host/FactoryInterface.h"
#include "host/Plugin.h"
#include "properties/Diagnostics.h"

namespace vlm {

namespace {
struct Registration {
  FactoryInterface* factory;
  PluginDescriptor descriptor;
};

// A function-local static is built on first use, so modules registering during static
// initialisation find the map ready whatever the order.
std::map<std::string, Registration>& registry() {
  static std::map<std::string, Registration> plugins;
  return plugins;
}
} // namespace

void PluginLister::registerPlugin(FactoryInterface* factory) {
  if (!factory) return;
  // The sample object is deleted at once: its code lives in the module, which may go away first.
  std::unique_ptr<Plugin> sample(factory->createPluginObject(nullptr));
  if (!sample) return;
  const std::string name = sample->name();
  if (registry().count(name)) {
    warning() << "PluginLister::registerPlugin: a plug-in named \"" << name << "\" is already registered"
              << std::endl;
    return;
  }
  PluginDescriptor d{name,          sample->group(),   sample->category(),       sample->author(), sample->date(),
                     sample->info(), sample->release(), sample->velmoraRelease(), sample->parameters};
  registry().emplace(name, Registration{factory, std::move(d)});
}

bool PluginLister::pluginExists(const std::string& name) { return registry().count(name) != 0; }

std::vector<std::string> PluginLister::availablePlugins() {
  std::vector<std::string> names;
  for (const auto& entry : registry()) names.push_back(entry.first);
  return names;
}

Plugin* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second.factory->createPluginObject(context);
}

// The pointer stays valid while more plug-ins register, because map entries do not move and a
// taken name is never overwritten.
const PluginDescriptor* PluginLister::descriptor(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second.descriptor;
}

} // namespace vlm
