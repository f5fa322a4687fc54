#include "engine/picture/SectorColours.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "engine/io/InputError.h"
#include "engine/text/NumberFormat.h"
#include "engine/io/ParallelFor.h"
#include "engine/picture/SectorPalette.h"

namespace petalon {

namespace {

Rgb noValueFill() { return SectorPalette::fromLch(NO_VALUE_LIGHTNESS, 0.0, 0.0); }
Rgb otherValuesFill() { return SectorPalette::fromLch(OTHER_VALUES_LIGHTNESS, 0.0, 0.0); }

// From light yellow-green for the smallest value to deep blue for the largest: lightness
// falls steadily, so the order reads without the legend and survives grey-scale printing.
Rgb scaleColour(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return SectorPalette::fromLch(94.0 - 62.0 * t, 38.0 + 10.0 * std::sin(t * 3.14159), 100.0 + 170.0 * t);
}

// Twelve hues round the circle at alternating lightness, so that neighbours in the legend
// also differ in brightness.
Rgb categoryColour(std::size_t k) {
  return SectorPalette::fromLch(k % 2 == 0 ? 62.0 : 78.0, k % 2 == 0 ? 52.0 : 42.0, 30.0 + 30.0 * static_cast<double>(k));
}

// The step of the scale for t in [0, 1]; anything else, NaN included, is held to its ends.
std::size_t scaleStep(double t) {
  if (!(t > 0)) return 0;
  if (!(t < 1)) return SCALE_STEPS - 1;
  return static_cast<std::size_t>(std::lround(t * (SCALE_STEPS - 1)));
}

void colourByBranch(SectorColouring& c, const TreeOrder& index, const std::vector<SectorShare>& shares, unsigned threads,
                    Palette scheme) {
  const SectorPalette palette;
  const std::uint32_t root = index.root();
  // A first-level branch is a stretch of the pre-order, from its own node to the next one's:
  // where each starts is all a chunk needs to know which branch its nodes are in.
  const std::vector<std::uint32_t>& order = index.preorder();
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (index.parent(order[i]) == root) starts.push_back(i);
  forEachChunk(order.size(), 16384, threads, [&](std::size_t begin, std::size_t end) {
    // The branches that start up to `begin`; the last of them holds it.
    std::size_t entered = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin());
    for (std::size_t i = begin; i < end; ++i) {
      if (entered < starts.size() && starts[entered] == i) ++entered;
      const std::uint32_t id = order[i];
      if (id == root) continue;
      const std::size_t branch = entered - 1;
      const SectorShare& first = shares[order[starts[branch]]];
      c.fills[id] = scheme == Palette::Default ? palette.sectorFill(index.depth(id), branch, starts.size(), first, shares[id])
                                               : branchFill(scheme, index.depth(id), branch, starts.size(), first, shares[id]);
    }
  });
}

void colourByDepth(SectorColouring& c, const TreeOrder& index, Palette scheme) {
  const SectorPalette palette;
  for (std::uint32_t id : index.preorder()) {
    if (id == index.root()) continue;
    const unsigned depth = index.depth(id);
    c.fills[id] = scheme == Palette::Default ? palette.fill(1, SectorPalette::branchHue(0, 1) + GOLDEN_ANGLE * (depth - 1))
                                             : categoryFill(scheme, depth - 1);
  }
}

void colourByNumber(SectorColouring& c, const TreeOrder& index, const vlm::DoubleProperty& field, const WeightUnit& unit,
                    ColourScale scale) {
  const auto scaleColour = [scale](double t) { return scale == ColourScale::Default ? petalon::scaleColour(t) : scaleFill(scale, t); };
  double low = HUGE_VAL, high = -HUGE_VAL;
  for (std::uint32_t id : index.preorder()) {
    if (id == index.root()) continue;
    const double v = field.getNodeValue(vlm::node(id));
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  if (low > high) {
    for (std::uint32_t id : index.preorder()) c.fills[id] = noValueFill();
    return;
  }
  std::vector<Rgb> steps(SCALE_STEPS);
  for (std::size_t i = 0; i < SCALE_STEPS; ++i) steps[i] = scaleColour(static_cast<double>(i) / (SCALE_STEPS - 1));
  // Finite values may lie further apart than the largest double (-1e308 and 1e308): their
  // halves never do. Halving loses the smallest subnormals, so only then.
  const bool halved = !std::isfinite(high - low);
  const double scaledLow = halved ? low / 2 : low, span = halved ? high / 2 - low / 2 : high - low;
  for (std::uint32_t id : index.preorder()) {
    const double v = field.getNodeValue(vlm::node(id));
    if (!std::isfinite(v)) {
      c.fills[id] = noValueFill();
      continue;
    }
    c.fills[id] = steps[scaleStep(span > 0 ? ((halved ? v / 2 : v) - scaledLow) / span : 0.5)];
  }
  c.legend = SectorColouring::Legend::Scale;
  for (std::size_t i = 0; i < LEGEND_STOPS; ++i) {
    const double t = span > 0 ? static_cast<double>(i) / (LEGEND_STOPS - 1) : 0.5;
    c.entries.push_back({scaleColour(t), i == 0 ? weightText(low, unit) : i + 1 == LEGEND_STOPS ? weightText(high, unit) : ""});
  }
}

void colourByText(SectorColouring& c, const TreeOrder& index, const vlm::StringProperty& field, Palette scheme) {
  const auto categoryColour = [scheme](std::size_t k) {
    return scheme == Palette::Default ? petalon::categoryColour(k) : categoryFill(scheme, k);
  };
  // Values by first appearance, with their counts; ties in frequency keep that order.
  std::unordered_map<std::string_view, std::uint32_t> slot;
  std::vector<std::pair<std::string_view, std::size_t>> counts;
  std::vector<std::uint32_t> valueOf(index.idCount(), UINT32_MAX);
  for (std::uint32_t id : index.preorder()) {
    if (id == index.root()) continue;
    const std::string& v = field.getNodeValue(vlm::node(id));
    if (v.empty()) continue;
    auto [it, added] = slot.try_emplace(v, static_cast<std::uint32_t>(counts.size()));
    if (added) counts.push_back({v, 0});
    ++counts[it->second].second;
    valueOf[id] = it->second;
  }
  std::vector<std::uint32_t> byFrequency(counts.size());
  for (std::uint32_t k = 0; k < byFrequency.size(); ++k) byFrequency[k] = k;
  std::stable_sort(byFrequency.begin(), byFrequency.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return counts[a].second > counts[b].second; });
  std::vector<Rgb> colourOfValue(counts.size(), otherValuesFill());
  const std::size_t shown = std::min(scheme == Palette::Default ? MAX_CATEGORIES : categoryCount(scheme), counts.size());
  c.legend = SectorColouring::Legend::Categories;
  for (std::size_t rank = 0; rank < shown; ++rank) {
    colourOfValue[byFrequency[rank]] = categoryColour(rank);
    c.entries.push_back({categoryColour(rank), std::string(counts[byFrequency[rank]].first)});
  }
  if (counts.size() > shown) {
    const std::size_t rest = counts.size() - shown;
    char buf[MAX_NUMBER_CHARS];
    c.entries.push_back({otherValuesFill(), std::string(buf, formatUnsigned(buf, rest)) + (rest == 1 ? " other value" : " other values")});
  }
  for (std::uint32_t id : index.preorder())
    c.fills[id] = valueOf[id] == UINT32_MAX ? noValueFill() : colourOfValue[valueOf[id]];
}

} // namespace

