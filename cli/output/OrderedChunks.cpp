#include "cli/output/OrderedChunks.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace petalon {

unsigned threadsToUse(unsigned requested) {
  if (requested > 0) return requested;
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

constexpr std::size_t NOT_READY = SIZE_MAX;

struct Slot {
  OutputBuffer text;
  std::size_t chunk = NOT_READY; // the chunk whose text is held, once it is complete
};

// The shared state of one formatInOrder call: workers claim chunks in order, each into the slot
// of its number modulo the slot count, and the calling thread writes the slots out in order.
class ChunkPool {
public:
  ChunkPool(std::size_t count, std::size_t chunkItems, unsigned threads,
            const std::function<void(std::size_t, std::size_t, OutputBuffer&)>& format)
      : count(count), chunkItems(chunkItems), chunks((count + chunkItems - 1) / chunkItems), format(format),
        slots(std::size_t(threads) * 2) {}

  void run(unsigned threads, OutputBuffer& out) {
    std::vector<std::jthread> workers;
    workers.reserve(threads);
    try {
      for (unsigned i = 0; i < threads; ++i) workers.emplace_back([this] { work(); });
      writeInOrder(out);
    } catch (...) {
      stop(std::current_exception());
    }
    workers.clear(); // joins
    if (failure) std::rethrow_exception(failure);
  }

private:
  void work() {
    for (;;) {
      std::size_t chunk;
      {
        std::unique_lock lock(mutex);
        slotFreed.wait(lock, [&] { return failure || claimed >= chunks || claimed < written + slots.size(); });
        if (failure || claimed >= chunks) return;
        chunk = claimed++;
      }
      Slot& slot = slots[chunk % slots.size()];
      try {
        slot.text.clear();
        format(chunk * chunkItems, std::min(count, (chunk + 1) * chunkItems), slot.text);
      } catch (...) {
        stop(std::current_exception());
        return;
      }
      {
        std::lock_guard lock(mutex);
        slot.chunk = chunk;
      }
      chunkReady.notify_all();
    }
  }

  void writeInOrder(OutputBuffer& out) {
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      Slot& slot = slots[chunk % slots.size()];
      {
        std::unique_lock lock(mutex);
        chunkReady.wait(lock, [&] { return failure || slot.chunk == chunk; });
        if (failure) return;
      }
      out << slot.text.text();
      {
        std::lock_guard lock(mutex);
        slot.chunk = NOT_READY;
        written = chunk + 1;
      }
      slotFreed.notify_all();
    }
  }

  void stop(std::exception_ptr e) {
    {
      std::lock_guard lock(mutex);
      if (!failure) failure = e;
    }
    slotFreed.notify_all();
    chunkReady.notify_all();
  }

  const std::size_t count, chunkItems, chunks;
  const std::function<void(std::size_t, std::size_t, OutputBuffer&)>& format;
  std::vector<Slot> slots;
  std::mutex mutex;
  std::condition_variable slotFreed, chunkReady;
  std::size_t claimed = 0, written = 0;
  std::exception_ptr failure;
};

} // namespace

void formatInOrder(std::size_t count, std::size_t chunkItems, unsigned threads,
                   const std::function<void(std::size_t begin, std::size_t end, OutputBuffer& into)>& format,
                   OutputBuffer& out) {
  chunkItems = std::max<std::size_t>(chunkItems, 1);
  if (threads <= 1 || count <= chunkItems) {
    format(0, count, out);
    return;
  }
  ChunkPool(count, chunkItems, threads, format).run(threads, out);
}

} // namespace petalon
