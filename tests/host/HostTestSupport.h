#pragma once

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/Velmora.h"

namespace hosttest {

// Drains an iterator handed out by the host and deletes it.
template <typename T>
std::vector<T> drain(vlm::Iterator<T>* it) {
  std::unique_ptr<vlm::Iterator<T>> owned(it);
  std::vector<T> out;
  while (owned->hasNext()) out.push_back(owned->next());
  return out;
}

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

// Sends vlm::error() / vlm::warning() to a string for the lifetime of the object.
class CapturedDiagnostics {
public:
  CapturedDiagnostics()
      : previousError(vlm::setErrorStream(&errors)), previousWarning(vlm::setWarningStream(&warnings)) {}
  ~CapturedDiagnostics() {
    vlm::setErrorStream(previousError);
    vlm::setWarningStream(previousWarning);
  }
  CapturedDiagnostics(const CapturedDiagnostics&) = delete;
  CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;

  std::string errorText() const { return errors.str(); }
  std::string warningText() const { return warnings.str(); }

private:
  std::ostringstream errors, warnings;
  std::ostream* previousError;
  std::ostream* previousWarning;
};

// A root graph with n nodes (ids 0..n-1) and the given edges, created in the given order.
inline std::unique_ptr<vlm::Graph> makeGraph(unsigned int n,
                                             const std::vector<std::pair<unsigned int, unsigned int>>& edges) {
  std::unique_ptr<vlm::Graph> g(vlm::newGraph());
  for (unsigned int i = 0; i < n; ++i) g->addNode();
  for (auto [s, t] : edges) g->addEdge(vlm::node(s), vlm::node(t));
  return g;
}

} // namespace hosttest
