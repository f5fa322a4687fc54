#pragma once

#include <string>
#include <vector>

#include "engine/tree/InputTree.h"
#include "engine/picture/ColourSchemes.h"
#include "engine/picture/Rgb.h"
#include "engine/picture/SectorShare.h"
#include "engine/tree/TreeOrder.h"

namespace petalon {

// One row of the legend: a colour and what it stands for.
struct LegendEntry {
  Rgb colour;
  std::string text;
};

// The fill of every sector and the legend that explains them.
struct SectorColouring {
  enum class Legend : std::uint8_t {
    None,       // branch and depth colours explain themselves
    Scale,      // a numeric field: entries are colour stops evenly spaced from the minimum (its
                // text the minimum) to the maximum (its text the maximum); inner stops have no text
    Categories, // a text field: the most frequent values, most frequent first, then the rest
  };
  std::vector<Rgb> fills; // by node id; nodes the root does not reach keep black
  Legend legend = Legend::None;
  std::vector<LegendEntry> entries;
  std::string legendTitle; // the field's name
};

inline constexpr std::size_t MAX_CATEGORIES = 12;
// Colours by depth turn by this many degrees a ring.
inline constexpr double GOLDEN_ANGLE = 137.50776405003785;
// A numeric field's scale: this many colours from the smallest value to the largest, and this
// many stops of them in the legend.
inline constexpr std::size_t SCALE_STEPS = 256;
inline constexpr std::size_t LEGEND_STOPS = 8;
// The light greys (CIE L*) of nodes without a value and of the values beyond the categories.
inline constexpr double NO_VALUE_LIGHTNESS = 93, OTHER_VALUES_LIGHTNESS = 78;

// The colour rule, without drawing anything (the HTML explorer paints with the same fills):
// "branch" gives every first-level branch its hue (SectorPalette), "depth" every ring its own;
// any other name is a field the reader kept as a property of that name: a DoubleProperty gets
// a sequential scale from its smallest to its largest finite value, a StringProperty a palette
// of its MAX_CATEGORIES most frequent values and one grey for all others. Nodes without a value
// (not finite, or empty text) are light grey; the root is always the neutral ring. Throws
// InputError when the tree has no such field. The fills are the same on any number of threads.
// The schemes choose the palette (branches, depths, categories; as many categories as it has
// colours) and the scale.
SectorColouring colourSectors(const InputTree& tree, const TreeOrder& index, const std::vector<SectorShare>& shares,
                              const std::string& colorBy, unsigned threads = 1, const ColourSchemes& schemes = {});

} // namespace petalon
