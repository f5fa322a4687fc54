/*
 * Reads a file or standard input into one string, growing the buffer as needed, so pipes and files
 * whose reported size is wrong work too. The size from fstat only serves to reserve memory up
 * front.
 */
#include "cli/input/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/input/InputError.h"

namespace petalon {

namespace {
// Closes the descriptor on every way out, except standard input, which is not ours.
struct InputDescriptor {
  int fd;
  bool owned;
  ~InputDescriptor() {
    if (owned && fd >= 0) ::close(fd);
  }
};
} // namespace

std::string readWholeInput(const std::string& path, const std::string& source, const std::string& expected,
                           std::size_t padding) {
  const bool fromStdin = path == "-";
  const InputDescriptor input{fromStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC), !fromStdin};
  if (input.fd < 0) throw InputError(path + ": cannot open: " + std::strerror(errno));
  std::string data;
  struct stat st;
  if (::fstat(input.fd, &st) == 0) {
    if (S_ISDIR(st.st_mode))
      throw InputError(source + ": is a directory; expected " + expected + " (or use --input-format dir)");
    if (S_ISREG(st.st_mode)) data.reserve(static_cast<std::size_t>(st.st_size) + padding);
  }
  std::size_t got = 0;
  for (;;) {
    // Keeps at least 64 KiB free for each read and uses spare capacity first. got counts the bytes
    // really read; the rest of data is filler until the final resize.
    if (data.size() - got < (1 << 16)) data.resize(std::max(data.capacity(), got + (1 << 16)));
    const ssize_t r = ::read(input.fd, data.data() + got, data.size() - got);
    // A signal interrupted the read before any data came, so it is tried again.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw InputError(source + ": cannot read: " + std::strerror(errno));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  data.resize(got);
  // The padding is capacity beyond size(), so callers must not copy the string before using it.
  if (data.capacity() < got + padding) data.reserve(got + padding);
  return data;
}

} // namespace petalon
