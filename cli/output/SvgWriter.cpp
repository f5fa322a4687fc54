#include "cli/output/SvgWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output/LayoutResult.h"
#include "cli/output/NumberFormat.h"
#include "cli/output/OutputBuffer.h"
#include "cli/output/SectorPalette.h"
#include "cli/output/SectorShare.h"
#include "cli/output/TextEscape.h"
#include "cli/output/TreeIndex.h"
#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"

namespace petalon {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TWO_PI = 2 * std::numbers::pi;
// Coordinates to two decimals: a hundredth of a unit is a tenth of a pixel or less at any
// sensible picture size, and it keeps a million-sector file compact.
constexpr int COORD_DECIMALS = 2;
// Estimated advance of one character, as a fraction of the font size (sans-serif, mixed case).
constexpr double GLYPH_ADVANCE = 0.6;
// A label uses at most this share of its path, so it never touches the sector's ends.
constexpr double LABEL_FILL = 0.92;
// Font size as a multiple of the label size the layout gives (half the room across the path).
constexpr double FONT_SCALE = 0.8;
// A name too long for its path at that size may shrink down to this share of it, no further.
constexpr double MIN_SHRINK = 0.65;
// The root's ring is about twice as thick as the next one; at the same scale its name would
// dwarf everything else.
constexpr double ROOT_FONT_SCALE = 0.55;
// Labels smaller than this share of the picture's width would be unreadable specks.
constexpr double MIN_FONT_SHARE = 1.0 / 200.0;
constexpr double MARGIN_SHARE = 0.03;
constexpr double STROKE_SHARE = 0.002;
// Tooltips of very deep sectors show the end of the path only: full paths would make the file
// grow with the square of the depth.
constexpr std::size_t MAX_TOOLTIP_PATH = 320;

// Appends a coordinate, with a separating space unless its minus sign separates it already.
inline char* putCoord(char* p, double v, bool separate) {
  constexpr double SCALE = 100.0; // 10^COORD_DECIMALS
  static_assert(COORD_DECIMALS == 2);
  const double scaled = v * SCALE;
  if (!(std::fabs(scaled) < 9.0e15)) {
    if (separate) *p++ = ' ';
    return formatFixed(p, v, COORD_DECIMALS);
  }
  const std::int64_t q = roundScaled(scaled);
  if (separate && q >= 0) *p++ = ' ';
  return formatScaled(p, q, COORD_DECIMALS);
}

void appendNumber(std::string& s, double v, int decimals = COORD_DECIMALS) {
  char buf[MAX_NUMBER_CHARS];
  s.append(buf, formatFixed(buf, v, decimals));
}

bool finitePoints(const std::vector<vlm::Coord>& points) {
  for (const vlm::Coord& c : points)
    if (!std::isfinite(c[0]) || !std::isfinite(c[1])) return false;
  return true;
}

// Writes one label of a node into defs/texts when it fits: an arc path (all points equally far
// from the centre) gets a <textPath>, any other path straight text from its first to its last
// point. A name a little too long is set smaller (down to MIN_SHRINK); returns whether the
// label was placed.
bool placeLabel(const std::vector<vlm::Coord>& path, const std::vector<double>* sizes, std::string_view name,
                double fontScale, double minFont, std::uint32_t id, std::string& defs, std::string& texts) {
  if (path.size() < 2 || !sizes || sizes->empty() || name.empty() || !finitePoints(path)) return false;
  double font = HUGE_VAL;
  for (double s : *sizes)
    if (std::isfinite(s)) font = std::min(font, s);
  font *= fontScale;
  if (!(font >= minFont) || !std::isfinite(font)) return false;
  const double advance = GLYPH_ADVANCE * static_cast<double>(countCharacters(name)); // per unit of font size
  // The font size at which the name fills its share of a path of that length, or 0 when even
  // the smallest allowed size is too large.
  const auto fitted = [&](double length) {
    const double f = std::min(font, LABEL_FILL * length / advance);
    return f >= std::max(minFont, MIN_SHRINK * font) ? f : 0.0;
  };

  const double x0 = path.front()[0], y0 = path.front()[1];
  const double x1 = path.back()[0], y1 = path.back()[1];
  const double r0 = std::hypot(x0, y0);
  bool arc = r0 > 0;
  double turn = 0; // signed angle swept from the first point to the last
  for (std::size_t i = 0; arc && i < path.size(); ++i) {
    const double xi = path[i][0], yi = path[i][1];
    if (std::fabs(std::hypot(xi, yi) - r0) > 1e-3 * r0) arc = false;
    if (i > 0) {
      const double xp = path[i - 1][0], yp = path[i - 1][1];
      turn += std::atan2(xp * yi - yp * xi, xp * xi + yp * yi);
    }
  }
  if (arc && std::fabs(turn) >= TWO_PI - 1e-6) arc = false; // a full circle has no single arc command

  if (arc) {
    font = fitted(r0 * std::fabs(turn));
    if (font == 0) return false;
    // Text runs along the path's direction: turn it round where it would stand on its head
    // (below the centre, where the angle grows from right to left).
    const vlm::Coord& mid = path[path.size() / 2];
    const bool reverse = mid[1] > 0;
    bool sweep = turn > 0; // positive angles turn clockwise on screen: sweep flag 1
    if (reverse) sweep = !sweep;
    const double sx = reverse ? x1 : x0, sy = reverse ? y1 : y0;
    const double ex = reverse ? x0 : x1, ey = reverse ? y0 : y1;
    defs += "<path id=\"l";
    appendNumber(defs, id, 0);
    defs += "\" d=\"M";
    appendNumber(defs, sx);
    defs += ' ';
    appendNumber(defs, sy);
    defs += 'A';
    appendNumber(defs, r0);
    defs += ' ';
    appendNumber(defs, r0);
    defs += std::fabs(turn) > PI ? " 0 1 " : " 0 0 ";
    defs += sweep ? "1 " : "0 ";
    appendNumber(defs, ex);
    defs += ' ';
    appendNumber(defs, ey);
    defs += "\"/>\n";
    texts += "<text font-size=\"";
    appendNumber(texts, font, 3);
    texts += "\"><textPath xlink:href=\"#l";
    appendNumber(texts, id, 0);
    texts += "\" startOffset=\"50%\">";
    appendXmlEscaped(texts, name);
    texts += "</textPath></text>\n";
    return true;
  }

  const double dx = x1 - x0, dy = y1 - y0;
  font = fitted(std::hypot(dx, dy));
  if (font == 0) return false;
  double degrees = std::atan2(dy, dx) * 180.0 / PI;
  if (degrees > 90.0) degrees -= 180.0; // read left to right, never upside down
  else if (degrees < -90.0) degrees += 180.0;
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  texts += "<text x=\"";
  appendNumber(texts, cx);
  texts += "\" y=\"";
  appendNumber(texts, cy);
  texts += "\" font-size=\"";
  appendNumber(texts, font, 3);
  texts += "\" transform=\"rotate(";
  appendNumber(texts, degrees);
  texts += ' ';
  appendNumber(texts, cx);
  texts += ' ';
  appendNumber(texts, cy);
  texts += ")\">";
  appendXmlEscaped(texts, name);
  texts += "</text>\n";
  return true;
}

// What the picture holds, decided before anything is written.
struct DrawPlan {
  enum State : std::uint8_t { HIDDEN, DRAWN, NARROW };
  std::vector<std::uint8_t> state; // by node id
  std::size_t leftOut = 0;         // sectors left out for their narrowness, with their subtrees
  double reach = 1;                // how far the drawn sectors reach from the centre
};

// The sectors of one laid-out tree and what the writer needs of them.
struct Sectors {
  const InputTree& tree;
  const TreeIndex index;
  const LayoutResult result;
  const std::vector<SectorShare> shares;

