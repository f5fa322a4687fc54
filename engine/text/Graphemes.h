#pragma once

// Characters as a reader sees them: Unicode's extended grapheme clusters, by utf8proc's rules.
// A cut at one of their ends never strands a combining mark, splits an emoji sequence (a skin
// tone, a family joined by zero-width joiners) or leaves half of a flag. Bytes that are not
// UTF-8 are characters of their own.

#include <cstddef>
#include <string_view>
#include <vector>

namespace petalon {

// The byte offset where each character ends, in order; the last is text.size().
std::vector<std::size_t> graphemeEnds(std::string_view text);

// The last end of a character at or before `limit` bytes (0 when the first character is longer).
std::size_t graphemeFloor(std::string_view text, std::size_t limit);

// Whether the text's first strong character is written right to left (Hebrew, Arabic, …): the
// direction its line is set in, in every picture format alike.
bool readsRightToLeft(std::string_view text);

} // namespace petalon
