#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "engine/picture/ColourSchemes.h"
#include "engine/picture/PictureTheme.h"
#include "engine/tree/InputTree.h"

namespace petalon {

struct HtmlOptions {
  std::string title; // the page's title; the root's name when empty
  bool equalThickness = false; // the rings as the layout ran: equal thickness or equal area
  double minFontPx = 8;           // no label is set smaller
  std::string colorBy = "branch"; // as the pictures take it (colourSectors)
  unsigned threads = 1;            // for the base64 block and the names; the page is the same with any
  ColourSchemes schemes;           // the palette and scale of the colour rule
  std::optional<Theme> theme;      // the page's first theme; none: the system's
};

// Writes the explorer: one self-contained HTML page that draws the laid-out tree on a canvas and
// zooms through it (its script and style, from engine/explorer/, are built into the command).
// The tree is embedded compactly: child counts, colours and leaf weights in one base64 block,
// the names in one text; the page derives angles from the weights by the layout's arithmetic.
void writeHtml(std::ostream& out, const InputTree& tree, const HtmlOptions& options);

// Writes the page's data without the page, for <petalon-sunburst src="..."> (an .explorer.bin
// file): the line "petalon-explorer-data", the page's meta data (JSON) on one line, its blob,
// then its names' text.
void writeExplorerData(std::ostream& out, const InputTree& tree, const HtmlOptions& options);

} // namespace petalon
