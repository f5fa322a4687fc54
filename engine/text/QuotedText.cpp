#include "engine/text/QuotedText.h"

#include <cstdio>

#include "engine/text/Graphemes.h"

namespace petalon {

namespace {

// The length of the valid UTF-8 sequence at s[i] and its code point, or 0 when it is not one
// (or is cut short by the end of s).
std::size_t decode(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n;
  if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  return n;
}

bool hidden(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x2028 ||
         cp == 0x2029;
}

void appendByte(std::string& out, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02x", c);
  out += buf;
}

} // namespace

std::string printable(std::string_view s, bool keepLineBreaks) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
      else if (keepLineBreaks && (c == '\n' || c == '\r' || c == '\t')) out += static_cast<char>(c);
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else appendByte(out, c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = decode(s, i, cp);
    if (n == 0) {
      appendByte(out, c);
      ++i;
    } else if (hidden(cp)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%04X}", static_cast<unsigned>(cp));
      out += buf;
      i += n;
    } else {
      out.append(s.data() + i, n);
      i += n;
    }
  }
  return out;
}

std::string excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return "\"" + printable(text) + "\"";
  const std::size_t cut = graphemeFloor(text, limit);
  return "\"" + printable(text.substr(0, cut)) + "\"... (" + std::to_string(text.size()) + " bytes)";
}

std::string excerptPath(std::string_view path, std::size_t limit) {
  if (path.size() <= limit) return excerpt(path, limit);
  const auto continuation = [&](std::size_t i) { return i < path.size() && (static_cast<unsigned char>(path[i]) & 0xC0) == 0x80; };
  // The first part with its slash when it is short, else its first third.
  std::size_t head = path.find('/');
  if (head == std::string_view::npos || head + 1 > limit / 3) {
    head = limit / 3;
    while (head > 0 && continuation(head)) --head;
  } else {
    ++head;
  }
  // The rest of the room from the end, starting at a slash where one falls inside it.
  std::size_t tail = path.size() - (limit - head);
  while (continuation(tail)) ++tail;
  if (const std::size_t slash = path.find('/', tail); slash != std::string_view::npos && slash + 1 < path.size()) tail = slash;
  return "\"" + printable(path.substr(0, head)) + "\u2026" + printable(path.substr(tail)) + "\"";
}

std::size_t completeLength(std::string_view s) {
  // A cut sequence is a lead byte within the last three bytes whose sequence runs past the end.
  for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto c = static_cast<unsigned char>(s[s.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? s.size() - back : s.size();
  }
  return s.size();
}

} // namespace petalon
