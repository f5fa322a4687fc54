// The machine's own floors under a run's phases: memory touched for the first time (the kernel
// clears every fresh page), and text copied into the page cache of a file (what write(2) costs
// however the text was made). As MiB per second, so a phase's share is its MiB over these.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t MIB = std::size_t(1) << 20;

// Maps, touches once a page and unmaps `range(0)` MiB; range(1): 1 for huge pages.
void BM_FreshPages(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * MIB;
  const bool huge = state.range(1) != 0;
  for (auto _ : state) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      return;
    }
    ::madvise(p, bytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    auto* bytesOf = static_cast<volatile char*>(p);
    for (std::size_t at = 0; at < bytes; at += 4096) bytesOf[at] = 1;
    state.PauseTiming();
    ::munmap(p, bytes);
    state.ResumeTiming();
  }
  state.counters["MiB"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// An unnamed file in the working folder, opened outside the timing; -1 (and the benchmark
// skipped) where the file system has none.
int unnamedFile(benchmark::State& state) {
  state.PauseTiming();
  const int fd = ::open(".", O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) state.SkipWithError("no unnamed file in the working folder");
  state.ResumeTiming();
  return fd;
}

// Writes `range(0)` MiB in 4 MiB blocks into an unnamed file in the working folder.
void BM_PageCacheWrite(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * MIB;
  const std::vector<char> block(4 * MIB, 'x');
  for (auto _ : state) {
    const int fd = unnamedFile(state);
    if (fd < 0) return;
    for (std::size_t done = 0; done < bytes; done += block.size())
      if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) state.SkipWithError("write failed");
    state.PauseTiming();
    ::close(fd);
    state.ResumeTiming();
  }
  state.counters["MiB"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

// Writes `range(0)` MiB into an unnamed file as the writers' chunks go at offsets: blocks of
// 144 KiB, block b by thread b modulo range(1). Against one thread, this shows how much of the
// copy into one file's page cache runs in parallel (the file system may take the file's lock).
void BM_PageCacheWriteAtOffsets(benchmark::State& state) {
  constexpr std::size_t BLOCK = 144 * 1024;
  const std::size_t blocks = static_cast<std::size_t>(state.range(0)) * MIB / BLOCK;
  const auto threads = static_cast<std::size_t>(state.range(1));
  const std::vector<char> block(BLOCK, 'x');
  for (auto _ : state) {
    const int fd = unnamedFile(state);
    if (fd < 0) return;
    {
      std::vector<std::jthread> writers;
      for (std::size_t t = 0; t < threads; ++t)
        writers.emplace_back([&, t] {
          for (std::size_t b = t; b < blocks; b += threads)
            if (::pwrite(fd, block.data(), BLOCK, static_cast<off_t>(b * BLOCK)) != static_cast<ssize_t>(BLOCK)) std::abort();
        });
    }
    state.PauseTiming();
    ::close(fd);
    state.ResumeTiming();
  }
  state.counters["MiB"] = benchmark::Counter(double(blocks * BLOCK) / double(MIB), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_FreshPages)->Args({512, 1})->Args({512, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCacheWrite)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCacheWriteAtOffsets)->Args({256, 1})->Args({256, 2})->Args({256, 4})->Args({256, 8})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
