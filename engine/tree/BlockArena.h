#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace petalon {

// Memory handed out from large blocks mapped from the system and given back to it all at once.
// The directory scan fills its folders from many threads: memory taken from the allocator there
// would stay in the threads' own pools after the scan, out of reach of the layout that follows.
class BlockArena {
public:
  BlockArena() = default;
  BlockArena(BlockArena&& other) noexcept : blocks(std::move(other.blocks)), next(other.next), end(other.end) {
    other.blocks.clear();
    other.next = other.end = nullptr;
  }
  BlockArena& operator=(BlockArena&&) = delete;
  BlockArena(const BlockArena&) = delete;
  ~BlockArena();

  // Room for count objects of T, uninitialised (T must be trivially destructible).
  template <typename T>
  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    return static_cast<T*>(allocateBytes(count * sizeof(T), alignof(T)));
  }

private:
  void* allocateBytes(std::size_t bytes, std::size_t align);

  struct Block {
    void* base;
    std::size_t size;
  };
  std::vector<Block> blocks;
  char* next = nullptr;
  char* end = nullptr;
};

} // namespace petalon
