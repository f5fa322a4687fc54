#pragma once

namespace petalon {

// The command replaces the global operator new and delete (SmallBlockHeap.cpp, linked into the
// executable only): blocks of up to 256 bytes that the main thread asks for are carved from
// slabs of one block size each, without the allocator's per-block header. A laid-out tree keeps
// the contents of three small vectors per node, and their headers were a tenth of a large run's
// memory. Other threads, larger blocks, sanitized builds and runs under valgrind use
// the system allocator as before; a block may be freed on any thread.

// Whether the replacement is in effect in this process (false in sanitized builds and under
// valgrind).
bool smallBlockHeapInUse();

} // namespace petalon
