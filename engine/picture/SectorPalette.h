#pragma once

#include <cstddef>
#include <vector>

#include "engine/picture/Rgb.h"
#include "engine/picture/SectorShare.h"

namespace petalon {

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
  static constexpr unsigned LEVELS = 8;
  std::vector<Rgb> table; // LEVELS × 360 one-degree hues
};

} // namespace petalon
