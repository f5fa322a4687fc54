#include "engine/input/NcduReader.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/tree/DiskUsage.h"
#include "engine/io/InputError.h"
#include "engine/input/InputTreeSetup.h"
#include "engine/input/JsonLocator.h"
#include "engine/input/JsonValues.h"
#include "engine/input/LeafWeights.h"
#include "engine/text/NumberFormat.h"
#include "engine/text/QuotedText.h"

namespace petalon {

namespace {

struct FileId {
  std::uint64_t dev, ino;
  bool operator==(const FileId&) const = default;
};
struct FileIdHash {
  std::size_t operator()(const FileId& f) const noexcept { return std::hash<std::uint64_t>{}(f.ino * 0x9E3779B97F4A7C15ull ^ f.dev); }
};

// An entry of a folder: its info object, and its own entries when it is a folder.
struct Entry {
  simdjson::dom::object info;
  simdjson::dom::array folder; // empty unless isFolder
  bool isFolder = false;
  std::string_view name;
  std::size_t at = 0; // its index in its folder's array; its place is its folders' and this
};

// A folder whose entries have nodes, with its sub-folders still to walk. The stack of them is
// the path from the root to the folder being read, so no entry keeps a path of its own: an
// export costs memory by its entries, not by their depth times their number.
struct Frame {
  std::vector<std::pair<vlm::node, Entry>> folders;
  std::size_t next = 0;
  std::uint64_t dev;
};

class NcduReader {
public:
  NcduReader(std::string_view text, const std::string& source, const ReadOptions& options, bool showContent)
      : text(text), source(source), sizeKey(options.apparentSize ? "asize" : "dsize"), showContent(showContent) {}

  InputTree read(simdjson::dom::element root) {
    if (!looksLikeNcduExport(root))
      throw InputError(source + ": at $: not an ncdu export; expected [1, minor version, {metadata}, [the scanned folder…]]");
    const simdjson::dom::array top = root.get_array().value_unsafe();
    std::int64_t major = 0;
    if (top.at(0).get_int64().get(major) || major != 1)
      throw InputError(place({0}) + ": an ncdu export of major version " + simdjson::to_string(top.at(0).value_unsafe()) +
                       "; only version 1 is known");
    // gdu writes no sizes for folders, and counts 4,096 bytes for each when it reads its export back.
    simdjson::dom::element program;
    foldersWithoutSize = !top.at(2).value_unsafe()["progname"].get(program) && program.is_string() &&
                                 program.get_string().value_unsafe() == "gdu"
                             ? GDU_FOLDER_BYTES
                             : 0;
    InputTree tree = newInputTree(source, "size", true);
    if (top.size() > 4)
      tree.warnings.push_back("warning: " + place({4}) + ": " + std::to_string(top.size() - 4) +
                              (top.size() == 5 ? " element" : " elements") +
                              " after the scanned folder, which an ncdu export does not have, left out");
    Entry rootEntry = entryOf(top.at(3).value_unsafe(), {}, 3);
    if (!rootEntry.isFolder) throw InputError(place({3}) + ": expected the scanned folder, an array, found " + "an object");
    const vlm::node rootNode = tree.graph->addNode();
    tree.names->setNodeValue(rootNode, std::string(rootEntry.name));
    tree.weights->setNodeValue(rootNode, sizeOf(rootEntry, [] { return std::vector<std::size_t>{3}; }));
    note(tree, rootNode, rootEntry, {});

    std::vector<Frame> stack;
    std::vector<std::size_t> path{3}; // of the folder entered: $[3][i][j]...
    enter(tree, rootNode, rootEntry, devOf(rootEntry.info, 0), stack, path);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next == f.folders.size()) {
        stack.pop_back();
        continue;
      }
      auto& [n, entry] = f.folders[f.next++];
      const std::uint64_t dev = f.dev;
      Entry folder = std::move(entry);
      path.resize(stack.size());
      path.push_back(folder.at);
      enter(tree, n, folder, devOf(folder.info, dev), stack, path); // may grow the stack: f is not used after this
    }
    if (troubled > 0)
      tree.warnings.push_back("warning: " + firstTroubled + ": " + std::to_string(troubled) +
                              (troubled == 1 ? " entry was" : " entries were") +
                              " left out or not read completely when the export was made, this one (" + firstTroubledWhat +
                              ") first; drawn with the sizes the file gives");
    if (negative > 0)
      tree.warnings.push_back("warning: " + firstNegative + ": " + std::to_string(negative) +
                              (negative == 1 ? " entry has" : " entries have") + " a negative size, this one (" + firstNegativeWhat +
                              ")" + (negative == 1 ? "" : " first") + "; " + (negative == 1 ? "it is" : "they are") +
                              " drawn at the layout's floor (a folder's own blocks left out), and the numbers shown add the sizes as given");
    return tree;
  }

private:
  std::string place(const std::vector<std::size_t>& indices, std::string_view key = {}) const {
    auto offset = JsonLocator(text).findInArrays(indices, key);
    if (!offset && !key.empty()) offset = JsonLocator(text).findInArrays(indices, {}); // a key that is missing: its object
    std::string path = "$";
    for (std::size_t i : indices) path += "[" + std::to_string(i) + "]";
    return source + (offset ? ":" + lineColumn(text, *offset) : "") + ": at " + path + (key.empty() ? "" : "." + std::string(key));
  }

