#pragma once

#include <vector>

#include "host/GraphElements.h"

namespace vlm {

// The topology of a root graph: nodes and edges in arrays, each node's incident edges as linked
// lists through the edge records, so that adding an element never allocates per node.
struct NodeRecord {
  unsigned int firstOut = INVALID_ID, lastOut = INVALID_ID;
  unsigned int firstIn = INVALID_ID, lastIn = INVALID_ID;
  unsigned int outDegree = 0, inDegree = 0;
};

struct EdgeRecord {
  unsigned int source, target;
  unsigned int nextOut = INVALID_ID, nextIn = INVALID_ID;
};

class GraphStorage {
public:
  std::vector<NodeRecord> nodes;
  std::vector<EdgeRecord> edges;

  unsigned int addNode() {
    nodes.emplace_back();
    return static_cast<unsigned int>(nodes.size() - 1);
  }
  unsigned int addEdge(unsigned int s, unsigned int t) {
    const auto id = static_cast<unsigned int>(edges.size());
    edges.push_back({s, t});
    NodeRecord& src = nodes[s];
    if (src.lastOut == INVALID_ID) src.firstOut = id;
    else edges[src.lastOut].nextOut = id;
    src.lastOut = id;
    ++src.outDegree;
    NodeRecord& tgt = nodes[t];
    if (tgt.lastIn == INVALID_ID) tgt.firstIn = id;
    else edges[tgt.lastIn].nextIn = id;
    tgt.lastIn = id;
    ++tgt.inDegree;
    return id;
  }
};

} // namespace vlm
