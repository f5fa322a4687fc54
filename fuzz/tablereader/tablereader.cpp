// Fuzzes the table reader with the options of tables: the first two bytes choose the delimiter,
// --path columns or a path column with its separator, --name-column, --path-missing,
// --branch-values, --count and a kept field; the rest is the table.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/input/CsvReader.h"
#include "fuzz/ReadChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned a = data[0], b = data[1];
  petalon::ReadOptions o;
  const char delimiter = (a & 1) ? '\t' : ',';
  switch ((a >> 1) & 3) {
  case 1: o.pathColumns = {"a", "b", "c"}; break;
  case 2:
    o.pathColumnGiven = true;
    o.pathSeparator = "/.|,"[(a >> 3) & 3];
    break;
  case 3: o.pathColumns = {"c", "a"}; break;
  default: break;
  }
  o.nameColumn = (a & 0x20) ? "name" : (a & 0x40) ? "b" : "";
  o.pathMissing = static_cast<petalon::ReadOptions::PathMissing>((b & 3) % 3);
  o.branchValues = static_cast<petalon::ReadOptions::BranchValues>(((b >> 2) & 3) % 3);
  o.countLeaves = (b & 0x10) != 0;
  o.weightKey = (b & 0x20) ? "size" : "";
  o.keptField = (b & 0x40) ? "k" : (b & 0x80) ? "size" : "";
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  petalon::fuzz::readOrRefuse("fuzz.csv", [&] { return petalon::readCsvTree(text, delimiter, "fuzz.csv", o); });
  return 0;
}
