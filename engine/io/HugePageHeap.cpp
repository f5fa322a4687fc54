#include "engine/io/HugePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace petalon {

void reserveHeapOnHugePages(std::size_t bytes) {
#if !PETALON_SANITIZED
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;
  // Under a limit of address space or data the reservation takes at most a quarter of it, so
  // that threads and the rest of the run keep room.
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit;
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) bytes = std::min<std::size_t>(bytes, limit.rlim_cur / 4);
  }
  if (bytes < 16 * HUGE_PAGE) return;
  // Trimming would give the advised stretch back and grow it anew without the advice.
  if (!mallopt(M_TRIM_THRESHOLD, INT32_MAX)) return;
  const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  // Blocks up to 32 MiB from the heap (the most allowed) rather than mapped one by one.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // The next extension of the heap takes the padding along; a block larger than the heap's free
  // end asks for it.
  if (!mallopt(M_TOP_PAD, static_cast<int>(std::min<std::size_t>(bytes, INT32_MAX)))) return;
  void* probe = std::malloc(HUGE_PAGE);
  asm volatile("" : : "r"(probe) : "memory"); // the pair below must not be optimised away
  mallopt(M_TOP_PAD, 128 * 1024);
  std::free(probe);
  const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  const std::uintptr_t begin = (before + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1), end = after & ~(HUGE_PAGE - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)bytes;
#endif
}

void releaseFreedHeapPages() {
#if !PETALON_SANITIZED
  // A padding larger than the free end leaves it alone; the free blocks inside are released.
  ::malloc_trim(SIZE_MAX / 2);
#endif
}

} // namespace petalon
