// Fuzzes the JSON hierarchy reader. A refusal must be an InputError whose message starts with the
// input's name; anything else escapes and crashes. A hierarchy that is accepted must be a tree
// numbered in document order, with every node named and weighted. A list of records (told by
// its refusal of --children-key) is numbered in row order and may hold a parent cycle, which the
// reader states (the layout then refuses it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/io/InputError.h"
#include "engine/input/JsonReader.h"
#include "host/Velmora.h"

namespace {

void checkTree(const petalon::InputTree& tree) {
  if (!tree.graph || !tree.names || !tree.weights) std::abort();
  if (tree.treeProblem.empty() && !vlm::TreeTest::isTree(tree.graph.get())) std::abort();
}

void checkHierarchy(const petalon::InputTree& tree) {
  checkTree(tree);
  const vlm::Graph* g = tree.graph.get();
  // Pre-order numbering: the root is node 0 and every parent comes before its children.
  if (g->rootNode().id != 0) std::abort();
  for (vlm::edge e : g->edges())
    if (g->target(e).id <= g->source(e).id) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  petalon::ReadOptions hierarchyOnly;
  hierarchyOnly.given = {"--children-key"};
  try {
    try {
      checkHierarchy(petalon::readJsonTree(text, "fuzz.json", hierarchyOnly));
    } catch (const petalon::OptionMismatch&) {
      checkTree(petalon::readJsonTree(text, "fuzz.json", "size"));
    }
  } catch (const petalon::InputError& e) {
    // Every refusal names the input first.
    if (std::string_view(e.what()).substr(0, 10) != "fuzz.json:") std::abort();
  }
  return 0;
}
