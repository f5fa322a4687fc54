#pragma once

namespace vlm {

class Graph;

class TreeTest {
public:
  // A directed tree: exactly one node without incoming edge, from which every node of the graph is
  // reached exactly once. The empty graph is not a tree.
  static bool isTree(const Graph* graph);
};

} // namespace vlm
