#pragma once

#include <string>

#include "host/Graph.h"

namespace petalon {

// A property of the host's class P that keeps none of the values written to it: every element
// reads as P's default. Registered under a name the layout writes, it lets the command skip
// storing what its output does not read.
template <typename P>
class UnkeptProperty final : public P {
public:
  UnkeptProperty(vlm::Graph* graph, const std::string& name) : P(graph, name) {}
  void setNodeValue(const vlm::node, const typename P::NodeValue&) override {}
  void setEdgeValue(const vlm::edge, const typename P::EdgeValue&) override {}
  void setAllNodeValue(const typename P::NodeValue&, const vlm::Graph* = nullptr) override {}
  void setAllEdgeValue(const typename P::EdgeValue&, const vlm::Graph* = nullptr) override {}
  // Dropping a value runs no code: the layout may store each node's extent with its polygon
  // rather than in a pass of its own.
  bool declaresOrderFreeWrites() const override { return true; }
  // The layout may leave out what only such properties would keep (the label paths).
  bool declaresUnkeptWrites() const override { return true; }
};

} // namespace petalon
