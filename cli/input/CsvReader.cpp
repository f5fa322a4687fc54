/*
 * Turns delimited text with a header row into a tree, with a name and an optional weight per node.
 * The header selects one of two schemes, rows naming their parent's id or rows holding
 * slash-separated paths, and the rows are gathered in full before either builder runs. Malformed
 * rows, duplicates and unknown parents throw at once with a line number. Shape faults, such as a
 * second root or a parent cycle, are instead written into the returned tree's treeProblem, where
 * the first one found is kept.
 */
#include "cli/input/CsvReader.h"
#include "cli/input/InputTreeSetup.h"
#include "cli/input/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/input/CsvParser.h"
#include "cli/input/FlatIndex.h"
#include "cli/input/InputError.h"
#include "cli/input/QuotedText.h"

namespace petalon {

namespace {

// Returns a narrower view of the same characters, nothing copied. A carriage return is dropped at
// the end only, where a CRLF line ending can leave one.
std::string_view trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
  return v;
}


// Positions of the known columns in the header, -1 for an absent one. Once readHeader returns,
// either id and parent are both set and path is -1, or path is set and the other two are -1; later
// code relies on this and tests a single column to know the scheme.
struct Columns {
  int id = -1, parent = -1, path = -1, name = -1, weight = -1;
  std::size_t count = 0;
};

// Views into the text (or the parser): both outlive the rows.
struct Row {
  std::size_t line;
  std::string_view key;    // the id, or the path
  std::string_view parent; // id scheme only
  std::string_view name;
  // Empty when the table has no weight column or the cell is blank, which keeps "not given" apart
  // from a weight of 0.
  std::optional<double> weight;
};

// Reads one table, in one call of read(). It keeps references to the source name and the weight
// key, and its rows are views, so the caller must keep these strings and the text alive until
// read() returns.
class TableReader {
public:
  TableReader(std::string_view text, char delimiter, const std::string& source, const std::string& weightKey, bool showContent)
      : parser(text, delimiter), source(source), weightKey(weightKey), showContent(showContent) {}

  InputTree read() {
    readHeader();
    InputTree tree = newInputTree(source, weightKey);
    auto clock = std::chrono::steady_clock::now();
    readRows();
    auto now = std::chrono::steady_clock::now();
    tree.readPhases.emplace_back("parse", std::chrono::duration<double>(now - clock).count());
    clock = now;
    if (rows.empty()) throw InputError(source + ": the table has a header but no rows; expected one row per node");
    // readHeader has cleared the columns of the scheme not in use, so testing id alone is enough.
    if (columns.id >= 0) buildFromIds(tree);
    else buildFromPaths(tree);
    tree.readPhases.emplace_back("build", std::chrono::duration<double>(std::chrono::steady_clock::now() - clock).count());
    return tree;
  }

private:
  // The file's own text, quoted in a message only when the file is named as a table: read as one
  // by mistake, a file such as /etc/shadow would have its first line shown.
  std::string content(std::string_view v) const { return showContent ? excerpt(v) : "(not shown: " + source + " is not named as a table)"; }

  [[noreturn]] void fail(std::size_t line, const std::string& what) const {
    throw InputError(source + ":" + std::to_string(line) + ": " + what);
  }

  // Overwrites fields with the next record and returns false at the end of the text. Anything
  // needed from the previous record must have been taken out before this call. The parser's syntax
  // errors leave here as InputError, with line and column.
  bool nextRecord() {
    try {
      return parser.next(fields);
    } catch (const CsvParser::SyntaxError& e) {
      throw InputError(source + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what);
    }
  }

  void readHeader() {
    if (!nextRecord()) throw InputError(source + ": empty input; expected a header row naming id and parent, or path, columns");
    if (weightKey == "id" || weightKey == "parent" || weightKey == "path")
      fail(parser.recordLine(), "--weight " + weightKey + ": the column " + excerpt(weightKey) +
                                    " gives the tree's structure and cannot also be its weight; name a weight column");
    columns.count = fields.size();
    std::string seen;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string_view name = trim(fields[i]);
      // Columns with other names get no slot and are ignored, so they may repeat; a known name may
      // appear once. The fixed names are compared before the weight key and win over it.
      int* slot = name == "id" ? &columns.id
                  : name == "parent" ? &columns.parent
                  : name == "path" ? &columns.path
                  : name == "name" ? &columns.name
                  : name == weightKey ? &columns.weight
                                      : nullptr;
      if (slot) {
        if (*slot >= 0) fail(parser.recordLine(), "the header names the column " + content(name) + " twice");
        *slot = static_cast<int>(i);
      }
      seen += (i ? ", " : "") + std::string(name);
    }
    // A header with id, parent and path uses the ids. With id and path but no parent, it uses the
    // paths and the id column is ignored.
    const bool idScheme = columns.id >= 0 && columns.parent >= 0;
    if (!idScheme && columns.path < 0)
      fail(parser.recordLine(), "expected a header with \"id\" and \"parent\" columns, or a \"path\" column; found: " + header(seen));
    if (idScheme) columns.path = -1;
    else columns.id = columns.parent = -1;
    // A missing "size" column is accepted and leaves the nodes without weights from the table; a
    // missing column of any other name is an error.
    if (columns.weight < 0 && weightKey != "size")
      fail(parser.recordLine(), "no weight column " + excerpt(weightKey) + " in the header; found: " + header(seen));
  }

