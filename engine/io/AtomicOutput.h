#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/io/PositionalWrites.h"

namespace petalon {

// A stream buffer over a file descriptor with one large buffer: the writers produce tens of
// megabytes and the standard file streams' small writes would dominate. Large writes go straight
// to the descriptor.
class FdStreamBuf : public std::streambuf, public PositionalWrites {
public:
  // Whether writes at offsets are offered: only for a regular file whose open file (and so its
  // offset) belongs to this output alone, not for a descriptor the process was given.
  enum class Access { InOrder, AtOffsetsIfRegularFile };
  explicit FdStreamBuf(int fd, Access access = Access::InOrder, std::size_t bufferSize = 1 << 20);
  ~FdStreamBuf() override;
  // False once a write failed; errorNumber() tells why.
  bool good() const { return failedErrno == 0; }
  int errorNumber() const { return failedErrno; }
  bool flushAll();

  std::int64_t beginPositional() override;
  int writeAt(const char* text, std::size_t size, std::int64_t offset) override;
  void endPositional(std::int64_t end, int error) override;

protected:
  int_type overflow(int_type c) override;
  int sync() override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
  bool writeAll(const char* p, std::size_t n);
  int fd;
  std::vector<char> buffer;
  int failedErrno = 0;
  bool atOffsets = false;
};

// The output of a run. What the destination is decides how it is written:
// - a regular file, or a name that does not exist yet, is replaced atomically: the picture goes
//   into an unnamed temporary file in the destination's folder (O_TMPFILE) that is given a name
//   only by commit(), so a failed or killed run leaves nothing behind. Where the file system has no
//   unnamed files, a hidden named one is used instead, removed on error and on the fatal signals
//   the process does not ignore (not on SIGKILL). A replaced file keeps its mode, and its owner and
//   group where the caller may set them; another hard link to it keeps the old content. A
//   symbolic link is followed: the file it points to is replaced, not the link. The temporary
//   file takes writes at offsets (see PositionalWrites).
// - a FIFO, a character device, a socket, or one of the process's own descriptors
//   (/dev/stdout, /dev/fd/N, a shell's >(...)) is opened and written directly, in order; a
//   regular file that another process's descriptor names is opened anew, and so takes offsets.
// - a folder or a block device is refused.
class AtomicOutput {
public:
  // How the temporary file of a replacement is made. Named is the fallback, chosen by the
  // constructor when the unnamed kind is not available; tests ask for it to exercise it.
  enum class Temporary { Unnamed, Named };

  // Throws std::runtime_error naming the path when the destination cannot be written.
  explicit AtomicOutput(const std::string& path, Temporary temporary = Temporary::Unnamed);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  std::ostream& stream() { return out; }
  // Flushes and closes, then gives the temporary file the destination's name. There is no fsync:
  // other programs see either the old file or the whole new one, but a system crash soon after may
  // leave the new one empty. Throws std::runtime_error on failure.
  void commit();

  // Checks, without creating or opening anything, that path can be written: the destination's
  // kind, its folder, the length of its name.
  static void checkDestination(const std::string& path);

private:
  void openReplacement(const std::string& folder, Temporary temporary);
  void keepMetadata();
  void discard();

  std::string path;       // as given, for messages
  std::string name;       // replacement: the destination's name in its folder
  std::string tempName;   // replacement through a named temporary file
  int folderFd = -1;      // replacement: the destination's folder
  int fd = -1;
  bool existing = false;  // replacement of an existing file: its mode and owner below
  unsigned existingMode = 0, existingUid = 0, existingGid = 0;
  std::unique_ptr<FdStreamBuf> buf;
  std::ostream out;
  bool committed = false;
};

} // namespace petalon
