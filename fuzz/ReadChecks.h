#pragma once

// What every reader's fuzz target asserts of one input: a refusal is an InputError whose message
// starts with the input's name, and a tree accepted without a stated problem is a tree with every
// node named and weighted. Anything else aborts, which the fuzzer reports.
#include <cstdlib>
#include <functional>
#include <string_view>

#include "engine/io/InputError.h"
#include "engine/tree/InputTree.h"
#include "host/Velmora.h"

namespace petalon::fuzz {

inline void checkTree(const InputTree& tree) {
  if (!tree.graph || !tree.names || !tree.weights) std::abort();
  if (tree.treeProblem.empty() && !vlm::TreeTest::isTree(tree.graph.get())) std::abort();
}

inline void readOrRefuse(std::string_view source, const std::function<InputTree()>& read) {
  try {
    checkTree(read());
  } catch (const InputError& e) {
    const std::string_view message = e.what();
    if (message.substr(0, source.size()) != source || message.substr(source.size(), 1) != ":") std::abort();
  }
}

} // namespace petalon::fuzz