  std::string header(std::string_view names) const {
    return showContent ? printable(names.substr(0, 200)) + (names.size() > 200 ? "..." : "") : content(names);
  }

  // Reads the weight from the current record in fields, so it must run before the next nextRecord
  // call; line serves the messages only.
  std::optional<double> weightOf(std::size_t line) const {
    if (columns.weight < 0) return std::nullopt;
    std::string_view v = trim(fields[static_cast<std::size_t>(columns.weight)]);
    if (v.empty()) return std::nullopt;
    // As in JSON: no '+' sign, and a number too small for a double is zero, the nearest one.
    if (v.front() == '+') fail(line, "column " + excerpt(weightKey) + ": expected a number without a '+' sign, found " + content(v));
    double value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // from_chars reports the same error for too large and too small, and strtod tells them apart:
    // "1e400" becomes infinity and fails below, while "1e-400" does not and counts as 0. The copy
    // into a string gives strtod its terminating null.
    if (ec == std::errc::result_out_of_range && end == v.data() + v.size() && !std::isinf(std::strtod(std::string(v).c_str(), nullptr)))
      return 0.0;
    if (ec == std::errc::result_out_of_range)
      fail(line, "column " + excerpt(weightKey) + ": the number " + content(v) + " is out of range");
    // Catches text that is no number as well as trailing characters: for "12kg" the parse stops
    // after "12", short of the end.
    if (ec != std::errc() || end != v.data() + v.size())
      fail(line, "column " + excerpt(weightKey) + ": expected a number, found " + content(v));
    // from_chars accepts "inf" and "nan" without an error, so they have to be turned away here.
    if (!std::isfinite(value)) fail(line, "column " + excerpt(weightKey) + ": expected a finite number, found " + content(v));
    return value;
  }

  void readRows() {
    while (nextRecord()) {
      const std::size_t line = parser.recordLine();
      if (fields.size() != columns.count)
        fail(line, "expected " + std::to_string(columns.count) + " fields as in the header, found " + std::to_string(fields.size()));
      Row row;
      row.line = line;
      row.key = trim(fields[static_cast<std::size_t>(columns.id >= 0 ? columns.id : columns.path)]);
      if (columns.parent >= 0) row.parent = trim(fields[static_cast<std::size_t>(columns.parent)]);
      // Unlike the key and the parent, the name keeps its surrounding spaces.
      if (columns.name >= 0) row.name = fields[static_cast<std::size_t>(columns.name)];
      row.weight = weightOf(line);
      if (row.key.empty()) fail(line, columns.id >= 0 ? "empty id; expected a unique id in each row" : "empty path");
      rows.push_back(std::move(row));
    }
  }

  // The default name, the id or the last path part, stands in when the name cell is empty or there
  // is no name column. A row without a weight leaves the node's weight untouched. An apostrophe
  // goes only before one of the listed characters: "'=a" becomes "=a", while "'tis" stays.
  void setValues(InputTree& tree, vlm::node n, const Row& row, std::string_view defaultName) {
    std::string_view name = row.name;
    // The apostrophe that spreadsheet exports (and the TSV output) put before text that would
    // otherwise be a formula.
    if (name.size() >= 2 && name.front() == '\'' && std::string_view("=+-@'").find(name[1]) != std::string_view::npos)
      name.remove_prefix(1);
    tree.names->setNodeValue(n, std::string(name.empty() ? defaultName : name));
    if (row.weight) tree.weights->setNodeValue(n, *row.weight);
  }

