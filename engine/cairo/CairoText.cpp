#include "engine/cairo/CairoText.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

#include "engine/picture/PictureStyle.h"
#include "engine/text/TextEscape.h"

namespace petalon {

namespace {

// Lines are shaped at this size in pixels; Pango's units are 1/1024 of one, so positions come
// out to 1/65536 of an em.
constexpr double REFERENCE_PX = 64;
constexpr double PANGO_PER_EM = REFERENCE_PX * PANGO_SCALE;

// Whether a leak checker watches this run: valgrind, or a sanitized build's.
bool leakChecked() {
#ifdef PETALON_SANITIZED
  return true;
#elif defined(RUNNING_ON_VALGRIND)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

// One font map for the run, left to the end of the process: cairo and fontconfig can be shut
// down only when nothing in the process holds their objects, which a module cannot know of the
// program that opened it. Under a leak checker the map is released at exit, and once it is
// wholly finalized, cairo's font caches and fontconfig's set-up too: fontconfig hides its
// pointers from leak checkers (offsets in its caches), so what it holds would otherwise be
// reported as lost. Pango sorts fallback fonts on threads of its own, which hold the map until
// they are done and may drop it last; its data is cleared at the very end of its finalization,
// so that is what is waited for.
class SharedFontMap {
public:
  SharedFontMap() : map(pango_cairo_font_map_new()) {}
  ~SharedFontMap() {
    if (!leakChecked()) return;
    // Static: a sort thread may still set it after the wait has given up.
    static std::atomic<bool> finalized = false;
    g_object_set_data_full(G_OBJECT(map), "petalon-finalized", &finalized,
                           [](gpointer flag) { static_cast<std::atomic<bool>*>(flag)->store(true); });
    g_object_unref(map);
    for (int waited = 0; !finalized && waited < 2000; ++waited) g_usleep(1000);
    if (!finalized) return; // a sort still running: left to the end of the process
    cairo_debug_reset_static_data();
    FcFini();
  }
  SharedFontMap(const SharedFontMap&) = delete;
  SharedFontMap& operator=(const SharedFontMap&) = delete;

  PangoFontMap* const map;
};

PangoFontMap* fontMap() {
  static SharedFontMap shared;
  return shared.map;
}

cairo_font_options_t* unhinted() {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  return options;
}

std::string familyList() {
  std::string families;
  for (std::string_view family : FONT_FAMILIES) {
    if (!families.empty()) families += ',';
    families += family;
  }
  return families;
}

} // namespace

struct TextSetter::Fonts {
  struct Face {
    cairo_font_face_t* face = nullptr;
    cairo_matrix_t perEm{};
    bool colour = false;
  };

  PangoFontMap* map = nullptr;
  PangoContext* contexts[2] = {};   // left to right, right to left
  PangoLayout* layouts[2][2] = {};  // [right to left][bold]
  PangoFontDescription* descriptions[2] = {};
  cairo_font_options_t* options = nullptr;
  std::unordered_map<PangoFont*, Face> faces; // the fonts referenced while these live
  ShapedLine::Run standIn;
  double middle[2] = {};
  // The first character no installed font has, the text it is in, and how many there were.
  gunichar firstUnshown = 0;
  std::string unshownIn;
  std::unordered_set<gunichar> unshown; // each character once, however often it is set

  Fonts() {
    map = fontMap();
    options = unhinted();
    const std::string families = familyList();
    for (int bold = 0; bold < 2; ++bold) {
      descriptions[bold] = pango_font_description_new();
      pango_font_description_set_family(descriptions[bold], families.c_str());
      pango_font_description_set_weight(descriptions[bold], static_cast<PangoWeight>(bold ? BOLD_WEIGHT : 400));
      pango_font_description_set_absolute_size(descriptions[bold], PANGO_PER_EM);
    }
    for (int rtl = 0; rtl < 2; ++rtl) {
      PangoContext* context = contexts[rtl] = pango_font_map_create_context(map);
      pango_cairo_context_set_font_options(context, options);
      pango_context_set_round_glyph_positions(context, FALSE);
      pango_context_set_language(context, pango_language_from_string("en"));
      pango_context_set_base_dir(context, rtl ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
      for (int bold = 0; bold < 2; ++bold) {
        PangoLayout* layout = layouts[rtl][bold] = pango_layout_new(context);
        pango_layout_set_font_description(layout, descriptions[bold]);
        pango_layout_set_auto_dir(layout, FALSE);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
      }
    }
    for (int bold = 0; bold < 2; ++bold) {
      // The first face's middle line, as the SVG's central baseline takes it.
      if (PangoFont* font = pango_font_map_load_font(map, contexts[0], descriptions[bold])) {
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font)), &extents);
        middle[bold] = (extents.ascent - extents.descent) / 2 / REFERENCE_PX;
        g_object_unref(font);
      }
    }
  }