SectorColouring colourSectors(const InputTree& tree, const TreeOrder& index, const std::vector<SectorShare>& shares,
                              const std::string& colorBy, unsigned threads, const ColourSchemes& schemes) {
  SectorColouring c;
  c.fills.assign(index.idCount(), Rgb{});
  const std::uint32_t root = index.root();
  if (root == TreeOrder::NONE) return c;
  if (colorBy.empty() || colorBy == "branch") {
    colourByBranch(c, index, shares, threads, schemes.palette);
  } else if (colorBy == "depth") {
    colourByDepth(c, index, schemes.palette);
  } else {
    const vlm::PropertyInterface* field = tree.graph->lookupProperty(colorBy);
    if (const auto* numbers = dynamic_cast<const vlm::DoubleProperty*>(field)) {
      // The weights are shown in their unit (a directory's are byte counts).
      colourByNumber(c, index, *numbers, numbers == tree.weights ? tree.unit : PLAIN_NUMBERS, schemes.scale);
    } else if (const auto* texts = dynamic_cast<const vlm::StringProperty*>(field)) {
      colourByText(c, index, *texts, schemes.palette);
    } else {
      throw InputError(tree.source + ": --color-by " + colorBy + ": the input has no field of that name" +
                       (field ? " that holds numbers or text" : ""));
    }
    c.legendTitle = colorBy;
  }
  c.fills[root] = SectorPalette::rootFill();
  return c;
}

} // namespace petalon