  // Row i becomes node i throughout, which needs the graph to be empty at the start and to number
  // new nodes from 0 in order. The passes are separate because a row may name a parent that
  // appears further down: ids are indexed first, then parents looked up, then nodes added, then
  // edges.
  void buildFromIds(InputTree& tree) {
    const auto count = static_cast<unsigned int>(rows.size());
    const auto keyOf = [this](std::uint32_t i) -> std::string_view { return rows[i].key; };
    FlatIndex index(rows.size());
    for (unsigned int i = 0; i < count; ++i) {
      auto [first, fresh] = index.insert(rows[i].key, i, keyOf);
      if (!fresh)
        fail(rows[i].line, "duplicate id " + content(rows[i].key) + " (first on line " + std::to_string(rows[first].line) + ")");
    }
    // INVALID_ID marks a row without a parent. findCycle depends on the same mark to see that a
    // chain has ended.
    std::vector<unsigned int> parentOf(count, vlm::INVALID_ID);
    std::optional<unsigned int> root;
    for (unsigned int i = 0; i < count; ++i) {
      if (rows[i].parent.empty()) {
        if (root && tree.treeProblem.empty())
          tree.treeProblem = "line " + std::to_string(rows[i].line) + ": a second root " + content(rows[i].key) +
                             " (empty parent; the first is " + content(rows[*root].key) + " on line " +
                             std::to_string(rows[*root].line) + ")";
        // Later roots also keep INVALID_ID and become nodes without a parent; the first one stays
        // the reference for the message.
        if (!root) root = i;
        continue;
      }
      const std::uint32_t parent = index.find(rows[i].parent, keyOf);
      if (parent == FlatIndex::NONE)
        fail(rows[i].line, "unknown parent " + content(rows[i].parent) + " of id " + content(rows[i].key) + "; expected an id of the table or an empty parent for the root");
      parentOf[i] = parent;
    }

    tree.graph->reserve(count, count);
    for (unsigned int i = 0; i < count; ++i) setValues(tree, tree.graph->addNode(), rows[i], rows[i].key);
    for (unsigned int i = 0; i < count; ++i)
      if (parentOf[i] != vlm::INVALID_ID) tree.graph->addEdge(vlm::node(parentOf[i]), vlm::node(i));

    if (tree.treeProblem.empty()) tree.treeProblem = findCycle(parentOf, !root.has_value());
  }

  // The first row (in table order) whose parent chain never reaches a root, with the cycle.
  std::string findCycle(const std::vector<unsigned int>& parentOf, bool noRoot) const {
    // OnPath belongs to the walk in progress, Rooted to finished walks. Meeting an OnPath row
    // therefore means the walk has come back on itself, and meeting a Rooted one ends it early, so
    // no row is walked twice and the time stays linear.
    enum : unsigned char { Unknown, OnPath, Rooted };
    std::vector<unsigned char> state(parentOf.size(), Unknown);
    std::vector<unsigned int> pathNodes;
    for (unsigned int start = 0; start < parentOf.size(); ++start) {
      pathNodes.clear();
      unsigned int i = start;
      while (i != vlm::INVALID_ID && state[i] == Unknown) {
        state[i] = OnPath;
        pathNodes.push_back(i);
        i = parentOf[i];
      }
      // The row reported is where the walk closed, not always where it began: with x under a, a
      // under b and b under a, starting at x names a and gives "a -> b -> a". A row that is its
      // own parent gives "a -> a".
      if (i != vlm::INVALID_ID && state[i] == OnPath) {
        // A cycle may hold every row: name a few of its ids and count the rest.
        std::string chain = content(rows[i].key);
        std::size_t length = 1;
        // Runs through the whole cycle to count it but names only the first few ids: a cycle of 10
        // lists six, then "... (10 ids in the cycle)", then the first id again.
        for (unsigned int j = parentOf[i]; j != i; j = parentOf[j], ++length)
          if (length < 6) chain += " -> " + content(rows[j].key);
        if (length >= 6) chain += " -> ... (" + std::to_string(length) + " ids in the cycle)";
        chain += " -> " + content(rows[i].key);
        return (noRoot ? "no root (every row has a parent); " : "") + std::string("line ") + std::to_string(rows[i].line) +
               ": id " + content(rows[i].key) + " is in a parent cycle: " + chain;
      }
      for (unsigned int j : pathNodes) state[j] = Rooted; // reaches a root, or a node already known to
    }
    return noRoot ? "no root: expected one row with an empty parent" : "";
  }

