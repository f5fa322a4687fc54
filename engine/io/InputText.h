#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace petalon {

// The bytes of an input, read into a block that is not zero-filled first (the read overwrites
// every byte, and filling 30 MB before reading it cost as much as the read). Blocks of several
// megabytes sit on transparent huge pages: one fault per 2 MiB instead of one per 4 KiB.
class InputText {
public:
  const char* data() const { return block.get(); }
  char* data() { return block.get(); }
  std::size_t size() const { return length; }
  // The bytes that may be read from data(), the size and any padding after it.
  std::size_t capacity() const { return room; }
  std::string_view view() const { return {block.get(), length}; }

  // Room for n bytes in all, keeping those held; the bytes added are not set.
  void reserve(std::size_t n);
  // Takes the first n bytes (n <= capacity()) as the text.
  void setSize(std::size_t n) { length = n; }

private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, Free> block;
  std::size_t length = 0, room = 0;
};

} // namespace petalon
