#pragma once

#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace petalon {

// The writers' output: text is built in one large block that goes to the stream whenever it
// fills, so a million-node picture costs a few hundred stream writes and bounded memory.
class OutputBuffer {
public:
  explicit OutputBuffer(std::ostream& out, std::size_t capacity = std::size_t(1) << 22)
      : out(out), data(new char[capacity]), capacity(capacity) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  // Flushes what is left; call flush() first to see failures as they happen.
  ~OutputBuffer() { flush(); }

  // Room for n more characters; write there and hand the end to commit().
  char* reserve(std::size_t n) {
    if (used + n > capacity) {
      flush();
      if (n > capacity) {
        data.reset(new char[n]);
        capacity = n;
      }
    }
    return data.get() + used;
  }
  void commit(char* end) { used = static_cast<std::size_t>(end - data.get()); }

  OutputBuffer& operator<<(std::string_view s) {
    if (s.size() > capacity / 2) {
      flush();
      out.write(s.data(), static_cast<std::streamsize>(s.size()));
      return *this;
    }
    char* p = reserve(s.size());
    std::memcpy(p, s.data(), s.size());
    commit(p + s.size());
    return *this;
  }
  OutputBuffer& operator<<(char c) {
    char* p = reserve(1);
    *p = c;
    commit(p + 1);
    return *this;
  }

  void flush() {
    if (used) out.write(data.get(), static_cast<std::streamsize>(used));
    used = 0;
  }

private:
  std::ostream& out;
  std::unique_ptr<char[]> data;
  std::size_t capacity;
  std::size_t used = 0;
};

// Copies s to p (room reserved by the caller) and returns the end.
inline char* put(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

} // namespace petalon