  void buildFromPaths(InputTree& tree) {
    // Per node: its index key, the parent's id (4 bytes) followed by its own name, and the line
    // that named it, 0 while only implied by a longer path. Keying by the full path instead would
    // cost time and memory quadratic in the depth: a 200 KB path of 100,000 parts took gigabytes.
    std::vector<std::string> keyOfNode;
    // Both vectors are indexed by node id, so each new node must add one entry to each, in the
    // order the graph numbers them.
    std::vector<std::size_t> lineOf;
    keyOfNode.reserve(rows.size());
    lineOf.reserve(rows.size());
    const auto keyOf = [&keyOfNode](std::uint32_t i) -> std::string_view { return keyOfNode[i]; };
    std::string key;
    FlatIndex byPath(rows.size());
    tree.graph->reserve(static_cast<unsigned int>(rows.size()), static_cast<unsigned int>(rows.size()));
    std::optional<std::pair<std::string_view, std::size_t>> root; // first component and its line
    for (const Row& row : rows) {
      std::string_view path = row.key;
      while (!path.empty() && path.front() == '/') path.remove_prefix(1);
      while (!path.empty() && path.back() == '/') path.remove_suffix(1);
      // Outer slashes are dropped, so "/a/b/" and "a/b" are the same path; one made of slashes
      // alone has nothing left.
      if (path.empty()) fail(row.line, "the path " + content(row.key) + " has no name in it");
      vlm::node parent;
      std::size_t begin = 0;
      // Goes down one part per turn, finding or creating its node under parent. For "a/b/c", begin
      // is 0, 2, then 4, and the last turn gives the row's values to c.
      for (;;) {
        const std::size_t slash = path.find('/', begin);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view component = path.substr(begin, end - begin);
        if (component.empty()) fail(row.line, "the path " + content(row.key) + " has an empty part (\"//\")");
        const bool last = end == path.size();
        // An invalid parent means the first part of the path. A differing first part is noted as a
        // problem, yet its nodes are still built.
        if (!parent.isValid()) {
          if (!root) root.emplace(component, row.line);
          else if (root->first != component && tree.treeProblem.empty())
            tree.treeProblem = "line " + std::to_string(row.line) + ": the path " + content(row.key) + " starts a second root " +
                               content(component) + " (the first is " + content(root->first) + " from line " +
                               std::to_string(root->second) + ")";
        }
        // NONE stands for "no parent" in the key. With the parent's id in front, the b of "a/b"
        // and the b of "c/b" get different keys.
        const std::uint32_t parentId = parent.isValid() ? parent.id : FlatIndex::NONE;
        key.assign(reinterpret_cast<const char*>(&parentId), sizeof parentId);
        key.append(component);
        std::uint32_t id = byPath.find(key, keyOf);
        if (id == FlatIndex::NONE) {
          const vlm::node n = tree.graph->addNode();
          if (parent.isValid()) tree.graph->addEdge(parent, n);
          if (!last) tree.names->setNodeValue(n, std::string(component)); // the last part's name is set below
          id = n.id;
          // Must come before the insert, since keyOf looks up the key of a node id in this vector.
          // The moved-from key is assigned afresh on the next turn.
          keyOfNode.push_back(std::move(key)); // one copy of a path part, however long
          lineOf.push_back(0);
          byPath.insert(keyOfNode.back(), id, keyOf);
        }
        if (last) {
          // A line of 0 means that only longer paths have implied this node so far. After "a/b", a
          // row "a" is thus no duplicate: it claims the existing node and sets its name and
          // weight. A second row "a" fails.
          if (lineOf[id] != 0) fail(row.line, "duplicate path " + content(row.key) + " (first on line " + std::to_string(lineOf[id]) + ")");
          lineOf[id] = row.line;
          setValues(tree, vlm::node(id), row, component);
          break;
        }
        parent = vlm::node(id);
        begin = end + 1;
      }
    }
  }

  CsvParser parser;
  const std::string& source;
  const std::string& weightKey;
  const bool showContent;
  std::vector<std::string_view> fields;
  Columns columns;
  std::vector<Row> rows;
};

} // namespace

// Messages from this entry point may quote the table's text, whatever the source is called.
InputTree readCsvTree(std::string_view text, char delimiter, const std::string& sourceName, const std::string& weightKey) {
  return TableReader(text, delimiter, sourceName, weightKey, true).read();
}

// The text and the source name are locals that outlive the read, as the reader's views and
// references need. The file's name decides whether messages may quote its content.
InputTree readCsvFile(const std::string& path, char delimiter, const std::string& weightKey, std::uint64_t maxInputBytes) {
  const std::string source = inputSourceName(path);
  const InputText text = readWholeInput(path, source, "a table", 0, maxInputBytes);
  return TableReader(text.view(), delimiter, source, weightKey, namedAs(path, {"csv", "tsv", "tab", "txt"})).read();
}

} // namespace petalon
