// Speed and memory of the value container, with the standard structures it replaced for
// comparison. Memory is counted by replacing the global allocation functions: "bytes" are the
// usable sizes of live blocks plus the allocator's 8-byte header per block.
#include <malloc.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <numeric>
#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "properties/MutableContainer.h"

namespace {

struct HeapCounter {
  std::size_t allocations = 0;
  std::size_t live = 0;
  std::size_t peak = 0;
};
HeapCounter heap;

void* countedAlloc(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  ++heap.allocations;
  heap.live += malloc_usable_size(p) + 8;
  if (heap.live > heap.peak) heap.peak = heap.live;
  return p;
}
void countedFree(void* p) noexcept {
  if (!p) return;
  heap.live -= malloc_usable_size(p) + 8;
  std::free(p);
}

} // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { countedFree(p); }

namespace {

using vlm::Coord;
using CoordVec = std::vector<Coord>;
using DoubleVec = std::vector<double>;

CoordVec polygon(int points, float shift = 0.f) {
  CoordVec v;
  for (int k = 0; k < points; ++k) v.emplace_back(shift + static_cast<float>(k), 2.f * static_cast<float>(k), 0.f);
  return v;
}

// Heap use of a structure from before it was built until it is complete.
struct HeapProbe {
  std::size_t live0 = heap.live, allocs0 = heap.allocations, peak0;
  HeapProbe() { heap.peak = heap.live, peak0 = heap.live; }
  void report(benchmark::State& state, double elements, double payloadBytes) const {
    const double bytes = static_cast<double>(heap.live - live0);
    state.counters["bytes/elt"] = bytes / elements;
    state.counters["peak/elt"] = static_cast<double>(heap.peak - peak0) / elements;
    state.counters["allocs/elt"] = static_cast<double>(heap.allocations - allocs0) / elements;
    // What the element costs beyond its handle, its vector object and its own buffer payload.
    state.counters["overhead/elt"] = bytes / elements - (sizeof(void*) + sizeof(CoordVec) + payloadBytes);
  }
};

template <typename T>
T valueOf(int n);
template <>
CoordVec valueOf<CoordVec>(int n) { return polygon(n); }
template <>
DoubleVec valueOf<DoubleVec>(int n) { return DoubleVec(static_cast<std::size_t>(n), 1.5); }

// Fill ids 0..N-1 of a new container, each with a fresh copy of one n-element vector.
template <typename T>
void BM_DenseFill(benchmark::State& state) {
  const unsigned int n = 1000000;
  const T v = valueOf<T>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    HeapProbe probe;
    auto c = std::make_unique<vlm::MutableContainer<T>>();
    for (unsigned int i = 0; i < n; ++i) c->set(i, v);
    state.PauseTiming();
    probe.report(state, n, static_cast<double>(v.size() * sizeof(typename T::value_type)));
    c.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DenseFill<CoordVec>)->Arg(8)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseFill<DoubleVec>)->Arg(4)->Unit(benchmark::kMillisecond);

