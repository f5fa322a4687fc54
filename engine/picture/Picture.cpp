#include "engine/picture/Picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/tree/LayoutResult.h"
#include "engine/text/NumberFormat.h"
#include "engine/io/ParallelFor.h"

namespace petalon {

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;
constexpr double MARGIN_SHARE = 0.03;  // of the rings' radius, round them
constexpr double TITLE_FONT_SHARE = 0.03;
constexpr double CAPTION_FONT_SHARE = 0.0155;
constexpr double LEGEND_FONT_SHARE = 0.015;
constexpr double BOLD_WIDTH = 1.08; // a bold line's width against textAdvance's
// Rounds before culling and scale agree; each round only changes the scale a little.
constexpr int PLAN_ROUNDS = 3;

const std::vector<vlm::Coord>& polygonOf(const LayoutResult& result, std::uint32_t id) {
  static const std::vector<vlm::Coord> NO_POINTS;
  return result.polygons() ? result.polygons()->getNodeValue(vlm::node(id)) : NO_POINTS;
}

bool finitePoints(const std::vector<vlm::Coord>& points) {
  for (const vlm::Coord& c : points)
    if (!std::isfinite(c[0]) || !std::isfinite(c[1])) return false;
  return true;
}

// Each depth's ring from the first sector there with an outline: the layout's polygon runs
// along the inner arc and back along the outer one, and every sector of a depth shares its radii.
std::vector<RingRadii> ringsOf(const TreeOrder& index, const LayoutResult& result, const std::vector<std::uint8_t>& outlined) {
  std::vector<RingRadii> rings;
  std::vector<bool> known;
  for (std::uint32_t id : index.preorder()) {
    if (!outlined[id]) continue;
    const std::uint32_t depth = index.depth(id);
    if (depth < known.size() && known[depth]) continue;
    if (depth >= rings.size()) {
      rings.resize(depth + 1);
      known.resize(depth + 1, false);
    }
    const std::vector<vlm::Coord>& poly = polygonOf(result, id);
    const vlm::Coord& in = poly.front();
    const vlm::Coord& out = poly[poly.size() / 2];
    rings[depth] = {std::hypot(double(in[0]), double(in[1])), std::hypot(double(out[0]), double(out[1]))};
    known[depth] = true;
  }
  return rings;
}

// Which sectors are drawn, at a given scale (used only by the pixel rule).
void chooseSectors(Picture& picture, const TreeOrder& index, const std::vector<SectorShare>& shares,
                   const std::vector<std::uint8_t>& outlined, const PictureOptions& options) {
  picture.state.assign(index.idCount(), SectorState::Hidden);
  picture.drawnCount = picture.leftOutCount = 0;
  picture.reach = 0;
  const std::uint32_t root = index.root();
  const double separatedMinPx = picture.separatorPx * SEPARATED_MIN_WIDTHS;
  for (std::uint32_t id : index.preorder()) {
    const std::uint32_t depth = index.depth(id);
    if (options.maxDepth >= 0 && depth > static_cast<std::uint32_t>(options.maxDepth)) continue;
    const std::uint32_t parent = index.parent(id);
    if (id != root) {
      const SectorState above = picture.state[parent];
      if (above == SectorState::LeftOut) {
        picture.state[id] = SectorState::LeftOut;
        ++picture.leftOutCount;
        continue;
      }
      if (above == SectorState::Hidden) continue;
    }
    if (!outlined[id] || depth >= picture.rings.size()) continue;
    const RingRadii& ring = picture.rings[depth];
    const double sweep = shares[id].width() * TWO_PI;
    const bool narrow = options.minAngle >= 0
                            ? sweep < options.minAngle
                            : depth >= picture.visibleDepths || picture.px(sweep * ring.outer) < MIN_ARC_PX;
    if (id != root && narrow) {
      picture.state[id] = SectorState::LeftOut;
      ++picture.leftOutCount;
      continue;
    }
    // A sector all the way round has a seam where its two arcs meet; no separator belongs there.
    const bool whole = shares[id].width() >= 1 - 1e-9;
    const double widthPx = picture.px(std::min(sweep * ring.inner, ring.outer - ring.inner));
    picture.state[id] = whole ? SectorState::Whole : widthPx >= separatedMinPx ? SectorState::Separated : SectorState::Plain;
    ++picture.drawnCount;
    picture.reach = std::max(picture.reach, ring.outer);
  }
  if (picture.reach == 0) picture.reach = 1;
}

std::string leftOutText(std::size_t count, const PictureOptions& options) {
  char buf[MAX_NUMBER_CHARS];
  std::string s(buf, formatReadable(buf, static_cast<double>(count)));
  if (options.minAngle >= 0) {
    s += count == 1 ? " sector narrower than " : " sectors narrower than ";
    s.append(buf, formatShortest(buf, options.minAngle));
    s += " rad not shown";
  } else {
    s += count == 1 ? " sector under " : " sectors under ";
    s.append(buf, formatShortest(buf, MIN_ARC_PX));
    s += " px wide not shown";
  }
  return s;
}

std::string totalText(const InputTree& tree, std::uint32_t root) {
  if (!tree.weights) return {};
  return weightText(shownWeight(tree, root), tree.unit);
}

// A title or caption in the picture's width: one line at its size, else two broken at the space
// that balances them, shrinking down to the floor; at the floor what does not fit ends in "…".
struct WrappedText {
  std::vector<std::string> lines;
  double fontPx = 0;
};

WrappedText wrapLine(const std::string& text, double roomPx, double preferredPx, double minFontPx, double widthFactor,
                     TextWidths& widths) {
  const auto width = [widthFactor, &widths](std::string_view t) { return widths.advance(t) * widthFactor; };
  const double whole = width(text);
  // The two halves at each space, the most even first.
  std::vector<std::size_t> spaces;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == ' ') spaces.push_back(i);
  std::size_t best = std::string::npos;
  double bestWidest = HUGE_VAL;
  for (std::size_t at : spaces) {
    const double widest = std::max(width(std::string_view(text).substr(0, at)), width(std::string_view(text).substr(at + 1)));
    if (widest < bestWidest) {
      bestWidest = widest;
      best = at;
    }
  }
  for (double font = std::max(preferredPx, minFontPx);; font = std::max(minFontPx, font * 0.96)) {
    if (whole * font <= roomPx) return {{text}, font};
    if (best != std::string::npos && bestWidest * font <= roomPx) return {{text.substr(0, best), text.substr(best + 1)}, font};
    if (font <= minFontPx) break;
  }
  // At the floor: each line cut after what fits.
  const auto cut = [&](std::string_view t) {
    const std::optional<FittedText> fitted = fitText(t, roomPx / widthFactor, minFontPx, minFontPx, widths);
    return fitted ? fitted->text : std::string(ELLIPSIS);
  };
  if (best == std::string::npos) return {{cut(text)}, minFontPx};
  return {{cut(std::string_view(text).substr(0, best)), cut(std::string_view(text).substr(best + 1))}, minFontPx};
}

