#pragma once

#include <type_traits>

#include "host/DenseValues.h"
#include "host/Graph.h"
#include "host/GraphElements.h"
#include "properties/Iterator.h"

namespace vlm {

// Iterator over the ids of a dense store whose value differs from its default, optionally
// restricted to a graph's elements.
template <typename ELT, typename T>
class NonDefaultIterator : public Iterator<ELT> {
public:
  NonDefaultIterator(const DenseValues<T>& values, const Graph* g) : values(values), graph(g) { advance(); }
  bool hasNext() override { return pos < values.extent(); }
  ELT next() override {
    ELT e(pos++);
    advance();
    return e;
  }

private:
  bool member(unsigned int id) const {
    if (!graph) return true;
    if constexpr (std::is_same_v<ELT, node>) return graph->containsNode(node(id));
    else return graph->containsEdge(edge(id));
  }
  void advance() {
    while (pos < values.extent() && (values.isDefault(pos) || !member(pos))) ++pos;
  }
  const DenseValues<T>& values;
  const Graph* graph;
  unsigned int pos = 0;
};

} // namespace vlm
