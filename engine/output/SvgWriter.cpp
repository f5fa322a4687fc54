#include "engine/output/SvgWriter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/CairoModule.h"
#include "engine/tree/LayoutResult.h"
#include "engine/text/NumberFormat.h"
#include "engine/io/OrderedChunks.h"
#include "engine/io/OutputBuffer.h"
#include "engine/picture/PictureStyle.h"
#include "engine/text/TextEscape.h"
#include "host/CoordVectorProperty.h"

namespace petalon {

namespace {

constexpr double PI = std::numbers::pi;
// Coordinates to two decimals: a hundredth of a unit is a tenth of a pixel or less at any
// sensible picture size, and it keeps a million-sector file compact.
constexpr int COORD_DECIMALS = 2;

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

void appendHex(std::string& s, Rgb c) {
  const HexColour hex = hexOf(c);
  s.append(hex.data(), hex.size());
}

// A font size in view-box units: the picture's pixels divided by its scale, rounded up so that
// no label comes out below the floor.
void appendFontSize(std::string& s, const Picture& picture, double fontPx) {
  s += " font-size=\"";
  appendNumber(s, std::ceil(picture.units(fontPx) * 1e4) / 1e4, 4);
  s += '"';
}

// The opening of the document: the square view box centred on the rings, the background and
// the title for tools.
void writeOpening(OutputBuffer& ob, const Picture& picture, const PictureOptions& options) {
  const double half = picture.half;
  std::string head;
  head += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"";
  appendNumber(head, -half);
  head += ' ';
  appendNumber(head, -half);
  head += ' ';
  appendNumber(head, 2 * half);
  head += ' ';
  appendNumber(head, 2 * half);
  head += "\" width=\"";
  appendNumber(head, picture.sizePx);
  head += "\" height=\"";
  appendNumber(head, picture.sizePx);
  head += "\" font-family=\"";
  for (std::string_view family : FONT_FAMILIES) {
    if (family != FONT_FAMILIES[0]) head += ", ";
    head += family;
  }
  head += "\">\n";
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
  head += "\" fill=\"";
  appendHex(head, picture.theme.background);
  head += "\"/>\n";
  ob << head;
}

// One path per drawn sector of the pass (the first: Separated and Whole; the second: Plain),
// in pre-order, with its tooltip (the path from the root and the weight).
// Extends the tooltip path (the escaped names from the root down) by a drawn node's name.
void enterPath(std::string& fullPath, std::vector<std::size_t>& pathEnd, const InputTree& tree, std::uint32_t id,
               std::uint32_t depth) {
  fullPath.resize(depth == 0 ? 0 : pathEnd[depth - 1]);
  if (depth > 0 && (fullPath.empty() || fullPath.back() != '/')) fullPath += '/';
  if (tree.names) appendXmlEscaped(fullPath, tree.names->getNodeValue(vlm::node(id)));
  if (pathEnd.size() <= depth) pathEnd.resize(depth + 1);
  pathEnd[depth] = fullPath.size();
}

// The sectors of preorder positions [begin, end) in one pass. A drawn node's ancestors are all
// drawn, so the path at `begin` is that of its ancestors, which a chunk starts from.
void writeSectorRange(OutputBuffer& ob, const InputTree& tree, const TreeOrder& index, const LayoutResult& result,
                      const Picture& picture, bool firstPass, std::size_t begin, std::size_t end) {
  std::string fullPath;
  std::vector<std::size_t> pathEnd; // fullPath's length after each level's name
  const std::vector<std::uint32_t>& preorder = index.preorder();
  if (begin > 0 && begin < end) {
    std::vector<std::uint32_t> ancestors;
    for (std::uint32_t a = index.parent(preorder[begin]); a != TreeOrder::NONE; a = index.parent(a)) ancestors.push_back(a);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
      if (picture.drawn(*it)) enterPath(fullPath, pathEnd, tree, *it, index.depth(*it));
  }
  for (std::size_t position = begin; position < end; ++position) {
    const std::uint32_t id = preorder[position];
    const SectorState state = picture.state[id];
    if (!picture.drawn(id)) continue;
    enterPath(fullPath, pathEnd, tree, id, index.depth(id));
    if ((state == SectorState::Plain) == firstPass) continue;

    const std::vector<vlm::Coord>& poly = picture.outline(*result.polygons(), id);
    const HexColour fill = hexOf(picture.colours.fills[id]);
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
    std::memcpy(p, fill.data(), fill.size());
    p += fill.size();
    if (state == SectorState::Whole) p = put(p, "\" stroke=\"none");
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
      const double weight = shownWeight(tree, id);
      p = formatWeight(p, weight, tree.unit);
      ob.commit(p);
    }
    ob << "</title></path>\n";
  }
}

// Deeper than this, rebuilding the path at each chunk would cost more than the threads save.
constexpr std::uint32_t MAX_THREADED_DEPTH = 1000;

void writeSectorPass(OutputBuffer& ob, const InputTree& tree, const TreeOrder& index, const LayoutResult& result,
                     const Picture& picture, bool firstPass, unsigned threads) {
  const std::size_t count = index.preorder().size();
  if (threads > 1)
    for (std::uint32_t id : index.preorder())
      if (index.depth(id) > MAX_THREADED_DEPTH) {
        threads = 1;
        break;
      }
  formatInOrder(count, 512, threads, [&](std::size_t begin, std::size_t end, OutputBuffer& into) {
    writeSectorRange(into, tree, index, result, picture, firstPass, begin, end);
  }, ob);
}

// The sectors with separators first, then those without, which cover the separators of their
// neighbours where these would hide them.
void writeSectors(OutputBuffer& ob, const InputTree& tree, const TreeOrder& index, const Picture& picture,
                  unsigned threads) {
  const LayoutResult result(*tree.graph);
  if (!result.polygons() || picture.drawnCount == 0) return;
  std::string head = "<g stroke=\"";
  appendHex(head, picture.theme.separator);
  head += "\" stroke-width=\"";
  appendNumber(head, picture.units(picture.separatorPx), 3);
  head += "\" stroke-linejoin=\"round\">\n";
  ob << head;
  writeSectorPass(ob, tree, index, result, picture, true, threads);
  ob << "</g>\n<g>\n";
  writeSectorPass(ob, tree, index, result, picture, false, threads);
  ob << "</g>\n";
}

// Only where it differs from the group's dark text.
void appendTextColour(std::string& s, const PlacedLabel& label, const Picture& picture) {
  if (label.colour == picture.theme.text) return;
  s += " fill=\"";
  appendHex(s, label.colour);
  s += '"';
}

// A line set right to left (the label policy's rule 6), as the cairo writer sets it.
void appendDirection(std::string& s, const PlacedLabel& label) {
  if (label.rightToLeft) s += " direction=\"rtl\"";
}

void appendArcPath(std::string& defs, const PlacedLabel& label, std::size_t number) {
  // Clockwise on screen is the sweep flag 1; a flipped label runs back from the end.
  const double from = label.flipped ? label.endAngle : label.startAngle;
  const double to = label.flipped ? label.startAngle : label.endAngle;
  defs += "<path id=\"l";
  appendNumber(defs, static_cast<double>(number), 0);
  defs += "\" d=\"M";
  appendNumber(defs, label.radius * std::cos(from));
  defs += ' ';
  appendNumber(defs, label.radius * std::sin(from));
  defs += 'A';
  appendNumber(defs, label.radius);
  defs += ' ';
  appendNumber(defs, label.radius);
  defs += label.endAngle - label.startAngle > PI ? " 0 1 " : " 0 0 ";
  defs += label.flipped ? "0 " : "1 ";
  appendNumber(defs, label.radius * std::cos(to));
  defs += ' ';
  appendNumber(defs, label.radius * std::sin(to));
  defs += "\"/>\n";
}

// The placed labels, on top of all sectors: arcs as text on a path, radial labels rotated,
// the centre lines straight.
void writeLabels(OutputBuffer& ob, const Picture& picture) {
  if (picture.labels.empty()) return;
  std::string defs, texts;
  for (std::size_t k = 0; k < picture.labels.size(); ++k) {
    const PlacedLabel& label = picture.labels[k];
    switch (label.kind) {
    case LabelKind::Arc:
      appendArcPath(defs, label, k);
      texts += "<text";
      appendFontSize(texts, picture, label.fontPx);
      appendTextColour(texts, label, picture);
      appendDirection(texts, label);
      texts += "><textPath xlink:href=\"#l";
      appendNumber(texts, static_cast<double>(k), 0);
      texts += "\" startOffset=\"50%\">";
      appendXmlEscaped(texts, label.text);
      texts += "</textPath></text>\n";
      break;
    case LabelKind::Radial:
    case LabelKind::Centre:
    case LabelKind::CentreTotal:
      texts += "<text x=\"";
      appendNumber(texts, label.x);
      texts += "\" y=\"";
      appendNumber(texts, label.y);
      texts += '"';
      appendFontSize(texts, picture, label.fontPx);
      appendTextColour(texts, label, picture);
      appendDirection(texts, label);
      if (label.kind == LabelKind::Radial) {
        texts += " transform=\"rotate(";
        appendNumber(texts, label.rotation * 180.0 / PI);
        texts += ' ';
        appendNumber(texts, label.x);
        texts += ' ';
        appendNumber(texts, label.y);
        texts += ")\"";
      } else if (label.kind == LabelKind::Centre) {
        texts += " font-weight=\"" + std::to_string(BOLD_WEIGHT) + '"';
      }
      texts += '>';
      appendXmlEscaped(texts, label.text);
      texts += "</text>\n";
      break;
    }
  }
  if (!defs.empty()) ob << "<defs>\n" << std::string_view(defs) << "</defs>\n";
  std::string group = "<g fill=\"";
  appendHex(group, picture.theme.text);
  group += "\" text-anchor=\"middle\" dominant-baseline=\"central\" pointer-events=\"none\">\n";
  ob << std::string_view(group);
  ob << std::string_view(texts) << "</g>\n";
}

void writeLegend(OutputBuffer& ob, const Picture& picture) {
  const SectorColouring& colours = picture.colours;
  if (colours.legend == SectorColouring::Legend::None || colours.entries.empty()) return;
  const double em = picture.units(picture.legendFontPx);
  const double row = 1.4 * em;
  const auto rowY = [&](std::size_t k) { return picture.legendTop + static_cast<double>(k) * row; };
  std::string s = "<g font-size=\"";
  appendNumber(s, std::ceil(em * 1e4) / 1e4, 4);
  s += "\" fill=\"";
  appendHex(s, picture.theme.text);
  s += "\" dominant-baseline=\"central\">\n<text x=\"";
  appendNumber(s, picture.legendLeft);
  s += "\" y=\"";
  appendNumber(s, rowY(0));
  s += "\" font-weight=\"" + std::to_string(BOLD_WEIGHT) + "\">";
  appendXmlEscaped(s, colours.legendTitle);
  s += "</text>\n";
  const auto rect = [&](double x, double y, double w, std::string_view fill) {
    s += "<rect x=\"";
    appendNumber(s, x);
    s += "\" y=\"";
    appendNumber(s, y);
    s += "\" width=\"";
    appendNumber(s, w);
    s += "\" height=\"";
    appendNumber(s, em);
    s += "\" fill=\"";
    s += fill;
    s += "\"/>\n";
  };
  const auto text = [&](double x, double y, std::string_view anchor, std::string_view t) {
    s += "<text x=\"";
    appendNumber(s, x);
    s += "\" y=\"";
    appendNumber(s, y);
    s += '"';
    if (!anchor.empty()) {
      s += " text-anchor=\"";
      s += anchor;
      s += '"';
    }
    s += '>';
    appendXmlEscaped(s, t);
    s += "</text>\n";
  };
  if (colours.legend == SectorColouring::Legend::Categories) {
    for (std::size_t i = 0; i < colours.entries.size(); ++i) {
      const HexColour hex = hexOf(colours.entries[i].colour);
      rect(picture.legendLeft, rowY(i + 1) - em / 2, em, std::string_view(hex.data(), hex.size()));
      text(picture.legendLeft + row, rowY(i + 1), "", colours.entries[i].text);
    }
  } else {
    const double width = picture.legendBarEm * em;
    s += "<defs><linearGradient id=\"legend-scale\">";
    for (std::size_t i = 0; i < colours.entries.size(); ++i) {
      s += "<stop offset=\"";
      appendNumber(s, colours.entries.size() > 1 ? static_cast<double>(i) / double(colours.entries.size() - 1) : 0, 4);
      s += "\" stop-color=\"";
      appendHex(s, colours.entries[i].colour);
      s += "\"/>";
    }
    s += "</linearGradient></defs>\n";
    rect(picture.legendLeft, rowY(1) - em / 2, width, "url(#legend-scale)");
    text(picture.legendLeft, rowY(2), "", colours.entries.front().text);
    text(picture.legendLeft + width, rowY(2), "end", colours.entries.back().text);
  }
  s += "</g>\n";
  ob << s;
}

// The visible title and the caption that counts what was left out, and the document's end.
void writeCaption(OutputBuffer& ob, const Picture& picture) {
  std::string tail;
  const auto line = [&](const CaptionLine& l, std::string_view style) {
    tail += "<text x=\"0\" y=\"";
    appendNumber(tail, l.y);
    tail += '"';
    appendFontSize(tail, picture, l.fontPx);
    tail += style;
    tail += " text-anchor=\"middle\" dominant-baseline=\"central\">";
    appendXmlEscaped(tail, l.text);
    tail += "</text>\n";
  };
  const auto style = [](std::string_view weight, Rgb colour) {
    const HexColour hex = hexOf(colour);
    return std::string(weight) + " fill=\"" + std::string(hex.data(), hex.size()) + '"';
  };
  const std::string bold = " font-weight=\"" + std::to_string(BOLD_WEIGHT) + '"';
  for (const CaptionLine& l : picture.titleLines) line(l, style(bold, picture.theme.text));
  for (const CaptionLine& l : picture.captionLines) line(l, style("", picture.theme.caption));
  tail += "</svg>\n";
  ob << tail;
}

} // namespace

void writeSvgPicture(std::ostream& out, const InputTree& tree, const TreeOrder& index, const Picture& picture,
                     const PictureOptions& options) {
  OutputBuffer ob(out);
  writeOpening(ob, picture, options);
  writeSectors(ob, tree, index, picture, options.threads);
  writeLabels(ob, picture);
  writeLegend(ob, picture);
  writeCaption(ob, picture);
  ob.flush();
}

void writeSvgElement(std::ostream& out, const InputTree& tree, const PictureOptions& options) {
  const TreeOrder index(*tree.graph);
  const std::unique_ptr<TextWidths> widths = pictureTextWidths();
  const Picture picture = planPicture(tree, index, options, *widths);
  writeSvgPicture(out, tree, index, picture, options);
  reportUnshownCharacters(*widths, "measured as boxes; a viewer may draw them wider");
}

void writeSvg(std::ostream& out, const InputTree& tree, const PictureOptions& options) {
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  writeSvgElement(out, tree, options);
}

} // namespace petalon