// The side of the square, in layout units, that holds the rings and what goes round them.
double halfSide(const Picture& p, const PictureOptions& options, std::size_t legendRows, double legendWidthEm,
                const WrappedText& title) {
  const double unitsPerPx = 2 * p.reach * (1 + MARGIN_SHARE) / p.sizePx; // before extras, close enough
  double half = p.reach * (1 + MARGIN_SHARE);
  const double titleHeight =
      options.title.empty() ? 0.0 : title.fontPx * (1.6 + 1.25 * double(title.lines.size() - 1)) * unitsPerPx;
  const double caption = p.leftOutCount > 0 ? CAPTION_FONT_SHARE * p.sizePx * 1.8 * unitsPerPx : 0.0;
  half += std::max(titleHeight, caption);
  if (legendRows > 0) {
    // The legend sits in the upper left corner, clear of the rings: grow the square until the
    // legend's lower right corner lies outside them.
    const double font = std::max(options.minFontPx, LEGEND_FONT_SHARE * p.sizePx) * unitsPerPx;
    const double width = (legendWidthEm + 2.2) * font, height = (static_cast<double>(legendRows) * 1.4 + 0.6) * font;
    const double margin = 0.5 * font;
    for (int i = 0; i < 200; ++i) {
      const double x = half - margin - width, y = half - margin - height;
      if (x <= 0 || y <= 0 || x * x + y * y >= p.reach * p.reach * (1 + MARGIN_SHARE) * (1 + MARGIN_SHARE)) break;
      half *= 1.02;
    }
  }
  return std::ceil(half * 100) / 100; // as written, so that the view box stays exactly centred
}

} // namespace

