#pragma once

// What the weights count, for the numbers people are shown (the centre, tooltips, captions, the
// legend and the explorer): plain numbers, or bytes in some unit, shown in binary units (KiB,
// MiB, ...) when the unit is binary and in decimal ones (kB, MB, ...) when it is decimal. The
// JSON and TSV outputs keep the weights as given.

#include <optional>
#include <string>
#include <string_view>

namespace petalon {

struct WeightUnit {
  double bytes = 0;     // bytes a unit of weight holds; 0: the weights are no byte counts
  bool decimal = false; // shown in powers of 1000 (kB, MB, GB) rather than of 1024
  bool isBytes() const { return bytes > 0; }
};

inline constexpr WeightUnit PLAIN_NUMBERS{};
inline constexpr WeightUnit BYTES{1, false};

// "bytes", "KiB", "MiB", "GiB", "kB", "MB" or "GB"; none for another name.
std::optional<WeightUnit> weightUnitNamed(std::string_view name);

// "1.5 MiB", "5.3 GB" or "3,525,179,000" (formatReadable) for a weight in that unit.
char* formatWeight(char* p, double weight, const WeightUnit& unit);
std::string weightText(double weight, const WeightUnit& unit);

// A byte count in powers of 1000: "512 B", "1.5 kB", "12.3 MB", "123 GB".
char* formatDecimalBytes(char* p, double bytes);

} // namespace petalon
