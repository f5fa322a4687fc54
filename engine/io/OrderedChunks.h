#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "engine/io/ThreadCount.h"
#include "engine/io/OutputBuffer.h"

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

class ChunkPool;

// formatInOrder for items that are made while their text is written: a chunk is formatted, on
// threads of the stream's own, once ready() has counted its items, and written at its offset as
// soon as the chunks before it are. The calling thread, busy making the items, formats nothing
// until finish(), which counts every item ready, formats with the others until every chunk is
// written, and rethrows what format threw. A stream destroyed without finish() stops and fails
// its output. Only for several threads and an output that takes writes at offsets: start()
// returns null otherwise, and the caller formats in order once the items are made.
class StreamedChunks {
public:
  using Format = std::function<void(std::size_t begin, std::size_t end, OutputBuffer& into)>;
  static std::unique_ptr<StreamedChunks> start(std::size_t count, std::size_t chunkItems, unsigned threads, Format format,
                                               OutputBuffer& out);
  ~StreamedChunks();
  StreamedChunks(const StreamedChunks&) = delete;
  StreamedChunks& operator=(const StreamedChunks&) = delete;

  // Items [0, items) are made (the count only grows); a chunk waits for all of its own.
  void ready(std::size_t items);
  void finish();

private:
  StreamedChunks(std::size_t count, std::size_t chunkItems, unsigned threads, Format format);
  Format format;
  std::size_t count, chunkItems;
  std::unique_ptr<ChunkPool> pool;
  bool finished = false;
};

} // namespace petalon
