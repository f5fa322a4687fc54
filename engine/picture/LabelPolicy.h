#pragma once

// Where a sector's name goes, how large, and how much of it. Measured in pixels of the output,
// so that a picture drawn at any size keeps its labels legible.
//
// The rules (other writers that place labels themselves, such as the HTML explorer, follow
// exactly these; the constants are below):
//  1. Text width is the text's advance as the pictures' faces set it (TextWidths: shaped, with
//     the fallback fonts, in ems) times the font size. No label is set below the floor
//     (--min-font, 8 px), nor above MAX_FONT_SHARE of the picture's side.
//  2. The root is not a ring label: its name and, on a second line, the total weight stand in
//     the centre, on the disc the root's ring encloses (its outer radius R). Both lines start at
//     CENTRE_FONT_SHARE of R and shrink, 4 % at a time, until each fits the disc's width at its
//     farther edge (times CENTRE_FILL); then rule 5 applies at the floor.
//  3. Any other sector with ring thickness T and arc length L at the middle of its ring (both
//     px): if L >= T (wider than deep) its label runs along that middle arc, centred: room
//     ARC_FILL × L (an arc of at most MAX_ARC_ROOM radians), preferred size ARC_FONT_SHARE × T.
//     Below the centre (the middle of the arc lies in the lower half) the text runs
//     counter-clockwise, so that it is never upside down.
//  4. If L < T (narrower than deep, typically leaves) the label is radial, centred in the ring:
//     room RADIAL_FILL × T, preferred size RADIAL_FONT_SHARE × the sector's width a quarter of
//     the way out from its inner edge. It reads outward on the right half and is turned half
//     round on the left (reading inward), so that it stays upright.
//  5. A name is set at the preferred size when it fits its room; otherwise at the size that
//     makes it fit, down to the floor; at the floor it is cut after as many characters as fit
//     with "…" (characters as a reader sees them, Graphemes.h; trailing spaces dropped before
//     it, and the cut text measured as it is set), and left out only when fewer than
//     MIN_SHOWN_CHARS characters and the "…" fit, or when the preferred size is under the floor.
//     So every named sector whose room holds three characters and "…" at the floor is labelled.
//  6. A line whose first strong character is written right to left (Hebrew, Arabic) is set
//     right to left, its "…" at its left end; every back end sets it so.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/picture/Rgb.h"

namespace petalon {

inline constexpr double ARC_FILL = 0.9;
inline constexpr double ARC_FONT_SHARE = 0.4;
inline constexpr double MAX_ARC_ROOM = 3.1; // just under half a turn
inline constexpr double RADIAL_FILL = 0.9;
inline constexpr double RADIAL_FONT_SHARE = 0.8;
inline constexpr double CENTRE_FILL = 0.9;
inline constexpr double CENTRE_FONT_SHARE = 0.3;
inline constexpr double MAX_FONT_SHARE = 1.0 / 36; // 22 px on an 800 px picture
inline constexpr int MIN_SHOWN_CHARS = 3;
inline constexpr std::string_view ELLIPSIS = "\u2026";

inline constexpr Rgb DARK_TEXT{0x1f, 0x1f, 0x1f};
inline constexpr Rgb LIGHT_TEXT{0xff, 0xff, 0xff};
inline constexpr double DARK_TEXT_LUMINANCE = 0.0137; // DARK_TEXT's relative luminance
inline constexpr Rgb BLACK_TEXT{0x00, 0x00, 0x00}; // on fills where neither of the two reads well

// Inner and outer radius of one depth's ring, layout units.
struct RingRadii {
  double inner = 0, outer = 0;
};

enum class LabelKind : std::uint8_t {
  Arc,    // along the middle arc of the sector's ring
  Radial, // along the sector's bisector
  Centre,      // horizontal, in the centre: the root's name
  CentreTotal, // horizontal, below the name: the total weight
};

// A label as every back end draws it: the final text at the final size, centred on its anchor.
struct PlacedLabel {
  std::uint32_t node = 0;
  LabelKind kind = LabelKind::Arc;
  std::string text;       // as shown: the whole name, or its beginning and "…"
  bool shortened = false; // the text was cut
  bool rightToLeft = false; // set right to left (rule 6)
  double fontPx = 0;      // font size, output pixels
  // Arc: the baseline's circle (layout units) and the room on it, startAngle < endAngle; the
  // text is centred at the room's middle and runs clockwise, or counter-clockwise when flipped.
  double radius = 0, startAngle = 0, endAngle = 0;
  // Radial and Centre: the text's centre (layout units) and its baseline's direction (radians,
  // clockwise on screen from the x axis; already turned when flipped; 0 for Centre).
  double x = 0, y = 0, rotation = 0;
  // Turned half round to stay upright: an arc label below the centre, a radial one on the left.
  bool flipped = false;
  Rgb colour = DARK_TEXT; // dark on light fills, light on dark ones (textColourOn)
};

// The label colour on a fill: whichever of DARK_TEXT and LIGHT_TEXT contrasts more, or BLACK_TEXT
// where neither reaches 4.5:1.
Rgb textColourOn(Rgb fill);

// How wide text is set, in ems (font sizes). Unhinted widths scale exactly with the size, so
// each text is measured once per weight and direction: a million-node picture asks for up to
// 10^5 names and their cuts. Not for use from several threads at once.
class TextWidths {
public:
  virtual ~TextWidths() = default;
  double advance(std::string_view text, bool bold = false, bool rightToLeft = false);
  // The characters measured (or drawn) that no installed font has: the first, a text it is
  // in, and how many such there were in all.
  struct Unshown {
    std::uint32_t first = 0;
    std::string in;
    std::size_t count = 0;
  };
  virtual Unshown unshownCharacters() const { return {}; }

protected:
  virtual double measure(std::string_view text, bool bold, bool rightToLeft) = 0;

private:
  std::unordered_map<std::string, double> known; // a byte of weight and direction, then the text
  std::string key;
};

// Per-character advances of the face the pictures name first (DejaVu Sans), for where the
// shaping module cannot be loaded: right for Latin, Greek and Cyrillic without kerning, a
// guess for other scripts.
class EstimatedWidths final : public TextWidths {
protected:
  double measure(std::string_view text, bool bold, bool rightToLeft) override;
};

struct FittedText {
  std::string text;
  double fontPx = 0;
  bool shortened = false;
  bool rightToLeft = false;
};

// Rule 5: the name in a room of roomPx along, preferring preferredPx; nothing when it cannot
// be shown.
std::optional<FittedText> fitText(std::string_view name, double roomPx, double preferredPx, double minFontPx,
                                  TextWidths& widths, bool bold = false);

// Rules 3 and 4 for one sector of a ring (layout units and angles, scale in px per unit):
// its label, or nothing. node is copied into the result.
std::optional<PlacedLabel> placeSectorLabel(std::uint32_t node, std::string_view name, const RingRadii& ring,
                                            double startAngle, double endAngle, double scale, double minFontPx,
                                            double maxFontPx, TextWidths& widths);

// Rule 2: the centre lines (name in bold, then total; either may be missing) on a disc of
// discRadius layout units; node is copied into both.
struct CentreLines {
  std::optional<PlacedLabel> name, total;
};
CentreLines placeCentreLabels(std::uint32_t root, std::string_view name, std::string_view total, double discRadius,
                              double scale, double minFontPx, double maxFontPx, TextWidths& widths);

} // namespace petalon
