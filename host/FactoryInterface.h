#pragma once

namespace vlm {

class Plugin;
class PluginContext;

// Creates plug-in objects; registered once with PluginLister and never deleted through it.
class FactoryInterface {
public:
  // Returns a new object owned by the caller.
  virtual Plugin* createPluginObject(PluginContext* context) = 0;

protected:
  ~FactoryInterface() = default;
};

} // namespace vlm
