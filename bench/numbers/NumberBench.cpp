// ns per number of the shortest-decimal formatter (alone and as the JSON writer calls it) and of std::to_chars, on the values the layout
// writes (polygon points r cos a, r sin a for radii 5..200, as floats; the same as doubles; label
// sizes), on whole-number weights and on random bit patterns. Each iteration formats one number of a fixed table of 2^16.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "engine/text/NumberFormat.h"
#include "engine/text/ShortestNumber.h"

namespace {

constexpr std::size_t COUNT = 1 << 16;

template <typename T>
std::vector<T> layoutValues() {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> radius(5, 200), angle(0, 2 * std::numbers::pi);
  std::vector<T> values(COUNT);
  for (std::size_t i = 0; i < COUNT; i += 2) {
    const double r = radius(rng), a = angle(rng);
    values[i] = static_cast<T>(r * std::cos(a));
    values[i + 1] = static_cast<T>(r * std::sin(a));
  }
  return values;
}

// Label sizes as the layout writes them for a million nodes: 1e-7 .. 1e-2, spread evenly in
// magnitude; most take the exponent form.
std::vector<double> smallValues() {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> exponent(-7, -2);
  std::vector<double> values(COUNT);
  for (double& v : values) v = std::pow(10.0, exponent(rng));
  return values;
}

// Leaf weights as the tests' file-system trees have them: whole numbers, log-normally spread.
std::vector<double> wholeValues() {
  std::mt19937_64 rng(9);
  std::lognormal_distribution<double> size(8.0, 2.0);
  std::vector<double> values(COUNT);
  for (double& v : values) v = std::floor(size(rng)) + 1;
  return values;
}

template <typename T>
std::vector<T> randomBits() {
  using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  std::mt19937_64 rng(7);
  std::vector<T> values;
  while (values.size() < COUNT) {
    const T v = std::bit_cast<T>(static_cast<Bits>(rng()));
    if (std::isfinite(v)) values.push_back(v);
  }
  return values;
}

enum class Formatter { TO_CHARS, OURS, JSON };

template <typename T, Formatter F>
void run(benchmark::State& state, const std::vector<T>& values) {
  char buf[64];
  std::size_t i = 0, bytes = 0;
  for (auto _ : state) {
    const T v = values[i++ & (COUNT - 1)];
    char* end = F == Formatter::OURS   ? petalon::writeShortestFinite(buf, v)
                : F == Formatter::JSON ? petalon::formatJsonNumber(buf, v)
                                       : std::to_chars(buf, buf + sizeof buf, v).ptr;
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
    bytes += static_cast<std::size_t>(end - buf);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["chars"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

template <typename T, Formatter F>
void layout(benchmark::State& state) {
  static const std::vector<T> values = layoutValues<T>();
  run<T, F>(state, values);
}
template <Formatter F>
void small(benchmark::State& state) {
  static const std::vector<double> values = smallValues();
  run<double, F>(state, values);
}
template <Formatter F>
void whole(benchmark::State& state) {
  static const std::vector<double> values = wholeValues();
  run<double, F>(state, values);
}
template <typename T, Formatter F>
void random(benchmark::State& state) {
  static const std::vector<T> values = randomBits<T>();
  run<T, F>(state, values);
}

using enum Formatter;
BENCHMARK(layout<float, TO_CHARS>)->Name("FloatLayout/to_chars");
BENCHMARK(layout<float, OURS>)->Name("FloatLayout/ours");
BENCHMARK(layout<float, JSON>)->Name("FloatLayout/json");
BENCHMARK(random<float, TO_CHARS>)->Name("FloatRandomBits/to_chars");
BENCHMARK(random<float, OURS>)->Name("FloatRandomBits/ours");
BENCHMARK(layout<double, TO_CHARS>)->Name("DoubleLayout/to_chars");
BENCHMARK(layout<double, OURS>)->Name("DoubleLayout/ours");
BENCHMARK(layout<double, JSON>)->Name("DoubleLayout/json");
BENCHMARK(small<TO_CHARS>)->Name("DoubleLabelSizes/to_chars");
BENCHMARK(small<OURS>)->Name("DoubleLabelSizes/ours");
BENCHMARK(whole<TO_CHARS>)->Name("DoubleWhole/to_chars");
BENCHMARK(whole<OURS>)->Name("DoubleWhole/ours");
BENCHMARK(random<double, TO_CHARS>)->Name("DoubleRandomBits/to_chars");
BENCHMARK(random<double, OURS>)->Name("DoubleRandomBits/ours");

} // namespace

BENCHMARK_MAIN();
