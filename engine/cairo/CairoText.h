#pragma once

// Text as the PNG and PDF pictures set it, and the widths every picture format fits its labels
// with. Lines are shaped by Pango (over HarfBuzz: joining, ligatures, marks) in the pictures'
// faces (FONT_FAMILIES), each character taken from the first installed font that has it
// (fontconfig's fallback; emoji in emoji presentation from the colour emoji font), in the order
// the bidirectional algorithm gives. They are shaped once at a reference size and scaled:
// unhinted, every advance scales exactly, so a width measured for the label policy is the width
// drawn.
//
// Only the cairo module (CairoModule.h) holds this code: outputs that draw no text never load
// cairo, Pango, HarfBuzz or fontconfig.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/picture/LabelPolicy.h"

namespace petalon {

// A shaped line, in ems of its font size, from the left end of its advance, x to the right
// and y down. Glyphs are in visual order, left to right.
struct ShapedLine {
  struct Glyph {
    static constexpr unsigned long BOX = ~0ul; // no installed font has it: drawn as an empty box
    unsigned long index = 0;
    double x = 0, y = 0, advance = 0;
  };
  // Glyphs of one font in a row.
  struct Run {
    cairo_font_face_t* face = nullptr; // held by the TextSetter that shaped the line
    cairo_matrix_t perEm{};            // the font's matrix for a size of 1 (Pango may add to the size)
    bool colour = false;               // a colour (emoji) font, whose glyphs are pictures
    bool rightToLeft = false;          // its glyphs run against the order of its text
    std::uint32_t textStart = 0, textLength = 0; // its bytes of the text
    std::vector<Glyph> glyphs;
  };
  // What reads as one character (Pango's clusters, never smaller than a grapheme): it stays
  // whole along an arc.
  struct Cluster {
    double start = 0, advance = 0;
    std::uint32_t run = 0, firstGlyph = 0, glyphCount = 0;
    std::uint32_t textStart = 0, textLength = 0;
  };
  std::vector<Run> runs;
  std::vector<Cluster> clusters; // left to right
  double advance = 0;
  std::string text; // the text as set (valid UTF-8, control characters as U+FFFD)
};

// Shapes and measures lines; one per picture, not for use from several threads at once.
class TextSetter final : public TextWidths {
public:
  TextSetter();
  ~TextSetter() override;
  TextSetter(const TextSetter&) = delete;
  TextSetter& operator=(const TextSetter&) = delete;

  ShapedLine shape(std::string_view text, bool bold = false, bool rightToLeft = false);
  // How far the middle line (halfway between the ascent and the descent of the pictures' first
  // face) lies above the baseline, in ems: the SVG's dominant-baseline="central".
  double middleLine(bool bold = false) const;
  Unshown unshownCharacters() const override;
  // An x of the pictures' first face: what carries the text of colour glyphs in the text layer
  // of a PDF.
  const ShapedLine::Run& standInGlyph() const;

protected:
  double measure(std::string_view text, bool bold, bool rightToLeft) override;

private:
  struct Fonts;
  std::unique_ptr<Fonts> fonts;
};

// Angles below are screen angles in radians: 0 to the right of the centre, growing clockwise.
// Lines are placed with their middle line on the baseline the SVG's dominant-baseline="central"
// gives; sizes are cr's user units.
//
// Draws a line on the arc of that radius round the origin, centred between the two angles and
// reading from `from` to `to`, one cluster at a time: each stands upright on the arc at the
// middle of its advance, as text on an SVG path does, its glyphs as the shaping placed them.
void showTextOnArc(cairo_t* cr, const ShapedLine& line, double size, double middleLine, double radius, double from,
                   double to);
enum class TextAnchor { Start, Middle, End };
// Draws a straight line on (x, y), turned by angle; the anchor tells which part of it lies there.
void showTurnedText(cairo_t* cr, const ShapedLine& line, double size, double middleLine, double x, double y,
                    double angle, TextAnchor anchor = TextAnchor::Middle);

// The text layer of a PDF: the whole line set straight, centred on (x, y) and turned by angle,
// every glyph mapped to its text so that it is found and copied as written (colour glyphs, which
// no alpha hides, and boxes are stood in for by standInGlyph).
void showFindableText(cairo_t* cr, const ShapedLine& line, const ShapedLine::Run& standInGlyph, double size,
                      double middleLine, double x, double y, double angle);

} // namespace petalon
