// Time of a whole run on file-system-like trees, beside the trigonometric floor of that run.
//   bench_plugin_run [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>

#include "bench/plugin/FileSystemTree.h"
#include "host/CoordVectorProperty.h"
#include "plugin/CirclePoints.h"
#include "plugin/ViewPropertyNames.h"

using namespace pluginbench;

namespace {

const bool loaded = loadPetalon();

// Fresh graph per iteration, so that every run creates and fills its properties as a first run
// does. Second argument: 1 when the ids follow a depth-first walk, 0 when they follow the growth.
void BM_Run(benchmark::State& state) {
  const auto n = static_cast<unsigned int>(state.range(0));
  const bool preorder = state.range(1) != 0;
  if (!loaded) {
    state.SkipWithError("the Petalon module did not load");
    return;
  }
  double seconds = 0;
  TreeShape shape;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = makeFileSystemTree(n, 42, &shape, preorder);
    vlm::AlgorithmContext context;
    auto algorithm = petalonFor(g.get(), context);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(algorithm->run());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    algorithm.reset();
    g.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_node"] = seconds * 1e9 / (double(state.iterations()) * shape.nodes);
  state.counters["depth"] = shape.depth;
  state.counters["leaf_share"] = double(shape.leaves) / shape.nodes;
}

// A second run on the same graph: every stored copy already exists and is overwritten in place,
// which shows the run without the cost of allocating and first touching the stored values.
void BM_Rerun(benchmark::State& state) {
  const auto n = static_cast<unsigned int>(state.range(0));
  const bool preorder = state.range(1) != 0;
  if (!loaded) {
    state.SkipWithError("the Petalon module did not load");
    return;
  }
  TreeShape shape;
  auto g = makeFileSystemTree(n, 42, &shape, preorder);
  vlm::AlgorithmContext context;
  auto algorithm = petalonFor(g.get(), context);
  algorithm->run();
  for (auto _ : state) benchmark::DoNotOptimize(algorithm->run());
  state.counters["ns_per_node"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Number of sin/cos pairs a run computes on the tree: every polygon point, every point of an arc
// label, and one bisector per radial (4-point) label.
double trigPairsOfRun(unsigned int n) {
  static std::map<unsigned int, double> cache;
  if (auto it = cache.find(n); it != cache.end()) return it->second;
  auto g = makeFileSystemTree(n, 42);
  vlm::AlgorithmContext context;
  petalonFor(g.get(), context)->run();
  auto* polygons = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::polygonCoords);
  auto* labels = g->getLocalProperty<vlm::CoordVectorProperty>(petalon::view::labelPaths);
  double pairs = 0;
  for (vlm::node v : g->nodes()) {
    pairs += polygons->getNodeValue(v).size();
    const std::size_t l = labels->getNodeValue(v).size();
    pairs += l == 4 ? 1 : l;
  }
  return cache[n] = pairs;
}

void BM_TrigFloor(benchmark::State& state) {
  const auto n = static_cast<unsigned int>(state.range(0));
  if (!loaded) {
    state.SkipWithError("the Petalon module did not load");
    return;
  }
  const auto pairs = static_cast<std::size_t>(trigPairsOfRun(n));
  const double step = 6.283185307179586 / 1000003.0;
  for (auto _ : state) {
    double acc = 0;
    double alpha = -1.5707963267948966;
    for (std::size_t i = 0; i < pairs; ++i) {
      // Written as the layout writes it; the compiler fuses the pair into one sincos call.
      const double c = std::cos(alpha);
      const double s = std::sin(alpha);
      acc += c + s;
      alpha += step;
    }
    benchmark::DoNotOptimize(acc);
  }
  state.counters["ns_per_node"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["pairs_per_node"] = double(pairs) / n;
}

// The same number of points as the run, through the arcs' own code (the vector sine and cosine
// where the machine has them), in arcs of four points as most polygons' arcs are.
void BM_ArcPointsFloor(benchmark::State& state) {
  const auto n = static_cast<unsigned int>(state.range(0));
  if (!loaded) {
    state.SkipWithError("the Petalon module did not load");
    return;
  }
  const auto pairs = static_cast<std::size_t>(trigPairsOfRun(n));
  const double step = 6.283185307179586 / 1000003.0;
  vlm::Coord arc[4];
  for (auto _ : state) {
    float acc = 0;
    double alpha = -1.5707963267948966;
    for (std::size_t i = 0; i < pairs; i += 4) {
      petalon::pointsOnArc(alpha, step, 4, 10.0, arc);
      acc += arc[3][0];
      alpha += 4 * step;
    }
    benchmark::DoNotOptimize(acc);
  }
  state.counters["ns_per_node"] =
      benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_Run)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"nodes", "preorder"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rerun)
    ->ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"nodes", "preorder"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrigFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArcPointsFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
