#pragma once

// The colour schemes people may choose: a palette for branches, depths and categories, and a
// scale for numbers. Each default is the pictures' own (SectorPalette's hues, a light-to-dark
// blue-green scale); the others are well known and safe for colour-blind readers (Okabe and
// Ito's eight colours less black, viridis) or print in grey.

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/picture/Rgb.h"
#include "engine/picture/SectorShare.h"

namespace petalon {

enum class Palette { Default, OkabeIto, Grey };
enum class ColourScale { Default, Blues, Viridis, Greys };

struct ColourSchemes {
  Palette palette = Palette::Default;
  ColourScale scale = ColourScale::Default;
};

// "default", "okabe-ito", "grey"; none for another name.
std::optional<Palette> paletteNamed(std::string_view name);
// "default", "blues", "viridis", "greys"; none for another name.
std::optional<ColourScale> colourScaleNamed(std::string_view name);

// A palette other than the default: the fill of a sector at `depth` (>= 1) in first-level branch
// `branch` of `branchCount`, spanning `own` within the branch's `first`; the colour of category
// `k` (k < categoryCount; the default palette's count is MAX_CATEGORIES).
Rgb branchFill(Palette palette, unsigned depth, std::size_t branch, std::size_t branchCount, const SectorShare& first,
               const SectorShare& own);
std::size_t categoryCount(Palette palette);
Rgb categoryFill(Palette palette, std::size_t k);

// A scale other than the default at t in [0, 1] (held to its ends), from the smallest value.
Rgb scaleFill(ColourScale scale, double t);

} // namespace petalon
