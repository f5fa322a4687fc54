#pragma once

// The shared picture description: everything a sunburst picture shows, decided once and drawn by
// every back end alike (the SVG, PNG and PDF writers; the explorer page draws for itself).
// planPicture() decides which sectors are drawn and how, their fills, the separator, the placed
// labels with their final text and size, the centre text, the captions and the legend. A back
// end only turns this into its own drawing commands; it decides nothing about the picture.
//
// Units: positions and radii are layout units, the units of the layout's polygons (the ring
// centre is at 0,0; x grows to the right, y downwards, so angles grow clockwise on screen).
// Sizes meant for people (fonts, separator) are output pixels; `scale` converts between them.
// Angles are radians as the layout uses them: -pi/2 is straight up.
//
// Sector outlines are not copied: a back end draws node `id` with the layout's own polygon
// (LayoutResult::polygons()), or from `rings[depth]` and the sector's angles (sectorShares). Nor
// are the shares kept: no back end draws from them, and at 16 bytes a node they would stay
// alive while the picture is written.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tree/InputTree.h"
#include "engine/picture/LabelPolicy.h"
#include "engine/picture/PictureTheme.h"
#include "engine/picture/SectorColours.h"
#include "engine/picture/SectorShare.h"
#include "engine/tree/TreeOrder.h"
#include "host/CoordVectorProperty.h"

namespace petalon {

// No label is set smaller unless asked.
inline constexpr double DEFAULT_MIN_FONT_PX = 8;

struct PictureOptions {
  int maxDepth = -1;     // deepest level drawn; -1 draws all
  // < 0: leave out sectors whose outer arc, or whose ring, is under MIN_ARC_PX; else radians
  double minAngle = -1;
  bool labels = true;
  std::string title;
  double sizePx = 800;   // width and height of the picture
  double minFontPx = DEFAULT_MIN_FONT_PX; // no label is set smaller
  std::string colorBy = "branch"; // "branch", "depth" or the name of a field of the input
  // The root drawn as the centre disc, its name and total inside, rather than as a ring round an
  // empty hole (the command's default, with rings of equal thickness).
  bool centreDisc = true;
  Theme theme = Theme::Light;
  ColourSchemes schemes; // the palette and the scale of the colour rule
  unsigned threads = 1;  // for formatting the sectors, where the writer can (SVG)
};

// A sector's outer arc shorter than this, in output pixels, cannot be seen: by default it is
// left out, with everything below it. So is a ring thinner than this (in very deep trees) at
// the scale where it would be the outermost one, with every ring outside it.
inline constexpr double MIN_ARC_PX = 0.25;
// The separator round a sector, as a share of the picture's side: 1 px at 800 px.
inline constexpr double SEPARATOR_SHARE = 1.0 / 800;
// A sector narrower (or thinner) than this many separator widths gets none: half a separator
// on each side would take more than a small share of it.
inline constexpr double SEPARATED_MIN_WIDTHS = 5;

// How a node takes part in the picture.
enum class SectorState : std::uint8_t {
  Hidden,    // not drawn: deeper than drawn, without outline, or below a left-out sector
  LeftOut,   // not drawn for its narrowness (or below such a sector); counted in the caption
  Separated, // drawn, with the white separator round it
  Whole,     // drawn without separator: it goes all the way round (its seam needs none)
  Plain,     // drawn without separator: it is too narrow to give any of itself to one
};

// One text line of the caption (below the rings) or of the title (above them).
struct CaptionLine {
  std::string text;
  double fontPx = 0;
  double y = 0; // centre of the line, layout units (x is 0: lines are centred)
};

struct Picture {
  // --- The sectors -------------------------------------------------------------------------
  // Back ends paint every Separated and Whole sector in pre-order, then every Plain one in
  // pre-order: a narrow sector painted last covers the separators of its neighbours that would
  // hide it.
  std::vector<SectorState> state; // by node id
  std::size_t drawnCount = 0;
  std::size_t leftOutCount = 0;
  SectorColouring colours;        // fill by node id, meaningful for drawn nodes; and the legend
  double separatorPx = 0;         // width of the separator of Separated sectors
  PictureTheme theme = LIGHT_THEME; // the background, separators and texts around the data
  // The root as the centre disc (PictureOptions::centreDisc): its polygon's outer arc closed
  // through the centre, drawn in its place. Empty: the root is drawn with its polygon.
  std::vector<vlm::Coord> centreDisc;
  std::uint32_t discNode = UINT32_MAX;

  // --- The labels ---------------------------------------------------------------------------
  // Sector labels in pre-order, then the centre lines (root name, then the total).
  std::vector<PlacedLabel> labels;

  // --- Around the rings ---------------------------------------------------------------------
  std::vector<CaptionLine> titleLines;   // the title, if any
  std::vector<CaptionLine> captionLines; // what was left out
  // The legend (colours.legend, colours.entries), in the upper left corner, in rows 1.4 of its
  // font size apart; row k's middle is at legendTop + k * 1.4 em. Row 0: colours.legendTitle,
  // bold, starting at legendLeft. Categories: row 1 + i holds a 1 em square swatch at
  // legendLeft and entry i's text starting 1.4 em right of it. Scale: row 1 is a bar 1 em high
  // and legendBarEm wide from legendLeft, its fill running through the entries' colours evenly
  // spaced; row 2 holds the first entry's text starting at legendLeft and the last entry's text
  // ending at the bar's end.
  double legendTop = 0, legendLeft = 0; // layout units
  double legendFontPx = 0;
  double legendBarEm = 0;

  // --- Size and scale -----------------------------------------------------------------------
  double sizePx = 800; // the picture is sizePx × sizePx
  double half = 1;     // it shows [-half, half] × [-half, half] in layout units
  double scale = 400;  // output pixels per layout unit: sizePx / (2 * half)
  double reach = 1;    // how far the drawn sectors reach from the centre, layout units
  std::vector<RingRadii> rings; // inner and outer radius of each depth's ring, layout units
  std::size_t visibleDepths = 0; // rings from this depth outward are too thin to be seen

  bool drawn(std::uint32_t id) const {
    return state[id] == SectorState::Separated || state[id] == SectorState::Whole || state[id] == SectorState::Plain;
  }
  // What a back end draws for a node: its polygon, or the centre disc.
  const std::vector<vlm::Coord>& outline(const vlm::CoordVectorProperty& polygons, std::uint32_t id) const {
    return id == discNode ? centreDisc : polygons.getNodeValue(vlm::node(id));
  }
  double px(double layoutUnits) const { return layoutUnits * scale; }
  double units(double pixels) const { return pixels / scale; }
};

// The picture of a laid-out tree, its labels fitted with those widths. The index must be of
// the tree's graph.
Picture planPicture(const InputTree& tree, const TreeOrder& index, const PictureOptions& options, TextWidths& widths);

// What people are shown as a node's weight: the input's own weights summed (once the layout
// has run), else the weight property.
double shownWeight(const InputTree& tree, std::uint32_t id);

// The layout's angle (radians, -pi/2 straight up, clockwise on screen) of a share of the circle.
double shareAngle(double share);

} // namespace petalon
