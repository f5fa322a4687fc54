#include "engine/output/CairoWriter.h"

#include <cairo.h>
#include <png.h>

#include <vector>

#include "engine/output/CairoCanvas.h"
#include "engine/output/CairoText.h"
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

void drawLabels(cairo_t* cr, const Picture& picture, const PictureFont& regular, const PictureFont& bold) {
  for (const PlacedLabel& label : picture.labels) {
    const double size = picture.units(label.fontPx);
    switch (label.kind) {
    case LabelKind::Arc:
      regular.use(cr, size);
      setColour(cr, label.colour);
      showTextOnArc(cr, label.text, label.radius, label.flipped ? label.endAngle : label.startAngle,
                    label.flipped ? label.startAngle : label.endAngle);
      break;
    case LabelKind::Radial:
      regular.use(cr, size);
      setColour(cr, label.colour);
      showTurnedText(cr, label.text, label.x, label.y, label.rotation);
      break;
    case LabelKind::Centre:
      bold.use(cr, size);
      setColour(cr, label.colour);
      showTurnedText(cr, label.text, label.x, label.y, 0);
      break;
    case LabelKind::CentreTotal:
      regular.use(cr, size);
      setColour(cr, label.colour);
      showTurnedText(cr, label.text, label.x, label.y, 0);
      break;
    }
  }
}

void drawLegend(cairo_t* cr, const Picture& picture, const PictureFont& regular, const PictureFont& bold) {
  const SectorColouring& colours = picture.colours;
  if (colours.legend == SectorColouring::Legend::None || colours.entries.empty()) return;
  const double em = picture.units(picture.legendFontPx);
  const double row = 1.4 * em;
  const auto rowY = [&](std::size_t k) { return picture.legendTop + static_cast<double>(k) * row; };
  bold.use(cr, em);
  setColour(cr, picture.theme.text);
  showTurnedText(cr, colours.legendTitle, picture.legendLeft, rowY(0), 0, TextAnchor::Start);
  regular.use(cr, em);
  if (colours.legend == SectorColouring::Legend::Categories) {
    for (std::size_t i = 0; i < colours.entries.size(); ++i) {
      setColour(cr, colours.entries[i].colour);
      cairo_rectangle(cr, picture.legendLeft, rowY(i + 1) - em / 2, em, em);
      cairo_fill(cr);
      setColour(cr, picture.theme.text);
      showTurnedText(cr, colours.entries[i].text, picture.legendLeft + row, rowY(i + 1), 0, TextAnchor::Start);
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
  setColour(cr, picture.theme.text);
  showTurnedText(cr, colours.entries.front().text, picture.legendLeft, rowY(2), 0, TextAnchor::Start);
  showTurnedText(cr, colours.entries.back().text, picture.legendLeft + width, rowY(2), 0, TextAnchor::End);
}

void drawCaptions(cairo_t* cr, const Picture& picture, const PictureFont& regular, const PictureFont& bold) {
  for (const CaptionLine& line : picture.titleLines) {
    bold.use(cr, picture.units(line.fontPx));
    setColour(cr, picture.theme.text);
    showTurnedText(cr, line.text, 0, line.y, 0);
  }
  for (const CaptionLine& line : picture.captionLines) {
    regular.use(cr, picture.units(line.fontPx));
    setColour(cr, picture.theme.caption);
    showTurnedText(cr, line.text, 0, line.y, 0);
  }
}

void drawPicture(CairoCanvas& canvas, const InputTree& tree, const TreeOrder& index, const Picture& picture) {
  cairo_t* cr = canvas.context();
  setColour(cr, picture.theme.background);
  cairo_paint(cr);
  // Layout units from here on: the picture shows [-half, half] in both directions.
  cairo_translate(cr, picture.sizePx / 2, picture.sizePx / 2);
  cairo_scale(cr, picture.scale, picture.scale);
  drawSectors(cr, tree, index, picture);
  const PictureFont regular(false), bold(true);
  drawLabels(cr, picture, regular, bold);
  drawLegend(cr, picture, regular, bold);
  drawCaptions(cr, picture, regular, bold);
}

void writePicture(CairoCanvas::Kind kind, std::ostream& out, const InputTree& tree, const PictureOptions& options,
                  double dotsPerInch) {
  const TreeOrder index(*tree.graph);
  const Picture picture = planPicture(tree, index, options);
  CairoCanvas canvas(kind, picture.sizePx, picture.sizePx, out, dotsPerInch);
  drawPicture(canvas, tree, index, picture);
  canvas.finish();
}

} // namespace

void writePng(std::ostream& out, const InputTree& tree, const PictureOptions& options, double dotsPerInch) {
  writePicture(CairoCanvas::Kind::Png, out, tree, options, dotsPerInch);
}

void writePdf(std::ostream& out, const InputTree& tree, const PictureOptions& options) {
  writePicture(CairoCanvas::Kind::Pdf, out, tree, options, 72);
}

std::string drawingLibraries() {
  return std::string("cairo ") + cairo_version_string() + ", libpng " + png_get_libpng_ver(nullptr);
}

} // namespace petalon
