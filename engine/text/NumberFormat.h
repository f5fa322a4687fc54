#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace petalon {

// Room every formatter below needs at most, whatever the value.
inline constexpr std::size_t MAX_NUMBER_CHARS = 40;

// The shortest decimal that reads back to exactly v (the float overload reads back as a float).
// Non-finite values come out as "nan", "inf" or "-inf".
char* formatShortest(char* p, double v);
char* formatShortest(char* p, float v);
// As above, but "null" for non-finite values: JSON has no other spelling for them.
char* formatJsonNumber(char* p, double v);
char* formatJsonNumber(char* p, float v);

// v rounded to `decimals` (0 to 6) places, trailing zeros and a lone point dropped, never "-0"
// (values too large for that keep the plain fixed form, and from 1e21 on the shortest form).
// Much faster than a general formatter; meant for drawing coordinates.
char* formatFixed(char* p, double v, int decimals);
// The pieces of formatFixed, for callers that need the rounded value first (e.g. its sign).
// roundScaled rounds half away from zero and expects |scaled| < 9e15.
inline std::int64_t roundScaled(double scaled) {
  return static_cast<std::int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}
// q / 10^decimals in decimal, trailing zeros dropped.
char* formatScaled(char* p, std::int64_t q, int decimals);

char* formatUnsigned(char* p, std::uint64_t v);
char* formatInteger(char* p, std::int64_t v);

// A byte count for people: "512 B", "1.5 KiB", "12.3 MiB", "123 GiB" (powers of 1024), up to
// EiB ("8.67e+41 EiB" past a million of them).
char* formatBytes(char* p, double bytes);

// A number for people: the whole part in groups of three ("3,525,179,000"), rounded to 12
// significant digits so that the noise of summing floats goes ("0.0022", not
// "0.002200000000000001"); an exponent only below 1e-6 and from 1e21 on ("1.5e-9").
char* formatReadable(char* p, double v);
// formatReadable, or formatBytes for byte counts: what tooltips, captions and the centre show.
std::string readableNumber(double v, bool bytes);

} // namespace petalon
