#pragma once

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/Velmora.h"
#include "tests/support/HostTestTools.h"

namespace hosttest {

using testsupport::drain;
using testsupport::CapturedDiagnostics;


inline std::vector<unsigned int> ids(const std::vector<vlm::node>& nodes) {
  std::vector<unsigned int> out;
  for (auto n : nodes) out.push_back(n.id);
  return out;
}
inline std::vector<unsigned int> ids(const std::vector<vlm::edge>& edges) {
  std::vector<unsigned int> out;
  for (auto e : edges) out.push_back(e.id);
  return out;
}


// A root graph with n nodes (ids 0..n-1) and the given edges, created in the given order.
inline std::unique_ptr<vlm::Graph> makeGraph(unsigned int n,
                                             const std::vector<std::pair<unsigned int, unsigned int>>& edges) {
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  for (unsigned int i = 0; i < n; ++i) g->addNode();
  for (auto [s, t] : edges) g->addEdge(vlm::node(s), vlm::node(t));
  return g;
}

} // namespace hosttest
