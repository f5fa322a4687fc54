#pragma once

#include <array>
#include <cstdint>

namespace petalon {

// A colour of the picture, 8 bits per sRGB channel.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "#rrggbb" without terminator.
using HexColour = std::array<char, 7>;

inline HexColour hexOf(Rgb c) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  return {'#', DIGITS[c.r >> 4], DIGITS[c.r & 15], DIGITS[c.g >> 4], DIGITS[c.g & 15], DIGITS[c.b >> 4], DIGITS[c.b & 15]};
}

} // namespace petalon
