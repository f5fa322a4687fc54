/*
 * Measures and draws UTF-8 text on a cairo context, either straight and turned or bent along an
 * arc. PictureFont picks a face and its use() sets it on the context; the other functions read the
 * font back from there, so use() has to come first. Each call converts its text to glyphs laid out
 * from x = 0, then shifts them to the wanted place.
 */
#include "engine/output/CairoText.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/picture/PictureStyle.h"
#include "engine/text/TextEscape.h"

namespace petalon {

namespace {

struct GlyphRun {
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  double advance = 0;
  // The destructor frees the glyph array, so a copy would free it twice.
  GlyphRun(const GlyphRun&) = delete;
  GlyphRun& operator=(const GlyphRun&) = delete;
  GlyphRun(cairo_t* cr, std::string_view text) {
    std::string valid;
    appendDrawnText(valid, text);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    // With glyphs null on entry, cairo allocates the array itself.
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, valid.data(), static_cast<int>(valid.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
      // A failed conversion leaves an empty run of advance 0, which the drawing functions skip.
      glyphs = nullptr;
      count = 0;
      return;
    }
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, glyphs, count, &extents);
    advance = extents.x_advance;
  }
  ~GlyphRun() { cairo_glyph_free(glyphs); }
  // Glyphs at x = 0, 6 and 10 in a run of advance 15 give 6, 4 and 5; i must be below count.
  double glyphAdvance(int i) const { return (i + 1 < count ? glyphs[i + 1].x : advance) - glyphs[i].x; }
};

// How far below a centred line the baseline lies.
double baselineShift(cairo_t* cr) {
  cairo_font_extents_t extents;
  cairo_font_extents(cr, &extents);
  // With ascent 9 and descent 3 the middle of the text is 3 above the baseline, so the baseline
  // goes 3 below the line.
  return (extents.ascent - extents.descent) / 2;
}

// Fontconfig keeps part of its set-up unreachable until FcFini. Releasing it at exit (after
// cairo's font caches, which hold fontconfig objects) leaves leak checkers reporting only what
// this program itself loses.
struct FontLibraries {
  FontLibraries() { FcInit(); }
  ~FontLibraries() {
    cairo_debug_reset_static_data();
    FcFini();
  }
};

// Returns a face the caller must destroy, or null when fontconfig finds no font file.
cairo_font_face_t* matchFace(bool bold) {
  static FontLibraries held; // constructed with the first font, so destroyed before the leak checks

  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
  if (!pattern) return nullptr;
  // Families added earlier are preferred. The std::string supplies the terminating zero a
  // string_view may lack.
  for (std::string_view family : FONT_FAMILIES)
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(family).c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(bold ? BOLD_WEIGHT : 400));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(nullptr, pattern.get(), &result),
                                                                  FcPatternDestroy);
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match.get());
  // cairo reports failure through an error face, not null, so the status has to be checked.
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    return nullptr;
  }
  return face;
}

} // namespace

PictureFont::PictureFont(bool bold) : face(matchFace(bold)) {
  // After this fallback face is not null, so use() and the destructor need no check.
  if (!face) face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

PictureFont::~PictureFont() { cairo_font_face_destroy(face); }

void PictureFont::use(cairo_t* cr, double size) const {
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double textAdvance(cairo_t* cr, std::string_view text) { return GlyphRun(cr, text).advance; }

void showTextOnArc(cairo_t* cr, std::string_view text, double radius, double from, double to) {
  const GlyphRun run(cr, text);
  // Written this way the test also turns away a NaN radius, and it guards the division below.
  if (run.count == 0 || !(radius > 0)) return;
  const double direction = to >= from ? 1.0 : -1.0;
  const double middle = (from + to) / 2;
  const double shift = baselineShift(cr);
  // The glyph's up: outward when reading clockwise, towards the centre otherwise.
  const double turn = direction * std::numbers::pi / 2;
  for (int i = 0; i < run.count; ++i) {
    const double advance = run.glyphAdvance(i);
    const double along = run.glyphs[i].x + advance / 2 - run.advance / 2; // from the middle, along the arc
    // In a run of advance 20 a first glyph 6 wide has along = 3 - 10 = -7; at radius 100 it sits
    // 0.07 radians before the middle, in reading direction.
    const double angle = middle + direction * along / radius;
    // Saved and restored per glyph, or the turns would add up.
    cairo_save(cr);
    cairo_translate(cr, radius * std::cos(angle), radius * std::sin(angle));
    cairo_rotate(cr, angle + turn);
    cairo_glyph_t glyph{run.glyphs[i].index, -advance / 2, shift};
    cairo_show_glyphs(cr, &glyph, 1);
    cairo_restore(cr);
  }
}

void showTurnedText(cairo_t* cr, std::string_view text, double x, double y, double angle, TextAnchor anchor) {
  GlyphRun run(cr, text);
  if (run.count == 0) return;
  const double shift = baselineShift(cr);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  // For an advance of 20 the run starts at 0 (Start), -20 (End) or -10 (Middle).
  const double start = anchor == TextAnchor::Start ? 0 : anchor == TextAnchor::End ? -run.advance : -run.advance / 2;
  for (int i = 0; i < run.count; ++i) {
    run.glyphs[i].x += start;
    run.glyphs[i].y = shift;
  }
  cairo_show_glyphs(cr, run.glyphs, run.count);
  cairo_restore(cr);
}

} // namespace petalon
