#pragma once

#include <cstdint>

// Whole numbers in decimal, for the number formatters: two digits per division, written from
// the end straight into place.
namespace petalon::decimal {

inline constexpr char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                      "8081828384858687888990919293949596979899";

inline unsigned digitCount(std::uint64_t v) {
  unsigned n = 1;
  for (;;) {
    if (v < 10) return n;
    if (v < 100) return n + 1;
    if (v < 1000) return n + 2;
    if (v < 10000) return n + 3;
    v /= 10000;
    n += 4;
  }
}

// The digits of v, ending just before `end`; 32-bit arithmetic where it suffices.
inline void writeDigitsBefore(char* end, std::uint64_t v) {
  while (v > 0xffffffffu) {
    const unsigned pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    *--end = DIGIT_PAIRS[pair + 1];
    *--end = DIGIT_PAIRS[pair];
  }
  auto w = static_cast<std::uint32_t>(v);
  while (w >= 100) {
    const unsigned pair = (w % 100) * 2;
    w /= 100;
    *--end = DIGIT_PAIRS[pair + 1];
    *--end = DIGIT_PAIRS[pair];
  }
  if (w >= 10) {
    *--end = DIGIT_PAIRS[w * 2 + 1];
    *--end = DIGIT_PAIRS[w * 2];
  } else {
    *--end = static_cast<char>('0' + w);
  }
}

inline char* writeUnsigned(char* p, std::uint64_t v) {
  char* const end = p + digitCount(v);
  writeDigitsBefore(end, v);
  return end;
}

} // namespace petalon::decimal
