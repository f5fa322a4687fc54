#include "engine/picture/ExplorerConstants.h"

#include <initializer_list>
#include <span>
#include <string_view>

#include "engine/picture/LabelPolicy.h"
#include "engine/picture/Picture.h"
#include "engine/picture/PictureStyle.h"
#include "engine/picture/Rgb.h"
#include "engine/picture/SectorColours.h"
#include "engine/picture/SectorPalette.h"
#include "engine/text/NumberFormat.h"
#include "engine/text/TextEscape.h"
#include "engine/tree/LayoutFields.h"

namespace petalon {

namespace {

std::string number(double value) {
  char buf[MAX_NUMBER_CHARS];
  return std::string(buf, formatShortest(buf, value));
}

std::string quoted(std::string_view text) {
  std::string s = "\"";
  appendJsonEscaped(s, text);
  return s + '"';
}

std::string colour(Rgb c) {
  const HexColour hex = hexOf(c);
  return quoted(std::string_view(hex.data(), hex.size()));
}

std::string numbers(std::initializer_list<double> values) {
  std::string s = "[";
  for (double v : values) s += (s.size() > 1 ? ", " : "") + number(v);
  return s + "]";
}

std::string texts(std::span<const std::string_view> values) {
  std::string s = "[";
  for (std::string_view v : values) s += (s.size() > 1 ? ", " : "") + quoted(v);
  return s + "]";
}

// An ES module of constants, in groups with a comment above each.
class Module {
public:
  void group(std::initializer_list<std::string_view> comment) {
    text += '\n';
    for (std::string_view line : comment) (text += "// ") += line, text += '\n';
  }
  void constant(std::string_view name, const std::string& value, std::string_view note = {}) {
    ((((text += "export const ") += name) += " = ") += value) += ';';
    if (!note.empty()) (text += " // ") += note;
    text += '\n';
  }
  std::string text;
};

} // namespace

std::string explorerConstantsScript() {
  Module m;
  m.text = "// The facts the explorer shares with the command's C++ code, written from the C++ constants by\n"
           "// the build (scripts/explorer_constants.cpp): do not edit. Every other module reads them from\n"
           "// here; the explorer_constants test fails when this file and its C++ sources disagree.\n";

  m.group({"The layout (plugin/LayoutConstants.h): the root's sector runs from straight up round to straight",
           "up again; its ring starts at ROOT_INNER and is ROOT_THICKNESS thick, every ring RING_GAP further",
           "out than the previous one ends; leaves weigh at least LEAF_FLOOR."});
  m.constant("ROOT_FROM", number(layout::ROOT_START_ANGLE));
  m.constant("ROOT_TO", number(layout::ROOT_END_ANGLE));
  m.constant("ROOT_INNER", number(layout::ROOT_INNER_RADIUS));
  m.constant("ROOT_THICKNESS", number(layout::RING_THICKNESS));
  m.constant("RING_GAP", number(layout::RING_GAP));
  m.constant("LEAF_FLOOR", number(layout::WEIGHT_FLOOR));

  m.group({"What pictures draw (engine/picture/Picture.h): a sector whose outer arc is shorter than",
           "MIN_ARC_PX is left out with everything below it; separators are SEPARATOR_SHARE of the side wide",
           "and go only round sectors at least SEPARATED_MIN_WIDTHS of them wide."});
  m.constant("MIN_ARC_PX", number(MIN_ARC_PX));
  m.constant("SEPARATOR_SHARE", number(SEPARATOR_SHARE));
  m.constant("SEPARATED_MIN_WIDTHS", number(SEPARATED_MIN_WIDTHS));
  m.constant("DEFAULT_MIN_FONT", number(DEFAULT_MIN_FONT_PX));

  m.group({"The label policy (engine/picture/LabelPolicy.h), in pixels of the canvas."});
  m.constant("ARC_FILL", number(ARC_FILL));
  m.constant("ARC_FONT_SHARE", number(ARC_FONT_SHARE));
  m.constant("MAX_ARC_ROOM", number(MAX_ARC_ROOM));
  m.constant("RADIAL_FILL", number(RADIAL_FILL));
  m.constant("RADIAL_FONT_SHARE", number(RADIAL_FONT_SHARE));
  m.constant("CENTRE_FILL", number(CENTRE_FILL));
  m.constant("CENTRE_FONT_SHARE", number(CENTRE_FONT_SHARE));
  m.constant("MAX_FONT_SHARE", number(MAX_FONT_SHARE));
  m.constant("MIN_SHOWN_CHARS", number(MIN_SHOWN_CHARS));
  m.constant("ELLIPSIS", quoted(ELLIPSIS));
  m.constant("DARK_TEXT", colour(DARK_TEXT));
  m.constant("LIGHT_TEXT", colour(LIGHT_TEXT), "where it contrasts more than DARK_TEXT");
  m.constant("DARK_TEXT_LUMINANCE", number(DARK_TEXT_LUMINANCE));

  m.group({"The pictures' style (engine/picture/PictureStyle.h): a tooltip's path is cut to its end beyond",
           "MAX_TOOLTIP_PATH."});
  m.constant("BACKGROUND", colour(BACKGROUND));
  m.constant("SEPARATOR_COLOUR", colour(SEPARATOR_COLOUR));
  m.constant("TOTAL_TEXT", colour(TOTAL_TEXT));
  m.constant("CAPTION_TEXT", colour(CAPTION_TEXT));
  m.constant("BOLD_WEIGHT", number(BOLD_WEIGHT));
  std::string family;
  for (std::string_view face : FONT_FAMILIES) family += (family.empty() ? "" : ", ") + std::string(face);
  m.constant("FONT_FAMILIES", texts(FONT_FAMILIES));
  m.constant("FONT_FAMILY", quoted(family));
  m.constant("MAX_TOOLTIP_PATH", number(static_cast<double>(MAX_TOOLTIP_PATH)));

  m.group({"The fills (engine/picture/SectorPalette.h, SectorColours.h): CIE LCh colours. The first branch",
           "(from the top, clockwise) has FIRST_HUE, the others follow round the circle; each level outward",
           "is lighter and softer, yellows lifted."});
  m.constant("FIRST_HUE", number(palette::FIRST_HUE));
  m.constant("PALETTE_LEVELS", number(palette::LEVELS));
  m.constant("LEVEL_LIGHTNESS", numbers({palette::LIGHTNESS_FIRST, palette::LIGHTNESS_STEP, palette::LIGHTNESS_MOST}),
             "first level, step, most");
  m.constant("LEVEL_CHROMA", numbers({palette::CHROMA_FIRST, palette::CHROMA_STEP, palette::CHROMA_LEAST}),
             "first level, step, least");
  m.constant("YELLOW_LIFT", "{ hue: " + number(palette::YELLOW_HUE) + ", width: " + number(palette::YELLOW_WIDTH) +
                                ", lightness: " + number(palette::YELLOW_LIGHTNESS) + ", chroma: " +
                                number(palette::YELLOW_CHROMA) + ", most: " + number(palette::YELLOW_LIGHTNESS_MOST) + " }");
  m.constant("MAX_HUE_SPREAD", number(palette::MAX_HUE_SPREAD));
  m.constant("HUE_SPREAD_SHARE", number(palette::HUE_SPREAD_SHARE));
  m.constant("GOLDEN_ANGLE", number(GOLDEN_ANGLE));
  m.constant("ROOT_FILL_LCH", numbers({palette::ROOT_LIGHTNESS, 0, 0}));
  m.constant("NO_VALUE_FILL_LCH", numbers({NO_VALUE_LIGHTNESS, 0, 0}));
  m.constant("OTHER_VALUES_FILL_LCH", numbers({OTHER_VALUES_LIGHTNESS, 0, 0}));
  m.constant("SCALE_STEPS", number(static_cast<double>(SCALE_STEPS)));
  m.constant("LEGEND_STOPS", number(static_cast<double>(LEGEND_STOPS)));
  m.constant("MAX_CATEGORIES", number(static_cast<double>(MAX_CATEGORIES)));
  return m.text;
}

} // namespace petalon
