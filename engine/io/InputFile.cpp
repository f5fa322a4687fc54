#include "engine/io/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/io/InputError.h"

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

namespace {
constexpr std::size_t CHUNK = 1 << 16;

[[noreturn]] void tooLarge(const std::string& source, std::uint64_t maxBytes) {
  throw InputError(source + ": the input is longer than " + std::to_string(maxBytes) +
                   " bytes, the most --max-input-bytes allows; give a larger --max-input-bytes to read it");
}
} // namespace

InputText readWholeInput(const std::string& path, const std::string& source, const std::string& expected,
                         std::size_t padding, std::uint64_t maxBytes) {
  const bool fromStdin = path == "-";
  const InputDescriptor input{fromStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC), !fromStdin};
  if (input.fd < 0) throw InputError(path + ": cannot open: " + std::strerror(errno));
  InputText data;
  struct stat st;
  if (::fstat(input.fd, &st) == 0) {
    if (S_ISDIR(st.st_mode))
      throw InputError(source + ": is a directory; expected " + expected + " (or use --input-format dir)");
    if (S_ISREG(st.st_mode)) {
      if (static_cast<std::uint64_t>(st.st_size) > maxBytes) tooLarge(source, maxBytes);
      // With room for the read that finds the end, so that it does not grow the block.
      data.reserve(static_cast<std::size_t>(st.st_size) + std::max(padding, CHUNK));
    }
  }
  std::size_t got = 0;
  for (;;) {
    if (data.capacity() - got < CHUNK) data.reserve(std::max(2 * data.capacity(), got + CHUNK));
    const ssize_t r = ::read(input.fd, data.data() + got, data.capacity() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw InputError(source + ": cannot read: " + std::strerror(errno));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
    // Counted as held at once, so that growing the block for the next read keeps them.
    data.setSize(got);
    if (got > maxBytes) tooLarge(source, maxBytes);
  }
  data.reserve(got + padding);
  std::memset(data.data() + got, 0, padding); // read ahead by parsers: never left undefined
  return data;
}

bool namedAs(const std::string& path, std::initializer_list<std::string_view> extensions) {
  if (path == "-") return true;
  char resolved[PATH_MAX];
  const std::string_view name = ::realpath(path.c_str(), resolved) ? std::string_view(resolved) : std::string_view(path);
  const auto dot = name.find_last_of("./");
  if (dot == std::string_view::npos || name[dot] != '.') return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

} // namespace petalon