double shownWeight(const InputTree& tree, std::uint32_t id) {
  if (id < tree.inputTotals.size()) return tree.inputTotals[id];
  return tree.weights ? tree.weights->getNodeValue(vlm::node(id)) : 1.0;
}

double shareAngle(double share) { return layout::ROOT_START_ANGLE + share * TWO_PI; }

Picture planPicture(const InputTree& tree, const TreeOrder& index, const PictureOptions& options, TextWidths& widths) {
  Picture p;
  const LayoutResult result(*tree.graph);
  p.sizePx = options.sizePx > 0 ? options.sizePx : 800;
  const std::vector<SectorShare> shares =
      tree.weights ? sectorShares(index, *tree.weights) : std::vector<SectorShare>(index.idCount());
  p.colours = colourSectors(tree, index, shares, options.colorBy, options.threads, options.schemes);
  p.theme = pictureTheme(options.theme);
  if (index.root() != TreeOrder::NONE) p.colours.fills[index.root()] = p.theme.root;
  p.separatorPx = p.sizePx * SEPARATOR_SHARE;
  p.state.assign(index.idCount(), SectorState::Hidden);
  const std::uint32_t root = index.root();
  if (root == TreeOrder::NONE) return p;

  // Only non-finite weights leave a sector without a usable outline.
  std::vector<std::uint8_t> outlined(index.idCount(), 0);
  const std::vector<std::uint32_t>& order = index.preorder();
  forEachChunk(order.size(), 16384, options.threads, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const std::vector<vlm::Coord>& poly = polygonOf(result, order[i]);
      outlined[order[i]] = poly.size() >= 4 && finitePoints(poly);
    }
  });
  // What a parent's children leave of its whole (--branch-values total) stays an empty gap.
  for (std::uint32_t id = 0; id < tree.gaps.size() && id < outlined.size(); ++id)
    if (tree.gaps[id]) outlined[id] = 0;
  p.rings = ringsOf(index, result, outlined);
  if (options.centreDisc && outlined[root]) {
    // The outer arc is the polygon's second half, from the end angle back to the start.
    const std::vector<vlm::Coord>& ring = polygonOf(result, root);
    p.centreDisc.assign(1, vlm::Coord(0.0f, 0.0f, 0.0f));
    p.centreDisc.insert(p.centreDisc.end(), ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2), ring.end());
    p.discNode = root;
    p.rings[index.depth(root)].inner = 0;
  }
  // Rings get no thicker outward, and a picture that ends at ring d draws it at its largest:
  // the first ring too thin even then ends what can be seen.
  p.visibleDepths = p.rings.size();
  for (std::size_t d = 1; d < p.rings.size(); ++d) {
    const RingRadii& ring = p.rings[d];
    if (!((ring.outer - ring.inner) * p.sizePx / (2 * ring.outer * (1 + MARGIN_SHARE)) >= MIN_ARC_PX)) {
      p.visibleDepths = d;
      break;
    }
  }

  // The legend's size, in ems of its font.
  const SectorColouring& colours = p.colours;
  std::size_t legendRows = 0;
  double legendWidth = 0;
  if (colours.legend != SectorColouring::Legend::None) {
    // The legend's lines are set left to right, as the SVG's default direction sets them.
    const auto advance = [&](const std::string& text, bool bold) { return widths.advance(text, bold); };
    legendWidth = advance(colours.legendTitle, true);
    legendRows = 1;
    for (const LegendEntry& e : colours.entries) {
      if (colours.legend == SectorColouring::Legend::Categories || !e.text.empty()) ++legendRows;
      legendWidth = std::max(legendWidth, advance(e.text, false));
    }
    if (colours.legend == SectorColouring::Legend::Scale) {
      legendRows = 3; // title, bar, minimum and maximum
      p.legendBarEm = std::max(8.0, advance(colours.entries.front().text, false) + advance(colours.entries.back().text, false) + 1.0);
      legendWidth = std::max(advance(colours.legendTitle, true), p.legendBarEm - 2.2);
    }
  }

  // The title across the picture, less a margin on each side; bold is wider than the advances.
  const double minFont = options.minFontPx;
  const double titleRoom = p.sizePx * (1 - 2 * MARGIN_SHARE);
  const WrappedText title = options.title.empty()
                                ? WrappedText{}
                                : wrapLine(options.title, titleRoom, TITLE_FONT_SHARE * p.sizePx, minFont, BOLD_WIDTH, widths);

  // The scale depends on how far the drawn rings reach, and with the pixel rule what is drawn
  // depends on the scale: start from every ring and settle.
  p.reach = p.rings.empty() ? 1 : p.rings.back().outer;
  for (int round = 0; round < PLAN_ROUNDS; ++round) {
    p.half = halfSide(p, options, legendRows, legendWidth, title);
    p.scale = p.sizePx / (2 * p.half);
    const double before = p.reach;
    chooseSectors(p, index, shares, outlined, options);
    if (options.minAngle >= 0 || p.reach == before) break;
  }
  p.half = halfSide(p, options, legendRows, legendWidth, title);
  p.scale = p.sizePx / (2 * p.half);

  // Labels.
  const double maxFont = std::max(minFont, MAX_FONT_SHARE * p.sizePx);
  if (options.labels) {
    for (std::uint32_t id : index.preorder()) {
      if (id == root || !p.drawn(id) || !tree.names) continue;
      const std::string& name = tree.names->getNodeValue(vlm::node(id));
      if (name.empty()) continue;
      const SectorShare& share = shares[id];
      if (auto label = placeSectorLabel(id, name, p.rings[index.depth(id)], shareAngle(share.start), shareAngle(share.end),
                                        p.scale, minFont, maxFont, widths))
      {
        label->colour = textColourOn(p.colours.fills[id]);
        p.labels.push_back(std::move(*label));
      }
    }
    if (p.drawn(root)) {
      const std::string noName;
      CentreLines centre = placeCentreLabels(root, tree.names && !tree.namelessRoot ? tree.names->getNodeValue(vlm::node(root)) : noName,
                                             totalText(tree, root), p.rings[index.depth(root)].outer, p.scale, minFont, maxFont, widths);
      if (centre.name) {
        centre.name->colour = p.theme.text;
        p.labels.push_back(std::move(*centre.name));
      }
      if (centre.total) {
        centre.total->colour = p.theme.total;
        p.labels.push_back(std::move(*centre.total));
      }
    }
  }

  // Title above, caption below, legend in the upper left corner.
  for (std::size_t k = 0; k < title.lines.size(); ++k)
    p.titleLines.push_back({title.lines[k], title.fontPx, -p.half + p.units(title.fontPx * (1.15 + 1.25 * double(k)))});
  if (p.leftOutCount > 0) {
    const WrappedText caption = wrapLine(leftOutText(p.leftOutCount, options), titleRoom,
                                         std::max(minFont, CAPTION_FONT_SHARE * p.sizePx), minFont, 1.0, widths);
    const std::size_t count = caption.lines.size();
    for (std::size_t k = 0; k < count; ++k)
      p.captionLines.push_back(
          {caption.lines[k], caption.fontPx, p.half - p.units(caption.fontPx * (0.8 + 1.25 * double(count - 1 - k)))});
  }
  if (legendRows > 0) {
    p.legendFontPx = std::max(minFont, LEGEND_FONT_SHARE * p.sizePx);
    p.legendLeft = -p.half + p.units(p.legendFontPx * 0.5);
    p.legendTop = -p.half + p.units(p.legendFontPx * 1.2);
  }
  return p;
}

} // namespace petalon