  ~Fonts() {
    for (auto& [font, face] : faces) {
      cairo_font_face_destroy(face.face);
      g_object_unref(font);
    }
    for (auto& row : layouts)
      for (PangoLayout* layout : row) g_object_unref(layout);
    for (PangoContext* context : contexts) g_object_unref(context);
    for (PangoFontDescription* description : descriptions) pango_font_description_free(description);
    cairo_font_options_destroy(options);
  }

  PangoLayout* layout(const std::string& text, bool bold, bool rightToLeft) {
    PangoLayout* l = layouts[rightToLeft][bold];
    pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
    return l;
  }

  const Face& faceOf(PangoFont* font) {
    auto it = faces.find(font);
    if (it != faces.end()) return it->second;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    Face face;
    face.face = cairo_font_face_reference(cairo_scaled_font_get_font_face(scaled));
    cairo_scaled_font_get_font_matrix(scaled, &face.perEm);
    cairo_matrix_t shrink;
    cairo_matrix_init_scale(&shrink, 1 / REFERENCE_PX, 1 / REFERENCE_PX);
    cairo_matrix_multiply(&face.perEm, &face.perEm, &shrink);
    if (FT_Face ft = cairo_ft_scaled_font_lock_face(scaled)) {
      face.colour = FT_HAS_COLOR(ft);
      cairo_ft_scaled_font_unlock_face(scaled);
    }
    g_object_ref(font);
    return faces.emplace(font, face).first->second;
  }

  // Notes the characters of a laid-out line that no font has.
  void noteUnshown(PangoLayout* l, const std::string& text) {
    if (pango_layout_get_unknown_glyphs_count(l) == 0) return;
    for (GSList* r = pango_layout_get_line_readonly(l, 0)->runs; r; r = r->next) {
      const PangoGlyphString* glyphs = static_cast<PangoGlyphItem*>(r->data)->glyphs;
      for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyph g = glyphs->glyphs[i].glyph;
        if (!(g & PANGO_GLYPH_UNKNOWN_FLAG)) continue;
        const gunichar c = g & ~PANGO_GLYPH_UNKNOWN_FLAG;
        if (unshown.insert(c).second && unshown.size() == 1) {
          firstUnshown = c;
          unshownIn = text;
        }
      }
    }
  }
};

TextSetter::TextSetter() : fonts(std::make_unique<Fonts>()) {
  const ShapedLine line = shape("x");
  if (!line.runs.empty() && line.runs[0].glyphs.size() == 1) fonts->standIn = line.runs[0];
}
TextSetter::~TextSetter() = default;

double TextSetter::middleLine(bool bold) const { return fonts->middle[bold]; }

double TextSetter::measure(std::string_view text, bool bold, bool rightToLeft) {
  std::string drawn;
  appendDrawnText(drawn, text);
  PangoLayout* l = fonts->layout(drawn, bold, rightToLeft);
  fonts->noteUnshown(l, drawn);
  PangoRectangle logical;
  pango_layout_get_extents(l, nullptr, &logical);
  return logical.width / PANGO_PER_EM;
}

