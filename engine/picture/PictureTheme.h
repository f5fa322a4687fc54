#pragma once

#include <optional>
#include <string_view>

#include "engine/picture/LabelPolicy.h"
#include "engine/picture/Rgb.h"

namespace petalon {

// The colours of a picture that are not the data's: the background and separators, the texts
// on the background (title, legend, caption) and the root's disc with its name and total. Every
// text has a contrast of at least 4.5:1 with what is behind it (tests/writers).
struct PictureTheme {
  Rgb background, separator;
  Rgb text;    // the title, the legend and the root's name
  Rgb total;   // the centre's total, quieter than the name
  Rgb caption; // what was left out
  Rgb root;    // the root's disc or ring
};

inline constexpr PictureTheme LIGHT_THEME{{0xff, 0xff, 0xff}, {0xff, 0xff, 0xff}, DARK_TEXT,
                                          {0x44, 0x44, 0x44}, {0x59, 0x59, 0x59}, {0xe2, 0xe2, 0xe2}};
// The explorer's dark page: the same background and text.
inline constexpr PictureTheme DARK_THEME{{0x1b, 0x1b, 0x1d}, {0x1b, 0x1b, 0x1d}, {0xec, 0xec, 0xec},
                                         {0xc4, 0xc4, 0xc4}, {0xb4, 0xb4, 0xb4}, {0x3a, 0x3a, 0x3d}};

enum class Theme { Light, Dark };

inline const PictureTheme& pictureTheme(Theme theme) { return theme == Theme::Dark ? DARK_THEME : LIGHT_THEME; }

// "light" or "dark"; none for anything else.
inline std::optional<Theme> themeNamed(std::string_view name) {
  if (name == "light") return Theme::Light;
  if (name == "dark") return Theme::Dark;
  return std::nullopt;
}

} // namespace petalon
