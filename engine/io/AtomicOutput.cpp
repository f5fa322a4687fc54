#include "engine/io/AtomicOutput.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace petalon {

namespace {

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw std::runtime_error(path + ": cannot write: " + why);
}

// What a destination turned out to be once its symbolic links were followed.
enum class Kind { NewFile, RegularFile, OwnDescriptor, OpenDirectly, Socket };

struct Destination {
  Kind kind = Kind::NewFile;
  std::string path; // with the links of its last part followed
  int descriptor = -1;
  struct stat st {};
};

// The process's own descriptor that a path names, or -1. These names are links in /proc that
// would reopen the file; writing the descriptor itself keeps its offset and its pipe.
int ownDescriptor(const std::string& p) {
  if (p == "/dev/stdin") return 0;
  if (p == "/dev/stdout") return 1;
  if (p == "/dev/stderr") return 2;
  for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"),
                                    "/proc/" + std::to_string(::getpid()) + "/fd/"}) {
    if (p.size() <= prefix.size() || p.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = p.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(digits);
  }
  return -1;
}

bool onProcfs(const std::string& folder) {
  struct statfs fs;
  return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The kernel's rules for a sticky folder anyone may write to, such as /tmp (its protected_symlinks
// and protected_regular): another user may have put any name there, so a symbolic link is
// followed, and a file written over, only when it belongs to the caller or to the folder's
// owner. The command follows links itself, where the kernel's guard never applies.
void refuseForeignInStickyFolder(const std::string& path, const std::string& p, const struct stat& st) {
  const std::string folder = folderOf(p);
  struct stat f;
  if (::stat(folder.c_str(), &f) != 0 || (f.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return;
  if (st.st_uid == ::geteuid() || st.st_uid == f.st_uid) return;
  const std::string owner = "user " + std::to_string(st.st_uid);
  if (S_ISLNK(st.st_mode))
    refuse(path, p + " is a symbolic link of " + owner + " in " + folder +
                     ", a sticky folder anyone may write to: it is not followed (write to another name)");
  if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))
    refuse(path, p + " belongs to " + owner + " in " + folder +
                     ", a sticky folder anyone may write to: it is not replaced (write to another name)");
}

Destination resolve(const std::string& path) {
  Destination d;
  std::string p = path;
  for (int links = 0; links <= 40; ++links) {
    if (const int n = ownDescriptor(p); n >= 0) {
      const int flags = ::fcntl(n, F_GETFL);
      if (flags < 0) refuse(path, "descriptor " + std::to_string(n) + " is not open");
      if ((flags & O_ACCMODE) == O_RDONLY) refuse(path, "descriptor " + std::to_string(n) + " is open only for reading");
      d.kind = Kind::OwnDescriptor;
      d.descriptor = n;
      d.path = p;
      return d;
    }
    d.path = p;
    if (::lstat(p.c_str(), &d.st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return d; // a new file; its folder is checked next
      refuse(path, std::strerror(errno));
    }
    refuseForeignInStickyFolder(path, p, d.st);
    if (S_ISLNK(d.st.st_mode)) {
      const std::string folder = folderOf(p);
      if (onProcfs(folder)) {
        // Another process's descriptor and the like: its target has no usable path.
        if (::stat(p.c_str(), &d.st) != 0) refuse(path, std::strerror(errno));
        if (S_ISDIR(d.st.st_mode)) refuse(path, "it is a folder");
        d.kind = Kind::OpenDirectly;
        return d;
      }
      char target[PATH_MAX];
      const ssize_t n = ::readlink(p.c_str(), target, sizeof target);
      if (n < 0) refuse(path, std::strerror(errno));
      if (static_cast<std::size_t>(n) == sizeof target) refuse(path, "its symbolic link is too long");
      const std::string t(target, static_cast<std::size_t>(n));
      p = t.front() == '/' ? t : (folder == "/" ? "" : folder) + "/" + t;
      continue;
    }
    if (S_ISDIR(d.st.st_mode)) refuse(path, "it is a folder");
    if (S_ISBLK(d.st.st_mode)) refuse(path, "it is a block device");
    d.kind = S_ISREG(d.st.st_mode) ? Kind::RegularFile : S_ISSOCK(d.st.st_mode) ? Kind::Socket : Kind::OpenDirectly;
    return d;
  }
  refuse(path, "too many levels of symbolic links");
}

// The folder of a file about to be replaced: it must exist, be writable and take the name.
void checkFolder(const std::string& path, const std::string& resolved) {
  const std::string folder = folderOf(resolved), name = baseOf(resolved);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT) refuse(path, "the folder " + folder + " does not exist");
    refuse(path, folder + ": " + std::strerror(errno));
  }
  if (!S_ISDIR(st.st_mode)) refuse(path, folder + " is not a folder");
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    refuse(path, "the folder " + folder + " is not writable (" + std::strerror(errno) + ")");
  if (name.empty() || name == "." || name == "..") refuse(path, "it is a folder");
  long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  if (name.size() > static_cast<std::size_t>(nameMax))
    refuse(path, "the name is " + std::to_string(name.size()) + " bytes long; the folder takes at most " +
                     std::to_string(nameMax));
}

