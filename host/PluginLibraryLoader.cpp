#include "host/PluginLibraryLoader.h"

#include <dlfcn.h>

namespace vlm {

bool PluginLibraryLoader::loadPluginLibrary(const std::string& path, std::string& errorMessage) {
  dlerror();
  // The handle is never closed: registered factories live in the module for the rest of the run.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* message = dlerror();
    errorMessage = message ? message : ("cannot load " + path);
    return false;
  }
  return true;
}

} // namespace vlm
