#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "engine/tree/InputTree.h"
#include "engine/input/ExcludePatterns.h"

namespace petalon {

struct DirectoryOptions {
  bool apparentSize = false;  // file lengths instead of bytes allocated on disk
  bool oneFileSystem = false; // do not cross into other file systems
  bool excludeCaches = false; // leave out folders holding a valid CACHEDIR.TAG
  bool excludeKernelFs = false; // leave out mounted proc, sysfs, cgroup, debugfs and the like
  bool followLinks = false;     // measure and enter what symbolic links lead to, each once
  bool showProgress = false;  // entries scanned and bytes, on the warnings stream
  unsigned threads = 0;       // scanning threads; 0: the cores available
  ExcludePatterns exclude;    // entries left out, as du --exclude leaves them out
  bool keepScan = false;      // keep the scan itself in the tree (InputTree::diskUsage)
  // Called about ten times a second while the scan runs; what it throws stops the scan and is
  // thrown again (a front end's Ctrl-C).
  std::function<void()> poll;
};

// A disk-usage tree of the files below path, whose root weighs what du -s says: hard links
// counted once, symbolic links not followed, and a folder's own blocks a leaf named "." inside
// it (an empty or unread folder is a leaf weighing its own blocks). Each entry that cannot be
// read is reported once on warnings, in tree order, and the scan goes on; what is missing for
// another reason than a refused permission makes the tree incomplete (InputTree::incomplete).
InputTree readDirectoryTree(const std::string& path, const DirectoryOptions& options, std::ostream& warnings);

} // namespace petalon
