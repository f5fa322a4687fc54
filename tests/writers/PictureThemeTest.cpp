// Every text of a picture reads against what is behind it, in both themes and with every
// palette and scale: a contrast of at least 4.5:1 (WCAG's measure).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/picture/ColourSchemes.h"
#include "engine/picture/LabelPolicy.h"
#include "engine/picture/PictureTheme.h"
#include "engine/picture/SectorColours.h"
#include "engine/picture/SectorPalette.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

// Undoes the sRGB curve of each channel to get linear light, then adds the channels by how bright
// the eye sees them. The weights sum to 1, so black gives 0 and white 1.
double luminance(Rgb c) {
  const auto linear = [](std::uint8_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The lighter colour goes on top, so the order of the arguments doesn't matter. Black and white
// give 1.05 / 0.05 = 21, two equal colours give 1.
double contrast(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string hex(Rgb c) {
  const HexColour h = hexOf(c);
  return std::string(h.data(), h.size());
}

TEST(PictureTheme, TextsAroundTheDataContrastWithTheirBackground) {
  EXPECT_EQ(LIGHT_THEME.root, SectorPalette::rootFill()) << "the light theme keeps the pictures as they were";
  for (const PictureTheme* theme : {&LIGHT_THEME, &DARK_THEME}) {
    for (const Rgb text : {theme->text, theme->caption})
      EXPECT_GE(contrast(text, theme->background), 4.5) << hex(text) << " on " << hex(theme->background);
    for (const Rgb text : {theme->text, theme->total})
      EXPECT_GE(contrast(text, theme->root), 4.5) << hex(text) << " on the root's " << hex(theme->root);
  }
  EXPECT_EQ(pictureTheme(Theme::Dark).background, DARK_THEME.background);
  // With a capital D the name must not find a theme.
  EXPECT_FALSE(themeNamed("Dark"));
}

// Labels take their colour from the fill they stand on: whatever the palette or scale gives.
TEST(PictureTheme, LabelsContrastWithEveryFillOfEveryScheme) {
  std::vector<Rgb> fills;
  const SectorPalette palette;
  for (unsigned depth = 1; depth <= 9; ++depth)
    for (int hue = 0; hue < 360; hue += 3) fills.push_back(palette.fill(depth, hue));
  const SectorShare whole{0, 1};
  for (const Palette p : {Palette::OkabeIto, Palette::Grey}) {
    for (std::size_t k = 0; k < categoryCount(p); ++k) fills.push_back(categoryFill(p, k));
    // Each position is passed as a share of no width. Steps of 0.25 are exact in binary, so the
    // loop does reach 1.
    for (unsigned depth = 1; depth <= 9; ++depth)
      for (std::size_t branch = 0; branch < 9; ++branch)
        for (double at = 0; at <= 1; at += 0.25) fills.push_back(branchFill(p, depth, branch, 9, whole, {at, at}));
  }
  // 257 positions, both ends of the scale included.
  for (const ColourScale s : {ColourScale::Blues, ColourScale::Viridis, ColourScale::Greys})
    for (int i = 0; i <= 256; ++i) fills.push_back(scaleFill(s, i / 256.0));
  // The default scale and categories, as the colour rule makes them from a field.
  std::vector<int> parents{-1};
  for (int i = 0; i < 257; ++i) parents.push_back(0);
  InputTree tree = writertest::makeTree(parents, std::vector<std::string>(parents.size(), "n"), std::vector<double>(parents.size(), 1.0));
  auto* age = tree.graph->getLocalProperty<vlm::DoubleProperty>("age");
  auto* kind = tree.graph->getLocalProperty<vlm::StringProperty>("kind");
  // Node 0 is the root and gets no value. The leaves get the ages 1 to 257 and thirteen different
  // texts, k0 to k12.
  for (unsigned i = 1; i < parents.size(); ++i) {
    age->setNodeValue(vlm::node(i), i);
    kind->setNodeValue(vlm::node(i), "k" + std::to_string(i % 13));
  }
  const TreeIndex index(*tree.graph);
  const std::vector<SectorShare> shares = sectorShares(index, *tree.weights);
  for (const char* by : {"age", "kind"})
    for (const ColourSchemes schemes : {ColourSchemes{}, ColourSchemes{Palette::OkabeIto, ColourScale::Viridis}}) {
      const SectorColouring c = colourSectors(tree, index, shares, by, 1, schemes);
      // Skips the root's fill: the texts on the root are checked against the theme in the test
      // above.
      fills.insert(fills.end(), c.fills.begin() + 1, c.fills.end());
    }
  // The greys go through every step from black to white, so they include the fills around the
  // point where the text colour has to change from light to dark.
  for (int grey = 0; grey <= 255; ++grey) fills.push_back(Rgb{std::uint8_t(grey), std::uint8_t(grey), std::uint8_t(grey)});
  for (const Rgb fill : fills) {
    EXPECT_GE(contrast(textColourOn(fill), fill), 4.5) << hex(textColourOn(fill)) << " on " << hex(fill);
    // Stops at the first bad fill, since EXPECT_GE alone would go on and report every one of them.
    if (HasFailure()) return;
  }
}

} // namespace
