#pragma once

#include <cairo.h>

#include <string_view>

namespace petalon {

// The pictures' typeface: FONT_FAMILIES (PictureStyle.h, as the SVG names them) as fontconfig
// resolves them, which always ends in an installed face (DejaVu Sans on Debian); cairo's own
// built-in face when fontconfig has no fonts at all.
class PictureFont {
public:
  explicit PictureFont(bool bold = false); // bold: BOLD_WEIGHT
  ~PictureFont();
  PictureFont(const PictureFont&) = delete;
  PictureFont& operator=(const PictureFont&) = delete;

  // Makes it cr's font at that size (in user units), unhinted so that advances scale exactly
  // and turned glyphs keep their shapes.
  void use(cairo_t* cr, double size) const;

private:
  cairo_font_face_t* face;
};

// Angles below are screen angles in radians: 0 to the right of the centre, growing clockwise.
// Text is placed with its middle line (halfway between ascent and descent) on the
// baseline the SVG's dominant-baseline="central" gives.

// Draws UTF-8 text with cr's font on the arc of that radius round the origin, centred between
// the two angles and reading from `from` to `to`, glyph by glyph: each glyph stands upright on
// the arc at the middle of its advance, as text on an SVG path does.
void showTextOnArc(cairo_t* cr, std::string_view text, double radius, double from, double to);
enum class TextAnchor { Start, Middle, End };
// Draws straight text on (x, y), turned by angle; the anchor tells which part of it lies there.
void showTurnedText(cairo_t* cr, std::string_view text, double x, double y, double angle,
                    TextAnchor anchor = TextAnchor::Middle);
// The advance of the text in cr's font, as cairo measures it.
double textAdvance(cairo_t* cr, std::string_view text);

} // namespace petalon
