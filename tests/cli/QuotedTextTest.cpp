// The one helper every message quotes input text through, and the filter in front of standard error.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/text/TerminalSafeStream.h"
#include "engine/text/QuotedText.h"

using namespace petalon;

TEST(QuotedText, ControlsAndInvalidBytesAreEscapedOthersKept) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain é 名前", "plain é 名前"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"a\nb\tc\rd\x7f", "a\\nb\\tc\\rd\\x7f"},
      {"\xc2\x9b" "2J", "\\u{009B}2J"},                // a C1 control in UTF-8
      {"\xe2\x80\xae" "txt.exe", "\\u{202E}txt.exe"}, // a bidirectional override
      {"\x9b\xff\xc3", "\\x9b\\xff\\xc3"},            // not UTF-8, and a cut sequence
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},            // an encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.in;
  EXPECT_EQ(printable("line\n\tnext\r", true), "line\n\tnext\r");
}

TEST(QuotedText, ExcerptCutsAtACharacterAndSaysTheLength) {
  EXPECT_EQ(excerpt("short"), "\"short\"");
  const std::string long_ = std::string(63, 'a') + "é" + std::string(100, 'b');
  EXPECT_EQ(excerpt(long_), "\"" + std::string(63, 'a') + "\"... (165 bytes)");
  // The cut is before a character that would not end by the limit, never inside it.
  for (const std::string& straddling : {std::string("e\u0301"), std::string("\U0001F1EB\U0001F1F7"),
                                        std::string("\U0001F44D\U0001F3FD")}) {
    const std::string text = std::string(62, 'a') + straddling + std::string(10, 'b');
    EXPECT_EQ(excerpt(text), "\"" + std::string(62, 'a') + "\"... (" + std::to_string(text.size()) + " bytes)") << straddling;
  }
  EXPECT_EQ(completeLength("ab\xe2\x80"), 2u);
  EXPECT_EQ(completeLength("ab\xe2\x80\xae"), 5u);
}

// A node named by its path keeps its own name, the path's end, and loses the middle.
TEST(QuotedText, LongPathsKeepTheirStartAndTheNodesName) {
  struct Case {
    std::string path, quoted;
  } cases[] = {
      {"US receipts/Federal/Social insurance/FOASI, Refunds", "\"US receipts/Federal/Social insurance/FOASI, Refunds\""},
      {"US receipts/Federal funds/Social insurance and retirement/Old-age trust/FOASI, Refunds",
       "\"US receipts/\u2026/Old-age trust/FOASI, Refunds\""},
      // a first part too long to keep whole, a last part too long for the room left, a cut é
      {std::string(40, 'r') + "/mid/" + std::string(50, 'x') + "/leaf", "\"" + std::string(21, 'r') + "\u2026/leaf\""},
      {"a/" + std::string(100, 'n') + "\xc3\xa9", "\"a/\u2026" + std::string(60, 'n') + "\xc3\xa9\""},
      {"root/\x1b[2J/" + std::string(60, 'z') + "/end\n", "\"root/\u2026/end\\n\""},
  };
  for (const Case& c : cases) {
    const std::string got = excerptPath(c.path);
    EXPECT_EQ(got, c.quoted) << c.path;
    EXPECT_LE(got.size(), 64u + 2 + 3 + 2) << got; // the quotes, the ellipsis, an escape
  }
}

TEST(QuotedText, StandardErrorFilterHoldsACutSequenceUntilItsEnd) {
  std::ostringstream target;
  {
    TerminalSafeBuf filter(target.rdbuf());
    std::ostream err(&filter);
    err << "name \x1b[2J \xe2\x80" << std::flush;
    EXPECT_EQ(target.str(), "name \\x1b[2J ");
    err << "\xae!\n" << std::flush;
  }
  EXPECT_EQ(target.str(), "name \\x1b[2J \\u{202E}!\n");
}
