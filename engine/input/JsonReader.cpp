#include "engine/input/JsonReader.h"
#include "engine/io/InputFile.h"
#include "engine/input/InputTreeSetup.h"
#include "engine/input/JsonChecker.h"
#include "engine/input/JsonLocator.h"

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

#include "engine/io/InputError.h"
#include "engine/input/JsonRecords.h"
#include "engine/input/JsonValues.h"
#include "engine/input/KeptField.h"
#include "engine/input/LeafWeights.h"
#include "engine/input/NcduReader.h"
#include "engine/text/QuotedText.h"

namespace petalon {

static_assert(JSON_PADDING >= simdjson::SIMDJSON_PADDING);

namespace {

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
                                        "--branch-values", "--root-name",   "--color-by"};
constexpr const char* NOT_FOR_RECORDS[] = {"--apparent-size"};
constexpr const char* NOT_FOR_HIERARCHIES[] = {"--apparent-size", "--path",         "--path-column", "--path-separator",
                                               "--name-column",   "--path-missing", "--missing-name", "--root-name"};

template <std::size_t N>
void refuseOptions(const ReadOptions& options, const char* const (&refused)[N], const std::string& what) {
  for (const char* option : refused)
    if (options.gave(option)) throw OptionMismatch(std::string(option) + " does not apply: " + what);
}

struct Frame {
  simdjson::dom::array::iterator it, end;
  vlm::node parent;
  std::size_t index = 0; // of the next child; the one being read is index - 1
};

class TreeBuilder {
public:
  TreeBuilder(InputTree& tree, const std::string& source, std::string_view text, const ReadOptions& options, bool showContent)
      : tree(tree), source(source), text(text), showContent(showContent), weights(options), kept(options.keptField) {}

  void build(simdjson::dom::object root, std::size_t nodeEstimate) {
    tree.graph->reserve(static_cast<unsigned int>(nodeEstimate), static_cast<unsigned int>(nodeEstimate));
    visit(root, vlm::node());
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.it == f.end) {
        stack.pop_back();
        continue;
      }
      simdjson::dom::element child = *f.it;
      ++f.it;
      ++f.index;
      const vlm::node parent = f.parent;
      if (!child.is_object())
        throw InputError(place() + ": expected an object in \"children\", found " + jsonTypeName(child.type()));
      visit(child.get_object().value_unsafe(), parent); // may grow the stack: f is not used after this
    }
    weights.finish(tree, [this](vlm::node n) { return placeOf(n); }, showContent);
    kept.finish(tree);
  }

private:
  static std::string pathOf(const std::vector<std::size_t>& indices) {
    std::string p = "$";
    for (std::size_t i : indices) p += ".children[" + std::to_string(i) + "]";
    return p;
  }

  std::string placeAt(const std::vector<std::size_t>& indices, std::string_view key) const {
    const auto offset = JsonLocator(text).find(indices, key);
    return source + (offset ? ":" + lineColumn(text, *offset) : "") + ": at " + pathOf(indices) + (key.empty() ? "" : "." + std::string(key));
  }

  // "file:line:column: at $.path" for the current node, or its member key.
  std::string place(std::string_view key = {}) const {
    std::vector<std::size_t> indices;
    for (const Frame& f : stack) indices.push_back(f.index - 1);
    return placeAt(indices, key);
  }

  // The same for any node once the tree is built: its place among its parent's children, up to the root.
  std::string placeOf(vlm::node n) const {
    std::vector<std::size_t> indices;
    for (vlm::node at = n; tree.graph->inDegree(at) > 0;) {
      std::unique_ptr<vlm::Iterator<vlm::node>> in(tree.graph->inNeighbours(at));
      const vlm::node parent = in->next();
      std::unique_ptr<vlm::Iterator<vlm::node>> siblings(tree.graph->outNeighbours(parent));
      std::size_t i = 0;
      while (siblings->hasNext() && siblings->next().id != at.id) ++i;
      indices.push_back(i);
      at = parent;
    }
    return placeAt(std::vector<std::size_t>(indices.rbegin(), indices.rend()), {});
  }

  [[noreturn]] void fieldError(vlm::node n, std::string_view key, const std::string& expected, simdjson::dom::element value) const {
    std::string who;
    const std::string& name = tree.names->getNodeValue(n);
    if (!name.empty()) who = " (" + (showContent ? excerpt(name) : "its name not shown: " + source + " is not named .json") + ")";
    throw InputError(place(key) + who + ": expected " + expected + ", found " + jsonTypeName(value.type()));
  }

  void visit(simdjson::dom::object object, vlm::node parent) {
    const vlm::node n = tree.graph->addNode();
    if (parent.isValid()) tree.graph->addEdge(parent, n);
    simdjson::dom::array children;
    bool hasChildren = false;
    std::optional<std::pair<std::string_view, simdjson::dom::element>> badWeight, badChildren;
    for (auto field : object) {
      const std::string_view key = field.key;
      const simdjson::dom::element value = field.value;
      if (key == "name") {
        if (value.is_string()) tree.names->setNodeValue(n, std::string(value.get_string().value_unsafe()));
        else if (!value.is_null()) fieldError(n, key, "a string", value);
      } else if (key == "children") {
        if (value.is_array()) {
          children = value.get_array().value_unsafe();
          hasChildren = true;
        } else if (!value.is_null()) {
          badChildren.emplace(key, value);
        }
      } else if (const int slot = weights.slotOf(key); slot >= 0) {
        if (value.is_number()) weights.set(slot, n.id, value.get_double().value_unsafe());
        else if (!value.is_null()) badWeight.emplace(key, value);
      }
      if (kept.wants(key)) keepValue(n, value);
    }
    // Reported after the loop, so that the message can carry the node's name wherever it stands.
    if (badChildren) fieldError(n, badChildren->first, "an array of objects", badChildren->second);
    if (badWeight) fieldError(n, badWeight->first, "a number", badWeight->second);
    if (hasChildren && children.size() > 0) stack.push_back(Frame{children.begin(), children.end(), n, 0});
  }

  void keepValue(vlm::node n, simdjson::dom::element value) {
    if (value.is_null()) return;
    if (value.is_number()) {
      const double v = value.get_double().value_unsafe();
      kept.setNumber(n.id, v, simdjson::to_string(value));
    } else if (value.is_string()) {
      kept.setText(n.id, value.get_string().value_unsafe());
    } else {
      kept.setText(n.id, simdjson::minify(value));
    }
  }

  InputTree& tree;
  const std::string& source;
  std::string_view text;
  // The file's own text is quoted in messages only when the file is named as JSON.
  bool showContent;
  LeafWeights weights;
  KeptField kept;
  std::vector<Frame> stack;
};

