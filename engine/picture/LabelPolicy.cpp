#include "engine/picture/LabelPolicy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/text/Graphemes.h"

namespace petalon {

namespace {

constexpr double PI = std::numbers::pi;

// Advances of printable ASCII (32 to 126) in thousandths of an em, of a common sans-serif face
// (the one the pictures name first).
constexpr unsigned short ASCII_ADVANCE[95] = {
    318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337, // space to /
    636, 636, 636, 636, 636, 636, 636, 636, 636, 636,                               // 0 to 9
    337, 337, 838, 838, 838, 531, 1000,                                             // : to @
    684, 686, 698, 770, 632, 575, 775, 752, 295, 295, 656, 557, 863,                // A to M
    748, 787, 603, 787, 695, 635, 611, 732, 684, 989, 685, 611, 685,                // N to Z
    390, 337, 390, 838, 500, 500,                                                   // [ to `
    613, 635, 550, 635, 615, 352, 635, 634, 278, 278, 579, 278, 974,                // a to m
    634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525,                // n to z
    636, 337, 636, 838,                                                             // { to ~
};
constexpr double OTHER_ADVANCE = 0.65; // accented letters and most other scripts
constexpr double WIDE_ADVANCE = 1.0;   // ideographs, kana, hangul, full-width forms
constexpr double ELLIPSIS_ADVANCE = 0.8;

// The code point starting at s[i] and the length of its sequence; a stray byte counts as one.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& length) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  length = 1;
  if (c < 0x80) return c;
  const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (n == 1 || i + n > s.size()) return 0xFFFD;
  char32_t cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (d & 0x3F);
  }
  length = n;
  return cp;
}

double advanceOf(char32_t cp) {
  if (cp >= 32 && cp < 127) return ASCII_ADVANCE[cp - 32] / 1000.0;
  if (cp < 32) return 0;
  if (cp == 0x2026) return ELLIPSIS_ADVANCE;
  if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
      (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x1F300 && cp <= 0x1FAFF) ||
      (cp >= 0x20000 && cp <= 0x3FFFD))
    return WIDE_ADVANCE;
  return OTHER_ADVANCE;
}

// The angle's direction on screen points into the lower half (where y grows).
bool belowCentre(double angle) { return std::sin(angle) > 0; }

} // namespace

