// Writer speed on random trees shaped like a file system (about five children per folder).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <streambuf>

#include "engine/output/CairoModule.h"
#include "engine/output/CairoWriter.h"
#include "engine/output/JsonWriter.h"
#include "engine/tree/ParentTable.h"
#include "engine/pipeline/PluginRunner.h"
#include "engine/output/SvgWriter.h"
#include "engine/tree/TreeIndex.h"
#include "engine/output/TsvWriter.h"

namespace {

// Counts what it is given and keeps nothing: the figures are the writers' own, not the disk's.
class CountingBuf : public std::streambuf {
public:
  std::size_t bytes = 0;

protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
};

// Node ids in pre-order, as the JSON reader numbers them (the layout's stores then stay dense).
petalon::InputTree makeTree(unsigned nodes) {
  std::mt19937_64 rng(1);
  std::lognormal_distribution<double> size(8.0, 2.0);
  // Each new entry goes into a uniformly chosen folder: depth grows with the logarithm of the
  // size, as in real file systems; about one entry in five is a folder.
  std::vector<std::vector<unsigned>> children(nodes);
  std::vector<unsigned> folders{0};
  for (unsigned i = 1; i < nodes; ++i) {
    children[folders[std::uniform_int_distribution<std::size_t>(0, folders.size() - 1)(rng)]].push_back(i);
    if (rng() % 5 == 0) folders.push_back(i);
  }

  petalon::InputTree tree;
  tree.graph.reset(vlm::newGraph());
  tree.names = tree.graph->getLocalProperty<vlm::StringProperty>("name");
  tree.weights = tree.graph->getLocalProperty<vlm::DoubleProperty>("size");
  std::vector<std::pair<unsigned, vlm::node>> stack{{0, vlm::node()}};
  while (!stack.empty()) {
    const auto [i, parent] = stack.back();
    stack.pop_back();
    const vlm::node n = tree.graph->addNode();
    if (parent.isValid()) tree.graph->addEdge(parent, n);
    tree.names->setNodeValue(n, "entry-" + std::to_string(i));
    if (children[i].empty()) tree.weights->setNodeValue(n, std::floor(size(rng)) + 1);
    for (auto it = children[i].rbegin(); it != children[i].rend(); ++it) stack.push_back({*it, n});
  }
  petalon::runLayout(tree, false, PETALON_PLUGIN_PATH);
  return tree;
}

const bool builtModule = (petalon::useCairoModule(PETALON_CAIRO_MODULE_PATH), true);

const petalon::InputTree& treeOf(unsigned nodes) {
  static std::map<unsigned, petalon::InputTree> trees;
  auto it = trees.find(nodes);
  if (it == trees.end()) it = trees.emplace(nodes, makeTree(nodes)).first;
  return it->second;
}

template <typename Write>
void runWriter(benchmark::State& state, Write write) {
  const petalon::InputTree& tree = treeOf(static_cast<unsigned>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingBuf buf;
    std::ostream out(&buf);
    write(out, tree);
    bytes += buf.bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["ns/node"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes/node"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
}

void Svg(benchmark::State& state) {
  runWriter(state, [](std::ostream& out, const petalon::InputTree& t) { petalon::writeSvg(out, t, {}); });
}
void SvgNoLabels(benchmark::State& state) {
  petalon::PictureOptions o;
  o.labels = false;
  runWriter(state, [&](std::ostream& out, const petalon::InputTree& t) { petalon::writeSvg(out, t, o); });
}
// Every sector, however narrow (--min-angle 0): the writer's speed per sector.
void SvgEverySector(benchmark::State& state) {
  petalon::PictureOptions o;
  o.minAngle = 0;
  runWriter(state, [&](std::ostream& out, const petalon::InputTree& t) { petalon::writeSvg(out, t, o); });
}
// The same pictures drawn by cairo: a PNG is meant to cost no more than its SVG.
void Png(benchmark::State& state) {
  runWriter(state, [](std::ostream& out, const petalon::InputTree& t) { petalon::writePng(out, t, {}, 96); });
}
void PngEverySector(benchmark::State& state) {
  petalon::PictureOptions o;
  o.minAngle = 0;
  runWriter(state, [&](std::ostream& out, const petalon::InputTree& t) { petalon::writePng(out, t, o, 96); });
}
void Pdf(benchmark::State& state) {
  runWriter(state, [](std::ostream& out, const petalon::InputTree& t) { petalon::writePdf(out, t, {}); });
}
void Json(benchmark::State& state) {
  runWriter(state, [](std::ostream& out, const petalon::InputTree& t) { petalon::writeJson(out, t); });
}
void Tsv(benchmark::State& state) {
  runWriter(state, [](std::ostream& out, const petalon::InputTree& t) { petalon::writeTsv(out, t); });
}

// What each writer's view of the tree costs to build, serially before any formatting: the
// explorer's index with children, the pictures' order, the JSON writer's parents and depths, the
// TSV writer's parents.
template <typename View>
void buildView(benchmark::State& state, const View& build) {
  const petalon::InputTree& tree = treeOf(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(build(*tree.graph).idCount());
  state.counters["ns/node"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void TreeIndex(benchmark::State& state) {
  buildView(state, [](const vlm::Graph& g) { return petalon::TreeIndex(g); });
}
void TreeOrder(benchmark::State& state) {
  buildView(state, [](const vlm::Graph& g) { return petalon::TreeOrder(g); });
}
void ParentsAndDepths(benchmark::State& state) {
  buildView(state, [](const vlm::Graph& g) { return petalon::ParentTable(g); });
}
void Parents(benchmark::State& state) {
  buildView(state, [](const vlm::Graph& g) { return petalon::ParentTable(g, false); });
}

} // namespace

BENCHMARK(Svg)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SvgNoLabels)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(SvgEverySector)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Png)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(PngEverySector)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Pdf)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Json)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Tsv)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeIndex)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeOrder)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ParentsAndDepths)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(Parents)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
