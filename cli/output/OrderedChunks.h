#pragma once

#include <cstddef>
#include <functional>

#include "cli/ThreadCount.h"
#include "cli/output/OutputBuffer.h"

namespace petalon {

// Formats items [0, count) in chunks of `chunkItems` on `threads` threads and appends the chunks
// to `out` in order, so the text is the same as format(0, count, out) on one thread, which is
// what threads <= 1 does. Where out's stream takes writes at offsets, the threads (the calling
// one among them) format and write, one of them writing at a time, each chunk at its offset once
// the chunks before it are formatted; otherwise the calling thread writes the chunks in order. format(begin, end, into) must only read shared data; it may be called
// from any of the threads. At most max(4 * threads, 32) chunks are held at once. An exception
// thrown by format is rethrown here, after every thread has stopped; a failed write fails the
// stream, as it would on one thread.
void formatInOrder(std::size_t count, std::size_t chunkItems, unsigned threads,
                   const std::function<void(std::size_t begin, std::size_t end, OutputBuffer& into)>& format,
                   OutputBuffer& out);

} // namespace petalon
