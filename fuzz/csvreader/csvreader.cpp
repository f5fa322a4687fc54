// Fuzzes the CSV/TSV table reader. The first byte chooses the delimiter (bit 0: tab, else comma)
// and the weight column (bit 1: "bytes", else "size"); the rest is the table, whose header picks
// the id/parent or the path scheme. A refusal must be an InputError whose message starts with the
// input's name; anything else escapes and crashes. A table accepted without a stated problem must
// be a tree with every node named and weighted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/CsvReader.h"
#include "engine/io/InputError.h"
#include "host/Velmora.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char delimiter = (data[0] & 1) ? '\t' : ',';
  const std::string weightKey = (data[0] & 2) ? "bytes" : "size";
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const petalon::InputTree tree = petalon::readCsvTree(text, delimiter, "fuzz.csv", weightKey);
    if (!tree.graph || !tree.names || !tree.weights) std::abort();
    if (tree.treeProblem.empty() && !vlm::TreeTest::isTree(tree.graph.get())) std::abort();
  } catch (const petalon::InputError& e) {
    // Every refusal names the input first.
    if (std::string_view(e.what()).substr(0, 9) != "fuzz.csv:") std::abort();
  }
  return 0;
}
