#pragma once

#include <string>

namespace vlm {

// Loads plug-in modules; a module registers its plug-ins from its static initialisation.
class PluginLibraryLoader {
public:
  // False with the loader's error text when the module cannot be loaded. Loading the same
  // module twice runs its initialisation once.
  static bool loadPluginLibrary(const std::string& path, std::string& errorMessage);
};

} // namespace vlm
