#pragma once

#include <cstddef>
#include <vector>

#include "engine/picture/Rgb.h"
#include "engine/picture/SectorShare.h"

namespace petalon {

// The palette's numbers (the explorer's script computes the same fills from them): CIE L*, C*
// and hue in degrees.
namespace palette {
// The first branch (starting at the top, going clockwise) gets this hue; the rest follow round.
inline constexpr double FIRST_HUE = 250;
// Rings with a lightness and chroma of their own; deeper ones share the last.
inline constexpr unsigned LEVELS = 8;
// Each level outward is lighter and softer: first level, step, limit.
inline constexpr double LIGHTNESS_FIRST = 60, LIGHTNESS_STEP = 5, LIGHTNESS_MOST = 88;
inline constexpr double CHROMA_FIRST = 44, CHROMA_STEP = -3.5, CHROMA_LEAST = 18;
// Yellows and olives look muddy at the lightness that suits blues and reds: round this hue,
// within about this width, they are lifted by up to this much lightness and chroma, to at
// most that lightness.
inline constexpr double YELLOW_HUE = 95, YELLOW_WIDTH = 40, YELLOW_LIGHTNESS = 16, YELLOW_CHROMA = 8,
                        YELLOW_LIGHTNESS_MOST = 92;
// How far a node may move from its branch's hue: at most this many degrees, and at most this
// share of the branch's own stretch of the circle.
inline constexpr double MAX_HUE_SPREAD = 24, HUE_SPREAD_SHARE = 0.3;
// The root's ring: a neutral grey, so that the branches stand out around it.
inline constexpr double ROOT_LIGHTNESS = 90;
} // namespace palette

// Fill colours of the sunburst: every first-level branch has its own hue, lighter and softer with
// each level outward. Colours are picked in CIE LCh, so that equal steps look equal whatever
// the hue.
class SectorPalette {
public:
  SectorPalette();

  // depth >= 1; hueDegrees in any range (taken modulo 360).
  Rgb fill(unsigned depth, double hueDegrees) const;
  // The colour rule: a sector below the root takes the hue of its first-level branch (number
  // `branch` of `branchCount`, spanning `first` of the circle), moved within the branch's spread
  // by where its own span's middle lies in the branch, and the lightness of its depth.
  Rgb sectorFill(unsigned depth, std::size_t branch, std::size_t branchCount, const SectorShare& first,
                        const SectorShare& own) const;
  // The root's ring: a neutral grey, so that the branches stand out around it.
  static Rgb rootFill();

  // The hue of first-level branch `index` of `count`: evenly spaced round the circle.
  static double branchHue(std::size_t index, std::size_t count);
  // How far, in degrees, a node may move from its branch's hue by its place in the branch:
  // neighbouring siblings differ a little, branches never run into each other.
  static double hueSpread(std::size_t count);

  // CIE L*, C*, h (degrees) to sRGB, clipped to its gamut.
  static Rgb fromLch(double lightness, double chroma, double hueDegrees);

private:
  std::vector<Rgb> table; // palette::LEVELS × 360 one-degree hues
};

} // namespace petalon
