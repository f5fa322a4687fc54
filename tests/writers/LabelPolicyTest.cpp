// The label policy on laid-out trees built to hit each rule: what text is placed, of which kind
// and at what size in output pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "engine/picture/Picture.h"
#include "tests/writers/WriterTestSupport.h"

using namespace petalon;

namespace {

constexpr std::string_view ELLIPSIS_TEXT = "\u2026";
const std::string MOZART = "Wolfgang Amadeus Mozart";

struct Drawn {
  InputTree tree;
  std::optional<TreeIndex> index;
  Picture picture;
};

Drawn draw(std::string_view json, const PictureOptions& options = {}) {
  Drawn d;
  d.tree = writertest::layOut(json);
  d.index.emplace(*d.tree.graph);
  EstimatedWidths widths;
  d.picture = planPicture(d.tree, *d.index, options, widths);
  return d;
}

// The label of that kind of the node of that name, or null.
const PlacedLabel* labelOf(const Drawn& d, std::string_view name, LabelKind kind) {
  for (const PlacedLabel& l : d.picture.labels)
    if (l.kind == kind && d.tree.names->getNodeValue(vlm::node(l.node)) == name) return &l;
  return nullptr;
}

bool validUtf8Prefix(std::string_view prefix, std::string_view whole) {
  if (whole.substr(0, prefix.size()) != prefix) return false;
  // Cut before a lead byte, never inside a character.
  return prefix.size() == whole.size() || (static_cast<unsigned char>(whole[prefix.size()]) & 0xC0) != 0x80;
}

std::size_t characters(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Five leagues of eight clubs with one squad each: the league ring is one of three.
std::string leagues() {
  const char* names[] = {"English Premier League", "Deutsche Bundesliga", "Österreichische Bundesliga", "Serie A", "Ligue 1"};
  const int weights[] = {30, 24, 18, 16, 12};
  std::string json = R"({"name":"Football","children":[)";
  for (int k = 0; k < 5; ++k) {
    json += std::string(k ? "," : "") + R"({"name":")" + names[k] + R"(","children":[)";
    for (int c = 0; c < 8; ++c)
      json += std::string(c ? "," : "") + R"({"name":"club )" + std::to_string(c) + R"(","children":[{"name":"squad","size":)" +
              std::to_string(weights[k]) + "}]}";
    json += "]}";
  }
  return json + "]}";
}

// A folder of 40 equal files on the outer ring, next to a big file.
std::string narrowLeaves() {
  std::string json = R"({"name":"music","children":[{"name":"album","children":[)";
  for (int i = 0; i < 40; ++i) json += std::string(i ? "," : "") + R"({"name":"track-)" + std::to_string(i) + R"(.flac","size":1})";
  return json + R"(]},{"name":"big.iso","size":40}]})";
}

enum class Expect {
  Whole,     // the whole name, at the floor or above
  Shortened, // the name's first three or more characters and "…", at the floor
  Shown,     // either of these
  Nothing,   // no label
};

TEST(LabelPolicy, TableOfTreesHittingEachRule) {
  const std::string football = leagues(), music = narrowLeaves();
  const std::string longRootName = "Bundesministerium der Finanzen und für Haushaltsangelegenheiten";
  const std::string longRoot = R"({"name":")" + longRootName + R"(","children":[{"name":"a","size":3},{"name":"b","size":2}]})";
  // A budget whose second-largest part spans 114 degrees.
  const std::string budget = R"({"name":"budget","children":[{"name":"Social security and welfare","size":50},
      {"name":"Health care and medical research","size":31.7},{"name":"Defence","size":10},{"name":"Other","size":8.3}]})";
  const std::string tiny = R"({"name":"r","children":[{"name":"huge","size":995},{"name":"sliver","size":5}]})";
  const struct {
    const char* rule;
    const std::string& json;
    double sizePx;
    std::string name;
    LabelKind kind;
    Expect expect;
  } cases[] = {
      {"long names on big sectors are set smaller", football, 800, "English Premier League", LabelKind::Arc, Expect::Whole},
      {"long names on big sectors are set smaller", football, 800, "Deutsche Bundesliga", LabelKind::Arc, Expect::Whole},
      {"long names on big sectors are set smaller", football, 800, "Österreichische Bundesliga", LabelKind::Arc, Expect::Whole},
      {"short names keep their size", football, 800, "Serie A", LabelKind::Arc, Expect::Whole},
      {"a smaller picture shortens rather than drops", football, 300, "Österreichische Bundesliga", LabelKind::Arc, Expect::Shortened},
      {"a big sector of a budget is labelled", budget, 800, "Health care and medical research", LabelKind::Arc, Expect::Whole},
      {"a long root name stands in the centre", longRoot, 800, longRootName, LabelKind::Centre, Expect::Whole},
      {"a long root name is shortened in a small centre", longRoot, 300, longRootName, LabelKind::Centre, Expect::Shortened},
      {"the root has no ring label", longRoot, 800, longRootName, LabelKind::Arc, Expect::Nothing},
      {"narrow leaves get radial labels", music, 800, "track-0.flac", LabelKind::Radial, Expect::Shown},
      {"narrow leaves get radial labels", music, 800, "track-39.flac", LabelKind::Radial, Expect::Shown},
      {"narrow leaves get radial labels", music, 800, "track-20.flac", LabelKind::Radial, Expect::Shown},
      {"a wide leaf keeps its arc", music, 800, "big.iso", LabelKind::Arc, Expect::Whole},
      {"a sector too narrow for the floor has none", tiny, 800, "sliver", LabelKind::Radial, Expect::Nothing},
      {"a sector too narrow for the floor has none", tiny, 800, "sliver", LabelKind::Arc, Expect::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + ": " + c.name + " at " + std::to_string(c.sizePx) + " px");
    PictureOptions options;
    options.sizePx = c.sizePx;
    const Drawn d = draw(c.json, options);
    for (const PlacedLabel& l : d.picture.labels) {
      EXPECT_GE(l.fontPx, options.minFontPx) << l.text;
      EXPECT_LE(l.fontPx, std::max(options.minFontPx, c.sizePx * MAX_FONT_SHARE) + 1e-9) << l.text;
    }
    const PlacedLabel* label = labelOf(d, c.name, c.kind);
    if (c.expect == Expect::Nothing) {
      EXPECT_FALSE(label) << label->text;
      continue;
    }
    ASSERT_TRUE(label);
    const bool whole = label->text == c.name;
    EXPECT_EQ(label->shortened, !whole);
    if (c.expect == Expect::Whole) {
      EXPECT_TRUE(whole) << label->text;
    }
    if (c.expect == Expect::Shortened) {
      EXPECT_FALSE(whole) << label->text;
    }
    if (!whole) {
      const std::string_view text = label->text;
      ASSERT_GT(text.size(), ELLIPSIS_TEXT.size());
      EXPECT_EQ(text.substr(text.size() - ELLIPSIS_TEXT.size()), ELLIPSIS_TEXT) << text;
      const std::string_view kept = text.substr(0, text.size() - ELLIPSIS_TEXT.size());
      EXPECT_TRUE(validUtf8Prefix(kept, c.name)) << text;
      EXPECT_GE(characters(kept), 3u) << text;
      EXPECT_NE(kept.back(), ' ') << text;
      EXPECT_DOUBLE_EQ(label->fontPx, options.minFontPx) << "shortened only at the floor";
    }
    if (c.kind == LabelKind::Radial) {
      EXPECT_LE(std::fabs(label->rotation), std::numbers::pi / 2 + 1e-9) << "upright";
      EXPECT_EQ(label->flipped, label->x < 0) << "reads outward on the right, inward on the left";
    }
    if (c.kind == LabelKind::Arc) {
      EXPECT_EQ(label->flipped, label->y > 0) << "turned round below the centre";
    }
  }
}