// A hidden name beside the destination, short enough for any name the folder takes.
std::string temporaryName(const std::string& name) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6];
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    const unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761u ^ static_cast<unsigned long>(std::clock()) ^
                              static_cast<unsigned long>(std::time(nullptr));
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(mix >> (8 * i));
  }
  std::string t = "." + name.substr(0, NAME_MAX - 8) + ".";
  for (unsigned char r : random) t += letters[r % (sizeof letters - 1)];
  return t;
}

// Links an unnamed temporary file into a folder. AT_EMPTY_PATH needs a capability that most
// callers lack; the /proc link of the descriptor does the same for everyone.
int linkUnnamed(int fd, int folderFd, const std::string& name) {
  if (::linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Gives the file named `from` the name `to` of an existing file. Renaming over a file makes
// ext4 allocate and start writing the new file's data before it returns (1.2 s for a 571 MB
// output here); exchanging the two names does not, and the old file, then under `from`, is
// removed after. Either way the destination names the old file or the whole new one at every
// moment. Returns 0 or the error.
int replaceByName(int folderFd, const std::string& from, const std::string& to) {
  if (::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_EXCHANGE) == 0) {
    if (::unlinkat(folderFd, from.c_str(), 0) == 0 || errno != EISDIR) return 0;
    // A folder took the destination's name meanwhile: a rename would have refused it.
    ::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_EXCHANGE);
    return EISDIR;
  }
  // No exchange on this file system, or the destination is gone.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOENT && errno != EOPNOTSUPP) return errno;
  return ::renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0 ? 0 : errno;
}

// The named temporary file of the run in progress, removed if a fatal signal ends the run.
int pendingFolder = -1;
char pendingName[NAME_MAX + 1];
std::atomic<bool> pendingSet{false};

extern "C" void removePendingAndDie(int sig) {
  if (pendingSet.load()) ::unlinkat(pendingFolder, pendingName, 0);
  // The handler was reset on entry: once it returns, the signal ends the process as it would have.
  ::raise(sig);
}

// Installs the clean-up only where the signal would end the process: a signal the caller ignores
// (nohup, a shell's background job) stays ignored.
void armCleanup(int folderFd, const std::string& name) {
  std::memcpy(pendingName, name.c_str(), name.size() + 1);
  pendingFolder = folderFd;
  pendingSet = true;
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO)) continue;
    struct sigaction act {};
    act.sa_handler = removePendingAndDie;
    act.sa_flags = SA_RESETHAND;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, nullptr);
  }
}

// Holds back every catchable signal while a finished file moves into place.
class SignalsHeld {
public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &saved);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t saved;
};

} // namespace

