#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace petalon {

// A streaming RFC 4180 record reader: fields separated by the delimiter, records by LF or CRLF,
// quoted fields may hold delimiters, line breaks and doubled quotes. Blank lines are skipped.
// A lone CR also ends a record, as in files from old spreadsheets.
// With tabs, where most writers do not quote, a quote inside an unquoted field is a plain character.
class CsvParser {
public:
  CsvParser(std::string_view text, char delimiter);

  // The next record into fields; false at the end of the text. The views point into the text,
  // or into the parser for quoted fields with doubled quotes: both must outlive them.
  // Throws SyntaxError on malformed quoting.
  bool next(std::vector<std::string_view>& fields);
  // The line on which the record last returned by next() starts (1-based).
  std::size_t recordLine() const { return startLine; }

  struct SyntaxError {
    std::size_t line, column;
    std::string what;
  };

private:
  [[noreturn]] void fail(std::string what) const;
  std::string_view s;
  char delimiter;
  std::deque<std::string> unescaped; // fields that differ from their text: stable addresses
  std::size_t p = 0, line = 1, lineStart = 0, startLine = 1;
};

} // namespace petalon
