/*
 * Spreads ranges of items over threads that each claim the next chunk number from a shared
 * counter, so a slow chunk does not hold up the others. The first exception stops further claims
 * and is rethrown after the helpers are joined.
 */
#include "engine/io/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace petalon {

void forEachChunk(std::size_t count, std::size_t chunkItems, unsigned threads,
                  const std::function<void(std::size_t begin, std::size_t end)>& work) {
  chunkItems = std::max<std::size_t>(chunkItems, 1);
  // Rounds up: 10 items in chunks of 4 give 3 chunks, the last being [8, 10).
  const std::size_t chunks = (count + chunkItems - 1) / chunkItems;
  if (threads <= 1 || chunks <= 1) {
    for (std::size_t begin = 0; begin < count; begin += chunkItems) work(begin, std::min(count, begin + chunkItems));
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto worker = [&] {
    for (std::size_t chunk; !failed.load(std::memory_order_relaxed) && (chunk = next.fetch_add(1)) < chunks;) {
      try {
        work(chunk * chunkItems, std::min(count, (chunk + 1) * chunkItems));
      } catch (...) {
        std::lock_guard lock(failureMutex);
        // Later exceptions are dropped; chunks already running still finish.
        if (!failure) failure = std::current_exception();
        failed.store(true);
      }
    }
  };
  {
    // Declared after the state the workers capture by reference, and joined at the closing brace,
    // so failure can then be read without the lock.
    std::vector<std::jthread> helpers;
    // The caller is one of the threads: 8 threads for 3 chunks start 2 helpers.
    const unsigned helperCount = static_cast<unsigned>(std::min<std::size_t>(threads, chunks)) - 1;
    helpers.reserve(helperCount);
    try {
      for (unsigned i = 0; i < helperCount; ++i) helpers.emplace_back(worker);
    } catch (const std::system_error&) {
      // No room for another thread (an address-space or process limit): fewer do the work.
    }
    worker(); // the calling thread takes chunks too
  } // joins
  if (failure) std::rethrow_exception(failure);
}

} // namespace petalon
