#include "engine/input/ExcludePatterns.h"

#include <fnmatch.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/io/InputError.h"

namespace petalon {

void ExcludePatterns::addFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path + ": cannot read the exclusion patterns: " + std::strerror(errno));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) add(std::move(line));
  }
  if (in.bad()) throw InputError(path + ": cannot read the exclusion patterns: " + std::strerror(errno));
}

bool ExcludePatterns::matches(const std::string& path) const {
  for (const std::string& pattern : patterns) {
    if (::fnmatch(pattern.c_str(), path.c_str(), 0) == 0) return true;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      if (slash + 1 < path.size() && path[slash + 1] != '/' && ::fnmatch(pattern.c_str(), path.c_str() + slash + 1, 0) == 0)
        return true;
  }
  return false;
}

} // namespace petalon
