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
#include <memory>

#include "engine/io/CompressedInput.h"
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

namespace {
// Reads into buffer until n bytes or the end; the count read.
std::size_t readUpTo(int fd, char* buffer, std::size_t n, const std::string& source) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, buffer + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw InputError(source + ": cannot read: " + std::strerror(errno));
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// The rest of a compressed input, decompressed as it is read.
void readCompressed(int fd, std::string_view head, Compression kind, const std::string& source, std::uint64_t maxBytes,
                    InputText& data) {
  Decompressor decompressor(kind, source, maxBytes);
  decompressor.feed(head.data(), head.size(), data);
  std::unique_ptr<char[]> chunk(new char[CHUNK]);
  for (;;) {
    const ssize_t r = ::read(fd, chunk.get(), CHUNK);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw InputError(source + ": cannot read: " + std::strerror(errno));
    if (r == 0) break;
    decompressor.feed(chunk.get(), static_cast<std::size_t>(r), data);
  }
  decompressor.finish();
}
} // namespace

InputText readWholeInput(const std::string& path, const std::string& source, const std::string& expected,
                         std::size_t padding, std::uint64_t maxBytes) {
  const bool fromStdin = path == "-";
  const InputDescriptor input{fromStdin ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC), !fromStdin};
  if (input.fd < 0) throw InputError(path + ": cannot open: " + std::strerror(errno));
  InputText data;
  struct stat st;
  const bool known = ::fstat(input.fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode))
    throw InputError(source + ": is a directory; expected " + expected + " (or use --input-format dir)");
  // The first bytes say whether the input is compressed; a pipe may give them one at a time.
  char head[4];
  const std::size_t headLength = readUpTo(input.fd, head, sizeof head, source);
  const Compression compression = compressionOf(std::string_view(head, headLength));
  if (compression != Compression::None) {
    readCompressed(input.fd, std::string_view(head, headLength), compression, source, maxBytes, data);
  } else {
    if (known && S_ISREG(st.st_mode)) {
      if (static_cast<std::uint64_t>(st.st_size) > maxBytes) tooLarge(source, maxBytes);
      // With room for the read that finds the end, so that it does not grow the block.
      data.reserve(static_cast<std::size_t>(st.st_size) + std::max(padding, CHUNK));
    }
    data.reserve(std::max<std::size_t>(data.capacity(), CHUNK));
    std::memcpy(data.data(), head, headLength);
    std::size_t got = headLength;
    data.setSize(got);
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
    if (got > maxBytes) tooLarge(source, maxBytes);
  }
  const std::size_t got = data.size();
  data.reserve(got + padding);
  std::memset(data.data() + got, 0, padding); // read ahead by parsers: never left undefined
  return data;
}

std::string_view withoutCompressionExtension(std::string_view path) {
  for (std::string_view ext : {".gz", ".zst", ".zstd"}) {
    if (path.size() <= ext.size()) continue;
    const std::string_view tail = path.substr(path.size() - ext.size());
    if (std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return path.substr(0, path.size() - ext.size());
  }
  return path;
}

bool namedAs(const std::string& path, std::initializer_list<std::string_view> extensions) {
  if (path == "-") return true;
  // A pipe (a FIFO, a shell's <(...)) was made by whoever runs the command, as standard input is.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return true;
  char resolved[PATH_MAX];
  const std::string_view name =
      withoutCompressionExtension(::realpath(path.c_str(), resolved) ? std::string_view(resolved) : std::string_view(path));
  const auto dot = name.find_last_of("./");
  if (dot == std::string_view::npos || name[dot] != '.') return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

} // namespace petalon
