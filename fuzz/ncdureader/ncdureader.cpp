// Fuzzes the ncdu export reader: the first byte chooses apparent sizes (bit 0); the rest is the
// export, read as one whatever it holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/input/JsonReader.h"
#include "fuzz/ReadChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  petalon::ReadOptions o;
  o.apparentSize = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  petalon::fuzz::readOrRefuse("fuzz.ncdu",
                              [&] { return petalon::readJsonTree(text, "fuzz.ncdu", o, petalon::JsonContent::Ncdu); });
  return 0;
}
