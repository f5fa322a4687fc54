#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace petalon {

// A stream buffer over a file descriptor with one large buffer: the writers produce tens of
// megabytes and the standard file streams' small writes would dominate.
class FdStreamBuf : public std::streambuf {
public:
  explicit FdStreamBuf(int fd, std::size_t bufferSize = 1 << 20);
  ~FdStreamBuf() override;
  // False once a write failed; errorNumber() tells why.
  bool good() const { return failedErrno == 0; }
  int errorNumber() const { return failedErrno; }
  bool flushAll();

protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
  bool writeAll(const char* p, std::size_t n);
  int fd;
  std::vector<char> buffer;
  int failedErrno = 0;
};

// The output of a run: a temporary file in the destination's folder, renamed over the
// destination only by commit(). Destroyed without commit (an error, an exception), it removes the
// temporary file, so a failed run leaves nothing behind.
class AtomicOutput {
public:
  // Throws std::runtime_error naming the path when the folder does not exist or is not writable.
  explicit AtomicOutput(const std::string& path);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  std::ostream& stream() { return out; }
  // Flushes, syncs to disk, closes and renames; throws std::runtime_error on failure.
  void commit();

  // Checks that the folder of path exists and is writable, without creating anything.
  static void checkDestination(const std::string& path);

private:
  void discard();
  std::string path, tempPath;
  int fd = -1;
  std::unique_ptr<FdStreamBuf> buf;
  std::ostream out;
  bool committed = false;
};

} // namespace petalon