double secondsSince(std::chrono::steady_clock::time_point& start) {
  const auto now = std::chrono::steady_clock::now();
  const double s = std::chrono::duration<double>(now - start).count();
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
        if (!q) return count;
        const char* b = q;
        while (b > p && b[-1] == '\\') --b;
        p = q + 1;
        if ((q - b) % 2 == 0) break;
      }
    }
  }
  return count;
}

InputTree readPadded(simdjson::padded_string_view text, const std::string& source, const ReadOptions& options, JsonContent content,
                     bool showContent) {
  auto clock = std::chrono::steady_clock::now();
  InputTree tree;
  // A byte-order mark, as some editors write: skipped, as the table reader does.
  if (std::string_view(text.data(), std::min<std::size_t>(text.size(), 3)) == "\xEF\xBB\xBF")
    text = simdjson::padded_string_view(text.data() + 3, text.size() - 3, text.capacity() - 3);
  const std::string_view view(text.data(), text.size());
  const std::size_t estimate = objectCount(view);
  {
    simdjson::dom::parser parser;
    if (auto err = parser.allocate(std::max<std::size_t>(text.size(), 64), MAX_JSON_DEPTH)) {
      if (err == simdjson::MEMALLOC) throw std::bad_alloc();
      throw InputError(source + ": " + simdjson::error_message(err));
    }
    simdjson::dom::element root;
    // ncdu writes names as the file system has them, which need not be UTF-8: an export is read
    // with such bytes replaced (and says so), rather than refused whole.
    simdjson::padded_string repaired;
    std::size_t replacedBytes = 0;
    std::string_view document = view;
    if (auto err = parser.parse(text).get(root)) {
      if (err != simdjson::UTF8_ERROR || !(content == JsonContent::Ncdu || startsLikeNcduExport(view))) syntaxError(view, source, err);
      repaired = simdjson::padded_string(withValidUtf8(view, replacedBytes));
      document = std::string_view(repaired.data(), repaired.size());
      if (auto again = parser.parse(repaired).get(root)) syntaxError(document, source, again);
    }
    const double parseSeconds = secondsSince(clock);
    if (content == JsonContent::Ncdu || looksLikeNcduExport(root)) {
      refuseOptions(options, NOT_FOR_NCDU, source + " is an ncdu export");
      tree = readNcduExport(root, document, source, options, showContent);
      if (replacedBytes > 0)
        tree.warnings.push_back("warning: " + source + ": " + std::to_string(replacedBytes) +
                                (replacedBytes == 1 ? " byte" : " bytes") + " of names that are not UTF-8 shown as \uFFFD");
    } else if (root.is_array()) {
      refuseOptions(options, NOT_FOR_RECORDS, source + " is a list of records");
      tree = readJsonRecords(root.get_array().value_unsafe(), view, source, options, showContent);
    } else if (root.is_object()) {
      refuseOptions(options, NOT_FOR_HIERARCHIES, source + " is a JSON hierarchy");
      tree = newInputTree(source, "");
      TreeBuilder(tree, source, view, options, showContent).build(root.get_object().value_unsafe(), estimate);
    } else {
      throw InputError(source + ": at $: expected an object (with \"name\", \"children\" and a weight such as \"size\") or an array of records, found " +
                       jsonTypeName(root.type()));
    }
    tree.readPhases.insert(tree.readPhases.begin(), {"parse", parseSeconds});
  } // the parsed document is freed here, before the layout needs memory
  tree.readPhases.emplace_back("build", secondsSince(clock));
  return tree;
}

} // namespace

InputTree readJsonTree(std::string_view text, const std::string& sourceName, const ReadOptions& options, JsonContent content) {
  const simdjson::padded_string padded(text);
  return readPadded(padded, sourceName, options, content, true);
}

InputTree readJsonTree(std::string_view text, const std::string& sourceName, const std::string& weightKey) {
  ReadOptions options;
  if (weightKey != "size") options.weightKey = weightKey;
  return readJsonTree(text, sourceName, options);
}

InputTree readJsonInput(const InputText& data, const std::string& source, const ReadOptions& options, JsonContent content,
                        bool showContent) {
  return readPadded(simdjson::padded_string_view(data.data(), data.size(), data.capacity()), source, options, content, showContent);
}

InputTree readJsonFile(const std::string& path, const ReadOptions& options, std::uint64_t maxInputBytes, JsonContent content) {
  const std::string source = inputSourceName(path);
  const InputText data = readWholeInput(path, source, content == JsonContent::Ncdu ? "an ncdu export" : "a JSON file",
                                        JSON_PADDING, maxInputBytes);
  return readJsonInput(data, source, options, content, namedAs(path, {"json", "ncdu"}));
}

} // namespace petalon
