// Building a 1,000,000-node tree, walking it with outNeighbours, and dense scalar properties at
// 10 million nodes.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "host/Velmora.h"

using namespace vlm;

namespace {

constexpr unsigned int TREE_NODES = 1000000;
constexpr unsigned int PROPERTY_NODES = 10000000;

// The values travel as benchmark arguments: registrations pass them as integers, and each
// benchmark casts state.range(0) back to Shape.
enum Shape { RANDOM_RECURSIVE = 0, FILE_SYSTEM = 1 };

// parent[i] for every node i > 0, always an earlier node; fixed seed.
std::vector<unsigned int> makeParents(Shape shape, unsigned int n) {
  // Reseeded on each call, so the runs with and without reserve build the same tree for a given
  // shape.
  std::mt19937 random(20261221);
  std::vector<unsigned int> parent(n, 0);
  if (shape == RANDOM_RECURSIVE) {
    // Drawing from 0..i-1 makes every edge run from a lower id to a higher one, so node 0 is the
    // root and no cycle can form.
    for (unsigned int i = 1; i < n; ++i) parent[i] = std::uniform_int_distribution<unsigned int>(0, i - 1)(random);
  } else {
    // Directories in breadth-first order, each with 4 to 8 entries.
    std::uniform_int_distribution<unsigned int> fanOut(4, 8);
    // The next node still without a parent. With fan-outs of 4 and then 5, nodes 1..4 get parent 0
    // and nodes 5..9 get parent 1; dir stays behind next because each directory takes at least 4
    // entries. The inner test on next cuts the last directory short at n.
    unsigned int next = 1;
    for (unsigned int dir = 0; next < n; ++dir)
      for (unsigned int k = fanOut(random); k > 0 && next < n; --k) parent[next++] = dir;
  }
  return parent;
}

// Relies on a new graph numbering its nodes 0, 1, 2... in order of addNode, since edges are made
// from bare indices. With reserve set, parent must not be empty, or the unsigned n - 1 wraps
// around.
std::unique_ptr<Graph> buildTree(const std::vector<unsigned int>& parent, bool reserve) {
  std::unique_ptr<Graph> g(newGraph());
  const auto n = static_cast<unsigned int>(parent.size());
  if (reserve) g->reserve(n, n - 1);
  for (unsigned int i = 0; i < n; ++i) g->addNode();
  for (unsigned int i = 1; i < n; ++i) g->addEdge(node(parent[i]), node(i));
  return g;
}

// Seconds per node over all iterations (printed with an SI prefix, e.g. "26.7n").
benchmark::Counter timePerNode(unsigned int nodes) {
  // The rate is nodes times iterations over seconds, and kInvert flips it: 10 iterations over
  // 1,000,000 nodes in 0.267 s give 26.7 ns.
  return benchmark::Counter(double(nodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Large blocks that malloc maps separately are counted in hblkhd, not in uordblks, so both are
// needed.
std::size_t heapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

// The second field of statm is the resident set in pages, hence the page size factor. Gives 0 if
// the file can't be opened or parsed.
std::size_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Depth-first from the root with an explicit stack; every iterator is deleted.
unsigned long walk(const Graph& g, node root) {
  // Keeps no visited marks: a node reachable by two paths would be counted twice, and a cycle
  // would never end, so the graph must be a tree.
  unsigned long visited = 0;
  std::vector<node> pending{root};
  while (!pending.empty()) {
    const node n = pending.back();
    pending.pop_back();
    ++visited;
    std::unique_ptr<Iterator<node>> children(g.outNeighbours(n));
    while (children->hasNext()) pending.push_back(children->next());
  }
  return visited;
}

void BM_BuildTree(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const bool reserve = state.range(1) != 0;
  const auto parent = makeParents(shape, TREE_NODES);

  // Memory of one build, measured before the timed runs reuse freed blocks.
  const std::size_t heapBefore = heapInUse(), rssBefore = residentBytes();
  {
    auto g = buildTree(parent, reserve);
    // Read while g is still alive; after the block ends the graph is gone.
    state.counters["heap_B_per_node"] = double(heapInUse() - heapBefore) / TREE_NODES;
    state.counters["rss_B_per_node"] = double(residentBytes() - rssBefore) / TREE_NODES;
  }

  for (auto _ : state) {
    auto g = buildTree(parent, reserve);
    benchmark::DoNotOptimize(g.get());
    state.PauseTiming();
    // Destroyed explicitly while the clock is stopped; left to the end of the loop body, the
    // destructor would run after ResumeTiming and be timed.
    g.reset();
    state.ResumeTiming();
  }
  state.counters["s_per_node"] = timePerNode(TREE_NODES);
}
// The effect of reserving is measured on the random shape only.
BENCHMARK(BM_BuildTree)
    ->ArgNames({"shape", "reserve"})
    ->Args({RANDOM_RECURSIVE, 0})
    ->Args({RANDOM_RECURSIVE, 1})
    ->Args({FILE_SYSTEM, 0})
    ->Unit(benchmark::kMillisecond);

void BM_WalkTree(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  auto g = buildTree(makeParents(shape, TREE_NODES), false);
  const node root = g->rootNode();
  for (auto _ : state) {
    const unsigned long visited = walk(*g, root);
    // Guards the per-node figure, which divides by TREE_NODES whatever the walk really visited.
    if (visited != TREE_NODES) state.SkipWithError("walk did not reach every node");
    benchmark::DoNotOptimize(visited);
  }
  state.counters["s_per_node"] = timePerNode(TREE_NODES);
}
BENCHMARK(BM_WalkTree)->ArgName("shape")->Arg(RANDOM_RECURSIVE)->Arg(FILE_SYSTEM)->Unit(benchmark::kMillisecond);

// The tree test is the other full pass every run makes.
void BM_IsTree(benchmark::State& state) {
  auto g = buildTree(makeParents(FILE_SYSTEM, TREE_NODES), false);
  for (auto _ : state) {
    const bool tree = TreeTest::isTree(g.get());
    if (!tree) state.SkipWithError("not a tree");
    benchmark::DoNotOptimize(tree);
  }
}
BENCHMARK(BM_IsTree)->Unit(benchmark::kMillisecond);

// Dense scalar storage at 10 million nodes: set every node, then read every node.
std::unique_ptr<Graph> bigGraph() {
  std::unique_ptr<Graph> g(newGraph());
  // No edges are reserved because the property benchmarks use nodes only.
  g->reserve(PROPERTY_NODES, 0);
  for (unsigned int i = 0; i < PROPERTY_NODES; ++i) g->addNode();
  return g;
}

void BM_DoublePropertySet10M(benchmark::State& state) {
  auto g = bigGraph();
  // Taken before "w" first exists, so the growth includes the property object as well as its
  // values.
  const std::size_t heapBefore = heapInUse();
  std::size_t heapGrowth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g->getLocalProperty<DoubleProperty>("w")->setAllNodeValue(0.0); // back to an empty store
    state.ResumeTiming();
    auto* w = g->getLocalProperty<DoubleProperty>("w");
    double v = 0;
    // Values start at 0.5 and rise, so no node is given the 0.0 that setAllNodeValue has just made
    // the common value.
    for (node n : g->nodes()) w->setNodeValue(n, v += 0.5);
    // Overwritten on each pass, so the counter reports the last one.
    heapGrowth = heapInUse() - heapBefore;
  }
  state.counters["s_per_node"] = timePerNode(PROPERTY_NODES);
  // A double's own payload is 8 bytes; anything above that is storage overhead.
  state.counters["heap_B_per_node"] = double(heapGrowth) / PROPERTY_NODES;
}
BENCHMARK(BM_DoublePropertySet10M)->Unit(benchmark::kMillisecond);

// Overwriting every value of a store already grown to 10 million: the steady-state cost of a set.
void BM_DoublePropertyOverwrite10M(benchmark::State& state) {
  auto g = bigGraph();
  auto* w = g->getLocalProperty<DoubleProperty>("w");
  // This untimed fill grows the store, leaving only rewrites for the timed loop.
  for (node n : g->nodes()) w->setNodeValue(n, 1.0);
  for (auto _ : state) {
    double v = 0;
    for (node n : g->nodes()) w->setNodeValue(n, v += 0.5);
    // Makes the compiler treat the written memory as observed, so it can't drop the stores.
    benchmark::ClobberMemory();
  }
  state.counters["s_per_node"] = timePerNode(PROPERTY_NODES);
}
BENCHMARK(BM_DoublePropertyOverwrite10M)->Unit(benchmark::kMillisecond);

void BM_DoublePropertyGet10M(benchmark::State& state) {
  auto g = bigGraph();
  auto* w = g->getLocalProperty<DoubleProperty>("w");
  for (node n : g->nodes()) w->setNodeValue(n, n.id * 0.25);
  for (auto _ : state) {
    double sum = 0;
    for (node n : g->nodes()) sum += w->getNodeValue(n);
    // Without a use of the sum, the compiler could discard the reads.
    benchmark::DoNotOptimize(sum);
  }
  state.counters["s_per_node"] = timePerNode(PROPERTY_NODES);
}
BENCHMARK(BM_DoublePropertyGet10M)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
