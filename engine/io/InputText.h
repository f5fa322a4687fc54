#pragma once

#include <cstddef>
#include <string_view>

namespace petalon {

// The bytes of an input, read into a block that is not zero-filled first (the read overwrites
// every byte, and filling 30 MB before reading it cost as much as the read). Blocks of several
// megabytes are mapped pages of their own, advised onto transparent huge pages (one fault per
// 2 MiB instead of one per 4 KiB), and grow by remapping: an input of unknown length (a pipe)
// is never copied into a larger block, so it never needs its bytes twice over.
class InputText {
public:
  InputText() = default;
  InputText(InputText&& other) noexcept;
  InputText& operator=(InputText&& other) noexcept;
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;
  ~InputText();

  const char* data() const { return block; }
  char* data() { return block; }
  std::size_t size() const { return length; }
  // The bytes that may be read from data(), the size and any padding after it.
  std::size_t capacity() const { return room; }
  std::string_view view() const { return {block, length}; }

  // Room for n bytes in all, keeping those held; the bytes added are not set.
  void reserve(std::size_t n);
  // Takes the first n bytes (n <= capacity()) as the text.
  void setSize(std::size_t n) { length = n; }

private:
  void release() noexcept;

  char* block = nullptr;
  std::size_t length = 0, room = 0;
  bool mapped = false; // from mmap (room bytes), else from malloc
};

} // namespace petalon
