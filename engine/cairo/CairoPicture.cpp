#include "engine/cairo/CairoPicture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/cairo/CairoCanvas.h"
#include "engine/cairo/CairoText.h"
#include "engine/tree/LayoutResult.h"
#include "engine/picture/PictureStyle.h"
#include "engine/tree/TreeOrder.h"
#include "host/CoordVectorProperty.h"

namespace petalon {

namespace {

// Sectors of one colour filled as one path, at most: cairo's cost per outline grows on long paths.
constexpr std::size_t MAX_OUTLINES_PER_FILL = 64;
// Separators stroked as one path, at most: cairo's stroker is slower per outline on long paths.
constexpr std::size_t MAX_OUTLINES_PER_STROKE = 32;

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void appendOutline(cairo_t* cr, const std::vector<vlm::Coord>& poly) {
  cairo_move_to(cr, poly[0][0], poly[0][1]);
  for (std::size_t i = 1; i < poly.size(); ++i) cairo_line_to(cr, poly[i][0], poly[i][1]);
  cairo_close_path(cr);
}

// Fills the sectors in the order given. Sectors never overlap, so neighbours of one colour go
// into one path.
void fillSectors(cairo_t* cr, const LayoutResult& result, const Picture& picture, const std::vector<std::uint32_t>& ids) {
  std::size_t pending = 0;
  Rgb colour;
  for (std::uint32_t id : ids) {
    const Rgb fill = picture.colours.fills[id];
    if (pending > 0 && (!(fill == colour) || pending == MAX_OUTLINES_PER_FILL)) {
      setColour(cr, colour);
      cairo_fill(cr);
      pending = 0;
    }
    colour = fill;
    appendOutline(cr, picture.outline(*result.polygons(), id));
    ++pending;
  }
  if (pending > 0) {
    setColour(cr, colour);
    cairo_fill(cr);
  }
}

// The sectors as the SVG paints them: each Separated and Whole sector filled in pre-order,
// Separated ones outlined in white, then the Plain ones on top. Separators are white like the
// background and lie on top of every fill of their pass, so all fills of the pass come first
// and then all separators: the same picture with far fewer cairo calls.
void drawSectors(cairo_t* cr, const InputTree& tree, const TreeOrder& index, const Picture& picture) {
  const LayoutResult result(*tree.graph);
  if (!result.polygons() || picture.drawnCount == 0) return;
  std::vector<std::uint32_t> first, separated, plain;
  for (std::uint32_t id : index.preorder()) {
    switch (picture.state[id]) {
    case SectorState::Separated: separated.push_back(id); [[fallthrough]];
    case SectorState::Whole: first.push_back(id); break;
    case SectorState::Plain: plain.push_back(id); break;
    default: break;
    }
  }
  fillSectors(cr, result, picture, first);
  setColour(cr, picture.theme.separator);
  cairo_set_line_width(cr, picture.units(picture.separatorPx));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (std::size_t i = 0; i < separated.size(); ++i) {
    appendOutline(cr, picture.outline(*result.polygons(), separated[i]));
    if ((i + 1) % MAX_OUTLINES_PER_STROKE == 0 || i + 1 == separated.size()) cairo_stroke(cr);
  }
  fillSectors(cr, result, picture, plain);
}

// In a PDF, every text is also set whole and straight over its place in the text layer, in the
// colour of what lies below and too faint to see: the visible glyphs follow arcs and turns one
// cluster at a time and are mapped to no text, so a reader's search and copy find each label
// whole. Cairo drops text that is fully transparent; its threshold is 1/257.
constexpr double FINDABLE_ALPHA = 0.005;
constexpr double PI = std::numbers::pi;

struct TextPainter {
  cairo_t* cr;
  TextSetter& setter;
  bool findable; // a PDF: the text layer is drawn

