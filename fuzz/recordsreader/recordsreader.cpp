// Fuzzes the JSON reader with the options of record lists: the first byte chooses --path
// fields or a path field with its separator, --name-column, --branch-values and a kept field;
// the rest is the document (records, or whatever else it holds).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/input/JsonReader.h"
#include "fuzz/ReadChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned a = data[0];
  petalon::ReadOptions o;
  switch (a & 3) {
  case 1: o.pathColumns = {"a", "b"}; break;
  case 2:
    o.pathColumnGiven = true;
    o.pathSeparator = (a & 4) ? '.' : '/';
    break;
  default: break;
  }
  o.nameColumn = (a & 8) ? "label" : "";
  o.branchValues = static_cast<petalon::ReadOptions::BranchValues>(((a >> 4) & 3) % 3);
  o.keptField = (a & 0x40) ? "k" : "";
  o.pathMissing = (a & 0x80) ? petalon::ReadOptions::PathMissing::Fill : petalon::ReadOptions::PathMissing::Refuse;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  petalon::fuzz::readOrRefuse("fuzz.json", [&] { return petalon::readJsonTree(text, "fuzz.json", o); });
  return 0;
}
