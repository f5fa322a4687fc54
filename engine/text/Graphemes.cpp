/*
 * Splits UTF-8 text into the characters a reader sees and finds its reading direction, decoding
 * with utf8proc. graphemeEnds() and graphemeFloor() share one walker, forEachGrapheme(), and
 * differ only in the callback that collects or compares the offsets. readsRightToLeft() decodes by
 * itself, since it needs code points, not clusters.
 */
#include "engine/text/Graphemes.h"

#include <utf8proc.h>

namespace petalon {

namespace {

// Walks the characters of text, calling end(offset) at each character's end; stops early when
// end returns false.
template <typename End>
void forEachGrapheme(std::string_view text, End end) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  // previous is -1 while no character is open; state carries utf8proc's break context from one
  // pair of code points to the next.
  utf8proc_int32_t state = 0, previous = -1;
  for (std::size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = -1;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) { // not UTF-8: a character of its own
      // The open character ends before the bad byte, which then ends itself: "a", 0xFF, "b" gives
      // 1, 2, 3.
      if (previous >= 0 && !end(i)) return;
      previous = -1;
      state = 0;
      if (!end(++i)) return;
      continue;
    }
    if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, cp, &state) && !end(i)) return;
    previous = cp;
    i += static_cast<std::size_t>(n);
  }
  // Closes the last character; empty text or a final bad byte leaves none open.
  if (previous >= 0) end(text.size());
}

} // namespace

std::vector<std::size_t> graphemeEnds(std::string_view text) {
  std::vector<std::size_t> ends;
  forEachGrapheme(text, [&](std::size_t at) {
    ends.push_back(at);
    return true;
  });
  return ends;
}

std::size_t graphemeFloor(std::string_view text, std::size_t limit) {
  std::size_t floor = 0;
  forEachGrapheme(text, [&](std::size_t at) {
    // Ends come in ascending order, so the first one past limit settles the answer.
    if (at > limit) return false;
    floor = at;
    return true;
  });
  return floor;
}

bool readsRightToLeft(std::string_view text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    utf8proc_int32_t cp = -1;
    const utf8proc_ssize_t n = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {
      ++i;
      continue;
    }
    switch (utf8proc_get_property(cp)->bidi_class) {
    case UTF8PROC_BIDI_CLASS_L: return false;
    case UTF8PROC_BIDI_CLASS_R:
    case UTF8PROC_BIDI_CLASS_AL: return true;
    // Digits, spaces and punctuation decide nothing, so the search goes on to the first letter.
    default: break;
    }
    i += static_cast<std::size_t>(n);
  }
  return false;
}

} // namespace petalon
