#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace petalon {

// Shell patterns that leave entries out of a directory scan, matched as du and ncdu match them:
// against the entry's whole path and against every tail of it that starts after a '/'. So
// "*.o" and "cache" match names anywhere, "build/tmp" a name below a folder named build.
class ExcludePatterns {
public:
  void add(std::string pattern);
  // One pattern a line; empty lines are skipped, a line end may be CR LF. Throws InputError
  // naming the file when it cannot be read.
  void addFromFile(const std::string& path);

  bool empty() const { return patterns.empty(); }
  const std::vector<std::string>& all() const { return patterns; }
  // path: the entry's path as the scan names it (the root as given, then '/'-separated names).
  bool matches(const std::string& path) const;

private:
  // What a pattern shows of the strings it can match, so that most tails are passed over
  // without calling fnmatch (bench/scan/exclude_depth.py).
  struct Shape {
    bool leadingStar = false; // matches a tail only if it matches the whole path
    std::string prefix;       // what every string it matches starts with
    std::string suffix;       // ... and ends with
  };
  std::vector<std::string> patterns;
  std::vector<Shape> shapes;
};

} // namespace petalon
