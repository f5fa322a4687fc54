/*
 * Cuts the text into records by moving one offset forward, and hands out each field as a view
 * rather than a copy. Only a quoted field containing doubled quotes is rebuilt, in storage the
 * parser owns. The line number and line start advance with the breaks passed, including line feeds
 * inside quotes, so that an error can give its line and byte column.
 */
#include "engine/input/CsvParser.h"

#include <cstring>

namespace petalon {

CsvParser::CsvParser(std::string_view text, char delimiter) : s(text), delimiter(delimiter) {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") p = 3; // a byte-order mark some spreadsheets write
}

void CsvParser::fail(std::string what) const { throw SyntaxError{line, p - lineStart + 1, std::move(what)}; }

bool CsvParser::next(std::vector<std::string_view>& fields) {
  // Blank lines carry no record.
  while (p < s.size() && (s[p] == '\n' || s[p] == '\r')) {
    p += s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n' ? 2 : 1;
    ++line;
    lineStart = p;
  }
  fields.clear();
  if (p >= s.size()) return false;
  // Set after the blank lines and before the fields, since a quoted field may move the current
  // line on.
  startLine = line;
  for (;;) {
    if (p < s.size() && s[p] == '"') {
      // Kept because the search for the closing quote advances line and lineStart; an unclosed
      // field is reported where it opens.
      const std::size_t openLine = line, openColumn = p - lineStart + 1;
      ++p;
      std::string* copy = nullptr; // only once a doubled quote is met
      std::size_t begin = p;
      for (;;) {
        const char* q = static_cast<const char*>(std::memchr(s.data() + p, '"', s.size() - p));
        if (!q)
          throw SyntaxError{openLine, openColumn, "a quoted field is not closed (expected '\"' before the end of the input)"};
        const std::size_t end = static_cast<std::size_t>(q - s.data());
        for (const char* nl = static_cast<const char*>(std::memchr(s.data() + p, '\n', end - p)); nl;
             nl = static_cast<const char*>(std::memchr(nl + 1, '\n', static_cast<std::size_t>(q - nl - 1)))) {
          ++line;
          lineStart = static_cast<std::size_t>(nl - s.data()) + 1;
        }
        const bool doubled = end + 1 < s.size() && s[end + 1] == '"';
        // For "a""b" the first pass copies a and adds one quote, and the second appends b, giving
        // a"b.
        if (doubled && !copy) {
          copy = &unescaped.emplace_back(s.substr(begin, end - begin));
        } else if (copy) {
          copy->append(s.data() + p, end - p);
        }
        p = end + 1;
        if (doubled) {
          copy->push_back('"');
          ++p;
          continue;
        }
        fields.push_back(copy ? std::string_view(*copy) : s.substr(begin, end - begin));
        break;
      }
      if (p < s.size() && s[p] != delimiter && s[p] != '\n' && s[p] != '\r')
        fail(std::string("expected a delimiter or the end of the line after a closing quote"));
    } else {
      const std::size_t start = p;
      while (p < s.size() && s[p] != delimiter && s[p] != '\n' && s[p] != '\r') {
        if (s[p] == '"' && delimiter != '\t') fail("a quote inside an unquoted field (quote the whole field and double the quote)");
        ++p;
      }
      fields.push_back(s.substr(start, p - start));
    }
    // A delimiter promises another field even at the end of the text: "a," gives a and an empty
    // field.
    if (p < s.size() && s[p] == delimiter) {
      ++p;
      continue;
    }
    if (p < s.size() && (s[p] == '\r' || s[p] == '\n')) {
      p += s[p] == '\r' && p + 1 < s.size() && s[p + 1] == '\n' ? 2 : 1;
      ++line;
      lineStart = p;
    }
    break;
  }
  return true;
}

} // namespace petalon
