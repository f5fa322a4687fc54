// Characters as a reader sees them (extended grapheme clusters) and a line's direction: where
// names are cut and which way they are set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/Graphemes.h"

using namespace petalon;

namespace {

// graphemeEnds gives the byte offset just past each character, so every part runs from the
// previous end to this one. Bytes after the last end would be missing from the parts, and the
// comparison would show it.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end : graphemeEnds(text)) {
    parts.push_back(text.substr(start, end - start));
    start = end;
  }
  return parts;
}

} // namespace

TEST(Graphemes, CharactersKeepTheirMarksSequencesAndFlags) {
  using Parts = std::vector<std::string>;
  // Regional indicators pair up from the left, so five of them make two flags and one left over. A
  // byte that is not UTF-8 takes no mark: the accent after \xff is a part of its own.
  struct Case {
    const char* what;
    std::string text;
    Parts parts;
  } cases[] = {
      {"ASCII", "ab", {"a", "b"}},
      {"decomposed accent", "Cafe\u0301!", {"C", "a", "f", "e\u0301", "!"}},
      {"two marks", "a\u0323\u0302b", {"a\u0323\u0302", "b"}},
      {"skin tone", "\U0001F44D\U0001F3FDx", {"\U0001F44D\U0001F3FD", "x"}},
      {"zero-width joiner family", "\U0001F468\u200D\U0001F469\u200D\U0001F467.",
       {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "."}},
      {"flags pair up", "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE",
       {"\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA", "\U0001F1EE"}},
      {"Hangul jamo", "\u1100\u1161\u11A8\u1100", {"\u1100\u1161\u11A8", "\u1100"}},
      {"Devanagari vowel sign", "\u0915\u093F\u0916", {"\u0915\u093F", "\u0916"}},
      {"Thai above vowel", "\u0E19\u0E35\u0E49a", {"\u0E19\u0E35\u0E49", "a"}},
      {"CR LF", "a\r\nb", {"a", "\r\n", "b"}},
      {"not UTF-8 stands alone", "a\xff\u0301b\xc3", {"a", "\xff", "\u0301", "b", "\xc3"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.text), c.parts) << c.what;

  const std::string name = "ab\U0001F1EB\U0001F1F7cd"; // the flag takes bytes 2 to 9
  // Offset 9 is inside the flag and falls back to its start, 2. Offset 10 is already a boundary
  // and stays, and 100 is cut to the length, 12.
  EXPECT_EQ(graphemeFloor(name, 9), 2u);
  EXPECT_EQ(graphemeFloor(name, 10), 10u);
  EXPECT_EQ(graphemeFloor(name, 100), name.size());
  // The accent takes bytes 1 and 2, so offset 2 would split it from its letter and the cut falls
  // back to 0.
  EXPECT_EQ(graphemeFloor("e\u0301", 2), 0u);
}

// Only the first strong character counts: the Hebrew after "2024 " decides, whatever Latin text
// follows it. A line with no strong character, such as "123" or an empty one, reads left to right.
TEST(Graphemes, TheFirstStrongCharacterGivesTheDirection) {
  struct Case {
    std::string text;
    bool rightToLeft;
  } cases[] = {
      {"docs", false},
      {"\u05E9\u05DC\u05D5\u05DD", true},         // Hebrew
      {"\u0645\u0631\u062D\u0628\u0627", true},   // Arabic
      {"2024 \u05D3\u05D5\u05D7 report", true},  // digits and spaces are neutral
      {"report \u05D3\u05D5\u05D7", false},
      {"123", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(readsRightToLeft(c.text), c.rightToLeft) << c.text;
}