  explicit Sectors(const InputTree& t)
      : tree(t), index(*t.graph), result(*t.graph),
        shares(t.weights ? sectorShares(index, *t.weights) : std::vector<SectorShare>(index.idCount())) {}

  const std::vector<vlm::Coord>& polygon(std::uint32_t id) const {
    static const std::vector<vlm::Coord> NO_POINTS;
    return result.polygons ? result.polygons->getNodeValue(vlm::node(id)) : NO_POINTS;
  }
  const std::string& name(std::uint32_t id) const {
    static const std::string NO_NAME;
    return tree.names ? tree.names->getNodeValue(vlm::node(id)) : NO_NAME;
  }
  // What people are shown: the input's own weights summed, once the layout has run.
  double shownWeight(std::uint32_t id) const {
    if (id < tree.inputTotals.size()) return tree.inputTotals[id];
    return tree.weights ? tree.weights->getNodeValue(vlm::node(id)) : 1.0;
  }
};

// Which sectors are drawn (within the depth, wide enough, with a polygon) and how far they reach.
DrawPlan planDrawing(const Sectors& sectors, const SvgOptions& options) {
  const TreeIndex& index = sectors.index;
  const auto* layout = sectors.result.layout;
  const auto* sizes = sectors.result.size;
  const bool boxes = layout && sizes;
  DrawPlan plan;
  plan.state.assign(index.idCount(), DrawPlan::HIDDEN);
  const std::uint32_t root = index.root();
  const auto deeperThanDrawn = [&](std::uint32_t id) {
    return options.maxDepth >= 0 && index.depth(id) > static_cast<std::uint32_t>(options.maxDepth);
  };
  double reach = 0;
  for (std::uint32_t id : index.preorder()) {
    const std::uint32_t parent = index.parent(id);
    const std::uint8_t above = parent == TreeIndex::NONE ? std::uint8_t(DrawPlan::DRAWN) : plan.state[parent];
    if (above != DrawPlan::DRAWN || deeperThanDrawn(id)) {
      // Below a sector left out for its narrowness, and within the drawn depth: left out too.
      if (above == DrawPlan::NARROW && !deeperThanDrawn(id)) {
        plan.state[id] = DrawPlan::NARROW;
        ++plan.leftOut;
      }
      continue;
    }
    if (id != root && sectors.shares[id].width() * TWO_PI < options.minAngle) {
      plan.state[id] = DrawPlan::NARROW;
      ++plan.leftOut;
      continue;
    }
    const std::vector<vlm::Coord>& poly = sectors.polygon(id);
    if (poly.empty()) continue;
    plan.state[id] = DrawPlan::DRAWN;
    if (boxes) {
      // The polygon's bounding box, as the layout left it: a dense array, much faster to scan
      // than a million separately stored polygons.
      const vlm::Coord& centre = layout->getNodeValue(vlm::node(id));
      const vlm::Size& extent = sizes->getNodeValue(vlm::node(id));
      const double rx = std::fabs(double(centre[0])) + std::fabs(double(extent[0])) / 2;
      const double ry = std::fabs(double(centre[1])) + std::fabs(double(extent[1])) / 2;
      if (std::isfinite(rx) && std::isfinite(ry)) reach = std::max(reach, std::max(rx, ry));
    } else {
      for (const vlm::Coord& c : poly)
        if (std::isfinite(c[0]) && std::isfinite(c[1]))
          reach = std::max(reach, std::max(std::fabs(double(c[0])), std::fabs(double(c[1]))));
    }
  }
  plan.reach = reach == 0 ? 1 : reach;
  return plan;
}

// Each drawn sector's fill, by node id (null where nothing is drawn).
std::vector<const SectorPalette::Hex*> chooseColours(const Sectors& sectors, const DrawPlan& plan, const SectorPalette& palette) {
  const TreeIndex& index = sectors.index;
  std::vector<const SectorPalette::Hex*> fills(index.idCount(), nullptr);
  const std::uint32_t root = index.root();
  if (root == TreeIndex::NONE) return fills;
  const auto branches = index.children(root);
  std::vector<std::uint32_t> branch(index.idCount(), 0); // which first-level branch a node is in
  for (std::uint32_t k = 0; k < branches.size(); ++k) branch[branches[k]] = k;
  for (std::uint32_t id : index.preorder()) {
    const std::uint32_t parent = index.parent(id);
    if (parent != TreeIndex::NONE && parent != root) branch[id] = branch[parent];
    if (plan.state[id] != DrawPlan::DRAWN) continue;
    if (id == root) {
      fills[id] = &SectorPalette::rootFill();
      continue;
    }
    const SectorShare& first = sectors.shares[branches[branch[id]]];
    const SectorShare& own = sectors.shares[id];
    fills[id] = &palette.sectorFill(index.depth(id), branch[id], branches.size(), first, own);
  }
  return fills;
}

// The opening of the document: the square view box centred on the rings, the background, the
// title for tools, and the group every sector is drawn in.
void writeOpening(OutputBuffer& ob, double half, const SvgOptions& options) {
  std::string head;
  head += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"";
  appendNumber(head, -half);
  head += ' ';
  appendNumber(head, -half);
  head += ' ';
  appendNumber(head, 2 * half);
  head += ' ';
  appendNumber(head, 2 * half);
  head += "\" width=\"800\" height=\"800\" font-family=\"Helvetica, Arial, sans-serif\">\n";
  if (!options.title.empty()) {
    head += "<title>";
    appendXmlEscaped(head, options.title);
    head += "</title>\n";
  }
  head += "<rect x=\"";
  appendNumber(head, -half);
  head += "\" y=\"";
  appendNumber(head, -half);
  head += "\" width=\"";
  appendNumber(head, 2 * half);
  head += "\" height=\"";
  appendNumber(head, 2 * half);
  head += "\" fill=\"#ffffff\"/>\n<g stroke=\"#ffffff\" stroke-width=\"";
  appendNumber(head, 2 * half * STROKE_SHARE, 3);
  head += "\" stroke-linejoin=\"round\">\n";
  ob << head;
}

// One path per drawn sector with its tooltip (the path from the root and the weight).
void writeSectors(OutputBuffer& ob, const Sectors& sectors, const DrawPlan& plan,
                  const std::vector<const SectorPalette::Hex*>& fills) {
  const TreeIndex& index = sectors.index;
  const InputTree& tree = sectors.tree;
  std::string fullPath; // the escaped names from the root down to the current node
  std::vector<std::size_t> pathEnd; // fullPath's length after each level's name
  for (std::uint32_t id : index.preorder()) {
    if (plan.state[id] != DrawPlan::DRAWN) continue;
    const std::uint32_t depth = index.depth(id);
    fullPath.resize(depth == 0 ? 0 : pathEnd[depth - 1]);
    if (depth > 0 && (fullPath.empty() || fullPath.back() != '/')) fullPath += '/';
    appendXmlEscaped(fullPath, sectors.name(id));
    if (pathEnd.size() <= depth) pathEnd.resize(depth + 1);
    pathEnd[depth] = fullPath.size();
    const std::vector<vlm::Coord>& poly = sectors.polygon(id);
    if (!finitePoints(poly)) continue; // only non-finite weights make these

    const SectorPalette::Hex* fill = fills[id];
    char* p = ob.reserve(32 + poly.size() * 2 * (MAX_NUMBER_CHARS + 1));
    p = put(p, "<path d=\"M");
    p = putCoord(p, poly[0][0], false);
    p = putCoord(p, poly[0][1], true);
    *p++ = 'L';
    for (std::size_t i = 1; i < poly.size(); ++i) {
      p = putCoord(p, poly[i][0], i > 1);
      p = putCoord(p, poly[i][1], true);
    }
    p = put(p, "Z\" fill=\"");
    std::memcpy(p, fill->data(), fill->size());
    p += fill->size();
    // A sector that goes all the way round has a seam where its two arcs meet; no separator
    // belongs there.
    if (sectors.shares[id].width() >= 1 - 1e-9) {
      p = put(p, "\" stroke=\"none");
    }
    ob.commit(put(p, "\"><title>"));
    std::string_view shown = fullPath;
    if (shown.size() > MAX_TOOLTIP_PATH) {
      // Cut at a separator, so that no name or character reference is split.
      const std::size_t cut = shown.find('/', shown.size() - MAX_TOOLTIP_PATH);
      if (cut != std::string_view::npos) {
        ob << "\u2026";
        shown.remove_prefix(cut);
      }
    }
    ob << shown;
    if (tree.weights) {
      p = ob.reserve(MAX_NUMBER_CHARS + 4);
      p = put(p, ": ");
      p = tree.fromDirectory ? formatBytes(p, sectors.shownWeight(id)) : formatReadable(p, sectors.shownWeight(id));
      ob.commit(p);
    }
    ob << "</title></path>\n";
  }
  ob << "</g>\n";
}

// The names of the drawn sectors that have room for them, on top of all sectors.
void writeLabels(OutputBuffer& ob, const Sectors& sectors, const DrawPlan& plan, double minFont) {
  const auto* labelPaths = sectors.result.labelPaths;
  const auto* labelSizes = sectors.result.labelSizes;
  if (!labelPaths) return;
  std::string defs, texts;
  for (std::uint32_t id : sectors.index.preorder()) {
    if (plan.state[id] != DrawPlan::DRAWN || !finitePoints(sectors.polygon(id))) continue;
    placeLabel(labelPaths->getNodeValue(vlm::node(id)), labelSizes ? &labelSizes->getNodeValue(vlm::node(id)) : nullptr,
               sectors.name(id), id == sectors.index.root() ? ROOT_FONT_SCALE : FONT_SCALE, minFont, id, defs, texts);
  }
  if (texts.empty()) return;
  ob << "<defs>\n" << std::string_view(defs) << "</defs>\n";
  ob << "<g fill=\"#1f1f1f\" text-anchor=\"middle\" dominant-baseline=\"central\" pointer-events=\"none\">\n";
  ob << std::string_view(texts) << "</g>\n";
}

// The visible title and the caption that counts what was left out, and the document's end.
void writeCaption(OutputBuffer& ob, const DrawPlan& plan, const SvgOptions& options, double half, double titleFont,
                  double captionFont) {
  std::string tail;
  if (!options.title.empty()) {
    tail += "<text x=\"0\" y=\"";
    appendNumber(tail, -half + titleFont * 1.15);
    tail += "\" font-size=\"";
    appendNumber(tail, titleFont, 3);
    tail += "\" font-weight=\"600\" text-anchor=\"middle\" fill=\"#1f1f1f\">";
    appendXmlEscaped(tail, options.title);
    tail += "</text>\n";
  }
  if (plan.leftOut > 0) {
    tail += "<text x=\"0\" y=\"";
    appendNumber(tail, half - captionFont * 0.8);
    tail += "\" font-size=\"";
    appendNumber(tail, captionFont, 3);
    tail += "\" text-anchor=\"middle\" fill=\"#595959\">";
    char buf[MAX_NUMBER_CHARS];
    tail.append(buf, formatReadable(buf, static_cast<double>(plan.leftOut)));
    tail += plan.leftOut == 1 ? " sector narrower than " : " sectors narrower than ";
    tail.append(buf, formatShortest(buf, options.minAngle));
    tail += " rad not shown</text>\n";
  }
  tail += "</svg>\n";
  ob << tail;
}

} // namespace

void writeSvgElement(std::ostream& out, const InputTree& tree, const SvgOptions& options) {
  const Sectors sectors(tree);
  const DrawPlan plan = planDrawing(sectors, options);
  const SectorPalette palette;
  const auto fills = chooseColours(sectors, plan, palette);

  // The picture: square, centred on the centre of the rings, with room for title and caption.
  const double titleFont = plan.reach * 0.06, captionFont = plan.reach * 0.032;
  double half = plan.reach * (1 + MARGIN_SHARE);
  half += std::max(options.title.empty() ? 0.0 : titleFont * 1.6, plan.leftOut > 0 ? captionFont * 1.8 : 0.0);
  half = std::ceil(half * 100) / 100; // as written, so that the view box stays exactly centred

  OutputBuffer ob(out);
  writeOpening(ob, half, options);
  writeSectors(ob, sectors, plan, fills);
  if (options.labels) writeLabels(ob, sectors, plan, 2 * half * MIN_FONT_SHARE);
  writeCaption(ob, plan, options, half, titleFont, captionFont);
  ob.flush();
}

void writeSvg(std::ostream& out, const InputTree& tree, const SvgOptions& options) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  writeSvgElement(out, tree, options);
}

} // namespace petalon
