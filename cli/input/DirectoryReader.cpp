/*
 * Builds a disk-usage tree by walking directories depth first with an explicit stack instead of
 * recursion. scan adds the root and then repeatedly takes the next sub-directory from the top
 * frame, while enter lists one directory, adds a node per entry and pushes a frame if there is
 * anything to descend into. The two share the path buffer, which must hold the current directory's
 * path when enter is called, and the listing buffers, which are refilled for each directory. A
 * failure at the root throws InputError; below it a failure becomes a warning and the walk goes
 * on.
 */
#include "cli/input/DirectoryReader.h"
#include "cli/input/InputTreeSetup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "cli/input/InputError.h"

namespace petalon {

namespace {

// Inode numbers are unique only within one device, so both fields are needed to tell files apart.
struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FileId&) const = default;
};
struct FileIdHash {
  std::size_t operator()(const FileId& f) const noexcept { return std::hash<std::uint64_t>{}(f.ino * 0x9E3779B97F4A7C15ull ^ f.dev); }
};

// One directory's entries, read before any is added so that children come in name order.
struct Entry {
  // The name is stored as a place in Scanner::names, not as a pointer, because that buffer may
  // move as it grows. After "ab" and "c" the offsets are 0 and 2.
  std::size_t nameOffset, nameLength;
  mode_t mode;
  dev_t dev;
  ino_t ino;
  nlink_t links;
  double bytes;
};

// A directory with sub-directories still to walk. Its stream stays open because those are opened
// relative to it, and scan closes it once next reaches the end of the list.
struct Frame {
  DIR* dir;
  std::vector<std::pair<vlm::node, std::string>> subdirectories;
  std::size_t next = 0;
  std::size_t pathLength; // of this directory's path in Scanner::path
};

class Scanner {
public:
  Scanner(InputTree& tree, const DirectoryOptions& options, std::ostream& warnings)
      : tree(tree), options(options), warnings(warnings) {}

  void scan(const std::string& root) {
    // This follows a symbolic link given as the root, unlike the calls for the entries below it.
    struct stat st;
    if (::stat(root.c_str(), &st) != 0) throw InputError(root + ": cannot read: " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) throw InputError(root + ": not a directory");
    rootDevice = st.st_dev;
    raiseOpenFileLimit();
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw InputError(root + ": cannot read the directory: " + std::strerror(errno));

    const vlm::node top = tree.graph->addNode();
    // Trailing slashes go, so "/a//" becomes "/a", but a lone "/" stays.
    std::string rootName = root;
    while (rootName.size() > 1 && rootName.back() == '/') rootName.pop_back();
    tree.names->setNodeValue(top, rootName);
    tree.weights->setNodeValue(top, bytesOf(st));
    // The root "/" is kept as an empty path, so that appending '/' and a name gives "/usr" and not
    // "//usr". warn turns the empty path back into "/".
    path = rootName == "/" ? "" : rootName;
    ++entries;

    std::vector<Frame> stack;
    enter(fd, top, stack);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.subdirectories.size()) {
        ::closedir(f.dir);
        stack.pop_back();
        continue;
      }
      const vlm::node n = f.subdirectories[f.next].first;
      std::string& name = f.subdirectories[f.next++].second;
      // Deeper directories leave their own names on the path, so it is cut back to this directory
      // before the next name is added.
      path.resize(f.pathLength);
      path += '/';
      path += name;
      // Opening relative to the parent's descriptor keeps the whole path's length out of play.
      // O_NOFOLLOW refuses an entry that has become a symbolic link since it was listed.
      const int child = ::openat(::dirfd(f.dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // Frees the name at once, since path now holds it and wide directories would otherwise keep
      // every visited name.
      std::string().swap(name);
      if (child < 0) {
        // The node stays in the tree with its own size and no children.
        warn("cannot read the directory", errno);
        continue;
      }
      enter(child, n, stack); // may grow the stack: f is not used after this
    }
    if (options.showProgress) {
      progress(true);
      warnings << '\n' << std::flush;
    }
  }

private:
  double bytesOf(const struct stat& st) const {
    // st_blocks counts units of 512 bytes: a 100-byte file with 8 blocks weighs 4096, or 100 with
    // apparentSize.
    return options.apparentSize ? static_cast<double>(st.st_size) : static_cast<double>(st.st_blocks) * 512.0;
  }