// From this size on a write skips the buffer: copying it there would cost more than the call.
constexpr std::size_t WRITE_THROUGH = std::size_t(1) << 15;

FdStreamBuf::FdStreamBuf(int fd, Access access, std::size_t bufferSize) : fd(fd), buffer(bufferSize) {
  setp(buffer.data(), buffer.data() + buffer.size());
  // A file opened for appending would take every positional write at its end.
  struct stat st;
  const int flags = ::fcntl(fd, F_GETFL);
  atOffsets = access == Access::AtOffsetsIfRegularFile && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 &&
              (flags & O_APPEND) == 0;
}

FdStreamBuf::~FdStreamBuf() = default;

bool FdStreamBuf::writeAll(const char* p, std::size_t n) {
  while (n > 0 && failedErrno == 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      failedErrno = errno;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return failedErrno == 0;
}

bool FdStreamBuf::flushAll() {
  const bool ok = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buffer.data(), buffer.data() + buffer.size());
  return ok;
}

FdStreamBuf::int_type FdStreamBuf::overflow(int_type c) {
  if (!flushAll()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdStreamBuf::sync() { return flushAll() ? 0 : -1; }

std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  if (size < WRITE_THROUGH && n <= epptr() - pptr()) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  if (!flushAll()) return 0;
  if (size >= WRITE_THROUGH || size >= buffer.size()) return writeAll(s, size) ? n : 0;
  std::memcpy(pptr(), s, size);
  pbump(static_cast<int>(n));
  return n;
}

std::int64_t FdStreamBuf::beginPositional() {
  if (!atOffsets || !flushAll()) return -1;
  return ::lseek(fd, 0, SEEK_CUR);
}

int FdStreamBuf::writeAt(const char* text, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t w = ::pwrite(fd, text, size, offset);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    text += w;
    size -= static_cast<std::size_t>(w);
    offset += w;
  }
  return 0;
}

void FdStreamBuf::endPositional(std::int64_t end, int error) {
  if (failedErrno != 0) return;
  if (error == 0 && ::lseek(fd, end, SEEK_SET) < 0) error = errno;
  failedErrno = error;
}

void AtomicOutput::checkDestination(const std::string& path) {
  const Destination d = resolve(path);
  switch (d.kind) {
  case Kind::NewFile:
  case Kind::RegularFile: checkFolder(path, d.path); break;
  case Kind::OpenDirectly:
  case Kind::Socket:
    if (::access(d.path.c_str(), W_OK) != 0) refuse(path, std::strerror(errno));
    break;
  case Kind::OwnDescriptor: break;
  }
}

AtomicOutput::AtomicOutput(const std::string& path, Temporary temporary) : path(path), out(nullptr) {
  const Destination d = resolve(path);
  switch (d.kind) {
  case Kind::NewFile:
  case Kind::RegularFile:
    checkFolder(path, d.path);
    name = baseOf(d.path);
    existing = d.kind == Kind::RegularFile;
    existingMode = d.st.st_mode & 07777;
    existingUid = d.st.st_uid;
    existingGid = d.st.st_gid;
    openReplacement(folderOf(d.path), temporary);
    break;
  case Kind::OwnDescriptor:
    fd = ::fcntl(d.descriptor, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) refuse(path, std::strerror(errno));
    break;
  case Kind::Socket: {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (d.path.size() >= sizeof address.sun_path) refuse(path, "the path of the socket is too long to connect to");
    std::memcpy(address.sun_path, d.path.c_str(), d.path.size() + 1);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int err = errno;
      if (fd >= 0) ::close(fd);
      fd = -1;
      refuse(path, std::string("cannot connect to the socket: ") + std::strerror(err));
    }
    break;
  }
  case Kind::OpenDirectly:
    // A FIFO waits here for its reader, as it would for a shell's redirection.
    fd = ::open(d.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (S_ISREG(d.st.st_mode) ? O_TRUNC : 0));
    if (fd < 0) refuse(path, std::strerror(errno));
    break;
  }
  // A descriptor of the process's own may share its offset with others; a socket has none.
  const bool ownFile = d.kind != Kind::OwnDescriptor && d.kind != Kind::Socket;
  buf = std::make_unique<FdStreamBuf>(fd, ownFile ? FdStreamBuf::Access::AtOffsetsIfRegularFile : FdStreamBuf::Access::InOrder);
  out.rdbuf(buf.get());
}

