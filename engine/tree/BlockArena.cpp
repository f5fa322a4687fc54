/*
 * A bump allocator over anonymous mappings: a request is cut from the current block, a new block
 * is mapped when it does not fit, and single pieces are never given back.
 */
#include "engine/tree/BlockArena.h"

#include <sys/mman.h>

#include <cstdint>

namespace petalon {

namespace {
constexpr std::size_t BLOCK_BYTES = std::size_t(4) << 20;
}

BlockArena::~BlockArena() {
  for (const Block& b : blocks) ::munmap(b.base, b.size);
}

void* BlockArena::allocateBytes(std::size_t bytes, std::size_t align) {
  auto at = reinterpret_cast<std::uintptr_t>(next);
  // Rounds up to align, a power of two: 13 with align 8 gives 16.
  at = (at + align - 1) & ~(std::uintptr_t(align) - 1);
  if (!next || at + bytes > reinterpret_cast<std::uintptr_t>(end)) {
    const std::size_t size = bytes > BLOCK_BYTES / 4 ? (bytes + 4095) & ~std::size_t(4095) : BLOCK_BYTES;
    // Grown before mapping, so that push_back cannot throw and lose the new mapping.
    blocks.reserve(blocks.size() + 1);
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    blocks.push_back({base, size});
    if (size != BLOCK_BYTES) return base; // a large request has a block of its own
    next = static_cast<char*>(base);
    end = next + size;
    at = reinterpret_cast<std::uintptr_t>(next);
  }
  next = reinterpret_cast<char*>(at + bytes);
  return reinterpret_cast<void*>(at);
}

} // namespace petalon