ShapedLine TextSetter::shape(std::string_view text, bool bold, bool rightToLeft) {
  ShapedLine line;
  appendDrawnText(line.text, text);
  PangoLayout* l = fonts->layout(line.text, bold, rightToLeft);
  fonts->noteUnshown(l, line.text);
  double x = 0;
  for (GSList* r = pango_layout_get_line_readonly(l, 0)->runs; r; r = r->next) {
    const auto* item = static_cast<PangoGlyphItem*>(r->data);
    const PangoGlyphString* glyphs = item->glyphs;
    const Fonts::Face& face = fonts->faceOf(item->item->analysis.font);
    ShapedLine::Run run;
    run.face = face.face;
    run.perEm = face.perEm;
    run.colour = face.colour;
    run.rightToLeft = item->item->analysis.level % 2 == 1;
    run.textStart = static_cast<std::uint32_t>(item->item->offset);
    run.textLength = static_cast<std::uint32_t>(item->item->length);
    const auto runIndex = static_cast<std::uint32_t>(line.runs.size());
    const std::size_t firstCluster = line.clusters.size();
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
      const PangoGlyphInfo& info = glyphs->glyphs[i];
      const double advance = info.geometry.width / PANGO_PER_EM;
      if (i == 0 || glyphs->log_clusters[i] != glyphs->log_clusters[i - 1])
        line.clusters.push_back({x, 0, runIndex, static_cast<std::uint32_t>(run.glyphs.size()), 0,
                                 run.textStart + static_cast<std::uint32_t>(glyphs->log_clusters[i]), 0});
      ShapedLine::Cluster& cluster = line.clusters.back();
      cluster.advance += advance;
      if (info.glyph != PANGO_GLYPH_EMPTY) {
        const bool box = (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0;
        run.glyphs.push_back({box ? ShapedLine::Glyph::BOX : info.glyph, x + info.geometry.x_offset / PANGO_PER_EM,
                              info.geometry.y_offset / PANGO_PER_EM, advance});
        ++cluster.glyphCount;
      }
      x += advance;
    }
    // Each cluster's text runs to the start of the next one in the text's order.
    std::vector<std::uint32_t> starts;
    for (std::size_t c = firstCluster; c < line.clusters.size(); ++c) starts.push_back(line.clusters[c].textStart);
    std::sort(starts.begin(), starts.end());
    for (std::size_t c = firstCluster; c < line.clusters.size(); ++c) {
      ShapedLine::Cluster& cluster = line.clusters[c];
      const auto next = std::upper_bound(starts.begin(), starts.end(), cluster.textStart);
      cluster.textLength = (next == starts.end() ? run.textStart + run.textLength : *next) - cluster.textStart;
    }
    line.runs.push_back(std::move(run));
  }
  line.advance = x;
  return line;
}

const ShapedLine::Run& TextSetter::standInGlyph() const { return fonts->standIn; }

TextWidths::Unshown TextSetter::unshownCharacters() const {
  return {fonts->firstUnshown, fonts->unshownIn, fonts->unshown.size()};
}