// One id in every 100 of a range, in increasing order: the container stays sparse.
void BM_SparseFill(benchmark::State& state) {
  const unsigned int stored = static_cast<unsigned int>(state.range(0));
  const CoordVec v = polygon(8);
  for (auto _ : state) {
    HeapProbe probe;
    auto c = std::make_unique<vlm::MutableContainer<CoordVec>>();
    for (unsigned int k = 0; k < stored; ++k) c->set(k * 100, v);
    state.PauseTiming();
    probe.report(state, stored, 8 * sizeof(Coord));
    c.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * stored);
}
BENCHMARK(BM_SparseFill)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The copy alone, kept by a pre-sized array of owning pointers: what a store cannot beat.
void BM_CopyAloneBaseline(benchmark::State& state) {
  const unsigned int n = 1000000;
  const CoordVec v = polygon(8);
  for (auto _ : state) {
    std::vector<CoordVec*> keep;
    keep.reserve(n);
    HeapProbe probe;
    for (unsigned int i = 0; i < n; ++i) keep.push_back(new CoordVec(v));
    state.PauseTiming();
    probe.report(state, n, 8 * sizeof(Coord));
    for (auto* p : keep) delete p;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_CopyAloneBaseline)->Unit(benchmark::kMillisecond);

// Rewriting every value of a full container: own copies are reused in place.
void BM_DenseOverwrite(benchmark::State& state) {
  const unsigned int n = 1000000;
  vlm::MutableContainer<CoordVec> c;
  const CoordVec a = polygon(8, 0.f), b = polygon(8, 1.f);
  for (unsigned int i = 0; i < n; ++i) c.set(i, a);
  bool flip = false;
  for (auto _ : state) {
    const CoordVec& v = (flip = !flip) ? b : a;
    const std::size_t allocs0 = heap.allocations;
    for (unsigned int i = 0; i < n; ++i) c.set(i, v);
    state.counters["allocs/elt"] = static_cast<double>(heap.allocations - allocs0) / n;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DenseOverwrite)->Unit(benchmark::kMillisecond);

std::vector<unsigned int> shuffledIds(unsigned int count, unsigned int stride, unsigned int seed = 7) {
  std::vector<unsigned int> ids(count);
  for (unsigned int k = 0; k < count; ++k) ids[k] = k * stride;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(seed));
  return ids;
}

// get on a dense container of 1,000,000 ids, in id order (arg 0) or in random order (arg 1).
void BM_DenseGet(benchmark::State& state) {
  const unsigned int n = 1000000;
  vlm::MutableContainer<CoordVec> c;
  const CoordVec v = polygon(8);
  for (unsigned int i = 0; i < n; ++i) c.set(i, v);
  std::vector<unsigned int> ids(n);
  std::iota(ids.begin(), ids.end(), 0u);
  if (state.range(0)) ids = shuffledIds(n, 1);
  for (auto _ : state)
    for (unsigned int i : ids) benchmark::DoNotOptimize(&c.get(i));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DenseGet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// get on a sparse container holding every 100th id of 0..999,999: stored ids in random order
// (arg 0), or any id of the range in random order, mostly absent (arg 1).
void BM_SparseGet(benchmark::State& state) {
  vlm::MutableContainer<CoordVec> c;
  const CoordVec v = polygon(8);
  for (unsigned int k = 0; k < 10000; ++k) c.set(k * 100, v);
  const std::vector<unsigned int> ids = state.range(0) ? shuffledIds(1000000, 1) : shuffledIds(10000, 100);
  for (auto _ : state)
    for (unsigned int i : ids) benchmark::DoNotOptimize(&c.get(i));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ids.size()));
}
BENCHMARK(BM_SparseGet)->Arg(0)->Arg(1);

// The allowed standard structures on the same patterns, for comparison.
void BM_StdDequeGet(benchmark::State& state) {
  const unsigned int n = 1000000;
  CoordVec def;
  std::deque<CoordVec*> d(n, &def);
  std::vector<unsigned int> ids(n);
  std::iota(ids.begin(), ids.end(), 0u);
  if (state.range(0)) ids = shuffledIds(n, 1);
  const unsigned int minIndex = 0;
  for (auto _ : state)
    for (unsigned int i : ids) {
      const std::size_t k = i - minIndex; // bounds-checked, as the container must be
      CoordVec* handle = k < d.size() ? d[k] : &def;
      benchmark::DoNotOptimize(handle);
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_StdDequeGet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMapGet(benchmark::State& state) {
  CoordVec def;
  std::unordered_map<unsigned int, CoordVec*> m;
  std::vector<std::unique_ptr<CoordVec>> own;
  for (unsigned int k = 0; k < 10000; ++k) m[k * 100] = own.emplace_back(new CoordVec(polygon(8))).get();
  const std::vector<unsigned int> ids = state.range(0) ? shuffledIds(1000000, 1) : shuffledIds(10000, 100);
  for (auto _ : state)
    for (unsigned int i : ids) {
      auto it = m.find(i);
      benchmark::DoNotOptimize(it == m.end() ? &def : it->second);
    }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ids.size()));
}
BENCHMARK(BM_StdUnorderedMapGet)->Arg(0)->Arg(1);

