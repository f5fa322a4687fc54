/*
 * Exercises the global operator new and delete with the small block heap behind them. Blocks are
 * filled with a known byte and checked before they are freed, so an overlap or a stray write by
 * the heap shows up as a changed byte. The tests cover alignment and reuse on one thread, frees
 * that cross threads, and ordinary containers next to very large requests. The fixture skips them
 * all when the system allocator is in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "cli/SmallBlockHeap.h"

namespace {

// Does not own its memory: whoever holds the block must pass p to operator delete once.
struct Block {
  unsigned char* p;
  std::size_t size;
  unsigned char fill;
};

void fillBlock(const Block& b) { std::memset(b.p, b.fill, b.size); }

// A block of size 0 counts as intact, since there is no byte to compare.
bool intact(const Block& b) {
  return std::all_of(b.p, b.p + b.size, [&](unsigned char c) { return c == b.fill; });
}

// Calls the allocation function directly, so the heap sees exactly this size, 0 included.
Block newBlock(std::size_t size, unsigned char fill) {
  Block b{static_cast<unsigned char*>(::operator new(size)), size, fill};
  fillBlock(b);
  return b;
}

class SmallBlockHeap : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!petalon::smallBlockHeapInUse()) GTEST_SKIP() << "the system allocator is in use (sanitizer build or valgrind)";
  }
};

// Sizes on both sides of every class boundary and of the largest small block.
TEST_F(SmallBlockHeap, BlocksAreAlignedDistinctAndKeepTheirContents) {
  std::vector<Block> blocks;
  // The fixed seed gives the same fills and sizes on each run.
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round)
    for (std::size_t size = 0; size <= 300; ++size) blocks.push_back(newBlock(size, static_cast<unsigned char>(random())));
  for (const Block& b : blocks) {
    const auto address = reinterpret_cast<std::uintptr_t>(b.p);
    EXPECT_EQ(address % alignof(std::max_align_t), 0u) << "size " << b.size;
  }
  // Free every other block, reuse the room with other sizes, and check that nothing overlaps.
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    // Checked before the free, because the heap may write into a block once it has it back.
    ASSERT_TRUE(intact(blocks[i])) << "size " << blocks[i].size;
    ::operator delete(blocks[i].p);
    blocks[i] = newBlock(random() % 260, static_cast<unsigned char>(random()));
  }
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> spans;
  for (const Block& b : blocks) {
    EXPECT_TRUE(intact(b)) << "size " << b.size;
    // A block of size 0 counts as one byte long, so two of them at the same address would fail the
    // overlap check.
    spans.emplace_back(reinterpret_cast<std::uintptr_t>(b.p), reinterpret_cast<std::uintptr_t>(b.p) + std::max<std::size_t>(b.size, 1));
  }
  std::sort(spans.begin(), spans.end());
  // With the spans sorted by start, comparing neighbours is enough to find an overlap.
  for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_LE(spans[i - 1].second, spans[i].first);
#if __cpp_sized_deallocation
  for (const Block& b : blocks) ::operator delete(b.p, b.size); // sized and unsized deletes alike
#else
  for (const Block& b : blocks) ::operator delete(b.p);
#endif
}

// Blocks of the main thread freed elsewhere come back to it; other threads' blocks, which are
// the system's, may be freed on the main thread.
TEST_F(SmallBlockHeap, BlocksMayBeFreedOnAnyThread) {
  constexpr int COUNT = 20000;
  std::vector<Block> fromMain, fromWorkers[3];
  for (int i = 0; i < COUNT; ++i) fromMain.push_back(newBlock(48, static_cast<unsigned char>(i)));
  // Taken before the workers free anything; the addresses are later compared but not dereferenced.
  const std::set<unsigned char*> mainAddresses = [&] {
    std::set<unsigned char*> s;
    for (const Block& b : fromMain) s.insert(b.p);
    return s;
  }();

  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&, w] {
      while (!go.load()) std::this_thread::yield();
      // Worker 0 takes blocks 0, 3, 6 and so on, worker 1 takes 1, 4, 7: each block is freed once,
      // and each worker appends to its own list, so no lock is needed.
      for (int i = w; i < COUNT; i += 3) {
        EXPECT_TRUE(intact(fromMain[i]));
        ::operator delete(fromMain[i].p);
        fromWorkers[w].push_back(newBlock(48, static_cast<unsigned char>(w)));
      }
    });
  go = true;
  // The main thread keeps allocating while the blocks come back.
  std::vector<Block> meanwhile;
  for (int i = 0; i < COUNT; ++i) meanwhile.push_back(newBlock(48, 0xA5));
  // The join must come before the main thread reads the workers' lists.
  for (std::thread& t : workers) t.join();

  std::vector<Block> again;
  // The earlier blocks are still held here, so an address can count once at most over both lists.
  // At least 18000 of the 20000 must come back.
  for (int i = 0; i < COUNT; ++i) again.push_back(newBlock(48, 0x5A));
  std::size_t reused = 0;
  for (const auto* list : {&meanwhile, &again})
    reused += std::count_if(list->begin(), list->end(), [&](const Block& b) { return mainAddresses.count(b.p) != 0; });
  EXPECT_GE(reused, COUNT * 9 / 10) << "blocks freed on other threads are not used again";

  for (auto* list : {&meanwhile, &again, &fromWorkers[0], &fromWorkers[1], &fromWorkers[2]})
    for (const Block& b : *list) {
      EXPECT_TRUE(intact(b));
      ::operator delete(b.p);
    }
}

TEST_F(SmallBlockHeap, ContainersAndLargeBlocksWorkAsBefore) {
  std::vector<std::vector<double>> rows;
  // Rows hold 0 to 69 doubles, which puts their storage on both sides of the small block limit.
  for (int i = 0; i < 5000; ++i) rows.emplace_back(static_cast<std::size_t>(i % 70), double(i));
  std::vector<char> large(1 << 22, 'x');
  for (int i = 0; i < 5000; ++i)
    ASSERT_TRUE(std::all_of(rows[i].begin(), rows[i].end(), [&](double v) { return v == double(i); }));
  EXPECT_EQ(std::count(large.begin(), large.end(), 'x'), 1 << 22);
  // No system can supply 2^62 bytes: the plain form must throw and the nothrow form must return
  // null.
  EXPECT_THROW((void)::operator new(std::size_t(1) << 62), std::bad_alloc);
  EXPECT_EQ(::operator new(std::size_t(1) << 62, std::nothrow), nullptr);
}

} // namespace
