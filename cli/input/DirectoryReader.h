#pragma once

#include <ostream>
#include <string>

#include "cli/InputTree.h"

namespace petalon {

struct DirectoryOptions {
  bool apparentSize = false;  // file lengths instead of bytes allocated on disk
  bool oneFileSystem = false; // do not cross into other file systems
  bool showProgress = false;  // entries scanned and bytes, on the warnings stream
};

// A disk-usage tree of the files below path: hard links counted once, symbolic links not
// followed; each unreadable entry is reported once on warnings and the scan goes on.
InputTree readDirectoryTree(const std::string& path, const DirectoryOptions& options, std::ostream& warnings);

} // namespace petalon
