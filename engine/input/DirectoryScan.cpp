#include "engine/input/DirectoryScan.h"
#include "engine/io/ThreadCount.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/io/InputError.h"

namespace petalon {

namespace {

struct Identity {
  std::uint64_t device, inode;
  bool operator==(const Identity&) const = default;
};
struct IdentityHash {
  std::size_t operator()(const Identity& i) const noexcept {
    std::uint64_t h = i.inode * 0x9E3779B97F4A7C15ull ^ (i.device + 0x632BE59BD9B4E019ull);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// The folders taken so far, shared by the threads: a folder is entered by whoever claims it first.
class ClaimedFolders {
public:
  bool claim(Identity id) {
    Shard& s = shards[IdentityHash{}(id) % SHARDS];
    std::lock_guard lock(s.mutex);
    return s.set.insert(id).second;
  }

private:
  static constexpr std::size_t SHARDS = 64;
  struct Shard {
    std::mutex mutex;
    std::unordered_set<Identity, IdentityHash> set;
  };
  Shard shards[SHARDS];
};

// A folder's descriptor, kept open until the sub-folders waiting on it have been opened from it.
struct OpenFolder {
  int fd;
  std::atomic<std::size_t> waiting;
};

struct FolderTask {
  DiskEntry* entry;          // where the folder's contents go
  OpenFolder* parent;        // open the folder from it; null: by path from the root
  std::string path;          // relative to the root, empty for the root itself
  std::size_t nameStart = 0; // where the folder's own name starts in path
};

struct Linux_dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// One getdents64 call fills this much: a folder of a few thousand entries in one call.
constexpr std::size_t LISTING_BUFFER_BYTES = 64 * 1024;
// Paths opened from the root in pieces of at most this length, well below PATH_MAX.
constexpr std::size_t PATH_PIECE = 2048;
constexpr int FOLDER_OPEN_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A folder below `fd` holding a cache directory tag (bford.info/cachedir): a file CACHEDIR.TAG
// that starts with its signature.
bool holdsCacheTag(int fd, const std::string& name) {
  static constexpr char SIGNATURE[] = "Signature: 8a477f597d28d172789f06886806bc55";
  constexpr std::size_t LENGTH = sizeof SIGNATURE - 1;
  const int tag = ::openat(fd, (name + "/CACHEDIR.TAG").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (tag < 0) return false;
  char head[LENGTH];
  std::size_t got = 0;
  struct stat st;
  if (::fstat(tag, &st) == 0 && S_ISREG(st.st_mode))
    while (got < LENGTH) {
      const ssize_t n = ::read(tag, head + got, LENGTH - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  ::close(tag);
  return got == LENGTH && std::memcmp(head, SIGNATURE, LENGTH) == 0;
}

// A mount point below `fd` of a file system the kernel makes up rather than stores: proc,
// sysfs, cgroup, debugfs and the like, whose sizes mean nothing on a disk.
bool onKernelFs(int fd, const std::string& name) {
  static constexpr unsigned long KERNEL_FS[] = {
      0x9fa0,     // proc
      0x62656572, // sysfs
      0x27e0eb,   // cgroup
      0x63677270, // cgroup2
      0x64626720, // debugfs
      0x74726163, // tracefs
      0x73636673, // securityfs
      0x6165676c, // pstore
      0xcafe4a11, // bpf
      0x62656570, // configfs
      0xde5e81e4, // efivarfs
      0x42494e4d, // binfmt_misc
      0x65735543, // fusectl
      0x1cd1,     // devpts
      0x19800202, // mqueue
  };
  const int folder = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return false;
  struct statfs fs;
  const bool kernel = ::fstatfs(folder, &fs) == 0 &&
                      std::find(std::begin(KERNEL_FS), std::end(KERNEL_FS), static_cast<unsigned long>(fs.f_type)) != std::end(KERNEL_FS);
  ::close(folder);
  return kernel;
}

bool isHarmless(int err) { return err == EACCES || err == EPERM || err == ENOENT; }

EntryKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Symlink;
  return EntryKind::Other;
}

void measure(DiskEntry& e, const struct stat& st) {
  e.diskBytes = static_cast<std::uint64_t>(st.st_blocks) * 512u;
  e.apparentBytes = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  e.device = st.st_dev;
  e.inode = st.st_ino;
  e.links = static_cast<std::uint32_t>(std::min<nlink_t>(st.st_nlink, std::numeric_limits<std::uint32_t>::max()));
  e.kind = kindOf(st.st_mode);
}

// The soft limit raised to the hard one: more descriptors kept open mean fewer folders opened
// by path. Returns the limit in force.
std::size_t raiseOpenFileLimit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur == RLIM_INFINITY ? std::size_t(1) << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

class Scan {
public:
  Scan(const ScanOptions& options, DiskUsage& usage) : options(options), usage(usage) {
    excluding = options.exclude && !options.exclude->empty();
  }

  void run(const std::string& root) {
    struct stat st;
    if (::stat(root.c_str(), &st) != 0) throw InputError(root + ": cannot read: " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) throw InputError(root + ": not a directory");
    usage.rootName = root;
    while (usage.rootName.size() > 1 && usage.rootName.back() == '/') usage.rootName.pop_back();
    rootPrefix = usage.rootName == "/" ? "" : usage.rootName;
    measure(usage.root, st);
    rootDevice = st.st_dev;
    usage.entryCount = 1;

    const std::size_t limit = raiseOpenFileLimit();
    threadCount = threadsToUse(options.threads);
    // Each thread holds at most two descriptors of its own (a folder it reads and one step of
    // a walk down a long path); the rest, less a margin for the process, may stay open.
    threadCount = std::clamp<std::size_t>(threadCount, 1, std::max<std::size_t>(1, (limit > 40 ? limit - 40 : 0) / 3));
    const std::size_t reserved = 3 * threadCount + 32;
    heldLimit = limit > reserved ? limit - reserved : 0;

    rootFd = ::open(root.c_str(), FOLDER_OPEN_FLAGS & ~O_NOFOLLOW);
    if (rootFd < 0) throw InputError(root + ": cannot read the directory: " + std::strerror(errno));
    claimed.claim({usage.root.device, usage.root.inode});
    shared.push_back(FolderTask{&usage.root, nullptr, std::string(), 0});

    usage.arenas.resize(threadCount);
    std::vector<std::thread> pool;
    pool.reserve(threadCount);
    try {
      for (std::size_t i = 0; i < threadCount; ++i) pool.emplace_back([this, i] { work(usage.arenas[i]); });
    } catch (...) {
      stop(std::current_exception());
    }
    {
      std::unique_lock lock(mutex);
      while (!finished) {
        wake.wait_for(lock, std::chrono::milliseconds(100));
        if (!finished && options.progress) {
          lock.unlock();
          try {
            options.progress(progress());
          } catch (...) {
            stop(std::current_exception());
          }
          lock.lock();
        }
      }
    }
    for (std::thread& t : pool) t.join();
    for (FolderTask& t : shared) release(t.parent); // left when a thread failed
    shared.clear();
    ::close(rootFd);
    if (error) std::rethrow_exception(error);
    if (options.progress) options.progress(progress());

    usage.entryCount += listed.load();
    usage.folderCount = folders.load();
    usage.failureCount = failures.load();
    usage.seriousFailureCount = seriousFailures.load();
    settle();
  }

  ScanProgress progress() const {
    return {listed.load(std::memory_order_relaxed) + 1, diskBytes.load(std::memory_order_relaxed),
            apparentBytes.load(std::memory_order_relaxed)};
  }

private:
  struct Worker {
    explicit Worker(BlockArena& arena) : arena(arena) {}
    BlockArena& arena;
    std::vector<DiskEntry> entries; // the folder being read
    std::string names;
    std::vector<FolderTask> local;
    std::vector<std::uint64_t> buffer = std::vector<std::uint64_t>(LISTING_BUFFER_BYTES / sizeof(std::uint64_t));
    std::string path; // scratch: an entry's full path, for the exclusion patterns
    // The last folder read whose descriptor could not be kept for its sub-folders: they are
    // opened from it rather than from the root while they are its descendants.
    int anchorFd = -1;
    std::string anchorPath;

    ~Worker() { setAnchor(-1, {}); }
    void setAnchor(int fd, const std::string& path) {
      if (anchorFd >= 0) ::close(anchorFd);
      anchorFd = fd;
      anchorPath = path;
    }
  };

  void work(BlockArena& arena) {
    Worker w(arena);
    try {
      while (!stopped.load(std::memory_order_relaxed)) {
        if (w.local.empty() && !takeShared(w.local)) break;
        FolderTask task = std::move(w.local.back());
        w.local.pop_back();
        read(task, w);
        if (hungry.load(std::memory_order_relaxed) > 0 && w.local.size() > 1) share(w.local);
      }
    } catch (...) {
      stop(std::current_exception());
    }
    for (FolderTask& t : w.local) release(t.parent);
  }

  void stop(std::exception_ptr e) {
    {
      std::lock_guard lock(mutex);
      if (!error) error = e;
      finished = true;
      stopped = true;
    }
    wake.notify_all();
  }

  // Waits for folders others shared; false when every thread is waiting, so none will come.
  bool takeShared(std::vector<FolderTask>& local) {
    std::unique_lock lock(mutex);
    ++idle;
    for (;;) {
      if (finished) return false;
      if (!shared.empty()) break;
      if (idle == threadCount) {
        finished = true;
        wake.notify_all();
        return false;
      }
      hungry.fetch_add(1, std::memory_order_relaxed);
      wake.wait(lock);
      hungry.fetch_sub(1, std::memory_order_relaxed);
    }
    --idle;
    const std::size_t take = std::max<std::size_t>(1, shared.size() / threadCount);
    std::move(shared.end() - static_cast<std::ptrdiff_t>(take), shared.end(), std::back_inserter(local));
    shared.resize(shared.size() - take);
    return true;
  }

  // Gives the older half of the own folders (nearer the root: larger subtrees) to waiting threads.
  void share(std::vector<FolderTask>& local) {
    const auto half = static_cast<std::ptrdiff_t>(local.size() / 2);
    {
      std::lock_guard lock(mutex);
      std::move(local.begin(), local.begin() + half, std::back_inserter(shared));
    }
    local.erase(local.begin(), local.begin() + half);
    wake.notify_all();
  }

  void release(OpenFolder* folder) {
    if (folder && folder->waiting.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      ::close(folder->fd);
      held.fetch_sub(1, std::memory_order_relaxed);
      delete folder;
    }
  }

  void fail(DiskEntry& e, EntryFailure what, int err) {
    e.failure = what;
    e.error = static_cast<std::uint16_t>(err);
    failures.fetch_add(1, std::memory_order_relaxed);
    if (!isHarmless(err)) seriousFailures.fetch_add(1, std::memory_order_relaxed);
  }

  // One step down, never through a symbolic link (not even one put in place during the scan)
  // unless links are followed.
  int openBelow(int dir, const char* path) {
    const int flags = options.followLinks ? FOLDER_OPEN_FLAGS & ~O_NOFOLLOW : FOLDER_OPEN_FLAGS;
    if (!noOpenat2.load(std::memory_order_relaxed)) {
      struct open_how how{};
      how.flags = static_cast<std::uint64_t>(flags);
      how.resolve = options.followLinks ? 0 : RESOLVE_NO_SYMLINKS;
      const long fd = ::syscall(SYS_openat2, dir, path, &how, sizeof how);
      if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
      noOpenat2.store(true, std::memory_order_relaxed);
    }
    return ::openat(dir, path, flags);
  }

  // A folder whose parent's descriptor was not kept: from dir, a piece of the path at a time.
  int openByPath(int dir, std::string_view path) {
    const int start = dir;
    for (;;) {
      const std::size_t end = path.size() <= PATH_PIECE ? path.size() : path.rfind('/', PATH_PIECE);
      const int next = openBelow(dir, std::string(path.substr(0, end)).c_str());
      const int err = errno;
      if (dir != start) ::close(dir);
      if (next < 0 || end == path.size()) {
        errno = err;
        return next;
      }
      dir = next;
      path.remove_prefix(end + 1);
    }
  }

  int open(const FolderTask& task, Worker& w) {
    if (task.path.empty()) return ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (!task.parent) {
      // The folder this thread read last is most often an ancestor (always, down a chain).
      const std::string& a = w.anchorPath;
      if (w.anchorFd >= 0 && task.path.size() > a.size() && task.path[a.size()] == '/' && task.path.starts_with(a))
        return openByPath(w.anchorFd, std::string_view(task.path).substr(a.size() + 1));
      return openByPath(rootFd, task.path);
    }
    const int fd = ::openat(task.parent->fd, task.path.c_str() + task.nameStart,
                            options.followLinks ? FOLDER_OPEN_FLAGS & ~O_NOFOLLOW : FOLDER_OPEN_FLAGS);
    const int err = errno;
    release(task.parent);
    errno = err;
    return fd;
  }

  void read(FolderTask& task, Worker& w) {
    DiskEntry& self = *task.entry;
    const int fd = open(task, w);
    if (fd < 0) {
      fail(self, EntryFailure::Open, errno);
      return;
    }
    std::vector<DiskEntry>& entries = w.entries;
    std::string& names = w.names;
    entries.clear();
    names.clear();
    std::size_t pathBase = 0;
    if (excluding) {
      w.path.assign(rootPrefix);
      if (!task.path.empty()) (w.path += '/') += task.path;
      w.path += '/';
      pathBase = w.path.size();
    }
    char* buffer = reinterpret_cast<char*>(w.buffer.data());
    std::uint64_t disk = 0, apparent = 0;
    bool linked = false;
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd, buffer, LISTING_BUFFER_BYTES);
      if (n <= 0) {
        if (n < 0) fail(self, EntryFailure::List, errno);
        break;
      }
      for (long at = 0; at < n;) {
        const auto* d = reinterpret_cast<const Linux_dirent64*>(buffer + at);
        at += d->d_reclen;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        const std::size_t length = std::strlen(name);
        if (names.size() > std::numeric_limits<std::uint32_t>::max() - length)
          throw InputError(rootPrefix + "/" + task.path + ": too many entries in one folder");
        DiskEntry& e = entries.emplace_back();
        e.nameOffset = static_cast<std::uint32_t>(names.size());
        e.nameLength = static_cast<std::uint16_t>(length);
        names.append(name, length);
        if (excluding) {
          w.path.resize(pathBase);
          w.path.append(name, length);
          if (options.exclude->matches(w.path)) {
            e.flags |= entry_flag::EXCLUDED;
            continue;
          }
        }
        struct stat st;
        // A followed link that leads nowhere (or round in a circle) counts as itself.
        const bool followed = options.followLinks && ::fstatat(fd, name, &st, 0) == 0;
        if (!followed && ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
          e.kind = d->d_type == DT_DIR ? EntryKind::Folder : EntryKind::File;
          fail(e, EntryFailure::Stat, errno);
          continue;
        }
        measure(e, st);
        disk += e.diskBytes;
        apparent += e.apparentBytes;
        linked |= (e.links > 1 || options.followLinks) && e.kind != EntryKind::Folder;
      }
    }
    if (linked) multiLinked.store(true, std::memory_order_relaxed);
    listed.fetch_add(entries.size(), std::memory_order_relaxed);
    folders.fetch_add(1, std::memory_order_relaxed);
    diskBytes.fetch_add(disk, std::memory_order_relaxed);
    apparentBytes.fetch_add(apparent, std::memory_order_relaxed);

    std::sort(entries.begin(), entries.end(), [&names](const DiskEntry& a, const DiskEntry& b) {
      return std::string_view(names).substr(a.nameOffset, a.nameLength) < std::string_view(names).substr(b.nameOffset, b.nameLength);
    });
    DiskFolder& folder = *new (w.arena.allocate<DiskFolder>(1)) DiskFolder;
    folder.device = self.device;
    folder.inode = self.inode;
    DiskEntry* stored = w.arena.allocate<DiskEntry>(entries.size());
    std::uninitialized_copy(entries.begin(), entries.end(), stored);
    folder.entries = {stored, entries.size()};
    char* storedNames = w.arena.allocate<char>(names.size());
    std::copy(names.begin(), names.end(), storedNames);
    folder.names = {storedNames, names.size()};
    self.folder = &folder;

    const std::size_t before = w.local.size();
    for (auto e = folder.entries.rbegin(); e != folder.entries.rend(); ++e) {
      if (e->kind != EntryKind::Folder || e->failure != EntryFailure::None || e->has(entry_flag::EXCLUDED)) continue;
      if (options.oneFileSystem && e->device != rootDevice) {
        e->flags |= entry_flag::OTHER_FS;
        continue;
      }
      // Mount points only (a device of their own), and folders tagged as caches: left out as
      // an excluded name is.
      if ((options.excludeKernelFs && e->device != self.device && onKernelFs(fd, std::string(folder.nameOf(*e)))) ||
          (options.excludeCaches && holdsCacheTag(fd, std::string(folder.nameOf(*e))))) {
        e->flags |= entry_flag::EXCLUDED;
        continue;
      }
      if (!claimed.claim({e->device, e->inode})) {
        e->flags |= entry_flag::REPEATED;
        repeated.store(true, std::memory_order_relaxed);
        continue;
      }
      FolderTask& child = w.local.emplace_back(FolderTask{&*e, nullptr, task.path, 0});
      if (!child.path.empty()) child.path += '/';
      child.nameStart = child.path.size();
      child.path += folder.nameOf(*e);
    }
    const std::size_t children = w.local.size() - before;
    if (children > 0 && held.fetch_add(1, std::memory_order_relaxed) < heldLimit) {
      auto* open = new OpenFolder{fd, children};
      for (std::size_t i = before; i < w.local.size(); ++i) w.local[i].parent = open;
    } else if (children > 0) {
      held.fetch_sub(1, std::memory_order_relaxed);
      w.setAnchor(fd, task.path);
    } else {
      ::close(fd);
    }
  }

  // Decides, in tree order and so the same way whatever the threads did, which name of a
  // bind-mounted folder shows its contents and which name of a hard-linked file counts.
  void settle() {
    const bool repeats = repeated.load(), links = multiLinked.load();
    if (!repeats && !links) return;
    std::unordered_map<Identity, DiskFolder*, IdentityHash> listings;
    std::unordered_set<Identity, IdentityHash> seenFolders, seenFiles;
    if (repeats) {
      // Every folder read hangs below the name that was read, so a walk as scanned finds them all.
      std::vector<DiskFolder*> stack;
      if (usage.root.folder) stack.push_back(usage.root.folder);
      while (!stack.empty()) {
        DiskFolder* f = stack.back();
        stack.pop_back();
        listings.emplace(Identity{f->device, f->inode}, f);
        for (DiskEntry& e : f->entries)
          if (e.folder) stack.push_back(e.folder);
      }
      seenFolders.insert({usage.root.device, usage.root.inode});
    }
    std::vector<DiskFolder*> stack;
    if (usage.root.folder) stack.push_back(usage.root.folder);
    while (!stack.empty()) {
      DiskFolder& f = *stack.back();
      stack.pop_back();
      for (DiskEntry& e : f.entries) {
        if (links && e.kind != EntryKind::Folder && (e.links > 1 || options.followLinks) && e.counted() &&
            !seenFiles.insert({e.device, e.inode}).second)
          e.flags |= entry_flag::LINK_REPEAT;
        if (repeats && e.kind == EntryKind::Folder && (e.folder || e.has(entry_flag::REPEATED))) {
          if (!seenFolders.insert({e.device, e.inode}).second) {
            e.folder = nullptr;
            e.flags |= entry_flag::REPEATED;
          } else if (const auto it = listings.find({e.device, e.inode}); it != listings.end()) {
            e.folder = it->second;
            e.flags &= static_cast<std::uint8_t>(~entry_flag::REPEATED);
          }
        }
      }
      for (auto e = f.entries.rbegin(); e != f.entries.rend(); ++e)
        if (e->folder) stack.push_back(e->folder);
    }
  }

  const ScanOptions& options;
  DiskUsage& usage;
  bool excluding = false;
  std::string rootPrefix;
  std::uint64_t rootDevice = 0;
  int rootFd = -1;
  std::size_t threadCount = 1;
  std::size_t heldLimit = 0;
  ClaimedFolders claimed;

  std::mutex mutex; // guards the members below it up to the atomics
  std::condition_variable wake;
  std::vector<FolderTask> shared;
  std::size_t idle = 0;
  bool finished = false;
  std::exception_ptr error;

  std::atomic<bool> stopped{false};
  std::atomic<std::size_t> hungry{0}; // threads waiting for folders
  std::atomic<std::size_t> held{0};   // descriptors kept for sub-folders
  std::atomic<bool> noOpenat2{false};
  std::atomic<bool> repeated{false}, multiLinked{false};
  std::atomic<std::uint64_t> listed{0}, folders{0}, diskBytes{0}, apparentBytes{0};
  std::atomic<std::uint64_t> failures{0}, seriousFailures{0};
};

} // namespace

DiskUsage scanDirectory(const std::string& path, const ScanOptions& options) {
  DiskUsage usage;
  Scan(options, usage).run(path);
  // What the threads allocated and freed (their scratch, the claimed folders) stays in their own
  // pools, out of reach of the single-threaded work that follows: give it back.
  ::malloc_trim(0);
  return usage;
}

} // namespace petalon