TEST(LabelPolicy, CentreShowsTheRootNameAndTheTotalSizedToTheCentre) {
  const Drawn d = draw(R"({"name":"home","children":[{"name":"a","size":1500},{"name":"b","size":500}]})");
  const PlacedLabel* name = labelOf(d, "home", LabelKind::Centre);
  const PlacedLabel* total = labelOf(d, "home", LabelKind::CentreTotal);
  ASSERT_TRUE(name);
  ASSERT_TRUE(total);
  EXPECT_EQ(name->text, "home");
  EXPECT_NE(total->text.find('2'), std::string::npos) << total->text;
  EXPECT_GT(name->fontPx, 12);
  EXPECT_LT(name->y, 0);
  EXPECT_GT(total->y, 0);
  // Both lines lie inside the disc the root's ring encloses.
  const double disc = d.picture.px(d.picture.rings[0].outer);
  EXPECT_LT(d.picture.px(std::fabs(name->y)) + name->fontPx, disc);
  EXPECT_LT(d.picture.px(std::fabs(total->y)) + total->fontPx, disc);
}

// Every code point half a font size wide, the ellipsis too: a cut by code points would keep
// one more of them than fits whole characters.
class CodePointWidths final : public TextWidths {
public:
  int measured = 0;

protected:
  double measure(std::string_view text, bool, bool) override {
    ++measured;
    double em = 0;
    for (unsigned char c : text) em += (c & 0xC0) != 0x80 ? 0.5 : 0;
    return em;
  }
};