namespace {

// Sets cr's font to the run's at that size, its glyphs squeezed across by that much.
void useFont(cairo_t* cr, const ShapedLine::Run& run, double size, const cairo_font_options_t* options, double squeeze = 1) {
  cairo_set_font_face(cr, run.face);
  cairo_matrix_t matrix = run.perEm;
  cairo_matrix_scale(&matrix, size * squeeze, size);
  cairo_set_font_matrix(cr, &matrix);
  cairo_set_font_options(cr, options);
}

// Draws glyphs [first, first + count) of the run, shifted by (dx, dy) ems, at that size;
// what no font has as an empty box.
void showGlyphs(cairo_t* cr, const ShapedLine::Run& run, std::size_t first, std::size_t count, double size, double dx,
                double dy) {
  static cairo_font_options_t* const options = unhinted();
  std::vector<cairo_glyph_t> glyphs;
  glyphs.reserve(count);
  for (std::size_t i = first; i < first + count; ++i) {
    const ShapedLine::Glyph& g = run.glyphs[i];
    if (g.index != ShapedLine::Glyph::BOX) {
      glyphs.push_back({g.index, (g.x + dx) * size, (g.y + dy) * size});
      continue;
    }
    cairo_save(cr);
    cairo_set_line_width(cr, 0.06 * size);
    cairo_rectangle(cr, (g.x + dx + 0.1 * g.advance) * size, (dy - 0.7) * size, 0.8 * g.advance * size, 0.7 * size);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  if (glyphs.empty()) return;
  useFont(cr, run, size, options);
  // Mapped to no text: a PDF's text is its text layer, each label whole (showFindableText).
  const cairo_text_cluster_t none{0, static_cast<int>(glyphs.size())};
  cairo_show_text_glyphs(cr, "", 0, glyphs.data(), static_cast<int>(glyphs.size()), &none, 1, cairo_text_cluster_flags_t{});
}

} // namespace

void showTextOnArc(cairo_t* cr, const ShapedLine& line, double size, double middleLine, double radius, double from,
                   double to) {
  if (line.clusters.empty() || !(radius > 0)) return;
  const double direction = to >= from ? 1.0 : -1.0;
  const double middle = (from + to) / 2;
  // The glyph's up: outward when reading clockwise, towards the centre otherwise.
  const double turn = direction * std::numbers::pi / 2;
  for (const ShapedLine::Cluster& cluster : line.clusters) {
    if (cluster.glyphCount == 0) continue;
    const double centre = cluster.start + cluster.advance / 2;
    const double angle = middle + direction * (centre - line.advance / 2) * size / radius;
    cairo_save(cr);
    cairo_translate(cr, radius * std::cos(angle), radius * std::sin(angle));
    cairo_rotate(cr, angle + turn);
    showGlyphs(cr, line.runs[cluster.run], cluster.firstGlyph, cluster.glyphCount, size, -centre, middleLine);
    cairo_restore(cr);
  }
}

void showTurnedText(cairo_t* cr, const ShapedLine& line, double size, double middleLine, double x, double y,
                    double angle, TextAnchor anchor) {
  if (line.runs.empty()) return;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  const double start = anchor == TextAnchor::Start ? 0 : anchor == TextAnchor::End ? -line.advance : -line.advance / 2;
  for (const ShapedLine::Run& run : line.runs) showGlyphs(cr, run, 0, run.glyphs.size(), size, start, middleLine);
  cairo_restore(cr);
}

void showFindableText(cairo_t* cr, const ShapedLine& line, const ShapedLine::Run& standInGlyph, double size,
                      double middleLine, double x, double y, double angle) {
  static cairo_font_options_t* const options = unhinted();
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, angle);
  const double left = -line.advance / 2 * size, baseline = middleLine * size;
  // Each run is set plainly, a character's own glyph after another in the order of the text
  // (shaped glyphs, in the order they are seen, come apart in readers' text extraction: marks
  // drawn before their consonant, gaps where joining letters overlap), squeezed across into the
  // room the run takes on the line; right-to-left runs from their right end. Colour glyphs are
  // pictures, which no alpha hides: an x of the first face stands in for a run of them.
  for (std::uint32_t r = 0; r < line.runs.size(); ++r) {
    const ShapedLine::Run& run = line.runs[r];
    double low = line.advance, high = 0;
    for (const ShapedLine::Cluster& c : line.clusters)
      if (c.run == r) {
        low = std::min(low, c.start);
        high = std::max(high, c.start + c.advance);
      }
    if (!(high > low) || run.textLength == 0) continue;
    const std::string_view text(line.text.data() + run.textStart, run.textLength);
    const bool boxes = std::all_of(run.glyphs.begin(), run.glyphs.end(),
                                   [](const ShapedLine::Glyph& g) { return g.index == ShapedLine::Glyph::BOX; });
    const bool standIn = run.colour || boxes;
    if (standIn && standInGlyph.glyphs.empty()) continue;
    const ShapedLine::Run& font = standIn ? standInGlyph : run;
    useFont(cr, font, size, options);
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    cairo_text_cluster_flags_t flags{};
    double width = 0;
    if (standIn) {
      glyphs.push_back({standInGlyph.glyphs[0].index, 0, 0});
      clusters.push_back({static_cast<int>(text.size()), 1});
      width = standInGlyph.glyphs[0].advance * size;
    } else {
      cairo_glyph_t* plain = nullptr;
      cairo_text_cluster_t* plainClusters = nullptr;
      int count = 0, clusterCount = 0;
      if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, text.data(), static_cast<int>(text.size()),
                                           &plain, &count, &plainClusters, &clusterCount, &flags) != CAIRO_STATUS_SUCCESS)
        continue;
      cairo_text_extents_t extents;
      cairo_scaled_font_glyph_extents(cairo_get_scaled_font(cr), plain, count, &extents);
      width = extents.x_advance;
      for (int i = 0; i < count; ++i) {
        const double next = i + 1 < count ? plain[i + 1].x : width;
        glyphs.push_back({plain[i].index, run.rightToLeft ? width - next : plain[i].x, 0});
      }
      clusters.assign(plainClusters, plainClusters + clusterCount);
      cairo_glyph_free(plain);
      cairo_text_cluster_free(plainClusters);
    }
    if (!(width > 0)) continue;
    const double squeeze = (high - low) * size / width;
    useFont(cr, font, size, options, squeeze);
    for (cairo_glyph_t& g : glyphs) {
      g.x = left + low * size + g.x * squeeze;
      g.y = baseline;
    }
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs.data(), static_cast<int>(glyphs.size()),
                           clusters.data(), static_cast<int>(clusters.size()), flags);
  }
  cairo_restore(cr);
}

} // namespace petalon
