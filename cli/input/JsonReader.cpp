/*
 * Turns JSON text into an InputTree: simdjson parses the whole text, then the parsed document is
 * walked with an explicit stack, so deep nesting does not use up the call stack. Both entry points
 * supply the padding that simdjson needs after the text and meet in readPadded, which parses,
 * creates the graph and has TreeBuilder fill it. Positions are worked out only on failure:
 * JsonChecker rescans text that did not parse, and JsonLocator finds a value of the wrong type in
 * text that did. Both yield a byte offset, which lineColumn turns into a line and column.
 */
#include "cli/input/JsonReader.h"
#include "cli/input/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <simdjson.h>

#include "cli/input/InputError.h"

namespace petalon {

namespace {

// Each tree level takes two JSON levels (the object and its "children" array).
constexpr std::size_t MAX_JSON_DEPTH = 20002;

// A node k levels below the root lies 2k + 1 JSON levels deep, so the limit of 20002 is told to
// the user as 20002 / 2 - 1 = 10000 tree levels.
std::string depthAdvice() {
  return "JSON nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels (a tree deeper than " +
         std::to_string(MAX_JSON_DEPTH / 2 - 1) + " levels); give deeper trees as a CSV table with id and parent columns";
}

// offset counts bytes from the start of the text and may equal its size when the input ends too
// early.
struct SyntaxFault {
  std::size_t offset;
  std::string what;
};

// Finds the first syntax fault of text and where it is. simdjson tells what went wrong but not
// where, so a failed parse is scanned again by this slower, simpler checker (never on success).
class JsonChecker {
public:
  explicit JsonChecker(std::string_view text) : s(text) {}

