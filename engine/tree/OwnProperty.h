#pragma once

#include <memory>
#include <string>
#include <utility>

#include "host/Graph.h"

namespace petalon {

// Registers a property of one of the command's own classes, P(graph, name, args...), on the graph
// under that name, which then owns it. Null when the name is taken (nothing is registered then).
template <typename P, typename... Args>
P* registerOwnProperty(vlm::Graph& graph, const std::string& name, Args&&... args) {
  auto property = std::make_unique<P>(&graph, name, std::forward<Args>(args)...);
  if (!graph.registerLocalProperty(name, property.get())) return nullptr;
  return property.release();
}

} // namespace petalon
