#pragma once

#include <cstddef>
#include <functional>

namespace petalon {

// Calls work(begin, end) for consecutive ranges of [0, count), `chunkItems` items each, on
// `threads` threads, the calling thread among them (alone for threads <= 1 or a single chunk), in
// no particular order; returns once every range is done. work must only write what belongs to its
// own items. An exception thrown by work is rethrown here, after every thread has stopped.
void forEachChunk(std::size_t count, std::size_t chunkItems, unsigned threads,
                  const std::function<void(std::size_t begin, std::size_t end)>& work);

} // namespace petalon
