#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace petalon {

// Appends s as XML character data (fit for element content and quoted attributes): & < > " are
// escaped, bytes that are not valid UTF-8 and characters XML forbids become U+FFFD.
void appendXmlEscaped(std::string& out, std::string_view s);
// Appends s as text to draw: valid UTF-8, with invalid bytes and control characters (other than
// tab and line ends) as U+FFFD, as the SVG shows them.
void appendDrawnText(std::string& out, std::string_view s);
// Appends s as the inside of a JSON string: quote, backslash and control characters escaped,
// invalid UTF-8 replaced by U+FFFD (one per maximal invalid sequence).
void appendJsonEscaped(std::string& out, std::string_view s);
// Appends s as one TSV field that the table reader reads back as it was: a field holding a tab or
// a line break, or starting with a quote, is quoted with its quotes doubled (as in RFC 4180).
// Other bytes are kept as they are, so the field keeps names that are not UTF-8.
void appendTsvField(std::string& out, std::string_view s);
// The same for text a spreadsheet would take as a formula (starting with = + - or @): it is
// prefixed with an apostrophe, as spreadsheet exports do; so is text starting with one, which the
// table reader takes away again.
void appendTsvText(std::string& out, std::string_view s);

// The number of characters in s, counting each invalid byte sequence as one (as it is drawn).
std::size_t countCharacters(std::string_view s);

} // namespace petalon