TEST(LabelPolicy, NamesAreCutAfterWholeCharactersAndRightToLeftOnesSaySo) {
  const std::string flags = "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9\U0001F1EA\U0001F1F8\U0001F1EB\U0001F1EE";
  const struct {
    std::string name;
    double roomPx;
    std::optional<std::string> text; // at the 8 px floor
    bool rightToLeft;
  } cases[] = {
      {"Premier League", 40, "Premier L\u2026", false},
      {"Premier League", 36, "Premier\u2026", false}, // no space before the ellipsis
      {"Cafe\u0301 Noir", 22, "Caf\u2026", false},     // not "Cafe…", its accent dropped
      {"\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD", 32,
       "\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\U0001F44D\U0001F3FD\u2026", false}, // nor a thumb without its tone
      {flags, 32, flags.substr(0, 24) + "\u2026", false},                                 // nor half a flag
      {"e\u0301e\u0301e\u0301e\u0301e\u0301", 20, std::nullopt, false},                // two characters are too few
      {"\u05D3\u05D5\u05D7 \u05E9\u05E0\u05EA\u05D9 2024", 28, "\u05D3\u05D5\u05D7 \u05E9\u05E0\u2026", true},
  };
  for (const auto& c : cases) {
    CodePointWidths widths;
    const auto fitted = fitText(c.name, c.roomPx, 16, 8, widths);
    ASSERT_EQ(fitted.has_value(), c.text.has_value()) << c.name;
    if (!fitted) continue;
    EXPECT_EQ(fitted->text, *c.text) << c.name;
    EXPECT_TRUE(fitted->shortened);
    EXPECT_EQ(fitted->fontPx, 8);
    EXPECT_EQ(fitted->rightToLeft, c.rightToLeft) << c.name;
  }
  // Widths are measured once per text, weight and direction.
  CodePointWidths widths;
  EXPECT_EQ(widths.advance("abc"), 1.5);
  EXPECT_EQ(widths.advance("abc"), 1.5);
  EXPECT_EQ(widths.advance("abc", true), 1.5);
  EXPECT_EQ(widths.measured, 2);
}

// The three-character limit: grow the picture until the sector is first labelled. The first
// label is exactly three characters and "…" at the floor; a picture a little smaller has none.
TEST(LabelPolicy, ThreeCharactersAndTheEllipsisAreTheLimit) {
  const struct {
    const char* json;
    LabelKind kind;
    double minFont;
  } cases[] = {
      // A little wider than deep at any size: an arc, whose length runs out before its
      // thickness does.
      {R"({"name":"r","children":[{"name":"big","size":95.22},{"name":"Wolfgang Amadeus Mozart","size":4.78}]})", LabelKind::Arc, 8},
      // A little narrower than deep: radial, the ring's thickness runs out first.
      {R"({"name":"r","children":[{"name":"big","size":96.81},{"name":"Wolfgang Amadeus Mozart","size":3.19}]})", LabelKind::Radial, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto labelAt = [&](double size) -> std::optional<PlacedLabel> {
      PictureOptions options;
      options.sizePx = size;
      options.minFontPx = c.minFont;
      const Drawn d = draw(c.json, options);
      if (const PlacedLabel* l = labelOf(d, MOZART, c.kind)) return *l;
      return std::nullopt;
    };
    double low = 16, high = 4000; // no label at low, one at high
    ASSERT_FALSE(labelAt(low));
    ASSERT_TRUE(labelAt(high));
    while (high - low > 0.01) {
      const double mid = (low + high) / 2;
      (labelAt(mid) ? high : low) = mid;
    }
    const auto first = labelAt(high);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "Wol\u2026");
    EXPECT_DOUBLE_EQ(first->fontPx, c.minFont);
    EXPECT_FALSE(labelAt(low));
    EXPECT_FALSE(labelAt(high * 0.97));
  }
}

} // namespace