void BM_StdUnorderedMapFill(benchmark::State& state) {
  const unsigned int stored = static_cast<unsigned int>(state.range(0));
  const CoordVec v = polygon(8);
  for (auto _ : state) {
    HeapProbe probe;
    auto m = std::make_unique<std::unordered_map<unsigned int, CoordVec*>>();
    for (unsigned int k = 0; k < stored; ++k) (*m)[k * 100] = new CoordVec(v);
    state.PauseTiming();
    probe.report(state, stored, 8 * sizeof(Coord));
    for (auto& e : *m) delete e.second;
    m.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * stored);
}
BENCHMARK(BM_StdUnorderedMapFill)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_StdDequeFill(benchmark::State& state) {
  const unsigned int n = 1000000;
  const CoordVec v = polygon(8);
  for (auto _ : state) {
    HeapProbe probe;
    auto d = std::make_unique<std::deque<CoordVec*>>();
    for (unsigned int i = 0; i < n; ++i) d->push_back(new CoordVec(v));
    state.PauseTiming();
    probe.report(state, n, 8 * sizeof(Coord));
    for (auto* p : *d) delete p;
    d.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_StdDequeFill)->Unit(benchmark::kMillisecond);

// Value objects from the container's pool against one heap block each, churned in batches.
void BM_ValueObjectPool(benchmark::State& state) {
  const CoordVec v = polygon(8);
  vlm::StoredValuePool<CoordVec> pool;
  std::vector<CoordVec*> batch(1024);
  for (auto _ : state) {
    for (auto& p : batch) p = pool.make(v);
    for (auto* p : batch) pool.release(p);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch.size()));
}
BENCHMARK(BM_ValueObjectPool);

void BM_ValueObjectNew(benchmark::State& state) {
  const CoordVec v = polygon(8);
  std::vector<CoordVec*> batch(1024);
  for (auto _ : state) {
    for (auto& p : batch) p = vlm::StoredType<CoordVec>::clone(v);
    for (auto* p : batch) vlm::StoredType<CoordVec>::destroy(p);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch.size()));
}
BENCHMARK(BM_ValueObjectNew);

// The layout's pattern: per node an 8-point polygon, a 4-point label path and 4 label sizes, in
// three containers over 1,000,000 node ids.
void BM_LayoutLikeThreeProperties(benchmark::State& state) {
  const unsigned int n = 1000000;
  const CoordVec poly = polygon(8), path = polygon(4);
  const DoubleVec sizes(4, 3.0);
  for (auto _ : state) {
    HeapProbe probe;
    auto polys = std::make_unique<vlm::MutableContainer<CoordVec>>();
    auto paths = std::make_unique<vlm::MutableContainer<CoordVec>>();
    auto labels = std::make_unique<vlm::MutableContainer<DoubleVec>>();
    for (unsigned int i = 0; i < n; ++i) {
      paths->set(i, path);
      labels->set(i, sizes);
      polys->set(i, poly);
    }
    state.PauseTiming();
    state.counters["bytes/node"] = static_cast<double>(heap.live - probe.live0) / n;
    state.counters["peak/node"] = static_cast<double>(heap.peak - probe.peak0) / n;
    state.counters["allocs/node"] = static_cast<double>(heap.allocations - probe.allocs0) / n;
    polys.reset();
    paths.reset();
    labels.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_LayoutLikeThreeProperties)->Unit(benchmark::kMillisecond);

} // namespace

// Memory released between iterations is kept by the allocator (no trimming, no mmap of large
// blocks), so every iteration after the first measures the structures, not page faults; pass
// --cold to keep the allocator's defaults.
int main(int argc, char** argv) {
  bool cold = false;
  for (int k = 1; k < argc; ++k)
    if (std::string(argv[k]) == "--cold") {
      cold = true;
      for (int j = k; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  if (!cold) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
