/*
 * Chooses fill colours for sectors in three ways: by branch and depth, by category number, and by
 * a value's place on a scale. Colours come from fixed tables, blended channel by channel in RGB,
 * or from a lightness alone for the grey palette. Nothing is kept between calls, so equal
 * arguments give equal colours. The name lookups turn option text into the enums that the fill
 * functions switch on.
 */
#include "engine/picture/ColourSchemes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "engine/picture/SectorPalette.h"

namespace petalon {

namespace {

// Okabe and Ito's colours for colour-blind readers, without black (no label reads on it).
constexpr std::array<Rgb, 7> OKABE_ITO = {{{0xe6, 0x9f, 0x00},
                                           {0x56, 0xb4, 0xe9},
                                           {0x00, 0x9e, 0x73},
                                           {0xf0, 0xe4, 0x42},
                                           {0x00, 0x72, 0xb2},
                                           {0xd5, 0x5e, 0x00},
                                           {0xcc, 0x79, 0xa7}}};
// Greys far enough apart in lightness to tell apart in print, and from the grey of the values
// left out of the legend (78).
constexpr std::array<double, 5> GREY_LIGHTNESS = {30, 44, 57, 68, 88};

// ColorBrewer's Blues and Greys (without their palest and darkest ends) and viridis, from the
// smallest value.
constexpr std::array<Rgb, 8> BLUES = {{{0xf7, 0xfb, 0xff},
                                       {0xde, 0xeb, 0xf7},
                                       {0xc6, 0xdb, 0xef},
                                       {0x9e, 0xca, 0xe1},
                                       {0x6b, 0xae, 0xd6},
                                       {0x42, 0x92, 0xc6},
                                       {0x21, 0x71, 0xb5},
                                       {0x08, 0x45, 0x94}}};
// along() spaces the stops of a scale evenly, so these ten lie 1/9 apart; adding or removing one
// shifts the colours of the values between the ends.
constexpr std::array<Rgb, 10> VIRIDIS = {{{0x44, 0x01, 0x54},
                                          {0x48, 0x28, 0x78},
                                          {0x3e, 0x49, 0x89},
                                          {0x31, 0x68, 0x8e},
                                          {0x26, 0x82, 0x8e},
                                          {0x1f, 0x9e, 0x89},
                                          {0x35, 0xb7, 0x79},
                                          {0x6e, 0xce, 0x58},
                                          {0xb5, 0xde, 0x2b},
                                          {0xfd, 0xe7, 0x25}}};
constexpr std::array<Rgb, 7> GREYS = {{{0xf0, 0xf0, 0xf0},
                                       {0xd9, 0xd9, 0xd9},
                                       {0xbd, 0xbd, 0xbd},
                                       {0x96, 0x96, 0x96},
                                       {0x73, 0x73, 0x73},
                                       {0x52, 0x52, 0x52},
                                       {0x25, 0x25, 0x25}}};

// Gives a at t = 0 and b at t = 1. Callers keep t within that range, as a channel beyond 0 to 255
// would not survive the narrowing. From 230 to 255 at 0.13 is 233.25, stored as 233.
Rgb mix(Rgb a, Rgb b, double t) {
  const auto channel = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (static_cast<double>(y) - x) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

Rgb along(std::span<const Rgb> stops, double t) {
  // clamp would let NaN through, and converting that to an index is undefined, so NaN takes the
  // first stop's colour.
  t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  const double at = t * static_cast<double>(stops.size() - 1);
  // Needs at least two stops. With the eight blues, t = 0.5 gives at = 3.5, halfway between stops
  // 3 and 4. At t = 1, at is 7 but k stays 6, so the blend ends exactly on the last stop without
  // reading past it.
  const std::size_t k = std::min(static_cast<std::size_t>(at), stops.size() - 2);
  return mix(stops[k], stops[k + 1], at - static_cast<double>(k));
}

// Where a sector's middle lies in its branch, from -0.5 to 0.5.
double placeIn(const SectorShare& first, const SectorShare& own) {
  const double mid = (own.start + own.end) / 2;
  // A branch of no width would divide by zero, so its sectors count as central. In a branch from
  // 0.2 to 0.6, a sector with its middle at 0.55 gives 0.375.
  return first.width() > 0 ? std::clamp((mid - first.start) / first.width() - 0.5, -0.5, 0.5) : 0.0;
}

} // namespace

// Matching is exact and case-sensitive; an unknown name gives nullopt, leaving the response to the
// caller.
std::optional<Palette> paletteNamed(std::string_view name) {
  if (name == "default") return Palette::Default;
  if (name == "okabe-ito") return Palette::OkabeIto;
  if (name == "grey" || name == "gray") return Palette::Grey;
  return std::nullopt;
}

// The grey scale is plural here, while the grey palette above is singular; neither lookup accepts
// the other's form.
std::optional<ColourScale> colourScaleNamed(std::string_view name) {
  if (name == "default") return ColourScale::Default;
  if (name == "blues") return ColourScale::Blues;
  if (name == "viridis") return ColourScale::Viridis;
  if (name == "greys" || name == "grays") return ColourScale::Greys;
  return std::nullopt;
}

Rgb branchFill(Palette palette, unsigned depth, std::size_t branch, std::size_t branchCount, const SectorShare& first,
               const SectorShare& own) {
  // Depths 0 and 1 share level 0, and from depth 7 on the level stays 6. Testing depth first keeps
  // the unsigned subtraction from wrapping.
  const double level = depth < 1 ? 0.0 : std::min(double(depth - 1), 6.0);
  const double place = placeIn(first, own);
  if (palette == Palette::Grey) {
    // Neighbouring branches a step apart, deeper rings lighter, siblings a little apart.
    const double lightness = 52.0 + (branch % 2 == 0 ? 0.0 : 9.0) + 5.0 * level + 6.0 * place;
    // An odd branch at depth 3 has 52 + 9 + 10 = 71 at its middle. The cap matters only for odd
    // branches at level 6, which could reach 94. With zero chroma the hue has no effect.
    return SectorPalette::fromLch(std::min(lightness, 93.0), 0.0, 0.0);
  }
  // Branch colours in turn; the last branch never takes the colour of the first, beside it.
  std::size_t k = branch % OKABE_ITO.size();
  // With eight branches the last has index 7, which wraps to colour 0 and moves to 1; its other
  // neighbour has colour 6, so both sides still differ.
  if (branchCount > 1 && branch + 1 == branchCount && k == 0) k = 1;
  // The upper limit keeps a quarter of the branch colour in the deepest rings: level 6 at place
  // 0.5 would otherwise reach 0.84. The lower one stops a negative place at level 0 from going
  // darker than the table colour.
  return mix(OKABE_ITO[k], Rgb{0xff, 0xff, 0xff}, std::clamp(0.13 * level + 0.12 * place, 0.0, 0.75));
}

std::size_t categoryCount(Palette palette) {
  switch (palette) {
  case Palette::OkabeIto: return OKABE_ITO.size();
  case Palette::Grey: return GREY_LIGHTNESS.size();
  case Palette::Default: break;
  }
  // Default must report the Okabe-Ito count, because categoryFill uses that table for every
  // palette but Grey.
  return OKABE_ITO.size();
}

// Numbers past the table wrap round, so colours differ only while k stays below
// categoryCount(palette).
Rgb categoryFill(Palette palette, std::size_t k) {
  if (palette == Palette::Grey) return SectorPalette::fromLch(GREY_LIGHTNESS[k % GREY_LIGHTNESS.size()], 0.0, 0.0);
  return OKABE_ITO[k % OKABE_ITO.size()];
}

Rgb scaleFill(ColourScale scale, double t) {
  switch (scale) {
  case ColourScale::Blues: return along(BLUES, t);
  case ColourScale::Viridis: return along(VIRIDIS, t);
  case ColourScale::Greys:
  case ColourScale::Default: break;
  }
  // Default and Greys share this scale; along() handles a t that is out of range or NaN.
  return along(GREYS, t);
}

} // namespace petalon
