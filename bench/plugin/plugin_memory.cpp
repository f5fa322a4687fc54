// Peak memory of one run (graph and every property) per node, one size per process:
//   bench_plugin_memory 1000000 [preorder]
// Prints the resident high-water mark above the start and the peak of live heap bytes.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "bench/plugin/FileSystemTree.h"

namespace {
// Both counters hold malloc_usable_size bytes, not requested sizes, so what counted adds for a
// block is what release takes off. Atomic, because allocations may come from several threads.
std::atomic<long long> liveBytes{0}, peakBytes{0};

// A request for 0 bytes becomes 1, since malloc(0) may return null and would then be taken for
// exhaustion.
void* counted(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const long long now = liveBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peakBytes.load();
  // A failed exchange reloads peak, so the loop ends once this thread stored its value or another
  // stored one at least as high.
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void release(void* p) {
  if (!p) return;
  // The size has to be read before free, while the block still exists.
  liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

// Value of one line of the process status in KiB, or -1 when the key is absent. stol skips the
// padding and stops at the unit.
long statusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}
} // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

int main(int argc, char** argv) {
  const unsigned int n = argc > 1 ? static_cast<unsigned int>(std::stoul(argv[1])) : 1000000u;
  if (!pluginbench::loadPetalon()) {
    std::fprintf(stderr, "the Petalon module did not load\n");
    return 1;
  }
  // Taken after the module is loaded, so its own footprint stays out of the per-node figures.
  const long startKiB = statusKiB("VmRSS");
  const long long startHeap = liveBytes.load();
  // Drops the peak reached while loading; from here it can only rise from the baseline.
  peakBytes = startHeap;
  pluginbench::TreeShape shape;
  const bool preorder = argc > 2 && std::string(argv[2]) == "preorder";
  auto g = pluginbench::makeFileSystemTree(n, 42, &shape, preorder);
  const long long graphHeap = liveBytes.load() - startHeap;
  vlm::AlgorithmContext context;
  auto algorithm = pluginbench::petalonFor(g.get(), context);
  if (!algorithm->run()) return 1;
  const long hwmKiB = statusKiB("VmHWM");
  // KiB times 1024 over the nodes: 512000 KiB above the start for 1,000,000 nodes prints 524.3
  // B/node. The graph and algorithm are still alive here, so the "after run" figure includes them.
  std::printf("nodes %u ids %s depth %u leaves %.3f | RSS high-water %.1f B/node | heap peak %.1f B/node "
              "(graph+weights %.1f, after run %.1f)\n",
              shape.nodes, preorder ? "preorder" : "growth", shape.depth, double(shape.leaves) / shape.nodes, (hwmKiB - startKiB) * 1024.0 / shape.nodes,
              double(peakBytes.load() - startHeap) / shape.nodes, double(graphHeap) / shape.nodes,
              double(liveBytes.load() - startHeap) / shape.nodes);
  return 0;
}