void AtomicOutput::openReplacement(const std::string& folder, Temporary temporary) {
  folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) refuse(path, folder + ": " + std::strerror(errno));
  if (temporary == Temporary::Unnamed) {
    // Not every file system has unnamed files, and linking one later needs /proc or a capability.
    fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      tempName = temporaryName(name);
      fd = ::openat(folderFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      const int err = errno;
      tempName.clear();
      throw std::runtime_error(path + ": cannot create a temporary file in " + folder + ": " + std::strerror(err));
    }
    armCleanup(folderFd, tempName);
  }
  keepMetadata();
}

// A replaced file keeps its mode, and its owner and group as far as the caller may give them
// (a user may give a file any group of its own). Failing that, it is the caller's new file.
void AtomicOutput::keepMetadata() {
  if (!existing) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && (st.st_uid != existingUid || st.st_gid != existingGid))
    if (::fchown(fd, existingUid, existingGid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), existingGid) != 0) {
    }
  // After fchown, which clears the set-id bits.
  if (::fchmod(fd, existingMode) != 0) {
  }
}

void AtomicOutput::commit() {
  out.flush();
  const bool flushed = buf->flushAll() && !out.bad();
  int err = buf->good() ? 0 : buf->errorNumber();
  if (!flushed || err != 0) {
    discard();
    throw std::runtime_error(path + ": write failed: " + (err ? std::strerror(err) : "stream error"));
  }
  if (folderFd < 0) { // written directly
    err = ::close(fd) == 0 ? 0 : errno;
    fd = -1;
    if (err != 0) throw std::runtime_error(path + ": write failed: " + std::strerror(err));
    committed = true;
    return;
  }
  SignalsHeld held;
  bool linkedAsDestination = false;
  if (tempName.empty()) {
    // An unnamed file takes a new destination's name at once; it replaces an existing one
    // through a temporary name, as rename cannot move an unnamed file.
    err = existing ? EEXIST : linkUnnamed(fd, folderFd, name);
    linkedAsDestination = err == 0;
    for (int attempt = 0; err == EEXIST && attempt < 100; ++attempt) {
      tempName = temporaryName(name);
      err = linkUnnamed(fd, folderFd, tempName);
      if (err != 0) tempName.clear();
    }
    if (err != 0) {
      discard();
      throw std::runtime_error(path + ": cannot give the finished file its name: " + std::strerror(err));
    }
  }
  if (::close(fd) != 0) {
    err = errno;
    fd = -1;
    if (linkedAsDestination) ::unlinkat(folderFd, name.c_str(), 0);
    discard();
    throw std::runtime_error(path + ": write failed: " + std::strerror(err));
  }
  fd = -1;
  if (!tempName.empty() && (err = replaceByName(folderFd, tempName, name)) != 0) {
    discard();
    throw std::runtime_error(path + ": cannot replace the file: " + std::strerror(err));
  }
  tempName.clear();
  pendingSet = false;
  committed = true;
}

void AtomicOutput::discard() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  if (!tempName.empty()) ::unlinkat(folderFd, tempName.c_str(), 0);
  tempName.clear();
  pendingSet = false;
}

AtomicOutput::~AtomicOutput() {
  out.rdbuf(nullptr);
  if (!committed) discard();
  if (folderFd >= 0) ::close(folderFd);
}

} // namespace petalon
