#include "cli/output/OrderedChunks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace petalon {

namespace {

// Chunk numbers in 32 bits, so that waiting on them is a direct futex wait.
using ChunkNumber = std::uint32_t;
constexpr ChunkNumber EMPTY = UINT32_MAX, FAILED = UINT32_MAX - 1;

struct Slot {
  OutputBuffer text;
  std::atomic<ChunkNumber> chunk{EMPTY}; // the chunk whose text is complete here, or EMPTY or FAILED
};

// The shared state of one formatInOrder call: workers claim chunks in order, each into the slot
// of its number modulo the slot count once the chunk before it in that slot is written, and the
// calling thread writes the slots out in order. Waits go through atomics, which make a system
// call only when someone sleeps: with a condition variable per hand-over, 15 threads spent most
// of their time switching (60,000 switches for a 10^6-node tree).
class ChunkPool {
public:
  ChunkPool(std::size_t count, std::size_t chunkItems, unsigned threads,
            const std::function<void(std::size_t, std::size_t, OutputBuffer&)>& format)
      : count(count), chunkItems(chunkItems), chunks(static_cast<ChunkNumber>((count + chunkItems - 1) / chunkItems)),
        format(format),
        // Slack for a thread the system puts aside while it holds the next chunk to write.
        slots(std::max<std::size_t>(std::size_t(threads) * 4, 32)) {}

  void run(unsigned threads, OutputBuffer& out) {
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    try {
      for (unsigned i = 0; i < threads; ++i) workers.emplace_back([this] { work(); });
      writeInOrder(out);
    } catch (...) {
      fail(std::current_exception());
    }
    workers.clear(); // joins
    if (failure) std::rethrow_exception(failure);
  }

private:
  void work() {
    for (;;) {
      const ChunkNumber chunk = claimed.fetch_add(1);
      if (chunk >= chunks) return;
      Slot& slot = slots[chunk % slots.size()];
      for (ChunkNumber w = written.load(std::memory_order_acquire); w + slots.size() <= chunk && !failed.load();
           w = written.load(std::memory_order_acquire))
        written.wait(w);
      if (failed.load()) return markFailed(slot);
      try {
        slot.text.clear();
        format(chunk * chunkItems, std::min(count, (chunk + std::size_t(1)) * chunkItems), slot.text);
      } catch (...) {
        fail(std::current_exception());
        return markFailed(slot);
      }
      slot.chunk.store(chunk, std::memory_order_release);
      slot.chunk.notify_one();
    }
  }

  void writeInOrder(OutputBuffer& out) {
    for (ChunkNumber chunk = 0; chunk < chunks; ++chunk) {
      Slot& slot = slots[chunk % slots.size()];
      ChunkNumber held;
      while ((held = slot.chunk.load(std::memory_order_acquire)) != chunk && held != FAILED) slot.chunk.wait(held);
      if (held == FAILED) return;
      out << slot.text.text();
      slot.chunk.store(EMPTY, std::memory_order_relaxed);
      written.store(chunk + 1, std::memory_order_release);
      written.notify_all();
    }
  }

  static void markFailed(Slot& slot) {
    slot.chunk.store(FAILED, std::memory_order_release);
    slot.chunk.notify_one();
  }

  void fail(std::exception_ptr e) {
    {
      std::lock_guard lock(failureMutex);
      if (!failure) failure = e;
    }
    failed.store(true);
    // Wakes the workers waiting for a slot; they see the failure and stop.
    written.fetch_add(static_cast<ChunkNumber>(slots.size()));
    written.notify_all();
  }

  const std::size_t count, chunkItems;
  const ChunkNumber chunks;
  const std::function<void(std::size_t, std::size_t, OutputBuffer&)>& format;
  std::vector<Slot> slots;
  std::atomic<ChunkNumber> claimed{0}, written{0};
  std::atomic<bool> failed{false};
  std::mutex failureMutex;
  std::exception_ptr failure;
};

} // namespace

void formatInOrder(std::size_t count, std::size_t chunkItems, unsigned threads,
                   const std::function<void(std::size_t begin, std::size_t end, OutputBuffer& into)>& format,
                   OutputBuffer& out) {
  // At least one item a chunk, and fewer chunks than 32-bit numbers can count.
  chunkItems = std::max<std::size_t>({chunkItems, 1, count / (UINT32_MAX / 2) + 1});
  if (threads <= 1 || count <= chunkItems) {
    format(0, count, out);
    return;
  }
  ChunkPool(count, chunkItems, threads, format).run(threads, out);
}

} // namespace petalon
