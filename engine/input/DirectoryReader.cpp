#include "engine/input/DirectoryReader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/input/DirectoryScan.h"
#include "engine/tree/DiskUsage.h"
#include "engine/input/InputTreeSetup.h"

namespace petalon {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void printProgress(std::ostream& out, const ScanProgress& p, bool apparent) {
  char line[128];
  std::snprintf(line, sizeof line, "\rscanned %llu entries, %.1f MiB", static_cast<unsigned long long>(p.entries),
                static_cast<double>(apparent ? p.apparentBytes : p.diskBytes) / 1048576.0);
  out << line << std::flush;
}

// The root's name: the path as given, but for "." or a path ending in ".." the folder's real
// path (as ncdu writes it), so that the centre of `petalon .` names the folder.
std::string displayName(const std::string& path) {
  const std::string last = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  if (last != "." && last != "..") return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string name(real);
  std::free(real);
  return name;
}

// Turns the scan into the graph, folder by folder in name order, warning about what could not
// be read on the way.
class TreeBuilder {
public:
  TreeBuilder(InputTree& tree, bool apparent, std::ostream& warnings) : tree(tree), apparent(apparent), warnings(warnings) {}

  void build(const DiskUsage& usage) {
    // Every node exists before the first value is set, so that the name and weight stores are
    // sized once to the node count instead of doubling past it (about 40 MB less at 10^6 nodes).
    const std::size_t count = countNodes(usage);
    if (count >= vlm::INVALID_ID) throw std::length_error(usage.rootName + ": too many entries for one tree");
    tree.graph->reserve(static_cast<unsigned int>(count), static_cast<unsigned int>(count));
    for (std::size_t i = 0; i < count; ++i) tree.graph->addNode();
    next = 0;

    const vlm::node top = newNode(vlm::node(), displayName(usage.rootName), usage.root.bytes(apparent));
    const std::string rootPath = usage.rootName == "/" ? "" : usage.rootName;
    warnAbout(usage.root, usage.rootName);
    std::vector<Frame> stack;
    if (usage.root.folder) stack.push_back({usage.root.folder, top, rootPath, usage.root.bytes(apparent)});
    std::vector<Frame> children;
    while (!stack.empty()) {
      Frame f = std::move(stack.back());
      stack.pop_back();
      const DiskFolder& folder = *f.folder;
      if (hasOwnLeaf(folder, f.ownBytes)) newNode(f.node, OWN_BLOCKS_NAME, f.ownBytes);
      for (const DiskEntry& e : folder.entries) {
        const std::string_view name = folder.nameOf(e);
        if (e.failure != EntryFailure::None || e.has(entry_flag::REPEATED)) warnAbout(e, f.path + '/' + std::string(name));
        if (!e.counted()) continue;
        const vlm::node n = newNode(f.node, name, e.bytes(apparent));
        if (e.folder) children.push_back({e.folder, n, f.path + '/' + std::string(name), e.bytes(apparent)});
      }
      std::move(children.rbegin(), children.rend(), std::back_inserter(stack));
      children.clear();
    }
  }

private:
  struct Frame {
    const DiskFolder* folder;
    vlm::node node;
    std::string path;
    std::uint64_t ownBytes;
  };

  // A folder's own blocks are a leaf when it has other leaves beside them.
  static bool hasOwnLeaf(const DiskFolder& folder, std::uint64_t ownBytes) {
    return ownBytes > 0 && std::any_of(folder.entries.begin(), folder.entries.end(), [](const DiskEntry& e) { return e.counted(); });
  }

  std::size_t countNodes(const DiskUsage& usage) const {
    std::size_t count = 1;
    std::vector<std::pair<const DiskFolder*, std::uint64_t>> stack;
    if (usage.root.folder) stack.emplace_back(usage.root.folder, usage.root.bytes(apparent));
    while (!stack.empty()) {
      const auto [folder, ownBytes] = stack.back();
      stack.pop_back();
      count += hasOwnLeaf(*folder, ownBytes);
      for (const DiskEntry& e : folder->entries) {
        if (!e.counted()) continue;
        ++count;
        if (e.folder) stack.emplace_back(e.folder, e.bytes(apparent));
      }
    }
    return count;
  }

  // The next of the nodes made in advance, in the order the walk meets them.
  vlm::node newNode(vlm::node parent, std::string_view name, std::uint64_t bytes) {
    const vlm::node n(next++);
    if (parent.isValid()) tree.graph->addEdge(parent, n);
    tree.names->setNodeValue(n, std::string(name));
    tree.weights->setNodeValue(n, static_cast<double>(bytes));
    return n;
  }

  void warnAbout(const DiskEntry& e, const std::string& path) {
    const char* what = nullptr;
    switch (e.failure) {
    case EntryFailure::None: break;
    case EntryFailure::Stat: what = "cannot read"; break;
    case EntryFailure::Open: what = "cannot read the directory"; break;
    case EntryFailure::List: what = "error while reading the directory"; break;
    }
    if (!what && !e.has(entry_flag::REPEATED)) return;
    warnings << "petalon: warning: " << (path.empty() ? "/" : path) << ": ";
    if (what) warnings << what << ": " << std::strerror(e.error) << '\n';
    else warnings << "already scanned under another name (a bind mount or a loop): counted once\n";
    warnings.flush();
  }

  InputTree& tree;
  bool apparent;
  std::ostream& warnings;
  unsigned int next = 0;
};

} // namespace

InputTree readDirectoryTree(const std::string& path, const DirectoryOptions& options, std::ostream& warnings) {
  auto clock = std::chrono::steady_clock::now();
  ScanOptions scan;
  scan.oneFileSystem = options.oneFileSystem;
  scan.excludeCaches = options.excludeCaches;
  scan.excludeKernelFs = options.excludeKernelFs;
  scan.followLinks = options.followLinks;
  scan.threads = options.threads;
  scan.exclude = &options.exclude;
  if (options.showProgress || options.poll)
    scan.progress = [&](const ScanProgress& p) {
      if (options.poll) options.poll();
      if (options.showProgress) printProgress(warnings, p, options.apparentSize);
    };
  auto usage = std::make_shared<DiskUsage>(scanDirectory(path, scan));
  if (options.showProgress) warnings << '\n' << std::flush;
  InputTree tree = newInputTree(path, "size", true);
  tree.readPhases.emplace_back("scan", secondsSince(clock));
  clock = std::chrono::steady_clock::now();

  TreeBuilder(tree, options.apparentSize, warnings).build(*usage);
  if (usage->seriousFailureCount > 0)
    tree.incomplete = usage->rootName + ": " + std::to_string(usage->seriousFailureCount) +
                      (usage->seriousFailureCount == 1 ? " entry" : " entries") +
                      " could not be read for another reason than a refused permission (see the warnings above)";
  // Otherwise the scan's memory goes back to the system here, before the layout needs its own.
  if (options.keepScan) tree.diskUsage = std::move(usage);
  tree.readPhases.emplace_back("build", secondsSince(clock));
  return tree;
}

} // namespace petalon
