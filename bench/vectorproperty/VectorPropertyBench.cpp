// Text and binary round trips of a 1,000,000-node CoordVectorProperty holding 10 points per
// node (the shape of the layout's sector polygons). Reported as bytes of the external form per
// second, for each direction.
//   bench_vectorproperty --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/CoordVectorProperty.h"

using namespace vlm;

namespace {

constexpr unsigned int NODES = 1000000;
constexpr unsigned int POINTS = 10;

// A property filled like the layout fills it: points on rings of radius 5..200.
std::unique_ptr<CoordVectorProperty> filledProperty() {
  auto p = std::make_unique<CoordVectorProperty>(nullptr, "viewPolygonCoords");
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> radius(5, 200), angle(-1.5707963267948966, 4.71238898038469);
  std::vector<Coord> value(POINTS);
  for (unsigned int i = 0; i < NODES; ++i) {
    for (auto& c : value) {
      const double r = radius(rng), a = angle(rng);
      c = Coord(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f);
    }
    p->setNodeValue(node(i), value);
  }
  return p;
}

const CoordVectorProperty& source() {
  static const std::unique_ptr<CoordVectorProperty> p = filledProperty();
  return *p;
}

const std::string& binaryForm() {
  static const std::string bytes = [] {
    std::ostringstream os;
    for (unsigned int i = 0; i < NODES; ++i) source().writeNodeValue(os, node(i));
    return os.str();
  }();
  return bytes;
}

const std::vector<std::string>& textForm() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    t.reserve(NODES);
    for (unsigned int i = 0; i < NODES; ++i) t.push_back(source().getNodeStringValue(node(i)));
    return t;
  }();
  return texts;
}

std::size_t textBytes() {
  std::size_t n = 0;
  for (const auto& s : textForm()) n += s.size();
  return n;
}

// An output buffer allocated once, like a file stream's buffer: measures the writer, not the
// growth of a string stream.
class MemorySink : public std::streambuf {
public:
  explicit MemorySink(std::size_t capacity) : buffer(capacity, '\0') { rewind(); }
  void rewind() { setp(buffer.data(), buffer.data() + buffer.size()); }
  std::size_t written() const { return static_cast<std::size_t>(pptr() - pbase()); }

private:
  std::string buffer;
};

// Reads straight from the prepared bytes: constructing a string stream would copy them first.
class MemorySource : public std::streambuf {
public:
  explicit MemorySource(const std::string& bytes) {
    char* begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }
};

void BM_BinaryWrite(benchmark::State& state) {
  const auto& p = source();
  MemorySink sink(binaryForm().size());
  std::ostream os(&sink);
  for (auto _ : state) {
    sink.rewind();
    for (unsigned int i = 0; i < NODES; ++i) p.writeNodeValue(os, node(i));
    if (sink.written() != binaryForm().size()) state.SkipWithError("short write");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(binaryForm().size()));
}

// The same into a fresh string stream, growth and first touch of its memory included.
void BM_BinaryWriteStringStream(benchmark::State& state) {
  const auto& p = source();
  for (auto _ : state) {
    std::ostringstream os;
    for (unsigned int i = 0; i < NODES; ++i) p.writeNodeValue(os, node(i));
    benchmark::DoNotOptimize(os.tellp());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(binaryForm().size()));
}

void BM_BinaryRead(benchmark::State& state) {
  const std::string& bytes = binaryForm();
  for (auto _ : state) {
    state.PauseTiming();
    auto p = std::make_unique<CoordVectorProperty>(nullptr, "read");
    MemorySource source(bytes);
    std::istream is(&source);
    state.ResumeTiming();
    for (unsigned int i = 0; i < NODES; ++i)
      if (!p->readNodeValue(is, node(i))) state.SkipWithError("short stream");
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// Into a property that already holds values of the same shape: the container reuses its copies,
// so this is the reader itself without allocation and first touch of new memory.
void BM_BinaryReadOverwrite(benchmark::State& state) {
  const std::string& bytes = binaryForm();
  CoordVectorProperty p(nullptr, "read");
  {
    std::istringstream is(bytes);
    for (unsigned int i = 0; i < NODES; ++i) p.readNodeValue(is, node(i));
  }
  for (auto _ : state) {
    MemorySource source(bytes);
    std::istream is(&source);
    for (unsigned int i = 0; i < NODES; ++i)
      if (!p.readNodeValue(is, node(i))) state.SkipWithError("short stream");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_TextWrite(benchmark::State& state) {
  const auto& p = source();
  const std::size_t total = textBytes();
  for (auto _ : state) {
    std::string out;
    out.reserve(total + NODES);
    for (unsigned int i = 0; i < NODES; ++i) {
      out += p.getNodeStringValue(node(i));
      out += '\n';
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
}

void BM_TextRead(benchmark::State& state) {
  const auto& texts = textForm();
  const std::size_t total = textBytes();
  for (auto _ : state) {
    state.PauseTiming();
    auto p = std::make_unique<CoordVectorProperty>(nullptr, "read");
    state.ResumeTiming();
    for (unsigned int i = 0; i < NODES; ++i)
      if (!p->setNodeStringValue(node(i), texts[i])) state.SkipWithError("refused text");
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(total));
}

BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryWriteStringStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinaryReadOverwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
