// The small strict XML parser of the writer tests.
#include <cctype>
#include <cstdlib>

#include "tests/writers/WriterTestSupport.h"

namespace writertest {

namespace {

// Recursive descent over one cursor, pos, that only the parsing methods advance. A failure is
// recorded once by fail() and then passed up as null or false, so every caller has to return at
// once instead of parsing on from a cursor left in mid-construct.
class Parser {
public:
  Parser(std::string_view s, std::string* error) : s(s), error(error) {}

  std::unique_ptr<XmlElement> document() {
    // The whole input is checked before any parsing, so the later steps can compare single bytes:
    // in valid UTF-8 a '<', '&' or quote is never part of a longer character.
    if (!validCharacters()) return nullptr;
    skipSpace();
    if (s.substr(pos, 5) == "<?xml") {
      const auto end = s.find("?>", pos);
      if (end == std::string_view::npos) return fail("unterminated XML declaration");
      pos = end + 2;
    }
    skipSpace();
    auto root = element();
    if (!root) return nullptr;
    skipSpace();
    if (pos != s.size()) return fail("content after the root element");
    return root;
  }

private:
  std::unique_ptr<XmlElement> fail(const std::string& why) {
    // The first message is kept, so the caller's string must be empty on entry or the reason is
    // lost; a null pointer just drops it.
    if (error && error->empty()) *error = why + " at offset " + std::to_string(pos);
    return nullptr;
  }
  bool validCharacters() {
    for (std::size_t i = 0; i < s.size();) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      // The lead byte gives the length: 0xC3 means 2 bytes, 0xE2 means 3. Bytes 0x80 to 0xC1 give
      // 0, being continuation bytes or the start of an overlong form.
      std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      // The comma expression moves pos to the faulty byte so that fail() reports its offset, then
      // drops the null and returns false.
      if (n == 0 || i + n > s.size()) return pos = i, fail("invalid UTF-8"), false;
      for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return pos = i, fail("invalid UTF-8"), false;
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return pos = i, fail("control character"), false;
      if (n == 3 && c == 0xEF && static_cast<unsigned char>(s[i + 1]) == 0xBF && static_cast<unsigned char>(s[i + 2]) >= 0xBE)
        return pos = i, fail("non-character"), false;
      if (n == 3 && c == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0) return pos = i, fail("surrogate"), false;
      i += n;
    }
    return true;
  }
  void skipSpace() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\t' || s[pos] == '\r')) ++pos;
  }
  std::string name() {
    const std::size_t start = pos;
    while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == ':' || s[pos] == '-' ||
                              s[pos] == '_' || s[pos] == '.'))
      ++pos;
    return std::string(s.substr(start, pos - start));
  }
  // Character data up to `stop`, with references resolved; false on a raw '<' or a bad reference.
  bool characterData(char stop, std::string& out) {
    // The stop character is tested before '<', so element text ends at a tag while the same '<'
    // inside an attribute value is a fault. Running out of input returns true, which is why
    // callers check pos afterwards.
    while (pos < s.size() && s[pos] != stop) {
      const char c = s[pos];
      if (c == '<') return fail("raw '<'"), false;
      if (c == '&') {
        const auto end = s.find(';', pos);
        if (end == std::string_view::npos) return fail("unterminated reference"), false;
        // For "&lt;" at offset 10 the ';' is at 13, so ref is the 2 characters from 11 and parsing
        // resumes at 14. Numeric references are rejected as unknown.
        const std::string_view ref = s.substr(pos + 1, end - pos - 1);
        if (ref == "amp") out += '&';
        else if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else return fail("unknown reference &" + std::string(ref) + ";"), false;
        pos = end + 1;
        continue;
      }
      out += c;
      ++pos;
    }
    return true;
  }
  std::unique_ptr<XmlElement> element() {
    if (pos >= s.size() || s[pos] != '<') return fail("expected an element");
    ++pos;
    auto e = std::make_unique<XmlElement>();
    e->name = name();
    if (e->name.empty()) return fail("element without a name");
    for (;;) {
      const std::size_t before = pos;
      skipSpace();
      if (pos >= s.size()) return fail("unterminated tag");
      if (s.substr(pos, 2) == "/>") {
        pos += 2;
        return e;
      }
      if (s[pos] == '>') {
        ++pos;
        break;
      }
      // In a="1"b="2" the cursor stands on b right after the first value, no space is skipped, and
      // the tag is refused.
      if (pos == before) return fail("attributes must be separated by space");
      const std::string key = name();
      if (key.empty() || pos >= s.size() || s[pos] != '=') return fail("malformed attribute");
      ++pos;
      if (pos >= s.size() || s[pos] != '"') return fail("attribute value not in double quotes");
      ++pos;
      std::string value;
      if (!characterData('"', value)) return nullptr;
      if (pos >= s.size()) return fail("unterminated attribute value");
      ++pos;
      if (!e->attributes.emplace(key, value).second) return fail("repeated attribute " + key);
    }
    for (;;) {
      // Text is appended across children: <a>x<b/>y</a> gives a the text "xy" and one child,
      // without recording where the child stood.
      if (!characterData('<', e->text)) return nullptr;
      if (pos >= s.size()) return fail("unclosed element " + e->name);
      // Has to come before the recursive call, which would take the '<' and fail on an empty name.
      if (s.substr(pos, 2) == "</") {
        pos += 2;
        const std::string closing = name();
        if (closing != e->name) return fail("</" + closing + "> closes <" + e->name + ">");
        skipSpace();
        if (pos >= s.size() || s[pos] != '>') return fail("malformed closing tag");
        ++pos;
        return e;
      }
      auto child = element();
      if (!child) return nullptr;
      e->children.push_back(std::move(child));
    }
  }

  std::string_view s;
  std::string* error;
  std::size_t pos = 0;
};

} // namespace

// The tree holds its own strings, so the text need only live until this returns.
std::unique_ptr<XmlElement> parseXml(std::string_view text, std::string* error) { return Parser(text, error).document(); }

std::vector<double> numbersIn(std::string_view s) {
  std::vector<double> out;
  // strtod needs a terminating null, which a view does not promise. It also splits the numbers: in
  // "3-4" it stops at the '-', giving 3 and then -4.
  std::string buf(s);
  const char* p = buf.c_str();
  while (*p) {
    if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
      char* end;
      out.push_back(std::strtod(p, &end));
      p = end;
    } else {
      ++p;
    }
  }
  return out;
}

} // namespace writertest
