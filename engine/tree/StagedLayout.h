#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/tree/LayoutFields.h"
#include "host/Graph.h"

namespace petalon {

// What the layout writes for each node, held by chunks of consecutive node ids only until an
// output has read them, in place of the graph's properties: the text of a chunk can be made while
// the layout goes on with the next ones. The layout writes a node's six values together and the
// nodes of a tree the readers built in id order, so few chunks are held at once; in any other
// order more are, never more than the whole layout.
//
// Registered under the layout's names, its properties declare their writes free of order (they
// keep the values here and read nothing). A chunk is complete once each of its nodes has all six
// values; completeAll() gives the nodes the layout did not reach their properties' defaults, as
// the graph's own properties would read for them. A node written again after its chunk was
// complete is a fault of the caller's and throws std::logic_error.
class StagedLayout {
public:
  // Called on the layout's thread with the count of leading nodes whose chunks are all complete.
  using Ready = std::function<void(std::size_t nodes)>;

  // For a graph whose nodes are 0..n-1 in order (idsInOrder); chunkNodes is a power of two (a
  // division for every write cost the layout 60 ms at 10^6 nodes).
  StagedLayout(vlm::Graph& graph, std::size_t chunkNodes, Ready ready);
  ~StagedLayout();
  StagedLayout(const StagedLayout&) = delete;
  StagedLayout& operator=(const StagedLayout&) = delete;

  static bool idsInOrder(const vlm::Graph& graph);

  // From any thread, for a node of a complete chunk that is not released: its values, valid
  // until the chunk is released (every scalar present).
  LayoutValues values(std::uint32_t id) const;
  // From any thread, once the chunk's values are read: its room is reused.
  void release(std::size_t chunk);

  // After the layout: every chunk complete, and all nodes ready.
  void completeAll();

  // What the properties call for each write, on the layout's thread.
  template <LayoutField F>
  void stage(vlm::node n, const typename LayoutFieldProperty<F>::NodeValue& value);

private:
  struct Chunk;
  struct Properties;
  Chunk& startChunk(std::size_t number);
  void chunkComplete(std::size_t number);
  void stageDefaults(std::uint32_t id, unsigned written);

  const unsigned chunkShift;
  const std::size_t chunkNodes, nodeCount;
  Ready ready;
  std::unique_ptr<Properties> properties; // pointers to the six, which the graph owns
  std::vector<std::unique_ptr<Chunk>> chunks; // by chunk number: null until written, and once released
  std::vector<std::uint8_t> complete;         // by chunk number; the layout's thread only
  std::size_t readyChunks = 0;
  std::mutex spareMutex;
  std::deque<std::unique_ptr<Chunk>> spare; // released, oldest first
};

} // namespace petalon
