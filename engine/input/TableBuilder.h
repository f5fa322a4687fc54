#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tree/InputTree.h"
#include "engine/input/KeptField.h"
#include "engine/input/LeafWeights.h"
#include "engine/input/ReadOptions.h"

namespace petalon {

// The tree of a table or of a list of records (JSON objects read like rows). The reader names
// the columns (a header, or the keys the records have), the builder gives each its role, the
// reader fills one row per record with the cells of those roles, and build() makes the tree:
// from id and parent columns, from one path column split at a separator, or from several path
// columns in order (--path). Repeated paths add their weights up; several top-level nodes get
// one root above them.
class TableBuilder {
public:
  enum class Scheme { Ids, PathColumn, PathColumns };

  // The column index of each role; -1 where the table has none.
  struct Columns {
    Scheme scheme = Scheme::Ids;
    int id = -1, parent = -1, path = -1, name = -1, kept = -1;
    std::vector<int> weights; // by LeafWeights slot
    std::vector<int> parts;   // --path, in order
  };

  struct Row {
    std::size_t place;              // a line (tables) or an index (records): see Describe
    std::string_view key, parent;   // the id and the parent's, or the path
    std::string_view name;          // empty: the id or the path's last part
    std::uint32_t partBegin = 0, partCount = 0; // --path: this row's cells in parts()
    std::array<double, 3> weights{NAN, NAN, NAN}; // by LeafWeights slot; NaN: empty
    enum class Kept : std::uint8_t { NONE, CELL, NUMBER, TEXT } keptKind = Kept::NONE;
    std::string_view keptText;      // as written
    double keptNumber = 0;          // Kept::NUMBER
  };

  // A row's place as messages begin with it ("t.csv:4", "t.json:3:5: at $[2]"), and as they
  // refer to it in passing ("line 4", "$[2]").
  using Describe = std::function<std::string(std::size_t place)>;

  // The input's own text is quoted in messages only when showContent: a file read as a table by
  // mistake (/etc/shadow) would have its lines shown.
  TableBuilder(const std::string& source, const ReadOptions& options, Describe describe, Describe briefly,
               bool showContent = true);

  // Chooses each column's role from the names. place is where the names are (the header's line).
  // Throws InputError when the names allow no tree.
  const Columns& chooseColumns(const std::vector<std::string_view>& names, std::size_t place);
  const Columns& columns() const { return roles; }
  const LeafWeights& weightSlots() const { return weights; }

  // Rows, as the reader finds them. Their views must outlive build().
  // A row whose path is empty (a total row, as cloc's SUM) is left out, and counted for one warning.
  void addRow(Row row);
  void reserveRows(std::size_t n) { rows.reserve(n); }
  // A cell of the current row's path (--path), in column order.
  void addPart(std::string_view cell) { cells.push_back(cell); }
  std::uint32_t partCount() const { return static_cast<std::uint32_t>(cells.size()); }
  std::size_t rowCount() const { return rows.size() + emptyRows; }

  InputTree build();

  [[noreturn]] void fail(std::size_t place, const std::string& what) const;
  // Text of the input, quoted for a message (or not shown); a list of names from it.
  std::string content(std::string_view v) const;
  std::string header(std::string_view names) const;

private:
  void buildFromIds(InputTree& tree);
  void buildFromPaths(InputTree& tree);
  // The row's path as parts: the path column split, or the --path cells up to the first empty one.
  // Whether the --path cells end before the last column.
  bool splitPath(const Row& row, std::vector<std::string_view>& parts) const;
  bool emptyPath(const Row& row) const;
  void keep(const Row& row, std::uint32_t id);
  // An id or a parent as the index compares it: the same JSON number in any spelling is one id.
  std::string_view idKey(std::string_view key);

  const std::string& source;
  const ReadOptions& options;
  Describe describe, briefly;
  bool showContent;
  LeafWeights weights;
  KeptField kept;
  Columns roles;
  std::vector<Row> rows;
  std::vector<std::string_view> cells;
  std::vector<std::size_t> placeOfNode; // by node id: the row that named it, as its place
  bool countRows = false;               // --count on paths: each row weighs 1 where its path ends
  std::size_t emptyRows = 0, emptyRowPlace = 0;
  std::size_t earlyRows = 0;            // --count: rows whose --path cells end before the last column
  std::uint32_t earlyNode = 0;
  std::deque<std::string> numberKeys;   // ids respelt as their numbers
  bool hasPlace(std::uint32_t id) const { return id < placeOfNode.size() && placeOfNode[id] != NO_PLACE; }
  static constexpr std::size_t NO_PLACE = ~std::size_t(0);
};

// The one spelling of a JSON number ("1e2", "100.0" and "100" are "100"), or nothing when text is
// not a JSON number or is spelt so already.
std::optional<std::string> respeltNumber(std::string_view text);

// A cell without the spaces and tabs around it (and a CR left by a CR LF line end).
std::string_view trimCell(std::string_view cell);

// The name of a root added above several top-level nodes: --root-name, else the input file's
// name without its extension.
std::string rootNameFor(const std::string& source, const ReadOptions& options);

} // namespace petalon
