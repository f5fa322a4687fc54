#include "cli/SmallBlockHeap.h"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

#if !PETALON_SANITIZED

constexpr std::size_t GRAIN = alignof(std::max_align_t); // what operator new promises, and what compilers assume
constexpr std::size_t LARGEST_BLOCK = 256;
constexpr std::size_t CLASS_COUNT = LARGEST_BLOCK / GRAIN + 1; // class k holds blocks of k * GRAIN bytes; 0 = not ours
constexpr unsigned SLAB_SHIFT = 16;
constexpr std::size_t SLAB_BYTES = std::size_t(1) << SLAB_SHIFT;
// Slabs are cut from stretches asked of the system allocator, so that they reuse what it has
// freed (the parser's buffers) rather than growing the process beside it.
constexpr std::size_t SLABS_PER_STRETCH = 64;

// Which slabs of the address space are ours, and their block size class: one byte per 64 KiB
// slab, in leaves of 4 GiB mapped when the first slab falls into them.
constexpr unsigned LEAF_SHIFT = 32;
constexpr std::size_t LEAF_ENTRIES = std::size_t(1) << (LEAF_SHIFT - SLAB_SHIFT);
constexpr std::size_t ROOT_ENTRIES = std::size_t(1) << (47 - LEAF_SHIFT);
std::atomic<std::atomic<std::uint8_t>*> slabMap[ROOT_ENTRIES];

unsigned classOf(const void* p) noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t root = address >> LEAF_SHIFT;
  if (root >= ROOT_ENTRIES) return 0;
  const std::atomic<std::uint8_t>* leaf = slabMap[root].load(std::memory_order_acquire);
  if (leaf == nullptr) return 0;
  return leaf[(address >> SLAB_SHIFT) & (LEAF_ENTRIES - 1)].load(std::memory_order_relaxed);
}

bool markSlab(std::uintptr_t slab, unsigned sizeClass) noexcept {
  std::atomic<std::atomic<std::uint8_t>*>& root = slabMap[slab >> LEAF_SHIFT];
  std::atomic<std::uint8_t>* leaf = root.load(std::memory_order_relaxed);
  if (leaf == nullptr) {
    void* mapped = ::mmap(nullptr, LEAF_ENTRIES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return false;
    leaf = static_cast<std::atomic<std::uint8_t>*>(mapped); // zero-filled: no slab is ours yet
    root.store(leaf, std::memory_order_release);
  }
  leaf[(slab >> SLAB_SHIFT) & (LEAF_ENTRIES - 1)].store(static_cast<std::uint8_t>(sizeClass), std::memory_order_relaxed);
  return true;
}

struct FreeBlock {
  FreeBlock* next;
};

// Only the main thread carves and reuses blocks, so none of this needs a lock; blocks other
// threads free come back through `returned`.
struct Heap {
  FreeBlock* freeBlocks[CLASS_COUNT] = {};
  char* carve[CLASS_COUNT] = {};
  char* carveEnd[CLASS_COUNT] = {};
  std::uintptr_t nextSlab = 0, slabsEnd = 0;
  std::atomic<FreeBlock*> returned{nullptr};
};
Heap heap;

// Set for the main thread when the static objects are made (operator new calls before that, and
// on every other thread, go to the system allocator).
thread_local bool ownsHeap = false;
const bool heapEnabled = [] {
  ownsHeap = RUNNING_ON_VALGRIND == 0; // valgrind checks the blocks only when they are the system's
  return ownsHeap;
}();

bool newSlab(unsigned sizeClass) noexcept {
  if (heap.nextSlab == heap.slabsEnd) {
    void* stretch = std::malloc(SLABS_PER_STRETCH * SLAB_BYTES + SLAB_BYTES);
    if (stretch == nullptr) return false;
    const auto begin = reinterpret_cast<std::uintptr_t>(stretch);
    heap.nextSlab = (begin + SLAB_BYTES - 1) & ~(SLAB_BYTES - 1);
    heap.slabsEnd = heap.nextSlab + SLABS_PER_STRETCH * SLAB_BYTES; // stays reachable from here
  }
  if (!markSlab(heap.nextSlab, sizeClass)) return false;
  heap.carve[sizeClass] = reinterpret_cast<char*>(heap.nextSlab);
  heap.carveEnd[sizeClass] = heap.carve[sizeClass] + SLAB_BYTES / (sizeClass * GRAIN) * (sizeClass * GRAIN);
  heap.nextSlab += SLAB_BYTES;
  return true;
}

void takeBackReturnedBlocks() noexcept {
  FreeBlock* block = heap.returned.exchange(nullptr, std::memory_order_acquire);
  while (block != nullptr) {
    FreeBlock* next = block->next;
    const unsigned sizeClass = classOf(block);
    block->next = heap.freeBlocks[sizeClass];
    heap.freeBlocks[sizeClass] = block;
    block = next;
  }
}

void* smallBlock(std::size_t bytes) noexcept {
  const unsigned sizeClass = bytes == 0 ? 1 : static_cast<unsigned>((bytes + GRAIN - 1) / GRAIN);
  if (FreeBlock* block = heap.freeBlocks[sizeClass]) {
    heap.freeBlocks[sizeClass] = block->next;
    return block;
  }
  if (heap.returned.load(std::memory_order_relaxed) != nullptr) {
    takeBackReturnedBlocks();
    if (FreeBlock* block = heap.freeBlocks[sizeClass]) {
      heap.freeBlocks[sizeClass] = block->next;
      return block;
    }
  }
  const std::size_t blockBytes = sizeClass * GRAIN;
  if (heap.carveEnd[sizeClass] - heap.carve[sizeClass] < static_cast<std::ptrdiff_t>(blockBytes) && !newSlab(sizeClass))
    return nullptr;
  void* block = heap.carve[sizeClass];
  heap.carve[sizeClass] += blockBytes;
  return block;
}

void* allocate(std::size_t bytes) noexcept {
  if (bytes <= LARGEST_BLOCK && ownsHeap)
    if (void* block = smallBlock(bytes)) return block;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* allocateOrThrow(std::size_t bytes) {
  for (;;) {
    if (void* p = allocate(bytes)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  const unsigned sizeClass = classOf(p);
  if (sizeClass == 0) {
    std::free(p);
    return;
  }
  auto* block = static_cast<FreeBlock*>(p);
  if (ownsHeap) {
    block->next = heap.freeBlocks[sizeClass];
    heap.freeBlocks[sizeClass] = block;
    return;
  }
  block->next = heap.returned.load(std::memory_order_relaxed);
  while (!heap.returned.compare_exchange_weak(block->next, block, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

#endif

} // namespace

namespace petalon {

bool smallBlockHeapInUse() {
#if !PETALON_SANITIZED
  return heapEnabled;
#else
  return false;
#endif
}

} // namespace petalon

#if !PETALON_SANITIZED

void* operator new(std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return allocateOrThrow(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return allocateOrThrow(bytes);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

#endif
