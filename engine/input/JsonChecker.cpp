/*
 * Walks a JSON text once, from left to right, and returns the position and wording of the first
 * fault, or nothing when the text passes. A loop in firstFault moves between expecting a value, a
 * key, or what follows a value, and calls a scanner for each string, number or literal. These all
 * advance one shared position, which is also where a fault is reported, so a scanner must leave it
 * just past what it accepted or on the offending byte.
 */
#include "engine/input/JsonChecker.h"
#include "engine/text/QuotedText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace petalon {

namespace {

class JsonChecker {
public:
  explicit JsonChecker(std::string_view text) : s(text) {}

  std::optional<SyntaxFault> firstFault() {
    enum class Step { Value, Key, After } step = Step::Value;
    // The brackets still open, innermost last. Keeping them here instead of recursing means nested
    // input doesn't consume the call stack.
    std::vector<char> open;
    for (;;) {
      skipSpace();
      if (step == Step::Value) {
        if (p >= s.size()) return fault("unexpected end of input; expected a value");
        const char c = s[p];
        if (c == '{' || c == '[') {
          open.push_back(c);
          // Tested after the push, so exactly MAX_JSON_DEPTH open brackets are still accepted.
          if (open.size() > MAX_JSON_DEPTH) return fault(depthAdvice());
          ++p;
          skipSpace();
          const char close = c == '{' ? '}' : ']';
          // An empty container is closed here because the Key and Value steps don't accept a
          // closing bracket. That is also why a trailing comma fails: in [1,] the comma leads to
          // Value, which then meets ']'.
          if (p < s.size() && s[p] == close) {
            ++p;
            open.pop_back();
            step = Step::After;
          } else {
            step = c == '{' ? Step::Key : Step::Value;
          }
          continue;
        }
        std::optional<SyntaxFault> f;
        if (c == '"') f = string();
        else if (c == '-' || (c >= '0' && c <= '9')) f = number();
        else if (c == 't') f = literal("true");
        else if (c == 'f') f = literal("false");
        else if (c == 'n') f = literal("null");
        else return fault("expected a value (object, array, string, number, true, false or null)");
        if (f) return f;
        step = Step::After;
      } else if (step == Step::Key) {
        if (p >= s.size()) return fault("unexpected end of input; expected a quoted key");
        if (s[p] != '"') return fault("expected a quoted key");
        if (auto f = string()) return f;
        skipSpace();
        if (p >= s.size() || s[p] != ':') return fault("expected ':' after the key");
        ++p;
        step = Step::Value;
      } else {
        // With no bracket open the top-level value is complete, and only white space, already
        // skipped, may follow it.
        if (open.empty()) {
          if (p < s.size()) return fault("unexpected text after the end of the JSON value");
          return std::nullopt;
        }
        const bool inObject = open.back() == '{';
        if (p >= s.size()) return fault(inObject ? "unexpected end of input; expected ',' or '}'" : "unexpected end of input; expected ',' or ']'");
        if (s[p] == ',') {
          ++p;
          step = inObject ? Step::Key : Step::Value;
        } else if (s[p] == (inObject ? '}' : ']')) {
          ++p;
          open.pop_back();
        } else {
          return fault(inObject ? "expected ',' or '}'" : "expected ',' or ']'");
        }
      }
    }
  }

private:
  std::optional<SyntaxFault> fault(std::string what) const { return SyntaxFault{p, std::move(what)}; }
  void skipSpace() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
  }
  std::optional<SyntaxFault> literal(std::string_view word) {
    // Near the end of the text substr gives a shorter piece, which compares unequal, so a cut-off
    // "tru" is a fault too.
    if (s.substr(p, word.size()) != word) return fault("expected a value (object, array, string, number, true, false or null)");
    p += word.size();
    return std::nullopt;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  std::optional<SyntaxFault> number() {
    const std::size_t start = p;
    if (s[p] == '-') ++p;
    if (p >= s.size() || !digit(s[p])) return fault("invalid number: expected a digit");
    // A leading zero stands alone: 012 ends as a number after the 0, and the After step then
    // faults on the 1.
    if (s[p] == '0') ++p;
    else
      while (p < s.size() && digit(s[p])) ++p;
    if (p < s.size() && s[p] == '.') {
      ++p;
      if (p >= s.size() || !digit(s[p])) return fault("invalid number: expected a digit after '.'");
      while (p < s.size() && digit(s[p])) ++p;
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
      ++p;
      if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
      if (p >= s.size() || !digit(s[p])) return fault("invalid number: expected a digit in the exponent");
      while (p < s.size() && digit(s[p])) ++p;
    }
    const std::string_view text = s.substr(start, p - start);
    // Only plain integers face the 64-bit limit; with a fraction or an exponent the number is held
    // to the range of a double below.
    if (text.find_first_of(".eE") == std::string_view::npos && beyond64Bits(text)) {
      // Moves back so that the fault points at the number's first character, not past its end.
      p = start;
      return fault("the integer " + excerpt(text) + " is beyond the 64-bit range; write it with a fraction or an exponent (as 1.5e30)");
    }
    // Only overflow gives infinity; a number too small for a double, such as 1e-999, passes.
    if (std::isinf(std::strtod(std::string(text).c_str(), nullptr))) {
      p = start;
      return fault("the number " + excerpt(text) + " is out of range (beyond the largest double)");
    }
    return std::nullopt;
  }
  // simdjson reads integers as 64-bit ones, unsigned when positive.
  static bool beyond64Bits(std::string_view integer) {
    const bool negative = integer.front() == '-';
    if (negative) integer.remove_prefix(1);
    const std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
    // For equal lengths, comparing text orders digits as numbers, given that number() lets no
    // leading zeros through. 18446744073709551616 has 20 digits like the limit and a larger last
    // one, so it is beyond.
    return integer.size() > limit.size() || (integer.size() == limit.size() && integer > limit);
  }
  unsigned hex4(std::size_t at) const { return static_cast<unsigned>(std::strtoul(std::string(s.substr(at, 4)).c_str(), nullptr, 16)); }
  std::optional<SyntaxFault> string() {
    ++p; // the opening quote
    while (p < s.size()) {
      const auto c = static_cast<unsigned char>(s[p]);
      if (c == '"') {
        ++p;
        return std::nullopt;
      }
      if (c < 0x20) return fault("control character in a string (escape it, or close the string with '\"')");
      if (c == '\\') {
        ++p;
        // A backslash as the last byte leaves the loop and is reported as an unfinished string.
        if (p >= s.size()) break;
        const char e = s[p];
        if (e == 'u') {
          for (int i = 1; i <= 4; ++i)
            if (p + i >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[p + i]))) return fault("invalid \\u escape: expected four hex digits");
          const unsigned unit = hex4(p + 1);
          if (unit >= 0xDC00 && unit <= 0xDFFF) return fault("invalid \\u escape: a low surrogate without a high one before it");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            // p is on the 'u', so its digits are at p + 1 to p + 4, and the second escape takes p
            // + 5 to p + 10. The size test comes first to keep these reads in bounds.
            bool paired = p + 10 < s.size() && s[p + 5] == '\\' && s[p + 6] == 'u';
            for (int i = 7; paired && i <= 10; ++i) paired = std::isxdigit(static_cast<unsigned char>(s[p + i])) != 0;
            if (!paired || hex4(p + 7) < 0xDC00 || hex4(p + 7) > 0xDFFF)
              return fault("invalid \\u escape: a high surrogate without a low one after it");
            // Skips the second escape's six characters; the 5 added next covers this 'u' and its
            // four digits.
            p += 6;
          }
          p += 5;
          continue;
        }
        // strchr also finds the terminating zero of its list, so a NUL byte after the backslash
        // needs its own test.
        if (!std::strchr("\"\\/bfnrt", e) || e == 0) return fault("invalid escape in a string");
        ++p;
        continue;
      }
      if (c >= 0x80) {
        // The number of continuation bytes the lead byte calls for: 0xC3 gives 1, 0xE2 gives 2,
        // 0xF0 gives 3, and 0x80 to 0xC1 can't lead, giving -1. Bytes above 0xF4 fall into the 2
        // case, hence the second test below.
        const int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (extra < 0 || c > 0xF4) return fault("invalid UTF-8 in a string");
        for (int i = 1; i <= extra; ++i)
          if (p + i >= s.size() || (static_cast<unsigned char>(s[p + i]) & 0xC0) != 0x80) return fault("invalid UTF-8 in a string");
        p += static_cast<std::size_t>(extra) + 1;
        continue;
      }
      ++p;
    }
    return fault("unexpected end of input inside a string");
  }

  std::string_view s;
  std::size_t p = 0;
};


} // namespace

std::optional<SyntaxFault> firstJsonFault(std::string_view text) { return JsonChecker(text).firstFault(); }

} // namespace petalon