  // err is passed in because writing to the stream may change errno. The carriage return lets the
  // warning overwrite the progress line.
  void warn(const char* what, int err) {
    if (options.showProgress) warnings << '\r';
    warnings << "petalon: warning: " << (path.empty() ? "/" : path) << ": " << what << ": " << std::strerror(err) << std::endl;
  }

  static void raiseOpenFileLimit() {
    // One descriptor stays open per level of the walk.
    struct rlimit limit;
    // Failure is ignored: the walk then runs under the old limit.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
  }

  // Reads the directory open at fd (the node n, whose path is in path), adds its entries as
  // children and pushes a frame for the sub-directories to walk.
  void enter(int fd, vlm::node n, std::vector<Frame>& stack) {
    // On success the stream owns fd and closedir closes it; on failure fd is still ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      warn("cannot read the directory", errno);
      ::close(fd);
      return;
    }
    const std::size_t pathLength = path.size();
    names.clear();
    list.clear();
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before each call.
    errno = 0;
    while (const dirent* d = ::readdir(dir)) {
      const char* name = d->d_name;
      // Following "." or ".." would make the walk circle forever.
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      struct stat st;
      if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        path.resize(pathLength);
        (path += '/') += name;
        warn("cannot read", err);
        path.resize(pathLength);
        errno = 0;
        continue;
      }
      const std::size_t length = std::strlen(name);
      list.push_back(Entry{names.size(), length, st.st_mode, st.st_dev, st.st_ino, st.st_nlink, bytesOf(st)});
      names.append(name, length);
      errno = 0;
    }
    // The entries read before the error are still added below.
    if (errno != 0) warn("error while reading the directory", errno);

    // The order is by bytes. The views point into names, which must not change until the loop
    // below is done.
    std::sort(list.begin(), list.end(), [this](const Entry& a, const Entry& b) { return nameOf(a) < nameOf(b); });
    Frame frame{dir, {}, 0, pathLength};
    for (const Entry& e : list) {
      const bool directory = S_ISDIR(e.mode);
      // Only files with several links enter the set, which keeps it small. The first name met
      // carries the bytes and later ones get no node.
      if (!directory && e.links > 1 && !hardLinks.insert(FileId{e.dev, e.ino}).second) continue; // counted once
      const vlm::node child = tree.graph->addNode();
      tree.graph->addEdge(n, child);
      tree.names->setNodeValue(child, std::string(nameOf(e)));
      tree.weights->setNodeValue(child, e.bytes);
      ++entries;
      bytes += e.bytes;
      // With oneFileSystem a directory on another device still gets its node and size, but is not
      // entered.
      if (directory && (!options.oneFileSystem || e.dev == rootDevice)) frame.subdirectories.emplace_back(child, std::string(nameOf(e)));
    }
    if (options.showProgress) progress(false);
    // Closing here means that only directories with something left to walk hold a descriptor.
    if (frame.subdirectories.empty()) ::closedir(dir);
    else stack.push_back(std::move(frame));
  }

  std::string_view nameOf(const Entry& e) const { return std::string_view(names).substr(e.nameOffset, e.nameLength); }

  void progress(bool final) {
    const auto now = std::chrono::steady_clock::now();
    // Limits the output to ten lines a second; the final call skips the limit so that the totals
    // are right.
    if (!final && now - lastProgress < std::chrono::milliseconds(100)) return;
    lastProgress = now;
    char line[128];
    std::snprintf(line, sizeof line, "\rscanned %llu entries, %.1f MiB", static_cast<unsigned long long>(entries), bytes / 1048576.0);
    warnings << line << std::flush;
  }

  InputTree& tree;
  const DirectoryOptions& options;
  std::ostream& warnings;
  dev_t rootDevice = 0;
  std::string path;
  std::string names;
  std::vector<Entry> list;
  std::unordered_set<FileId, FileIdHash> hardLinks;
  std::uint64_t entries = 0;
  double bytes = 0;
  std::chrono::steady_clock::time_point lastProgress{};
};

} // namespace

InputTree readDirectoryTree(const std::string& path, const DirectoryOptions& options, std::ostream& warnings) {
  InputTree tree = newInputTree(path, "size", true);
  Scanner(tree, options, warnings).scan(path);
  return tree;
}

} // namespace petalon
