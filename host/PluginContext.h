#pragma once

namespace vlm {

// Base of the context a plug-in object is created with; each kind of plug-in has its own.
class PluginContext {
public:
  virtual ~PluginContext() = default;
};

} // namespace vlm
