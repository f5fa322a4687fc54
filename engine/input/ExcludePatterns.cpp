#include "engine/input/ExcludePatterns.h"

#include <fnmatch.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "engine/io/InputError.h"

namespace petalon {

namespace {

bool special(char c) { return c == '*' || c == '?' || c == '[' || c == ']' || c == '\\'; }

} // namespace

// Without FNM_PATHNAME or FNM_PERIOD a '*' matches any text, '/' included: a pattern that begins
// with one and matches a tail also matches the whole path. Literal text before the first special
// character and after the last one is in every string the pattern matches, at its start and end.
void ExcludePatterns::add(std::string pattern) {
  Shape shape;
  shape.leadingStar = !pattern.empty() && pattern[0] == '*';
  std::size_t start = 0;
  while (start < pattern.size() && !special(pattern[start])) ++start;
  shape.prefix = pattern.substr(0, start);
  if (start < pattern.size()) {
    std::size_t end = pattern.size();
    while (end > 0 && !special(pattern[end - 1])) --end;
    shape.suffix = pattern.substr(end);
  }
  patterns.push_back(std::move(pattern));
  shapes.push_back(std::move(shape));
}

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
  const std::string_view whole(path);
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    const Shape& shape = shapes[k];
    const char* pattern = patterns[k].c_str();
    // Every tail ends where the path does.
    if (!whole.ends_with(shape.suffix)) continue;
    if (whole.starts_with(shape.prefix) && ::fnmatch(pattern, path.c_str(), 0) == 0) return true;
    if (shape.leadingStar) continue;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      const std::string_view tail = whole.substr(slash + 1);
      if (!tail.empty() && tail[0] != '/' && tail.starts_with(shape.prefix) && tail.size() >= shape.prefix.size() + shape.suffix.size() &&
          ::fnmatch(pattern, tail.data(), 0) == 0)
        return true;
    }
  }
  return false;
}

} // namespace petalon
