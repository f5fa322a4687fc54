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

// Hands the pages of every freed block in the heap back to the system, keeping the heap's free
// end (the reserved stretch and its advice) as it is. Called once the input is read: the parser's
// freed buffers lie between stretches it reserved but never touched, and new blocks carved from
// them would touch those while most of the parser's pages stayed resident and unused (at 10^6
// nodes the layout's peak was half again the memory in use).
void releaseFreedHeapPages();

} // namespace petalon