  static std::vector<std::size_t> with(std::vector<std::size_t> path, std::size_t at) {
    path.push_back(at);
    return path;
  }

  // The entry at index `at` of the folder at folderPath; the path is built only for a message.
  Entry entryOf(simdjson::dom::element element, const std::vector<std::size_t>& folderPath, std::size_t at) const {
    const auto indices = [&] { return with(folderPath, at); };
    Entry e;
    simdjson::dom::element info = element;
    if (element.is_array()) {
      e.isFolder = true;
      e.folder = element.get_array().value_unsafe();
      if (e.folder.size() == 0) throw InputError(place(indices()) + ": an empty array; expected a folder's info object first");
      info = e.folder.at(0).value_unsafe();
    }
    const auto infoIndices = [&] { return e.isFolder ? with(indices(), 0) : indices(); };
    if (!info.is_object())
      throw InputError(place(infoIndices()) + ": expected an entry's info object, found " + jsonTypeName(info.type()));
    e.info = info.get_object().value_unsafe();
    simdjson::dom::element name;
    if (e.info["name"].get(name) || !name.is_string())
      throw InputError(place(infoIndices(), "name") + ": expected the entry's name, a string");
    e.name = name.get_string().value_unsafe();
    for (const char* key : {"asize", "dsize"}) {
      simdjson::dom::element size;
      if (!e.info[key].get(size) && !size.is_number())
        throw InputError(place(infoIndices(), key) + ": expected a size in bytes, found " + jsonTypeName(size.type()));
    }
    e.at = at;
    return e;
  }

  // Counts a negative size for the one warning; indices gives the entry's place.
  template <class Indices> double sizeOf(const Entry& e, const Indices& indices) {
    simdjson::dom::element size;
    if (e.info[sizeKey].get(size)) return e.isFolder ? foldersWithoutSize : 0; // missing sizes are 0, but gdu's folders
    const double bytes = size.get_double().value_unsafe();
    if (bytes < 0 && negative++ == 0) {
      firstNegative = place(e.isFolder ? with(indices(), 0) : indices(), sizeKey);
      firstNegativeWhat = (showContent ? excerpt(e.name) : std::string("its name not shown")) + ": " + readableNumber(bytes, true);
    }
    return bytes;
  }

  static std::uint64_t devOf(simdjson::dom::object info, std::uint64_t parentDev) {
    std::uint64_t dev = 0;
    simdjson::dom::element e;
    if (!info["dev"].get(e) && !e.get_uint64().get(dev)) return dev;
    return parentDev;
  }

  static bool flag(simdjson::dom::object info, const char* key) {
    simdjson::dom::element e;
    bool b = false;
    return !info[key].get(e) && !e.get_bool().get(b) && b;
  }

  // Entries the scan could not see whole: counted for the one warning.
  void note(const InputTree& tree, vlm::node n, const Entry& e, const std::vector<std::size_t>& folderPath) {
    simdjson::dom::element excluded;
    std::string what;
    if (!e.info["excluded"].get(excluded)) what = "excluded" + (excluded.is_string() ? ": " + std::string(excluded.get_string().value_unsafe()) : "");
    else if (flag(e.info, "read_error")) what = "a read error";
    if (what.empty()) return;
    if (troubled++ == 0) {
      firstTroubled = place(with(folderPath, e.at));
      firstTroubledWhat = (showContent ? excerptPath(namePath(tree, n)) : "its name not shown") + ", " + printable(what);
    }
  }