  ShapedLine shape(const std::string& text, bool bold, bool rightToLeft = false) {
    return setter.shape(text, bold, rightToLeft);
  }
  // The layer's line runs along the page's axis nearest the text's own direction (text at other
  // angles comes apart in a reader's search), centred on (x, y) and as long as the text reaches
  // along that axis (room(axis) says how far), so that it keeps clear of its neighbours'.
  template <typename Room>
  void layer(const ShapedLine& line, double size, bool bold, double x, double y, double angle, Room room, Rgb below) {
    if (!findable || !(line.advance > 0)) return;
    const double axis = std::round(angle / (PI / 2)) * (PI / 2);
    const double layerSize = std::min(size, room(axis) / line.advance);
    cairo_set_source_rgba(cr, below.r / 255.0, below.g / 255.0, below.b / 255.0, FINDABLE_ALPHA);
    showFindableText(cr, line, setter.standInGlyph(), layerSize, setter.middleLine(bold), x, y, axis);
  }
  void turned(const std::string& text, bool bold, bool rightToLeft, double size, Rgb colour, double x, double y,
              double angle, TextAnchor anchor, Rgb below) {
    const ShapedLine line = shape(text, bold, rightToLeft);
    setColour(cr, colour);
    showTurnedText(cr, line, size, setter.middleLine(bold), x, y, angle, anchor);
    const double length = line.advance * size;
    const double shift = anchor == TextAnchor::Start ? length / 2 : anchor == TextAnchor::End ? -length / 2 : 0;
    layer(line, size, bold, x + std::cos(angle) * shift, y + std::sin(angle) * shift, angle,
          [&](double axis) { return std::fabs(length * std::cos(angle - axis)) + size * std::fabs(std::sin(angle - axis)); },
          below);
  }
};

void drawLabels(TextPainter& paint, const Picture& picture) {
  cairo_t* cr = paint.cr;
  for (const PlacedLabel& label : picture.labels) {
    const double size = picture.units(label.fontPx);
    const Rgb below = label.kind == LabelKind::Arc || label.kind == LabelKind::Radial ? picture.colours.fills[label.node] : picture.theme.background;
    switch (label.kind) {
    case LabelKind::Arc: {
      const ShapedLine line = paint.shape(label.text, false, label.rightToLeft);
      const double from = label.flipped ? label.endAngle : label.startAngle, to = label.flipped ? label.startAngle : label.endAngle;
      setColour(cr, label.colour);
      showTextOnArc(cr, line, size, paint.setter.middleLine(), label.radius, from, to);
      // Along the tangent at the middle, in the direction it reads; as long as the arc reaches.
      const double middle = (from + to) / 2, half = line.advance * size / 2 / label.radius;
      const double reading = middle + (to >= from ? PI / 2 : -PI / 2);
      paint.layer(line, size, false, label.x, label.y, reading, [&](double axis) {
        double low = 0, high = 0;
        for (int k = 0; k <= 8; ++k) {
          const double a = middle - half + k * half / 4;
          const double along = label.radius * (std::cos(a) * std::cos(axis) + std::sin(a) * std::sin(axis));
          low = k == 0 ? along : std::min(low, along);
          high = k == 0 ? along : std::max(high, along);
        }
        return high - low;
      }, below);
      break;
    }
    case LabelKind::Radial:
      paint.turned(label.text, false, label.rightToLeft, size, label.colour, label.x, label.y, label.rotation, TextAnchor::Middle, below);
      break;
    case LabelKind::Centre:
      paint.turned(label.text, true, label.rightToLeft, size, label.colour, label.x, label.y, 0, TextAnchor::Middle, below);
      break;
    case LabelKind::CentreTotal:
      paint.turned(label.text, false, label.rightToLeft, size, label.colour, label.x, label.y, 0, TextAnchor::Middle, below);
      break;
    }
  }
}

void drawLegend(TextPainter& paint, const Picture& picture) {
  cairo_t* cr = paint.cr;
  const SectorColouring& colours = picture.colours;
  if (colours.legend == SectorColouring::Legend::None || colours.entries.empty()) return;
  const double em = picture.units(picture.legendFontPx);
  const double row = 1.4 * em;
  const auto rowY = [&](std::size_t k) { return picture.legendTop + static_cast<double>(k) * row; };
  const auto text = [&](const std::string& t, bool bold, double x, double y, TextAnchor anchor) {
    paint.turned(t, bold, false, em, picture.theme.text, x, y, 0, anchor, picture.theme.background);
  };
  text(colours.legendTitle, true, picture.legendLeft, rowY(0), TextAnchor::Start);
  if (colours.legend == SectorColouring::Legend::Categories) {
    for (std::size_t i = 0; i < colours.entries.size(); ++i) {
      setColour(cr, colours.entries[i].colour);
      cairo_rectangle(cr, picture.legendLeft, rowY(i + 1) - em / 2, em, em);
      cairo_fill(cr);
      text(colours.entries[i].text, false, picture.legendLeft + row, rowY(i + 1), TextAnchor::Start);
    }
    return;
  }
  const double width = picture.legendBarEm * em;
  cairo_pattern_t* scale = cairo_pattern_create_linear(picture.legendLeft, 0, picture.legendLeft + width, 0);
  const std::size_t stops = colours.entries.size();
  for (std::size_t i = 0; i < stops; ++i) {
    const Rgb c = colours.entries[i].colour;
    cairo_pattern_add_color_stop_rgb(scale, stops > 1 ? static_cast<double>(i) / double(stops - 1) : 0, c.r / 255.0,
                                     c.g / 255.0, c.b / 255.0);
  }
  cairo_set_source(cr, scale);
  cairo_pattern_destroy(scale);
  cairo_rectangle(cr, picture.legendLeft, rowY(1) - em / 2, width, em);
  cairo_fill(cr);
  text(colours.entries.front().text, false, picture.legendLeft, rowY(2), TextAnchor::Start);
  text(colours.entries.back().text, false, picture.legendLeft + width, rowY(2), TextAnchor::End);
}

void drawCaptions(TextPainter& paint, const Picture& picture) {
  for (const CaptionLine& line : picture.titleLines)
    paint.turned(line.text, true, false, picture.units(line.fontPx), picture.theme.text, 0, line.y, 0, TextAnchor::Middle, picture.theme.background);
  for (const CaptionLine& line : picture.captionLines)
    paint.turned(line.text, false, false, picture.units(line.fontPx), picture.theme.caption, 0, line.y, 0, TextAnchor::Middle, picture.theme.background);
}

} // namespace

void drawCairoPicture(PictureKind kind, std::ostream& out, const InputTree& tree, const TreeOrder& index,
                      const Picture& picture, double dotsPerInch, TextWidths& widths) {
  CairoCanvas canvas(kind == PictureKind::Png ? CairoCanvas::Kind::Png : CairoCanvas::Kind::Pdf, picture.sizePx,
                     picture.sizePx, out, dotsPerInch);
  cairo_t* cr = canvas.context();
  setColour(cr, picture.theme.background);
  cairo_paint(cr);
  // Layout units from here on: the picture shows [-half, half] in both directions.
  cairo_translate(cr, picture.sizePx / 2, picture.sizePx / 2);
  cairo_scale(cr, picture.scale, picture.scale);
  drawSectors(cr, tree, index, picture);
  // The module makes every TextWidths the picture writers are given (CairoModule.h).
  TextPainter paint{cr, static_cast<TextSetter&>(widths), kind == PictureKind::Pdf};
  drawLabels(paint, picture);
  drawLegend(paint, picture);
  drawCaptions(paint, picture);
  canvas.finish();
}

} // namespace petalon
