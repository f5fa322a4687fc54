/*
 * Writes an output under a hidden temporary name beside the destination and puts it in place with
 * a rename. Bytes go from the ostream into FdStreamBuf's block and from there to the descriptor;
 * the buffer remembers the first write error, and commit() turns it into an exception. Until
 * commit() succeeds, the temporary file is removed by discard(), or by the signal handler through
 * the process-wide pendingTemp and pendingSet. These hold a single name, so the handler covers one
 * output at a time.
 */
#include "cli/output/AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace petalon {

namespace {

// "a/b.svg" gives "a", "b.svg" gives "." and "/b.svg" gives "/", where a plain substr would give
// an empty name.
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

// The temporary file of the run in progress, removed if the user interrupts it.
char pendingTemp[4096];
std::atomic<bool> pendingSet{false};

// Restores the default action and raises the signal again, so that the process still ends by that
// signal and its parent can tell.
extern "C" void removePendingAndExit(int sig) {
  if (pendingSet.load()) ::unlink(pendingTemp);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

} // namespace

FdStreamBuf::FdStreamBuf(int fd, std::size_t bufferSize) : fd(fd), buffer(bufferSize) {
  setp(buffer.data(), buffer.data() + buffer.size());
}

FdStreamBuf::~FdStreamBuf() = default;

// write() may take only part: of 10 bytes it may accept 4, and the loop goes on with the other 6.
// An error other than EINTR is kept in failedErrno, after which nothing more is written.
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

// Empties the buffer even when the write failed; failedErrno keeps the loss from going unnoticed.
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

// With 100 bytes of room in a 1 MiB buffer, 300 bytes cause a flush and are then copied in, while
// 2 MiB are flushed past and written directly, without a copy.
std::streamsize FdStreamBuf::xsputn(const char* s, std::streamsize n) {
  const auto room = epptr() - pptr();
  if (n <= room) {
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  if (!flushAll()) return 0;
  if (static_cast<std::size_t>(n) >= buffer.size()) return writeAll(s, static_cast<std::size_t>(n)) ? n : 0;
  std::memcpy(pptr(), s, static_cast<std::size_t>(n));
  pbump(static_cast<int>(n));
  return n;
}

void AtomicOutput::checkDestination(const std::string& path) {
  const std::string folder = folderOf(path);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0)
    throw std::runtime_error(path + ": cannot write: the folder " + folder + " does not exist");
  if (!S_ISDIR(st.st_mode)) throw std::runtime_error(path + ": cannot write: " + folder + " is not a folder");
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    throw std::runtime_error(path + ": cannot write: the folder " + folder + " is not writable (" + std::strerror(errno) + ")");
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw std::runtime_error(path + ": cannot write: it is a folder");
}

AtomicOutput::AtomicOutput(const std::string& path) : path(path), out(nullptr) {
  checkDestination(path);
  std::string folder = folderOf(path);
  // The same folder means the same file system, which rename() needs. "/tmp/a.svg" becomes
  // "/tmp/.a.svg.XXXXXX"; mkostemp fills in the X's.
  tempPath = (folder == "/" ? "" : folder) + "/." + baseOf(path) + ".XXXXXX";
  if (tempPath.size() >= sizeof pendingTemp) throw std::runtime_error(path + ": cannot write: the path is too long");
  std::vector<char> name(tempPath.begin(), tempPath.end());
  name.push_back('\0');
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(path + ": cannot create a temporary file in " + folder + ": " + std::strerror(errno));
  tempPath.assign(name.data());
  std::memcpy(pendingTemp, name.data(), name.size());
  // Set after the copy, so that the handler never sees half a name.
  pendingSet = true;
  std::signal(SIGINT, removePendingAndExit);
  std::signal(SIGTERM, removePendingAndExit);
  std::signal(SIGHUP, removePendingAndExit);
  // mkostemp makes the file private; give it the mode a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  buf = std::make_unique<FdStreamBuf>(fd);
  // Also clears the bad state an ostream has while it has no buffer.
  out.rdbuf(buf.get());
}

void AtomicOutput::commit() {
  out.flush();
  const bool flushed = buf->flushAll() && !out.bad();
  int err = buf->good() ? 0 : buf->errorNumber();
  // No fsync: the rename already makes the file appear whole or not at all, and forcing a
  // 200 MB picture to disk would double the time the command takes to write it.
  if (::close(fd) != 0 && err == 0) err = errno;
  // Keeps discard() from closing the descriptor a second time.
  fd = -1;
  if (!flushed || err != 0) {
    discard();
    throw std::runtime_error(path + ": write failed: " + (err ? std::strerror(err) : "stream error"));
  }
  if (::rename(tempPath.c_str(), path.c_str()) != 0) {
    // Saved first, because the calls in discard() may overwrite errno.
    err = errno;
    discard();
    throw std::runtime_error(path + ": cannot replace the file: " + std::strerror(err));
  }
  pendingSet = false;
  committed = true;
}

void AtomicOutput::discard() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  ::unlink(tempPath.c_str());
  pendingSet = false;
}

AtomicOutput::~AtomicOutput() {
  out.rdbuf(nullptr);
  if (!committed) discard();
}

} // namespace petalon