  // Runs a small state machine over the text: Value expects a value, Key a quoted key with its
  // colon, and After a comma, a closing bracket or the end. The open brackets are kept in a
  // vector, not in recursive calls, so the nesting limit costs no call stack. Returns nullopt when
  // it finds no fault.
  std::optional<SyntaxFault> firstFault() {
    enum class Step { Value, Key, After } step = Step::Value;
    std::vector<char> open;
    for (;;) {
      skipSpace();
      if (step == Step::Value) {
        if (p >= s.size()) return fault("unexpected end of input; expected a value");
        const char c = s[p];
        if (c == '{' || c == '[') {
          open.push_back(c);
          if (open.size() > MAX_JSON_DEPTH) return fault(depthAdvice());
          ++p;
          skipSpace();
          const char close = c == '{' ? '}' : ']';
          // An empty container is closed here, because the Key and Value steps accept no closing
          // bracket. That is how a trailing comma is caught: in "[1,]" the ']' arrives where a
          // value is due.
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
        // With no bracket open the top-level value is complete, so only white space may have
        // followed it.
        if (open.empty()) {
          if (p < s.size()) return fault("unexpected text after the end of the JSON value");
          return std::nullopt;
        }
        const bool inObject = open.back() == '{';
        if (p >= s.size()) return fault(inObject ? "unexpected end of input; expected ',' or '}'" : "unexpected end of input; expected ',' or ']'");
        if (s[p] == ',') {
          ++p;
          // After a comma an object needs another key, an array another value.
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
  // The fault is placed at p, so the scanners leave p on the offending byte before calling this.
  std::optional<SyntaxFault> fault(std::string what) const { return SyntaxFault{p, std::move(what)}; }
  void skipSpace() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
  }
  std::optional<SyntaxFault> literal(std::string_view word) {
    if (s.substr(p, word.size()) != word) return fault("expected a value (object, array, string, number, true, false or null)");
    p += word.size();
    return std::nullopt;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  std::optional<SyntaxFault> number() {
    const std::size_t start = p;
    if (s[p] == '-') ++p;
    if (p >= s.size() || !digit(s[p])) return fault("invalid number: expected a digit");
    // A leading zero stands alone. In "[01]" the number ends after the 0, and the 1 is then
    // reported as a missing ',' or ']'.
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
    // strtod needs a terminated string, which a view into the text is not.
    const std::string text(s.substr(start, p - start));
    // A number such as 1e400 is well formed but becomes infinite as a double. p goes back to the
    // start so that the message points at the whole number.
    if (std::isinf(std::strtod(text.c_str(), nullptr))) {
      p = start;
      return fault("number " + text + " is out of range (beyond the largest double)");
    }
    return std::nullopt;
  }
  // Expects p on the opening quote and leaves it just after the closing one. Bytes are read as
  // unsigned, since the range tests below would fail for negative chars.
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
        if (p >= s.size()) break;
        const char e = s[p];
        if (e == 'u') {
          for (int i = 1; i <= 4; ++i)
            if (p + i >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[p + i]))) return fault("invalid \\u escape: expected four hex digits");
          // Passes the 'u' and its four digits.
          p += 5;
          continue;
        }
        // strchr also matches the terminating zero of its list, so a zero byte has to be ruled out
        // separately.
        if (!std::strchr("\"\\/bfnrt", e) || e == 0) return fault("invalid escape in a string");
        ++p;
        continue;
      }
      if (c >= 0x80) {
        // The lead byte gives the number of continuation bytes: 0xC3 needs one, 0xE2 two and 0xF0
        // three. A stray continuation byte such as 0x80 gives -1. Values above 0xF4 get 2 here and
        // are refused by the next test.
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

// Finds where a value sits in the text, given its place as "children" indices and a last key.
// Used only to place an error found on the parsed document, which keeps no offsets. A key is
// compared as written; of repeated keys the last counts, as when the document is read.
class JsonLocator {
public:
  explicit JsonLocator(std::string_view text) : s(text) {}

  // Walks down from the root, one "children" member and one element per index. The indices {2, 0}
  // with the key "size" lead to the value at $.children[2].children[0].size. An empty lastKey
  // stops at the object itself. With nullopt the caller leaves the position out of its message.
  std::optional<std::size_t> find(const std::vector<std::size_t>& childIndices, std::string_view lastKey) {
    p = 0;
    skipSpace();
    for (std::size_t index : childIndices) {
      if (!member("children")) return std::nullopt;
      if (!element(index)) return std::nullopt;
    }
    if (!lastKey.empty() && !member(lastKey)) return std::nullopt;
    return p;
  }

private:
  void skipSpace() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
  }
  bool skipString() {
    for (++p; p < s.size(); ++p) {
      // Steps over the escaped character too, so that \" does not end the string.
      if (s[p] == '\\') ++p;
      else if (s[p] == '"') {
        ++p;
        return true;
      }
    }
    return false;
  }
  // Skips one value of a document already known to be well formed.
  bool skipValue() {
    // depth counts the brackets open within this value. Brackets inside strings do not disturb it,
    // because strings are skipped whole. The loop ends when depth is back at 0, which for a
    // string, number or literal is after one round.
    std::size_t depth = 0;
    do {
      if (p >= s.size()) return false;
      const char c = s[p];
      if (c == '"') {
        if (!skipString()) return false;
      } else {
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') --depth;
        ++p;
        if (depth == 0 && c != '}' && c != ']' && c != '{' && c != '[')
          while (p < s.size() && !std::strchr(",}] \n\r\t", s[p])) ++p; // the rest of a number or literal
      }
      skipSpace();
      // Only separators inside the value are passed. A comma after it is left for member and
      // element, which look for it.
      if (depth > 0 && p < s.size() && (s[p] == ',' || s[p] == ':')) {
        ++p;
        skipSpace();
      }
    } while (depth > 0);
    return true;
  }
  // From an object at p to the value of its last member named key.
  bool member(std::string_view key) {
    if (p >= s.size() || s[p] != '{') return false;
    ++p;
    skipSpace();
    // The search goes on after a match, so a later member with the same key replaces the position
    // found.
    std::optional<std::size_t> found;
    while (p < s.size() && s[p] == '"') {
      const std::size_t start = p + 1;
      if (!skipString()) return false;
      // p is just past the closing quote, so the key runs from start to p - 1, without its quotes.
      const bool match = s.substr(start, p - 1 - start) == key;
      skipSpace();
      if (p >= s.size() || s[p] != ':') return false;
      ++p;
      skipSpace();
      if (match) found = p;
      if (!skipValue()) return false;
      if (p < s.size() && s[p] == ',') {
        ++p;
        skipSpace();
      }
    }
    if (!found) return false;
    p = *found;
    return true;
  }
  // From an array at p to its element index.
  bool element(std::size_t index) {
    if (p >= s.size() || s[p] != '[') return false;
    ++p;
    skipSpace();
    // Each round passes one element and the comma after it. A missing comma means that the array
    // is shorter than index asks for.
    for (std::size_t i = 0; i < index; ++i) {
      if (!skipValue()) return false;
      if (p >= s.size() || s[p] != ',') return false;
      ++p;
      skipSpace();
    }
    return p < s.size() && s[p] != ']';
  }

  std::string_view s;
  std::size_t p = 0;
};

// Both numbers start at 1 and the column counts bytes, not characters. In "{\n  x" the x has
// offset 4 and its line starts at 2, which gives 2:3.
std::string lineColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

[[noreturn]] void syntaxError(std::string_view text, const std::string& source, simdjson::error_code code) {
  // Too deep a document is not malformed, so it gets the advice on other formats in place of
  // "invalid JSON". The checker serves only to find the position.
  if (code == simdjson::DEPTH_ERROR) {
    JsonChecker checker(text);
    auto f = checker.firstFault();
    throw InputError(source + (f ? ":" + lineColumn(text, f->offset) : "") + ": " + depthAdvice());
  }
  if (code == simdjson::EMPTY) throw InputError(source + ": empty input; expected a JSON object");
  // If the checker finds no fault, simdjson's own message goes out without a position.
  if (auto f = JsonChecker(text).firstFault())
    throw InputError(source + ":" + lineColumn(text, f->offset) + ": invalid JSON: " + f->what);
  throw InputError(source + ": invalid JSON: " + simdjson::error_message(code));
}

const char* typeName(simdjson::dom::element_type t) {
  using T = simdjson::dom::element_type;
  switch (t) {
  case T::ARRAY: return "an array";
  case T::OBJECT: return "an object";
  // The three number types share one wording, since the user's text makes no such difference.
  case T::INT64:
  case T::UINT64:
  case T::DOUBLE: return "a number";
  case T::STRING: return "a string";
  case T::BOOL: return "a boolean";
  case T::NULL_VALUE: return "null";
  }
  return "a value";
}

// A node whose children are being read. The iterators point into the parsed document, so the
// parser must outlive the frame.
struct Frame {
  simdjson::dom::array::iterator it, end;
  vlm::node parent;
  std::size_t index = 0; // of the next child; the one being read is index - 1
};

// Adds nodes in document order, parents before their children. visit handles one object and pushes
// a frame for its children; build takes the children from the top frame one at a time. The stack
// thus always spells the way to the current node, which the error messages rely on.
class TreeBuilder {
public:
  TreeBuilder(InputTree& tree, const std::string& source, std::string_view text) : tree(tree), source(source), text(text) {}

  void build(simdjson::dom::element root, std::size_t nodeEstimate) {
    if (!root.is_object())
      throw InputError(source + ": at $: expected an object (with \"name\", \"children\" and \"" + tree.weightKey + "\"), found " +
                       typeName(root.type()));
    // The estimate serves for nodes and edges alike, a tree having one edge fewer than nodes.
    tree.graph->reserve(static_cast<unsigned int>(nodeEstimate), static_cast<unsigned int>(nodeEstimate));
    // The invalid node marks the root as having no parent, so visit adds no edge for it.
    visit(root.get_object().value_unsafe(), vlm::node());
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.it == f.end) {
        stack.pop_back();
        continue;
      }
      // The iterator and index move on before visit is called, because visit may reallocate the
      // stack. It also makes index - 1 the current child in path and place.
      simdjson::dom::element child = *f.it;
      ++f.it;
      ++f.index;
      const vlm::node parent = f.parent;
      if (!child.is_object())
        throw InputError(place() + ": expected an object in \"children\", found " + typeName(child.type()));
      visit(child.get_object().value_unsafe(), parent); // may grow the stack: f is not used after this
    }
  }

private:
  std::string path() const {
    std::string p = "$";
    // Frames with index 3 and 1 give "$.children[2].children[0]"; an empty stack gives "$", the
    // root.
    for (const Frame& f : stack) p += ".children[" + std::to_string(f.index - 1) + "]";
    return p;
  }

  // "file:line:column: at $.path" for the current node, or its member key.
  std::string place(std::string_view key = {}) const {
    std::vector<std::size_t> indices;
    for (const Frame& f : stack) indices.push_back(f.index - 1);
    // Searches the text from its start, which is affordable because an error ends the read.
    const auto offset = JsonLocator(text).find(indices, key);
    return source + (offset ? ":" + lineColumn(text, *offset) : "") + ": at " + path() + (key.empty() ? "" : "." + std::string(key));
  }

  [[noreturn]] void fieldError(vlm::node n, std::string_view key, const std::string& expected, simdjson::dom::element value) const {
    std::string who;
    // The name is empty if none was given or if the fault lies in the name itself.
    const std::string& name = tree.names->getNodeValue(n);
    if (!name.empty()) who = " (\"" + name + "\")";
    throw InputError(place(key) + who + ": expected " + expected + ", found " + typeName(value.type()));
  }

  void visit(simdjson::dom::object object, vlm::node parent) {
    const vlm::node n = tree.graph->addNode();
    if (parent.isValid()) tree.graph->addEdge(parent, n);
    simdjson::dom::array children;
    bool hasChildren = false;
    // The offending values are only remembered during the loop, as "name" may come after them.
    std::optional<std::pair<std::string_view, simdjson::dom::element>> badWeight, badChildren;
    for (auto field : object) {
      const std::string_view key = field.key;
      const simdjson::dom::element value = field.value;
      if (key == "name") {
        // A null counts as a missing key here, and likewise for the children and the weight.
        if (value.is_string()) tree.names->setNodeValue(n, std::string(value.get_string().value_unsafe()));
        else if (!value.is_null()) fieldError(n, key, "a string", value);
      } else if (key == "children") {
        if (value.is_array()) {
          // The array is only noted here; its objects are read by build after this node is
          // finished.
          children = value.get_array().value_unsafe();
          hasChildren = true;
        } else if (!value.is_null()) {
          badChildren.emplace(key, value);
        }
      } else if (key == tree.weightKey) {
        // Integers are converted to double, so beyond 2^53 they may be rounded.
        if (value.is_number()) tree.weights->setNodeValue(n, value.get_double().value_unsafe());
        else if (!value.is_null()) badWeight.emplace(key, value);
      }
    }
    // Reported after the loop, so that the message can carry the node's name wherever it stands.
    if (badChildren) fieldError(n, badChildren->first, "an array of objects", badChildren->second);
    if (badWeight) fieldError(n, badWeight->first, "a number", badWeight->second);
    // Empty arrays get no frame, so each pushed frame has at least one child to read.
    if (hasChildren && children.size() > 0) stack.push_back(Frame{children.begin(), children.end(), n, 0});
  }

  InputTree& tree;
  const std::string& source;
  std::string_view text;
  std::vector<Frame> stack;
};

// Also moves start to now, so that successive calls time successive phases without gaps.
double secondsSince(std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  const double s = std::chrono::duration<double>(now - start).count();
  start = now;
  return s;
}

// Expects the padding simdjson needs to be present after text. The returned tree holds its own
// strings, so the text may be freed afterwards.
InputTree readPadded(simdjson::padded_string_view text, const std::string& source, const std::string& weightKey) {
  auto clock = std::chrono::steady_clock::now();
  InputTree tree;
  tree.source = source;
  tree.weightKey = weightKey;
  const std::string_view view(text.data(), text.size());
  // An estimate of the node count for reserve(): objects open with '{' (and strings rarely hold one).
  const std::size_t estimate = static_cast<std::size_t>(std::count(view.begin(), view.end(), '{'));
  {
    simdjson::dom::parser parser;
    // The parser is sized by hand to set the depth limit, as simdjson's default of 1024 would
    // refuse trees that are allowed here.
    if (auto err = parser.allocate(std::max<std::size_t>(text.size(), 64), MAX_JSON_DEPTH)) throw InputError(source + ": " + simdjson::error_message(err));
    simdjson::dom::element root;
    // root refers to memory owned by parser, so it must be used within this block.
    if (auto err = parser.parse(text).get(root)) syntaxError(view, source, err);
    tree.readPhases.emplace_back("parse", secondsSince(clock));
    tree.graph.reset(vlm::newGraph());
    // Both properties come from the graph, so it has to exist first, and TreeBuilder writes
    // through them.
    tree.names = tree.graph->getLocalProperty<vlm::StringProperty>("name");
    tree.weights = tree.graph->getLocalProperty<vlm::DoubleProperty>(weightKey);
    TreeBuilder(tree, source, view).build(root, estimate);
  } // the parsed document is freed here, before the layout needs memory
  tree.readPhases.emplace_back("build", secondsSince(clock));
  return tree;
}

} // namespace

InputTree readJsonTree(std::string_view text, const std::string& sourceName, const std::string& weightKey) {
  // The copy adds the padding, which the caller's view cannot promise.
  const simdjson::padded_string padded(text);
  return readPadded(padded, sourceName, weightKey);
}

InputTree readJsonFile(const std::string& path, const std::string& weightKey) {
  const std::string source = inputSourceName(path);
  const std::string data = readWholeInput(path, source, "a JSON file", simdjson::SIMDJSON_PADDING);
  // Passing the capacity tells simdjson how much room follows the text; readWholeInput was asked
  // for enough. data must live until readPadded returns, as the view does not own it.
  return readPadded(simdjson::padded_string_view(data.data(), data.size(), data.capacity()), source, weightKey);
}

} // namespace petalon