  // Adds the folder's entries as children of n, in name order, and a frame for its sub-folders.
  void enter(InputTree& tree, vlm::node n, const Entry& folder, std::uint64_t dev, std::vector<Frame>& stack,
             const std::vector<std::size_t>& path) {
    std::vector<Entry> entries;
    std::size_t i = 0;
    for (simdjson::dom::element element : folder.folder) {
      if (i > 0) entries.push_back(entryOf(element, path, i));
      ++i;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::vector<Entry*> kept;
    for (Entry& e : entries) {
      if (!e.isFolder && flag(e.info, "hlnkc")) {
        std::uint64_t ino = 0;
        simdjson::dom::element inode;
        if (!e.info["ino"].get(inode) && !inode.get_uint64().get(ino) &&
            !hardLinks.insert(FileId{devOf(e.info, dev), ino}).second)
          continue; // counted once
      }
      kept.push_back(&e);
    }
    // The folder's own blocks, as a directory scan draws them: a leaf of their own beside its entries.
    if (const double own = sizeOf(folder, [&] { return path; }); !kept.empty() && own > 0) {
      const vlm::node blocks = tree.graph->addNode();
      tree.graph->addEdge(n, blocks);
      tree.names->setNodeValue(blocks, OWN_BLOCKS_NAME);
      tree.weights->setNodeValue(blocks, own);
    }
    Frame frame{{}, 0, dev};
    for (Entry* entry : kept) {
      Entry& e = *entry;
      const vlm::node child = tree.graph->addNode();
      tree.graph->addEdge(n, child);
      tree.names->setNodeValue(child, std::string(e.name));
      tree.weights->setNodeValue(child, sizeOf(e, [&] { return with(path, e.at); }));
      note(tree, child, e, path);
      if (e.isFolder) frame.folders.emplace_back(child, std::move(e));
    }
    if (!frame.folders.empty()) stack.push_back(std::move(frame));
  }

  std::string_view text;
  const std::string& source;
  const char* sizeKey;
  static constexpr double GDU_FOLDER_BYTES = 4096;
  double foldersWithoutSize = 0; // what a folder without a size weighs
  bool showContent; // names are quoted only from a file named as an export
  std::unordered_set<FileId, FileIdHash> hardLinks;
  std::size_t troubled = 0, negative = 0;
  std::string firstTroubled, firstTroubledWhat, firstNegative, firstNegativeWhat;
};

} // namespace

bool startsLikeNcduExport(std::string_view text) {
  std::size_t i = 0;
  const auto space = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
  };
  space();
  if (i >= text.size() || text[i++] != '[') return false;
  space();
  if (i >= text.size() || text[i++] != '1') return false;
  space();
  return i < text.size() && text[i] == ',';
}

std::string withValidUtf8(std::string_view text, std::size_t& replaced) {
  std::string out;
  out.reserve(text.size());
  replaced = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = byte(i);
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool valid = n > 0 && i + n <= text.size();
    for (std::size_t k = 1; valid && k < n; ++k) valid = (byte(i + k) & 0xC0) == 0x80;
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
    if (valid && n == 3) valid = !(c == 0xE0 && byte(i + 1) < 0xA0) && !(c == 0xED && byte(i + 1) >= 0xA0);
    if (valid && n == 4) valid = !(c == 0xF0 && byte(i + 1) < 0x90) && !(c == 0xF4 && byte(i + 1) >= 0x90);
    if (valid) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++replaced;
      ++i;
    }
  }
  return out;
}

bool looksLikeNcduExport(simdjson::dom::element root) {
  if (!root.is_array()) return false;
  const simdjson::dom::array a = root.get_array().value_unsafe();
  if (a.size() < 4) return false;
  return a.at(0).value_unsafe().is_number() && a.at(1).value_unsafe().is_number() && a.at(2).value_unsafe().is_object() &&
         a.at(3).value_unsafe().is_array();
}

InputTree readNcduExport(simdjson::dom::element root, std::string_view text, const std::string& source,
                         const ReadOptions& options, bool showContent) {
  return NcduReader(text, source, options, showContent).read(root);
}

} // namespace petalon
