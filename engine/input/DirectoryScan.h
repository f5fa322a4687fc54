#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/tree/DiskUsage.h"
#include "engine/input/ExcludePatterns.h"

namespace petalon {

struct ScanProgress {
  std::uint64_t entries = 0;
  std::uint64_t diskBytes = 0;
  std::uint64_t apparentBytes = 0;
};

struct ScanOptions {
  bool oneFileSystem = false; // do not enter folders on another file system than the root's
  bool excludeCaches = false;  // leave out folders holding a valid CACHEDIR.TAG
  // Follow symbolic links (a dangling one counts as itself): what they lead to is measured and
  // entered, every file and folder counted once however many names reach it.
  bool followLinks = false;
  bool excludeKernelFs = false; // leave out mounted kernel file systems (proc, sysfs, cgroup, ...)
  unsigned threads = 0;       // 0: as many as the cores this process may run on
  const ExcludePatterns* exclude = nullptr;
  // Called on the calling thread about ten times a second while the scan runs, and once at its end.
  // What it throws while the scan runs stops the scan, which then throws it (a front end's Ctrl-C).
  std::function<void(const ScanProgress&)> progress;
};

// Lists and measures every entry below path with a pool of threads, each opening folders
// relative to a descriptor and measuring entries relative to the folder's. The result is the
// same whatever the thread count. Symbolic links are not followed unless asked; a folder is entered once
// even when bind mounts show it in several places; any depth is read with a bounded number of
// descriptors. Throws InputError when path itself cannot be read as a directory.
DiskUsage scanDirectory(const std::string& path, const ScanOptions& options);

} // namespace petalon