Rgb textColourOn(Rgb fill) {
  const auto linear = [](std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double y = 0.2126 * linear(fill.r) + 0.7152 * linear(fill.g) + 0.0722 * linear(fill.b);
  // Where white contrasts more than the dark text does; on the mid tones where neither reaches
  // 4.5:1, black (which always does, at 4.58:1 or more).
  const double onLight = (1.05) / (y + 0.05), onDark = (y + 0.05) / (DARK_TEXT_LUMINANCE + 0.05);
  if (onLight < 4.5 && onDark < 4.5) return BLACK_TEXT;
  return onLight > onDark ? LIGHT_TEXT : DARK_TEXT;
}

double TextWidths::advance(std::string_view text, bool bold, bool rightToLeft) {
  key.assign(1, static_cast<char>('0' + (bold ? 1 : 0) + (rightToLeft ? 2 : 0)));
  key += text;
  if (auto it = known.find(key); it != known.end()) return it->second;
  const double em = measure(text, bold, rightToLeft);
  known.emplace(key, em);
  return em;
}

double EstimatedWidths::measure(std::string_view text, bool, bool) {
  double em = 0;
  for (std::size_t i = 0, n = 0; i < text.size(); i += n) em += advanceOf(decodeAt(text, i, n));
  return em;
}

std::optional<FittedText> fitText(std::string_view name, double roomPx, double preferredPx, double minFontPx,
                                  TextWidths& widths, bool bold) {
  if (name.empty() || !(preferredPx >= minFontPx) || !(roomPx > 0)) return std::nullopt;
  const bool rightToLeft = readsRightToLeft(name);
  const double whole = widths.advance(name, bold, rightToLeft);
  if (!(whole > 0)) return std::nullopt;
  const double fitting = roomPx / whole;
  if (fitting >= minFontPx) return FittedText{std::string(name), std::min(preferredPx, fitting), false, rightToLeft};

  // At the floor: as many characters as fit with the ellipsis, measured as they are set (a cut
  // changes the shapes of joining letters), so the longest such beginning is searched for.
  const double room = roomPx / minFontPx;
  if (widths.advance(ELLIPSIS, bold, rightToLeft) > room) return std::nullopt;
  const std::vector<std::size_t> ends = graphemeEnds(name);
  // The first k characters without trailing spaces (a space is a character of its own).
  const auto kept = [&](std::size_t k) {
    std::size_t end = k == 0 ? 0 : ends[k - 1], count = k;
    while (count > 0 && name[end - 1] == ' ') --end, --count;
    return std::pair{end, count};
  };
  std::string shown;
  const auto fits = [&](std::size_t k) {
    shown.assign(name.substr(0, kept(k).first));
    shown += ELLIPSIS;
    return widths.advance(shown, bold, rightToLeft) <= room;
  };
  // Beginnings of fewer than MIN_SHOWN_CHARS characters are not shown; all of them is the
  // whole name, which does not fit.
  const std::size_t last = ends.size() - 1;
  std::size_t lo = 1, hi = last;
  while (lo <= last && kept(lo).second < static_cast<std::size_t>(MIN_SHOWN_CHARS)) ++lo;
  if (lo > last || !fits(lo)) return std::nullopt;
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  FittedText fitted{std::string(name.substr(0, kept(lo).first)), minFontPx, true, rightToLeft};
  fitted.text += ELLIPSIS;
  return fitted;
}

std::optional<PlacedLabel> placeSectorLabel(std::uint32_t node, std::string_view name, const RingRadii& ring,
                                            double startAngle, double endAngle, double scale, double minFontPx,
                                            double maxFontPx, TextWidths& widths) {
  const double sweep = endAngle - startAngle;
  const double thickness = (ring.outer - ring.inner) * scale;
  const double middle = (ring.inner + ring.outer) / 2;
  const double arcLength = sweep * middle * scale;
  if (name.empty() || !(sweep > 0) || !(thickness > 0) || !std::isfinite(arcLength)) return std::nullopt;
  const double centreAngle = startAngle + sweep / 2;

  PlacedLabel label;
  label.node = node;
  if (arcLength >= thickness) {
    const double roomAngle = std::min(sweep * ARC_FILL, MAX_ARC_ROOM);
    auto fitted = fitText(name, roomAngle * middle * scale, std::min(maxFontPx, ARC_FONT_SHARE * thickness), minFontPx, widths);
    if (!fitted) return std::nullopt;
    label.kind = LabelKind::Arc;
    label.text = std::move(fitted->text);
    label.fontPx = fitted->fontPx;
    label.shortened = fitted->shortened;
    label.rightToLeft = fitted->rightToLeft;
    label.radius = middle;
    label.startAngle = centreAngle - roomAngle / 2;
    label.endAngle = centreAngle + roomAngle / 2;
    label.flipped = belowCentre(centreAngle);
    label.x = middle * std::cos(centreAngle);
    label.y = middle * std::sin(centreAngle);
    return label;
  }

  const double across = sweep * (ring.inner + 0.25 * (ring.outer - ring.inner)) * scale;
  auto fitted = fitText(name, RADIAL_FILL * thickness, std::min(maxFontPx, RADIAL_FONT_SHARE * across), minFontPx, widths);
  if (!fitted) return std::nullopt;
  label.kind = LabelKind::Radial;
  label.text = std::move(fitted->text);
  label.fontPx = fitted->fontPx;
  label.shortened = fitted->shortened;
  label.rightToLeft = fitted->rightToLeft;
  label.radius = middle;
  label.startAngle = startAngle;
  label.endAngle = endAngle;
  label.x = middle * std::cos(centreAngle);
  label.y = middle * std::sin(centreAngle);
  label.flipped = std::cos(centreAngle) < 0;
  label.rotation = label.flipped ? centreAngle + PI : centreAngle;
  if (label.rotation > PI) label.rotation -= 2 * PI;
  return label;
}

CentreLines placeCentreLabels(std::uint32_t root, std::string_view name, std::string_view total, double discRadius,
                              double scale, double minFontPx, double maxFontPx, TextWidths& widths) {
  CentreLines lines;
  const double radius = discRadius * scale;
  if (!(radius > 0) || (name.empty() && total.empty())) return lines;
  // Width of the disc at the farther edge of a line reaching y px from the centre.
  const auto widthAt = [&](double y) { return y >= radius ? 0.0 : 2 * std::sqrt(radius * radius - y * y) * CENTRE_FILL; };
  // The name's line spans [-1.1, -0.1] font sizes from the centre, the total's (at 0.8 of the
  // name's size) [0.15, 0.95]; alone, a line is centred.
  const bool both = !name.empty() && !total.empty();
  const double nameEdge = both ? 1.1 : 0.5, totalEdge = both ? 0.95 : 0.4;
  const double nameAdvance = name.empty() ? 0.0 : widths.advance(name, true, readsRightToLeft(name));
  const double totalAdvance = total.empty() ? 0.0 : widths.advance(total);
  const auto fits = [&](double f) {
    const double tf = std::max(minFontPx, 0.8 * f);
    return nameAdvance * f <= widthAt(nameEdge * f) && totalAdvance * tf <= widthAt(totalEdge * f);
  };
  double font = std::min(maxFontPx, CENTRE_FONT_SHARE * radius);
  while (font >= minFontPx && !fits(font)) font *= 0.96;
  font = std::max(font, minFontPx);

  const auto centred = [&](LabelKind kind, FittedText fitted, double yPx) {
    PlacedLabel label;
    label.node = root;
    label.kind = kind;
    label.text = std::move(fitted.text);
    label.fontPx = fitted.fontPx;
    label.shortened = fitted.shortened;
    label.rightToLeft = fitted.rightToLeft;
    label.y = yPx / scale;
    return label;
  };
  if (!name.empty())
    if (auto fitted = fitText(name, widthAt(nameEdge * font), font, minFontPx, widths, true))
      lines.name = centred(LabelKind::Centre, std::move(*fitted), both ? -0.6 * font : 0.0);
  if (!total.empty()) {
    const double tf = both ? std::max(minFontPx, 0.8 * font) : font;
    if (totalAdvance * tf <= widthAt(totalEdge * font))
      lines.total = centred(LabelKind::CentreTotal, {std::string(total), tf, false, false}, both ? 0.55 * font : 0.0);
  }
  return lines;
}

} // namespace petalon
