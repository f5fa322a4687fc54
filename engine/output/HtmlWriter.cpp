#include "engine/output/HtmlWriter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/explorer/ExplorerAssets.h" // generated from engine/explorer/ by the build
#include "engine/text/NumberFormat.h"
#include "engine/io/OrderedChunks.h"
#include "engine/io/OutputBuffer.h"
#include "engine/picture/SectorColours.h"
#include "engine/picture/SectorShare.h"
#include "engine/text/TextEscape.h"
#include "engine/tree/LayoutFields.h"
#include "engine/tree/TreeOrder.h"

namespace petalon {

namespace {

// Whole numbers up to 2^53 travel as variable-length integers: a byte or three for typical sizes.
constexpr double MAX_EXACT_INTEGER = 9007199254740992.0;
// The first line of an .explorer.bin file (engine/explorer/src/data.js reads it).
constexpr std::string_view EXPLORER_DATA_MAGIC = "petalon-explorer-data\n";

void appendVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Base64 of a whole block, in pieces of 3 * 2^14 bytes formatted on `threads` threads: each piece but
// the last is a whole number of 3-byte groups, so the pieces' texts join into the block's.
void appendBase64(OutputBuffer& ob, std::string_view bytes, unsigned threads) {
  static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr std::size_t PIECE = 3 << 14;
  const auto encode = [&](std::size_t firstPiece, std::size_t endPiece, OutputBuffer& into) {
    for (std::size_t piece = firstPiece; piece < endPiece; ++piece) {
      const std::size_t from = piece * PIECE;
      const std::size_t n = std::min(PIECE, bytes.size() - from);
      char* p = into.reserve((n + 2) / 3 * 4);
      const auto* s = reinterpret_cast<const unsigned char*>(bytes.data() + from);
      std::size_t i = 0;
      for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t(s[i]) << 16) | (std::uint32_t(s[i + 1]) << 8) | s[i + 2];
        *p++ = DIGITS[v >> 18];
        *p++ = DIGITS[(v >> 12) & 63];
        *p++ = DIGITS[(v >> 6) & 63];
        *p++ = DIGITS[v & 63];
      }
      if (i < n) {
        const std::uint32_t v = (std::uint32_t(s[i]) << 16) | (i + 1 < n ? std::uint32_t(s[i + 1]) << 8 : 0);
        *p++ = DIGITS[v >> 18];
        *p++ = DIGITS[(v >> 12) & 63];
        *p++ = i + 1 < n ? DIGITS[(v >> 6) & 63] : '=';
        *p++ = '=';
      }
      into.commit(p);
    }
  };
  formatInOrder((bytes.size() + PIECE - 1) / PIECE, 1, threads, encode, ob);
}

// A name as one line of the page's name text (see engine/explorer/data.js): nothing in it
// may end the line or the script element.
void appendNameLine(std::string& out, std::string_view name) {
  for (char c : name) {
    switch (c) {
    case '\\': out += "\\b"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '<': out += "\\l"; break;
    case '\0': out += "\\0"; break;
    default: out += c;
    }
  }
}

// JSON inside a <script> element: "<" escaped too, so that no text can close the element.
void appendScriptJson(std::string& out, std::string_view s) {
  std::string escaped;
  appendJsonEscaped(escaped, s);
  for (char c : escaped) {
    if (c == '<') out += "\\u003c";
    else out += c;
  }
}

void appendHtmlText(std::string& out, std::string_view s) { appendXmlEscaped(out, s); }

// The sectors' colours as the pictures have them (colourSectors): one table of the distinct
// colours and an index per node in pre-order.
struct PageColours {
  std::vector<HexColour> table;
  std::vector<std::uint16_t> index;
  std::string legend; // JSON: null, or {"title":...,"kind":...,"entries":[["#rrggbb","text"],...]}
};

