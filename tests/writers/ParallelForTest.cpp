// Work split into ranges on several threads: every item exactly once, failures rethrown.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "engine/io/ParallelFor.h"

using namespace petalon;

// The counts and chunk sizes cover an empty range, a single item, a chunk larger than the whole
// range and a short last chunk: 1000 items in chunks of 64 leave 40 over.
TEST(ParallelFor, EveryItemOnceWhateverTheSplit) {
  for (std::size_t count : {0u, 1u, 7u, 1000u, 10007u})
    for (std::size_t chunk : {1u, 64u, 100000u})
      for (unsigned threads : {1u, 3u, 8u}) {
        // Chunks may run at the same time, so the counters are atomic.
        std::vector<std::atomic<int>> seen(count);
        forEachChunk(count, chunk, threads, [&](std::size_t begin, std::size_t end) {
          ASSERT_LE(end - begin, chunk);
          for (std::size_t i = begin; i < end; ++i) ++seen[i];
        });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], 1) << i << " of " << count << ", chunks of " << chunk << ", " << threads << " threads";
      }
}

TEST(ParallelFor, FailureIsRethrownAfterAllStop) {
  for (unsigned threads : {1u, 4u})
    EXPECT_THROW(forEachChunk(100000, 10, threads,
                              [](std::size_t begin, std::size_t end) {
                                // The range is half-open, so of ranges that don't overlap just one
                                // holds item 5000 and throws.
                                if (begin <= 5000 && 5000 < end) throw std::runtime_error("range failed");
                              }),
                 std::runtime_error);
}
