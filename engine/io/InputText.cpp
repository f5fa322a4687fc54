/*
 * Holds an input's bytes in one growable block that comes from malloc while small and from mmap
 * once it reaches 8 MiB. The mapped flag records which, and release() and reserve() depend on it
 * to free or grow the block the right way. Moves hand over all four fields and leave the source
 * empty.
 */
#include "engine/io/InputText.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace petalon {

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
} // namespace

InputText::InputText(InputText&& other) noexcept
    : block(std::exchange(other.block, nullptr)), length(std::exchange(other.length, 0)),
      room(std::exchange(other.room, 0)), mapped(std::exchange(other.mapped, false)) {}

InputText& InputText::operator=(InputText&& other) noexcept {
  if (this != &other) {
    release();
    block = std::exchange(other.block, nullptr);
    length = std::exchange(other.length, 0);
    room = std::exchange(other.room, 0);
    mapped = std::exchange(other.mapped, false);
  }
  return *this;
}

InputText::~InputText() { release(); }

void InputText::release() noexcept {
  if (!block) return;
  if (mapped) ::munmap(block, room);
  else std::free(block);
  block = nullptr;
}

void InputText::reserve(std::size_t n) {
  if (n <= room) return;
  if (n < 4 * HUGE_PAGE) {
    // Small blocks are never mapped: a mapped block is at least 4 huge pages.
    char* p = static_cast<char*>(std::realloc(block, n));
    if (!p) throw std::bad_alloc();
    block = p;
    room = n;
    return;
  }
  if (n > SIZE_MAX - HUGE_PAGE) throw std::bad_alloc();
  // Rounds up to whole huge pages: 9 MiB becomes 10 MiB. The check above keeps this sum from
  // wrapping.
  const std::size_t size = (n + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
  void* p;
  if (mapped) {
    p = ::mremap(block, room, size, MREMAP_MAYMOVE);
  } else {
    p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Only the first length bytes are carried over from a malloc block, so setSize() must cover
    // them before growing.
    if (p != MAP_FAILED && length) std::memcpy(p, block, length);
  }
  // Thrown before any field changes, so the old block stays valid and owned.
  if (p == MAP_FAILED) throw std::bad_alloc();
  // Only advice: without huge pages the block is as good as any other.
  ::madvise(p, size, MADV_HUGEPAGE);
  if (!mapped) std::free(block);
  block = static_cast<char*>(p);
  room = size;
  mapped = true;
}

} // namespace petalon