PageColours chooseColours(const InputTree& tree, const TreeOrder& index, const std::vector<SectorShare>& shares,
                          const std::string& colorBy, unsigned threads, const ColourSchemes& schemes) {
  const SectorColouring colouring = colourSectors(tree, index, shares, colorBy, threads, schemes);
  PageColours colours;
  std::unordered_map<std::uint32_t, std::uint16_t> seen;
  colours.index.reserve(index.preorder().size());
  for (std::uint32_t id : index.preorder()) {
    // A gap (--branch-values total) in the page's background colour: its ring stays empty.
    const Rgb c = tree.isGap(id) ? Rgb{255, 255, 255} : colouring.fills[id];
    const std::uint32_t key = (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
    auto [it, fresh] = seen.try_emplace(key, static_cast<std::uint16_t>(colours.table.size()));
    if (fresh) colours.table.push_back(hexOf(c));
    colours.index.push_back(it->second);
  }
  if (colouring.legend == SectorColouring::Legend::None) {
    colours.legend = "null";
    return colours;
  }
  colours.legend = "{\"title\":\"";
  appendScriptJson(colours.legend, colouring.legendTitle);
  colours.legend += colouring.legend == SectorColouring::Legend::Scale ? "\",\"kind\":\"scale\"" : "\",\"kind\":\"categories\"";
  colours.legend += ",\"entries\":[";
  for (std::size_t i = 0; i < colouring.entries.size(); ++i) {
    if (i > 0) colours.legend += ',';
    const HexColour hex = hexOf(colouring.entries[i].colour);
    colours.legend += "[\"";
    colours.legend.append(hex.data(), hex.size());
    colours.legend += "\",\"";
    appendScriptJson(colours.legend, colouring.entries[i].text);
    colours.legend += "\"]";
  }
  colours.legend += "]}";
  return colours;
}

// The blob's sections, their places recorded in the page's meta data.
struct Blob {
  std::string bytes;
  std::string sections; // JSON members: "children":[offset,length],...
  void section(const char* name, std::size_t from) {
    char buf[MAX_NUMBER_CHARS];
    if (!sections.empty()) sections += ',';
    sections += '"';
    sections += name;
    sections += "\":[";
    sections.append(buf, formatUnsigned(buf, from));
    sections += ',';
    sections.append(buf, formatUnsigned(buf, bytes.size() - from));
    sections += ']';
  }
};

// The names in pre-order, one line each, formatted in chunks on `threads` threads.
template <typename NameOf>
void writeNames(OutputBuffer& ob, const std::vector<std::uint32_t>& order, const NameOf& nameOf, unsigned threads) {
  const auto lines = [&](std::size_t begin, std::size_t end, OutputBuffer& into) {
    std::string text;
    for (std::size_t i = begin; i < end; ++i) {
      if (i > 0) text += '\n';
      appendNameLine(text, nameOf(order[i]));
    }
    into << std::string_view(text);
  };
  formatInOrder(order.size(), 4096, threads, lines, ob);
}

// What the page shows of a tree, but its names: the meta data (JSON) and the blob.
struct PageData {
  std::string meta;
  Blob blob;
};

PageData pageData(const InputTree& tree, const TreeOrder& index, const HtmlOptions& options) {
  const std::vector<std::uint32_t>& order = index.preorder();
  // People see the input's own weights; the layout's (raised to a floor) only give the angles,
  // which the page derives from these by the same rule.
  const auto leafWeight = [&](std::uint32_t id) {
    if (id < tree.inputTotals.size()) return tree.inputTotals[id];
    const double w = tree.weights ? tree.weights->getNodeValue(vlm::node(id)) : 1.0;
    return w == layout::WEIGHT_FLOOR ? 0.0 : w; // no record of the input: a leaf at the floor weighed nothing
  };

  PageData data;
  Blob& blob = data.blob;
  PageColours colours;
  bool wholeWeights = true;
  if (!order.empty()) {
    {
      // The shares are only used for the colours here (the page computes the same angles
      // itself), so the colours come first: 16 bytes a node, gone before the blob is built.
      std::vector<SectorShare> shares;
      if (tree.weights) shares = sectorShares(index, *tree.weights);
      else shares.assign(index.idCount(), SectorShare{0, 1});
      colours = chooseColours(tree, index, shares, options.colorBy, options.threads, options.schemes);
    }

    std::vector<std::uint32_t> childCount(index.idCount(), 0);
    for (std::uint32_t id : order)
      if (id != index.root()) ++childCount[index.parent(id)];
    for (std::uint32_t id : order) {
      appendVarint(blob.bytes, childCount[id]);
      if (childCount[id] == 0) {
        const double w = leafWeight(id);
        if (!(w >= 0 && w <= MAX_EXACT_INTEGER && std::floor(w) == w)) wholeWeights = false;
      }
    }
    blob.section("children", 0);

    const bool wide = colours.table.size() > 256;
    std::size_t from = blob.bytes.size();
    for (std::uint16_t c : colours.index) {
      blob.bytes += static_cast<char>(c & 0xff);
      if (wide) blob.bytes += static_cast<char>(c >> 8);
    }
    blob.section("colors", from);

    from = blob.bytes.size();
    for (std::uint32_t id : order) {
      if (childCount[id] != 0) continue;
      const double w = leafWeight(id);
      if (wholeWeights) {
        appendVarint(blob.bytes, static_cast<std::uint64_t>(w));
      } else {
        std::uint64_t bits;
        std::memcpy(&bits, &w, sizeof bits);
        for (int b = 0; b < 8; ++b) blob.bytes += static_cast<char>((bits >> (8 * b)) & 0xff);
      }
    }
    blob.section("weights", from);
  }

  std::string& meta = data.meta;
  meta = "{\"format\":1,\"nodes\":";
  char buf[MAX_NUMBER_CHARS];
  meta.append(buf, formatUnsigned(buf, order.size()));
  meta += ",\"equalArea\":";
  meta += options.equalThickness ? "false" : "true";
  meta += ",\"fromDirectory\":";
  meta += tree.fromDirectory ? "true" : "false";
  if (tree.unit.isBytes()) {
    meta += ",\"unit\":{\"bytes\":";
    meta.append(buf, formatShortest(buf, tree.unit.bytes));
    meta += tree.unit.decimal ? ",\"decimal\":true}" : ",\"decimal\":false}";
  }
  if (options.theme) meta += *options.theme == Theme::Dark ? ",\"theme\":\"dark\"" : ",\"theme\":\"light\"";
  meta += ",\"weightKey\":\"";
  appendScriptJson(meta, tree.weightKey);
  meta += "\",\"title\":\"";
  appendScriptJson(meta, options.title);
  meta += "\",\"weights\":\"";
  meta += wholeWeights ? "varint" : "float64";
  meta += "\",\"palette\":[";
  for (std::size_t c = 0; c < colours.table.size(); ++c) {
    if (c > 0) meta += ',';
    meta += '"';
    meta.append(colours.table[c].data(), colours.table[c].size());
    meta += '"';
  }
  meta += "],\"legend\":";
  meta += colours.legend.empty() ? std::string("null") : colours.legend;
  meta += ",\"minFont\":";
  meta.append(buf, formatShortest(buf, options.minFontPx));
  meta += ",\"sections\":{";
  meta += blob.sections;
  meta += "}}";
  return data;
}

std::string_view nameOfNode(const InputTree& tree, std::uint32_t id) {
  return tree.names ? std::string_view(tree.names->getNodeValue(vlm::node(id))) : std::string_view();
}

} // namespace

