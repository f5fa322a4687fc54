#include "engine/text/TextEscape.h"

#include <cstdint>

namespace petalon {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at s[i] (1 to 4), or 0 when the bytes there are not
// one. *invalidLength is then the length of the maximal invalid prefix, replaced as a whole.
std::size_t sequenceLength(std::string_view s, std::size_t i, std::size_t* invalidLength) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  *invalidLength = 1;
  if (b0 < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) need = 2;
  else if (b0 == 0xE0) need = 3, lo = 0xA0;
  else if (b0 >= 0xE1 && b0 <= 0xEC) need = 3;
  else if (b0 == 0xED) need = 3, hi = 0x9F; // no surrogates
  else if (b0 >= 0xEE && b0 <= 0xEF) need = 3;
  else if (b0 == 0xF0) need = 4, lo = 0x90;
  else if (b0 >= 0xF1 && b0 <= 0xF3) need = 4;
  else if (b0 == 0xF4) need = 4, hi = 0x8F; // nothing beyond U+10FFFF
  else return 0;
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char b = byte(i + k);
    const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return 0;
    *invalidLength = k + 1;
  }
  return need;
}

// Walks s, copying runs of bytes that need nothing in one go. escapeAscii(c) tells whether the
// ASCII byte c needs escaping and escapeAscii(c, out) writes its escape; forbidden(seq) tells
// whether a well-formed non-ASCII sequence must be replaced all the same.
template <typename EscapeAscii, typename Forbidden>
void appendEscaped(std::string& out, std::string_view s, EscapeAscii escapeAscii, Forbidden forbidden) {
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (!escapeAscii(c)) {
        ++i;
        continue;
      }
      out.append(s.data() + run, i - run);
      escapeAscii(c, out);
      run = ++i;
      continue;
    }
    std::size_t invalid;
    const std::size_t n = sequenceLength(s, i, &invalid);
    if (n == 0) {
      out.append(s.data() + run, i - run);
      out.append(REPLACEMENT);
      i += invalid;
      run = i;
      continue;
    }
    if (forbidden(s.substr(i, n))) {
      out.append(s.data() + run, i - run);
      out.append(REPLACEMENT);
      i += n;
      run = i;
      continue;
    }
    i += n;
  }
  out.append(s.data() + run, s.size() - run);
}

} // namespace

void appendXmlEscaped(std::string& out, std::string_view s) {
  struct Ascii {
    bool operator()(unsigned char c) const {
      return c == '&' || c == '<' || c == '>' || c == '"' || (c < 0x20 && c != '\t' && c != '\n' && c != '\r');
    }
    void operator()(unsigned char c, std::string& o) const {
      switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default: o += REPLACEMENT; break; // control characters have no place in XML 1.0
      }
    }
  };
  // U+FFFE and U+FFFF are not XML characters either.
  const auto nonCharacter = [](std::string_view seq) {
    return seq.size() == 3 && seq[0] == '\xEF' && seq[1] == '\xBF' && (seq[2] == '\xBE' || seq[2] == '\xBF');
  };
  appendEscaped(out, s, Ascii{}, nonCharacter);
}

void appendDrawnText(std::string& out, std::string_view s) {
  struct Ascii {
    bool operator()(unsigned char c) const { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }
    void operator()(unsigned char, std::string& o) const { o += REPLACEMENT; }
  };
  appendEscaped(out, s, Ascii{}, [](std::string_view) { return false; });
}

void appendJsonEscaped(std::string& out, std::string_view s) {
  struct Ascii {
    bool operator()(unsigned char c) const { return c == '"' || c == '\\' || c < 0x20; }
    void operator()(unsigned char c, std::string& o) const {
      switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\b': o += "\\b"; break;
      case '\f': o += "\\f"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default: {
        static const char HEX[] = "0123456789abcdef";
        o += "\\u00";
        o += HEX[c >> 4];
        o += HEX[c & 15];
      }
      }
    }
  };
  appendEscaped(out, s, Ascii{}, [](std::string_view) { return false; });
}

namespace {
// One pass over the bytes; find_first_of searches the set once for every byte of the text.
bool holdsTabOrLineBreak(std::string_view s) {
  for (const char c : s)
    if (c == '\t' || c == '\n' || c == '\r') return true;
  return false;
}

void appendTsv(std::string& out, std::string_view prefix, std::string_view s) {
  const bool quote = (prefix.empty() && !s.empty() && s.front() == '"') || holdsTabOrLineBreak(s);
  if (!quote) {
    out += prefix;
    out += s;
    return;
  }
  out += '"';
  out += prefix;
  for (std::size_t run = 0;;) {
    const std::size_t q = s.find('"', run);
    out.append(s.data() + run, (q == std::string_view::npos ? s.size() : q) - run);
    if (q == std::string_view::npos) break;
    out += "\"\"";
    run = q + 1;
  }
  out += '"';
}
} // namespace

void appendTsvField(std::string& out, std::string_view s) { appendTsv(out, {}, s); }

void appendTsvText(std::string& out, std::string_view s) {
  const bool formula = !s.empty() && std::string_view("=+-@'").find(s.front()) != std::string_view::npos;
  appendTsv(out, formula ? "'" : "", s);
}

std::size_t countCharacters(std::string_view s) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      std::size_t invalid;
      const std::size_t n = sequenceLength(s, i, &invalid);
      i += n ? n : invalid;
    }
    ++count;
  }
  return count;
}

} // namespace petalon
