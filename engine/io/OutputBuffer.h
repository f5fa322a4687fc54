#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

#include "engine/io/PositionalWrites.h"

namespace petalon {

// The writers' output: text is built in one large block that goes to the stream whenever it
// fills, so a million-node picture costs a few hundred stream writes and bounded memory.
// Without a stream the block grows instead and keeps the text (one chunk of a writer that
// formats on several threads; clear() keeps the block for the next chunk).
class OutputBuffer {
public:
  explicit OutputBuffer(std::ostream& out, std::size_t capacity = std::size_t(1) << 22)
      : out(&out), data(new char[capacity]), capacity(capacity) {}
  explicit OutputBuffer(std::size_t capacity = std::size_t(1) << 16) : data(new char[capacity]), capacity(capacity) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  // Flushes what is left; call flush() first to see failures as they happen.
  ~OutputBuffer() { flush(); }

  // Room for n more characters; write there and hand the end to commit().
  char* reserve(std::size_t n) {
    if (used + n > capacity) makeRoom(n);
    return data.get() + used;
  }
  void commit(char* end) { used = static_cast<std::size_t>(end - data.get()); }

  // Large text goes straight to the stream (a chunk formatted on another thread) rather than
  // through a copy here.
  OutputBuffer& operator<<(std::string_view s) {
    if (out && (s.size() >= WRITE_THROUGH || s.size() > capacity / 2)) {
      flush();
      out->write(s.data(), static_cast<std::streamsize>(s.size()));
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

  // With a stream: sends what is held. Without one: nothing (the text stays).
  void flush() {
    if (out && used) out->write(data.get(), static_cast<std::streamsize>(used));
    if (out) used = 0;
  }

  // The stream's writes at offsets when it offers them, with the text held here sent first.
  PositionalWrites* positionalWrites() {
    auto* target = out ? dynamic_cast<PositionalWrites*>(out->rdbuf()) : nullptr;
    if (target) flush();
    return target;
  }

  // Without a stream: the text held, and forgetting it.
  std::string_view text() const { return {data.get(), used}; }
  void clear() { used = 0; }

private:
  static constexpr std::size_t WRITE_THROUGH = std::size_t(1) << 15;

  void makeRoom(std::size_t n) {
    if (out) {
      flush();
      if (n <= capacity) return;
      data.reset(new char[n]);
      capacity = n;
      return;
    }
    const std::size_t grown = std::max(capacity * 2, used + n);
    std::unique_ptr<char[]> larger(new char[grown]);
    std::memcpy(larger.get(), data.get(), used);
    data = std::move(larger);
    capacity = grown;
  }

  std::ostream* out = nullptr;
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
