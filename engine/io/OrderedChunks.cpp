#include "engine/io/OrderedChunks.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <cerrno>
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
  std::atomic<ChunkNumber> freeFor{0};   // the chunk that may format here next, or FAILED
  std::int64_t offset = 0;               // writing at offsets: where the chunk goes
  std::atomic<bool> waitingForReady{false}; // the worker holding the slot sleeps until its chunk is ready
};

} // namespace

// The shared state of one formatInOrder call: workers claim chunks in order, each into the slot
// of its number modulo the slot count once the chunk before it in that slot is written.
// - In order: the calling thread writes the slots out in order.
// - At offsets: a chunk's offset is known once the chunks before it are formatted, so each worker
//   gives offsets to every formatted chunk it finds next in line, and one worker at a time writes
//   the chunks placed so far (see placeAndWrite); the calling thread formats too, at once or (a
//   stream) once it has made the items.
// A chunk is formatted once it is ready: all of them at once, or as a stream's maker counts them.
// Waits go through atomics, which make a system call only when someone sleeps: with a condition
// variable per hand-over, 15 threads spent most of their time switching (60,000 switches for a
// 10^6-node tree).
class ChunkPool {
public:
  enum class Readiness { AllReady, Counted };
  ChunkPool(std::size_t count, std::size_t chunkItems, unsigned threads,
            const std::function<void(std::size_t, std::size_t, OutputBuffer&)>& format, Readiness readiness = Readiness::AllReady)
      : count(count), chunkItems(chunkItems), chunks(static_cast<ChunkNumber>((count + chunkItems - 1) / chunkItems)),
        format(format),
        // Slack for a thread the system puts aside while it holds the next chunk to write.
        slots(std::max<std::size_t>(std::size_t(threads) * 4, 32)), ready(readiness == Readiness::AllReady ? chunks : 0) {
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i].freeFor.store(static_cast<ChunkNumber>(i));
  }

  void writeInOrder(unsigned threads, OutputBuffer& out) {
    workers.reserve(threads);
    try {
      try {
        for (unsigned i = 0; i < threads; ++i) workers.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        if (workers.empty()) throw; // no room for another thread: fewer format, but one must
      }
      passInOrder(out);
    } catch (...) {
      fail(std::current_exception());
    }
    workers.clear(); // joins
    if (failure) std::rethrow_exception(failure);
  }

  void writeAtOffsets(unsigned threads, PositionalWrites& target, std::int64_t start) {
    startAtOffsets(threads - 1, target, start);
    finishAtOffsets();
  }

  // Workers of their own format and write while the calling thread does other work.
  void startAtOffsets(unsigned workerCount, PositionalWrites& target, std::int64_t start) {
    file = &target;
    nextOffset = start;
    workers.reserve(workerCount);
    try {
      for (unsigned i = 0; i < workerCount; ++i) workers.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // No room for another thread (an address-space or process limit): the calling thread
      // formats too, so fewer or none will do.
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // The calling thread formats too, until every chunk is written.
  void finishAtOffsets() {
    work();
    workers.clear(); // joins
    file->endPositional(nextOffset, writeError);
    if (failure) std::rethrow_exception(failure);
  }

  // Chunks [0, upTo) may be formatted. Only a worker waiting in the slot of a chunk made ready is
  // woken: waking them all for every chunk cost the making thread a tenth of its time.
  void markReady(ChunkNumber upTo) {
    upTo = std::min(upTo, chunks);
    ChunkNumber before = ready.load();
    do {
      if (before == FAILED || before >= upTo) return; // never over a failure's mark
    } while (!ready.compare_exchange_weak(before, upTo));
    for (ChunkNumber chunk = before; chunk < upTo && chunk - before < slots.size(); ++chunk) {
      Slot& slot = slots[chunk % slots.size()];
      if (slot.waitingForReady.exchange(false)) slot.waitingForReady.notify_one();
    }
  }

  // Stops the workers before every chunk is written: the output is incomplete, and fails.
  void abandon() {
    stopAll();
    workers.clear();
    if (file) file->endPositional(nextOffset, writeError != 0 ? writeError : ECANCELED);
  }

private:
  void work() {
    for (;;) {
      const ChunkNumber chunk = claimed.fetch_add(1);
      if (chunk >= chunks) return;
      Slot& slot = slots[chunk % slots.size()];
      for (ChunkNumber f = slot.freeFor.load(std::memory_order_acquire); f != chunk && !failed.load();
           f = slot.freeFor.load(std::memory_order_acquire))
        slot.freeFor.wait(f);
      // Says it waits, then looks again: markReady either sees the flag or made the chunk ready
      // before that second look.
      while (ready.load() <= chunk && !failed.load()) {
        slot.waitingForReady.store(true);
        if (ready.load() > chunk || failed.load()) break;
        slot.waitingForReady.wait(true);
      }
      if (failed.load()) return markFailed(slot);
      try {
        slot.text.clear();
        format(chunk * chunkItems, std::min(count, (chunk + std::size_t(1)) * chunkItems), slot.text);
      } catch (...) {
        fail(std::current_exception());
        return markFailed(slot);
      }
      slot.chunk.store(chunk, std::memory_order_release);
      if (file) {
        placeAndWrite();
      } else {
        slot.chunk.notify_one();
      }
    }
  }

  void passInOrder(OutputBuffer& out) {
    for (ChunkNumber chunk = 0; chunk < chunks; ++chunk) {
      Slot& slot = slots[chunk % slots.size()];
      ChunkNumber held;
      while ((held = slot.chunk.load(std::memory_order_acquire)) != chunk && held != FAILED) slot.chunk.wait(held);
      if (held == FAILED) return;
      out << slot.text.text();
      release(slot, chunk);
    }
  }

  // Gives offsets to the formatted chunks next in line, then writes every placed chunk unless
  // another worker is writing: that one writes them instead, before it lets go. The file system
  // takes one writer into a file at a time, and writers queued on it spin (the copy ran at 3.3
  // GB/s from one thread, 2.3-2.7 from several), so one thread writes while the others format.
  // The last worker to store its chunk before taking the lock sees every chunk stored before, so
  // none is left out.
  void placeAndWrite() {
    {
      std::lock_guard lock(placing);
      ChunkNumber next = placed.load(std::memory_order_relaxed);
      for (; next < chunks; ++next) {
        Slot& slot = slots[next % slots.size()];
        if (slot.chunk.load(std::memory_order_acquire) != next) break;
        slot.offset = nextOffset;
        nextOffset += static_cast<std::int64_t>(slot.text.text().size());
      }
      placed.store(next);
    }
    // Whoever lets go looks again: a chunk placed while it wrote the last one is not left behind.
    while (written.load() != placed.load() && !writing.exchange(true)) {
      ChunkNumber chunk = written.load(std::memory_order_relaxed);
      for (ChunkNumber to = placed.load(); chunk != to; to = placed.load())
        for (; chunk < to; ++chunk) {
          Slot& slot = slots[chunk % slots.size()];
          if (!failed.load()) {
            const std::string_view text = slot.text.text();
            if (const int error = file->writeAt(text.data(), text.size(), slot.offset); error != 0) failWriting(error);
          }
          release(slot, chunk);
          written.store(chunk + 1, std::memory_order_relaxed);
        }
      writing.store(false);
    }
  }

  void release(Slot& slot, ChunkNumber chunk) {
    slot.chunk.store(EMPTY, std::memory_order_relaxed);
    slot.freeFor.store(static_cast<ChunkNumber>(chunk + slots.size()), std::memory_order_release);
    slot.freeFor.notify_all();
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
    stopAll();
  }

  // A failed write is the stream's failure, reported where a failed write in order would be.
  void failWriting(int error) {
    {
      std::lock_guard lock(failureMutex);
      if (writeError == 0) writeError = error;
    }
    stopAll();
  }

  // Wakes the workers waiting for a slot; they see the failure and stop.
  void stopAll() {
    failed.store(true);
    for (Slot& slot : slots) {
      slot.freeFor.store(FAILED);
      slot.freeFor.notify_all();
    }
    ready.store(FAILED);
    for (Slot& slot : slots) {
      slot.waitingForReady.store(false);
      slot.waitingForReady.notify_all();
    }
  }

  const std::size_t count, chunkItems;
  const ChunkNumber chunks;
  const std::function<void(std::size_t, std::size_t, OutputBuffer&)>& format;
  std::vector<Slot> slots;
  std::atomic<ChunkNumber> ready;        // chunks that may be formatted, or FAILED
  std::vector<std::jthread> workers;     // the calling thread's helpers, once started
  std::atomic<ChunkNumber> claimed{0};
  std::atomic<bool> failed{false};
  std::mutex failureMutex;
  std::exception_ptr failure;
  int writeError = 0;
  // Writing at offsets.
  PositionalWrites* file = nullptr;
  std::mutex placing;
  std::atomic<ChunkNumber> placed{0}; // chunks given an offset
  std::int64_t nextOffset = 0;
  std::atomic<bool> writing{false};   // a worker is writing placed chunks
  std::atomic<ChunkNumber> written{0}; // chunks written; only the writing worker stores it
};

void formatInOrder(std::size_t count, std::size_t chunkItems, unsigned threads,
                   const std::function<void(std::size_t begin, std::size_t end, OutputBuffer& into)>& format,
                   OutputBuffer& out) {
  // At least one item a chunk, and fewer chunks than 32-bit numbers can count.
  chunkItems = std::max<std::size_t>({chunkItems, 1, count / (UINT32_MAX / 2) + 1});
  if (threads <= 1 || count <= chunkItems) {
    format(0, count, out);
    return;
  }
  ChunkPool pool(count, chunkItems, threads, format);
  if (PositionalWrites* file = out.positionalWrites())
    if (const std::int64_t start = file->beginPositional(); start >= 0) return pool.writeAtOffsets(threads, *file, start);
  pool.writeInOrder(threads, out);
}

StreamedChunks::StreamedChunks(std::size_t count, std::size_t chunkItems, unsigned threads, Format formatChunk)
    : format(std::move(formatChunk)), count(count), chunkItems(std::max<std::size_t>(chunkItems, 1)),
      pool(std::make_unique<ChunkPool>(count, this->chunkItems, threads, format, ChunkPool::Readiness::Counted)) {}

std::unique_ptr<StreamedChunks> StreamedChunks::start(std::size_t count, std::size_t chunkItems, unsigned threads,
                                                      Format format, OutputBuffer& out) {
  if (threads <= 1 || count / std::max<std::size_t>(chunkItems, 1) >= UINT32_MAX / 2) return nullptr;
  PositionalWrites* file = out.positionalWrites();
  if (!file) return nullptr;
  const std::int64_t start = file->beginPositional();
  if (start < 0) return nullptr;
  std::unique_ptr<StreamedChunks> stream(new StreamedChunks(count, chunkItems, threads, std::move(format)));
  stream->pool->startAtOffsets(threads - 1, *file, start);
  return stream;
}

StreamedChunks::~StreamedChunks() {
  if (!finished) pool->abandon();
}

void StreamedChunks::ready(std::size_t items) {
  pool->markReady(static_cast<ChunkNumber>(items >= count ? (count + chunkItems - 1) / chunkItems : items / chunkItems));
}

void StreamedChunks::finish() {
  finished = true;
  ready(count);
  pool->finishAtOffsets();
}

} // namespace petalon
