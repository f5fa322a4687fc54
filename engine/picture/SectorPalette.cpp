/*
 * Turns LCh colours into sRGB bytes and serves sector fills from a table worked out when a palette
 * is constructed. Each of the LEVELS rows holds 360 whole-degree hues, so fill() only has to clamp
 * the depth, round the hue and look up. sectorFill() starts from the branch's base hue, adds an
 * offset for the sector's place in the branch and hands the sum to fill().
 */
#include "engine/picture/SectorPalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace petalon {

namespace {

constexpr double PI = std::numbers::pi;
using namespace palette;

// The cube and the straight line meet at t = 6/29, where both give d cubed, so there is no jump
// between dark and light colours.
double labInverse(double t) {
  constexpr double d = 6.0 / 29.0;
  return t > d ? t * t * t : 3.0 * d * d * (t - 4.0 / 29.0);
}

double gammaEncode(double c) {
  // Colours outside the gamut arrive below 0 or above 1; clamping first keeps the byte conversion
  // in fromLch() within 0 to 255.
  c = std::clamp(c, 0.0, 1.0);
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

double normalisedHue(double h) {
  // fmod keeps the sign of h: -30 stays -30 and becomes 330.
  h = std::fmod(h, 360.0);
  return h < 0 ? h + 360.0 : h;
}

} // namespace

Rgb SectorPalette::fromLch(double lightness, double chroma, double hueDegrees) {
  const double h = hueDegrees * PI / 180.0;
  const double a = chroma * std::cos(h), b = chroma * std::sin(h);
  const double fy = (lightness + 16.0) / 116.0;
  // D65 white point.
  const double x = 0.95047 * labInverse(fy + a / 500.0);
  const double y = labInverse(fy);
  const double z = 1.08883 * labInverse(fy - b / 200.0);
  const double rgb[3] = {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                         -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                         0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
  const auto channel = [](double c) { return static_cast<std::uint8_t>(std::lround(gammaEncode(c) * 255.0)); };
  return {channel(rgb[0]), channel(rgb[1]), channel(rgb[2])};
}

SectorPalette::SectorPalette() : table(std::size_t(LEVELS) * 360) {
  for (unsigned level = 0; level < LEVELS; ++level) {
    // Level 0 is depth 1, the first ring round the root.
    const double lightness = std::min(LIGHTNESS_FIRST + LIGHTNESS_STEP * level, LIGHTNESS_MOST);
    const double chroma = std::max(CHROMA_FIRST + CHROMA_STEP * level, CHROMA_LEAST);
    for (int hue = 0; hue < 360; ++hue) {
      // At hue 95 the lift is 1, at 135 about 0.37. The first ring's yellow thus gets lightness 60
      // + 16 = 76 and chroma 44 + 8 = 52.
      const double off = (hue - YELLOW_HUE) / YELLOW_WIDTH;
      const double lift = std::exp(-off * off);
      table[level * 360 + hue] =
          fromLch(std::min(lightness + YELLOW_LIGHTNESS * lift, YELLOW_LIGHTNESS_MOST), chroma + YELLOW_CHROMA * lift, hue);
    }
  }
}

Rgb SectorPalette::fill(unsigned depth, double hueDegrees) const {
  // Depth 0 is caught before the subtraction, which would wrap round; depths from 8 on use the
  // last row.
  const unsigned level = std::min(depth < 1 ? 0 : depth - 1, LEVELS - 1);
  int hue = static_cast<int>(std::lround(normalisedHue(hueDegrees)));
  // 359.6 rounds to 360, which would index the next row.
  if (hue >= 360 || hue < 0) hue = 0; // also NaN
  return table[level * 360 + static_cast<unsigned>(hue)];
}

Rgb SectorPalette::sectorFill(unsigned depth, std::size_t branch, std::size_t branchCount,
                                                    const SectorShare& first, const SectorShare& own) const {
  const double mid = (own.start + own.end) / 2;
  // Runs from -0.5 to 0.5. With four branches the spread is 24, so a middle a quarter into its
  // branch gives -0.25 and turns the hue by -12 degrees.
  const double place = first.width() > 0 ? (mid - first.start) / first.width() - 0.5 : 0.0;
  return fill(depth, branchHue(branch, branchCount) + 2 * hueSpread(branchCount) * place);
}

Rgb SectorPalette::rootFill() {
  static const Rgb root = fromLch(ROOT_LIGHTNESS, 0.0, 0.0);
  return root;
}

double SectorPalette::branchHue(std::size_t index, std::size_t count) {
  if (count == 0) return FIRST_HUE;
  return normalisedHue(FIRST_HUE + 360.0 * static_cast<double>(index) / static_cast<double>(count));
}

double SectorPalette::hueSpread(std::size_t count) {
  if (count == 0) return 0;
  // Neighbouring branches lie 360 / count apart and each moves at most 0.3 of that either way,
  // which leaves a gap. Ten branches get 10.8 degrees; up to four are held to 24.
  return std::min(MAX_HUE_SPREAD, HUE_SPREAD_SHARE * 360.0 / static_cast<double>(count));
}

} // namespace petalon
