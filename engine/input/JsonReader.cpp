/*
 * Reads JSON input into a tree, whether it comes as a string, a loaded buffer or a file. All the
 * ways in end in readPadded, which parses the text with simdjson and then picks the reader by
 * content: an ncdu export, a list of records or a hierarchy. Options the chosen kind has no use
 * for are refused at that point, before its reader runs. The parsed document lives only inside
 * readPadded, so a reader has to finish with it before returning.
 */
#include "engine/input/JsonReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <simdjson.h>

#include "engine/input/InputTreeSetup.h"
#include "engine/input/JsonChecker.h"
#include "engine/input/JsonHierarchy.h"
#include "engine/input/JsonLocator.h"
#include "engine/io/InputError.h"
#include "engine/io/InputFile.h"
#include "engine/input/JsonRecords.h"
#include "engine/input/JsonValues.h"
#include "engine/input/KeptField.h"
#include "engine/input/LeafWeights.h"
#include "engine/input/NcduReader.h"
#include "engine/text/QuotedText.h"

namespace petalon {

// simdjson may read past the end of the text by up to its padding, so the buffers readJsonFile
// loads need at least that much room.
static_assert(JSON_PADDING >= simdjson::SIMDJSON_PADDING);

namespace {

// Excessive depth is told apart first, as it is a limit and not a fault of the syntax. If the
// second scan finds nothing to point at, simdjson's own message is used without a place.
[[noreturn]] void syntaxError(std::string_view text, const std::string& source, simdjson::error_code code) {
  if (code == simdjson::DEPTH_ERROR) {
    auto f = firstJsonFault(text);
    throw InputError(source + (f ? ":" + lineColumn(text, f->offset) : "") + ": " + depthAdvice());
  }
  if (code == simdjson::EMPTY) throw InputError(source + ": empty input; expected a JSON object");
  if (auto f = firstJsonFault(text))
    throw InputError(source + ":" + lineColumn(text, f->offset) + ": invalid JSON: " + f->what);
  throw InputError(source + ": invalid JSON: " + simdjson::error_message(code));
}


// Options that a kind of JSON content has no use for; the user named a .json file and could not
// know which kind it holds, so they are refused only once it is read.
constexpr const char* NOT_FOR_NCDU[] = {"--weight",      "--count",        "--path",         "--path-column",
                                        "--path-separator", "--name-column", "--path-missing", "--missing-name",
                                        "--branch-values", "--root-name",   "--color-by",     "--children-key",
                                        "--name-key",      "--json-root"};
constexpr const char* NOT_FOR_RECORDS[] = {"--apparent-size", "--children-key", "--name-key"};
constexpr const char* NOT_FOR_HIERARCHIES[] = {"--apparent-size", "--path",         "--path-column", "--path-separator",
                                               "--name-column",   "--path-missing", "--missing-name"};

template <std::size_t N>
void refuseOptions(const ReadOptions& options, const char* const (&refused)[N], const std::string& what) {
  // Stops at the first option in the list's order that was given, so one message names one option.
  for (const char* option : refused)
    if (options.gave(option)) throw OptionMismatch(std::string(option) + " does not apply: " + what);
}

double secondsSince(std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  const double s = std::chrono::duration<double>(now - start).count();
  // Restarts the clock, so that successive calls time successive phases without overlap.
  start = now;
  return s;
}

// The number of objects, for reserve(): the '{' outside strings. Counting those inside too let a
// name full of them reserve fifty bytes of nodes per byte of input.
std::size_t objectCount(std::string_view s) {
  std::size_t count = 0;
  const char* p = s.data();
  const char* const end = p + s.size();
  while (p < end) {
    const char c = *p++;
    if (c == '{') {
      ++count;
    } else if (c == '"') {
      for (;;) { // to the closing quote: one not preceded by an odd number of backslashes
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        // No closing quote: the rest is inside an unfinished string, so the count so far is final.
        if (!q) return count;
        const char* b = q;
        while (b > p && b[-1] == '\\') --b;
        p = q + 1;
        // Two backslashes before the quote are one escaped backslash, and the string ends here.
        // After a single one the quote is escaped, and the search goes on behind it.
        if ((q - b) % 2 == 0) break;
      }
    }
  }
  return count;
}

// The first key whose value is an array of objects, in any of the array's objects; "" if none.
std::string arrayOfObjectsKey(simdjson::dom::array array) {
  for (simdjson::dom::element e : array) {
    simdjson::dom::object o;
    if (e.get(o)) continue;
    for (auto field : o) {
      simdjson::dom::array inner;
      // Only the inner array's first element is looked at, which is enough for a hint in a
      // message.
      if (!field.value.get(inner) && inner.size() > 0 && inner.at(0).value_unsafe().is_object()) return std::string(field.key);
    }
  }
  return {};
}

// RFC 6901: "/a/0/b~1c" is the member "a", its element 0, its member "b/c".
simdjson::dom::element pointTo(simdjson::dom::element root, std::string_view text, const std::string& source,
                               const std::string& pointer, std::vector<JsonStep>& steps) {
  if (!pointer.empty() && pointer.front() != '/')
    throw OptionMismatch("--json-root " + printable(pointer) + ": expected a JSON pointer, \"\" or one starting with \"/\" (as /filesystems)");
  simdjson::dom::element at = root;
  // Skips the leading slash. An empty pointer never enters the loop and gives the whole document.
  std::size_t begin = 1;
  // begin may equal the size, so a trailing slash yields one more, empty token: "/a/" means the
  // member "" of "a".
  while (begin <= pointer.size() && !pointer.empty()) {
    const std::size_t end = std::min(pointer.find('/', begin), pointer.size());
    std::string token;
    for (std::size_t i = begin; i < end; ++i) {
      if (pointer[i] == '~' && i + 1 < end && (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
        // Both escapes are decoded in one pass from left to right, so "~01" becomes "~1" and is
        // not decoded again into a slash.
        token += pointer[++i] == '0' ? '~' : '/';
      } else {
        token += pointer[i];
      }
    }
    // steps holds just the tokens followed so far, so the message points at the value in which the
    // current token was looked up.
    const auto place = [&] {
      const auto offset = JsonLocator(text).findPath(steps);
      return source + (offset ? ":" + lineColumn(text, *offset) : "") + ": at " + jsonPathText(steps);
    };
    simdjson::dom::object object;
    simdjson::dom::array array;
    if (!at.get(object)) {
      simdjson::dom::element next;
      if (object.at_key(token).get(next)) {
        std::string keys;
        std::size_t n = 0;
        for (auto field : object)
          if (n++ < 12) keys += (keys.empty() ? "" : ", ") + excerpt(field.key, 40);
        throw InputError(place() + ": --json-root " + printable(pointer) + ": no member " + excerpt(token) + " here; the keys are " +
                         (keys.empty() ? "none" : keys));
      }
      std::string_view key; // the document's own copy, which outlives the token
      for (auto field : object)
        if (field.key == token) key = field.key;
      steps.push_back(JsonStep{key, 0, true});
      at = next;
    } else if (!at.get(array)) {
      // Fewer than ten digits keep std::stoul from overflowing; anything longer is refused as not
      // being an index.
      const bool digits = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos && token.size() < 10;
      const std::size_t index = digits ? std::stoul(token) : 0;
      if (!digits || index >= array.size())
        throw InputError(place() + ": --json-root " + printable(pointer) + ": " + excerpt(token) + " is not an index of this array of " +
                         std::to_string(array.size()) + " elements");
      steps.push_back(JsonStep{{}, index, false});
      at = array.at(index).value_unsafe();
    } else {
      throw InputError(place() + ": --json-root " + printable(pointer) + ": " + jsonTypeName(at.type()) + " has no member " + excerpt(token));
    }
    begin = end + 1;
  }
  return at;
}

// Where the tree begins: --json-root, else the document, or what its only member holds when the
// document is an object of one member and no node, as {"filesystems": [...]} (said in a note).
simdjson::dom::element treeTop(simdjson::dom::element root, std::string_view text, const std::string& source, const ReadOptions& options,
                               std::vector<JsonStep>& steps, std::string& note) {
  // A given pointer is followed exactly, and the only member is then not unwrapped, not even for
  // the empty pointer.
  if (options.jsonRootGiven) return pointTo(root, text, source, options.jsonRoot, steps);
  simdjson::dom::object object;
  // An object that is already a node by its keys stays the top, as does one with several members.
  if (root.get(object) || object.size() != 1 || isJsonNode(object, options)) return root;
  const auto field = *object.begin();
  simdjson::dom::object inner;
  simdjson::dom::array array;
  // The member has to hold a nonempty array made up of objects, or an object that is a node. {"a":
  // {"b": 1}} is neither with the usual keys, so it is read whole as children keyed by name.
  const bool objects = !field.value.get(array) && array.size() > 0 && std::all_of(array.begin(), array.end(), [](simdjson::dom::element e) { return e.is_object(); });
  if (!objects && !(!field.value.get(inner) && isJsonNode(inner, options))) return root;
  steps.push_back(JsonStep{field.key, 0, true});
  std::string pointer = "/";
  // The reverse of the decoding in pointTo, so that the pointer in the note can be given back as
  // it is: the key a/b becomes /a~1b.
  for (char c : field.key) pointer += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
  note = "note: " + source + ": the tree is read from " + excerpt(field.key) + ", the only member of the top object (--json-root " +
         printable(pointer) + "; --json-root '' reads the whole document)";
  return field.value;
}

InputTree readPadded(simdjson::padded_string_view text, const std::string& source, const ReadOptions& options, JsonContent content,
                     bool showContent) {
  auto clock = std::chrono::steady_clock::now();
  // Declared outside the block below, so that it outlives the parser and the document.
  InputTree tree;
  // A byte-order mark, as some editors write: skipped, as the table reader does.
  if (std::string_view(text.data(), std::min<std::size_t>(text.size(), 3)) == "\xEF\xBB\xBF")
    text = simdjson::padded_string_view(text.data() + 3, text.size() - 3, text.capacity() - 3);
  // Taken after a byte-order mark has been skipped, so offsets count from the first byte behind
  // it.
  const std::string_view view(text.data(), text.size());
  const std::size_t estimate = objectCount(view);
  {
    // Owns the parsed document: root and the elements reached from it are valid only while the
    // parser lives and parses nothing else.
    simdjson::dom::parser parser;
    // Allocating by hand is what sets the depth limit, which is far above simdjson's default. Lack
    // of memory is passed on as bad_alloc, not as a fault of the input.
    if (auto err = parser.allocate(std::max<std::size_t>(text.size(), 64), MAX_JSON_DEPTH)) {
      if (err == simdjson::MEMALLOC) throw std::bad_alloc();
      throw InputError(source + ": " + simdjson::error_message(err));
    }
    simdjson::dom::element root;
    // ncdu writes names as the file system has them, which need not be UTF-8: an export is read
    // with such bytes replaced (and says so), rather than refused whole.
    simdjson::padded_string repaired;
    std::size_t replacedBytes = 0;
    // The text that was actually parsed. It changes to the repaired copy below, since replaced
    // bytes can shift what follows and offsets have to match the parsed text.
    std::string_view document = view;
    if (auto err = parser.parse(text).get(root)) {
      // Repair is tried for bad UTF-8 in an ncdu export alone; any other failure is reported at
      // once. Parsing the repaired copy fills root anew.
      if (err != simdjson::UTF8_ERROR || !(content == JsonContent::Ncdu || startsLikeNcduExport(view))) syntaxError(view, source, err);
      repaired = simdjson::padded_string(withValidUtf8(view, replacedBytes));
      document = std::string_view(repaired.data(), repaired.size());
      if (auto again = parser.parse(repaired).get(root)) syntaxError(document, source, again);
    }
    const double parseSeconds = secondsSince(clock);
    // Asked before the other kinds, because an export is itself an array and would otherwise go on
    // to the tests for forests and records.
    if (content == JsonContent::Ncdu || looksLikeNcduExport(root)) {
      refuseOptions(options, NOT_FOR_NCDU, source + " is an ncdu export");
      tree = readNcduExport(root, document, source, options, showContent);
      if (replacedBytes > 0)
        tree.warnings.push_back("warning: " + source + ": " + std::to_string(replacedBytes) +
                                (replacedBytes == 1 ? " byte" : " bytes") + " of names that are not UTF-8 shown as \uFFFD");
    } else {
      std::vector<JsonStep> steps;
      std::string note;
      const simdjson::dom::element top = treeTop(root, view, source, options, steps, note);
      // An array that is no forest is read as records. Objects and forests go to the hierarchy
      // reader, and a bare string, number, boolean or null is refused.
      if (top.is_array() && !isJsonForest(top.get_array().value_unsafe(), options)) {
        refuseOptions(options, NOT_FOR_RECORDS, source + " is a list of records");
        try {
          tree = readJsonRecords(top.get_array().value_unsafe(), steps, view, source, options, showContent);
        } catch (const InputError& e) {
          // Objects that hold arrays of objects are more likely a hierarchy (tree -J's "contents").
          const std::string key = arrayOfObjectsKey(top.get_array().value_unsafe());
          // Without such a key there is nothing to suggest, and the original error goes on
          // unchanged.
          if (key.empty()) throw;
          throw InputError(std::string(e.what()) + " (read as a list of records: its objects hold arrays of objects under " +
                           excerpt(key) + "; give --children-key " + printable(key) + " to read them as a hierarchy)");
        }
      } else if (top.is_array() || top.is_object()) {
        refuseOptions(options, NOT_FOR_HIERARCHIES, source + " is a JSON hierarchy");
        tree = readJsonHierarchy(top, steps, view, source, options, showContent, estimate);
      } else {
        throw InputError(source + ": at " + jsonPathText(steps) + ": expected an object (with \"name\", \"children\" and a weight such as \"size\") or an array of records, found " +
                         jsonTypeName(top.type()));
      }
      // Placed ahead of the reader's own warnings, as it says which part of the document they are
      // about.
      if (!note.empty()) tree.warnings.insert(tree.warnings.begin(), note);
    }
    // Goes in front of any phases the reader has recorded itself.
    tree.readPhases.insert(tree.readPhases.begin(), {"parse", parseSeconds});
  } // the parsed document is freed here, before the layout needs memory
  // The clock was restarted after the parse, so this covers the reader's work and the freeing of
  // the document.
  tree.readPhases.emplace_back("build", secondsSince(clock));
  return tree;
}

} // namespace

InputTree readJsonTree(std::string_view text, const std::string& sourceName, const ReadOptions& options, JsonContent content) {
  // Copies the text, because a plain string_view does not promise the padding simdjson needs.
  const simdjson::padded_string padded(text);
  return readPadded(padded, sourceName, options, content, true);
}

InputTree readJsonTree(std::string_view text, const std::string& sourceName, const std::string& weightKey) {
  ReadOptions options;
  // "size" leaves the option at its default instead of narrowing the weight to that one key.
  if (weightKey != "size") options.weightKey = weightKey;
  return readJsonTree(text, sourceName, options);
}

InputTree readJsonInput(const InputText& data, const std::string& source, const ReadOptions& options, JsonContent content,
                        bool showContent) {
  // The buffer is viewed and not copied, so data has to stay alive during the call and its
  // capacity has to include the padding.
  return readPadded(simdjson::padded_string_view(data.data(), data.size(), data.capacity()), source, options, content, showContent);
}

InputTree readJsonFile(const std::string& path, const ReadOptions& options, std::uint64_t maxInputBytes, JsonContent content) {
  const std::string source = inputSourceName(path);
  const InputText data = readWholeInput(path, source, content == JsonContent::Ncdu ? "an ncdu export" : "a JSON file",
                                        JSON_PADDING, maxInputBytes);
  // Content is shown in messages only if the path is named as json or ncdu. data lives until the
  // tree is built.
  return readJsonInput(data, source, options, content, namedAs(path, {"json", "ncdu"}));
}

std::string jsonLibrary() {
  // Besides the version it names the implementation simdjson chose for this processor.
  return "simdjson " + std::to_string(simdjson::SIMDJSON_VERSION_MAJOR) + "." + std::to_string(simdjson::SIMDJSON_VERSION_MINOR) +
         "." + std::to_string(simdjson::SIMDJSON_VERSION_REVISION) + " (" + simdjson::get_active_implementation()->name() + ")";
}

} // namespace petalon
