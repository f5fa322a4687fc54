#include "engine/io/InputText.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace petalon {

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
} // namespace

void InputText::reserve(std::size_t n) {
  if (n <= room) return;
  char* p;
  std::size_t size = n;
  if (n >= 4 * HUGE_PAGE) {
    size = (n + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    p = static_cast<char*>(std::aligned_alloc(HUGE_PAGE, size));
    // Only advice: without huge pages the block is as good as any other.
    if (p) ::madvise(p, size, MADV_HUGEPAGE);
  } else {
    p = static_cast<char*>(std::malloc(n));
  }
  if (!p) throw std::bad_alloc();
  if (length) std::memcpy(p, block.get(), length);
  block.reset(p);
  room = size;
}

} // namespace petalon
