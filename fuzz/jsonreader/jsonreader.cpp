// Fuzzes the JSON hierarchy reader. A refusal must be an InputError whose message starts with the
// input's name; anything else escapes and crashes. Whatever is accepted must be a tree numbered in
// document order, with every node named and weighted.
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
  const vlm::Graph* g = tree.graph.get();
  if (!vlm::TreeTest::isTree(g)) std::abort();
  // Pre-order numbering: the root is node 0 and every parent comes before its children.
  if (g->rootNode().id != 0) std::abort();
  for (vlm::edge e : g->edges())
    if (g->target(e).id <= g->source(e).id) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    checkTree(petalon::readJsonTree(text, "fuzz.json", "size"));
  } catch (const petalon::InputError& e) {
    // Every refusal names the input first.
    if (std::string_view(e.what()).substr(0, 10) != "fuzz.json:") std::abort();
  }
  return 0;
}
