#pragma once

#include <cstddef>

namespace petalon {

// Extends the allocator's main heap by `bytes` at once and advises that stretch onto transparent
// huge pages, so that the millions of small values a large tree needs are first touched a
// 2 MiB page at a time rather than 4 KiB (about a third of a 10^6-node run went to page faults).
// Memory is only reserved, not touched: what is never used costs nothing. Freed memory is kept
// for the run rather than handed back, which a short run has no use for. Does nothing in
// sanitized builds, whose allocator is their own.
void reserveHeapOnHugePages(std::size_t bytes);

} // namespace petalon
