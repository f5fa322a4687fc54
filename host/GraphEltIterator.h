#pragma once

#include <memory>
#include <type_traits>

#include "host/Graph.h"
#include "host/GraphElements.h"
#include "properties/Iterator.h"

namespace vlm {

// Keeps only the elements that belong to a graph (all of them when the graph is null), testing
// each element once, one ahead of the caller. Owns the filtered iterator.
template <typename ELT_TYPE>
class GraphEltIterator : public Iterator<ELT_TYPE> {
public:
  GraphEltIterator(const Graph* graph, Iterator<ELT_TYPE>* it) : it(it), graph(graph), curElt(), _hasnext(false) {
    next();
  }
  ~GraphEltIterator() override = default;

  ELT_TYPE next() override {
    const ELT_TYPE result = curElt;
    _hasnext = it->hasNext();
    while (_hasnext) {
      curElt = it->next();
      if (!graph || contains(curElt)) break;
      _hasnext = it->hasNext();
    }
    return result;
  }
  bool hasNext() override { return _hasnext; }

private:
  bool contains(ELT_TYPE e) const {
    if constexpr (std::is_same_v<ELT_TYPE, node>) return graph->containsNode(e);
    else return graph->containsEdge(e);
  }

  std::unique_ptr<Iterator<ELT_TYPE>> it;
  const Graph* graph;
  ELT_TYPE curElt;
  bool _hasnext;
};

} // namespace vlm
