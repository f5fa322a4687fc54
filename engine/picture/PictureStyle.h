#pragma once

#include <cstddef>
#include <string_view>

#include "engine/picture/LabelPolicy.h"
#include "engine/picture/Rgb.h"

namespace petalon {

// How the picture writers (SVG, PNG, PDF) paint what Picture leaves to them: the background,
// the separators, the quieter texts and the face. Sector fills and label colours are the
// picture's own (Picture::colours, PlacedLabel::colour); other text is DARK_TEXT.
inline constexpr Rgb BACKGROUND{0xff, 0xff, 0xff};
inline constexpr Rgb SEPARATOR_COLOUR{0xff, 0xff, 0xff};
inline constexpr Rgb TOTAL_TEXT{0x44, 0x44, 0x44};   // the centre's total, quieter than the name
inline constexpr Rgb CAPTION_TEXT{0x59, 0x59, 0x59}; // what was left out
// Bold texts (the root's name, the title, the legend's title) are of this weight.
inline constexpr int BOLD_WEIGHT = 600;
// The faces in order of preference, the first the one whose widths the label policy uses.
inline constexpr std::string_view FONT_FAMILIES[] = {"DejaVu Sans", "Verdana", "Arial", "sans-serif"};
// Tooltips of very deep sectors show the end of the path only, this many bytes at most: full
// paths would make a file grow with the square of the depth.
inline constexpr std::size_t MAX_TOOLTIP_PATH = 320;

} // namespace petalon
