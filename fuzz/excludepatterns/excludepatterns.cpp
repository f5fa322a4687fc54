// Fuzzes the exclusion patterns: the input is patterns and a path, separated by NUL bytes (the
// last part is the path). Whatever the patterns, matches() must agree with fnmatch tried on the
// whole path and on every tail after a '/', which is what it promises.
#include <fnmatch.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/input/ExcludePatterns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < size; ++i)
    if (data[i] == 0) parts.emplace_back();
    else parts.back() += static_cast<char>(data[i]);
  if (parts.size() < 2) return 0;
  const std::string path = parts.back();
  parts.pop_back();
  petalon::ExcludePatterns patterns;
  bool expected = false;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    patterns.add(p);
    expected = expected || ::fnmatch(p.c_str(), path.c_str(), 0) == 0;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
      if (slash + 1 < path.size() && path[slash + 1] != '/') expected = expected || ::fnmatch(p.c_str(), path.c_str() + slash + 1, 0) == 0;
  }
  if (patterns.matches(path) != expected) std::abort();
  return 0;
}