void writeHtml(std::ostream& out, const InputTree& tree, const HtmlOptions& options) {
  const TreeOrder index(*tree.graph);
  const std::vector<std::uint32_t>& order = index.preorder();
  const auto nameOf = [&](std::uint32_t id) { return nameOfNode(tree, id); };
  const PageData data = pageData(tree, index, options);
  const std::string& meta = data.meta;
  const Blob& blob = data.blob;

  std::string title;
  if (!options.title.empty()) appendHtmlText(title, options.title);
  else if (!order.empty()) appendHtmlText(title, nameOf(index.root()));

  // The page's template with its places filled in: @TITLE@ @STYLE@ @META@ @DATA@ @NAMES@ @SCRIPT@.
  OutputBuffer ob(out);
  std::string_view page = explorer::PAGE;
  while (!page.empty()) {
    const std::size_t at = page.find('@');
    const std::size_t close = at == std::string_view::npos ? at : page.find('@', at + 1);
    if (close == std::string_view::npos) {
      ob << page;
      break;
    }
    ob << page.substr(0, at);
    const std::string_view place = page.substr(at + 1, close - at - 1);
    if (place == "TITLE") ob << std::string_view(title);
    else if (place == "STYLE") ob << explorer::STYLE;
    else if (place == "META") ob << std::string_view(meta);
    else if (place == "DATA") appendBase64(ob, blob.bytes, options.threads);
    else if (place == "NAMES") writeNames(ob, order, nameOf, options.threads);
    else if (place == "SCRIPT") ob << explorer::SCRIPT;
    else {
      ob << page.substr(at, close - at);
      page.remove_prefix(close);
      continue;
    }
    page.remove_prefix(close + 1);
  }
  ob.flush();
}

void writeExplorerData(std::ostream& out, const InputTree& tree, const HtmlOptions& options) {
  const TreeOrder index(*tree.graph);
  const PageData data = pageData(tree, index, options);
  OutputBuffer ob(out);
  ob << std::string_view(EXPLORER_DATA_MAGIC) << std::string_view(data.meta) << std::string_view("\n")
     << std::string_view(data.blob.bytes);
  writeNames(ob, index.preorder(), [&](std::uint32_t id) { return nameOfNode(tree, id); }, options.threads);
  ob.flush();
}

} // namespace petalon
