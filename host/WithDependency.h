/*
 * Keeps a list of plug-in names and releases in the order they were added, duplicates included.
 */
#pragma once

#include <list>
#include <string>

namespace vlm {

struct Dependency {
  std::string pluginName;
  std::string pluginRelease;
};

class WithDependency {
public:
  std::list<Dependency> _dependencies;

  void addDependency(const std::string& pluginName, const std::string& release) {
    _dependencies.push_back({pluginName, release});
  }
};

} // namespace vlm
