/*
 * Turns weights into text for people: a unit name is looked up as a bytes-per-weight factor, and a
 * weight times that factor is printed in the unit that suits its magnitude, not the one the input
 * used.
 */
#include "engine/text/WeightUnit.h"

#include <cmath>
#include <cstring>

#include "engine/text/NumberFormat.h"

namespace petalon {

std::optional<WeightUnit> weightUnitNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    WeightUnit unit;
  };
  static constexpr Named UNITS[] = {{"bytes", {1, false}},      {"KiB", {1024.0, false}}, {"MiB", {1048576.0, false}},
                                    {"GiB", {1073741824.0, false}}, {"kB", {1e3, true}},     {"MB", {1e6, true}},
                                    {"GB", {1e9, true}}};
  for (const Named& u : UNITS)
    if (u.name == name) return u.unit;
  return std::nullopt;
}

char* formatDecimalBytes(char* p, double bytes) {
  static const char* const UNITS[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  // Infinity would stay infinite through every division and NaN fails every comparison here, so
  // neither can pick a unit.
  if (!std::isfinite(bytes)) return formatShortest(p, bytes);
  int unit = 0;
  double v = bytes;
  // Stops at index 6, the last entry of UNITS: 1,500,000 is divided twice, to 1.5 and MB.
  while (std::fabs(v) >= 1000.0 && unit < 6) {
    v /= 1000.0;
    ++unit;
  }
  // 999.7 kB would round to "1000 kB": carry into the next unit instead.
  if (unit > 0 && unit < 6 && std::fabs(v) >= 999.5) {
    v /= 1000.0;
    ++unit;
  }
  // Past the largest unit, an exponent keeps the number within the room.
  if (std::fabs(v) >= 1e6) {
    p = formatReadable(p, v);
  } else {
    p = formatFixed(p, v, unit == 0 || std::fabs(v) >= 100.0 ? 0 : 1);
  }
  *p++ = ' ';
  const std::size_t n = std::strlen(UNITS[unit]);
  std::memcpy(p, UNITS[unit], n);
  return p + n;
}

// The returned end, not a terminator, gives weightText the length. 1500 in kB becomes 1.5e6 bytes
// and is shown in MB.
char* formatWeight(char* p, double weight, const WeightUnit& unit) {
  if (!unit.isBytes()) return formatReadable(p, weight);
  const double bytes = weight * unit.bytes;
  return unit.decimal ? formatDecimalBytes(p, bytes) : formatBytes(p, bytes);
}

std::string weightText(double weight, const WeightUnit& unit) {
  char buf[MAX_NUMBER_CHARS];
  return std::string(buf, formatWeight(buf, weight, unit));
}

} // namespace petalon
