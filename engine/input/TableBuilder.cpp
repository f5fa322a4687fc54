/*
 * Turns the rows of a table or record list into one tree, with weights and a kept field on its
 * nodes. The calls go in a fixed order: chooseColumns gives the header's columns their roles and
 * settles how a row names its node, addRow stores rows, and build makes the nodes. Rows name their
 * place in the tree either by id and parent or by a path, and each way has its own build step.
 * Both hand a row's values to keep and record the row's place for each node it names, from which
 * later messages say where a node came from. Input that cannot be read throws through fail, while
 * a broken parent structure is noted in the tree instead.
 */
#include "engine/input/TableBuilder.h"

#include <charconv>
#include <optional>

#include "engine/input/FlatIndex.h"
#include "engine/io/InputError.h"
#include "engine/input/InputTreeSetup.h"
#include "engine/text/QuotedText.h"
#include "engine/input/LeafWeights.h"

namespace petalon {

namespace {

// The whole text must be consumed: "12" and "1.5" pass, but "12kB" stops at the k and "+1" is
// refused, since from_chars takes no plus sign. Blanks are not skipped either, so callers trim
// first.
bool isNumber(std::string_view text) {
  double value;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace

// The weights and the kept field read their keys from options here, so chooseColumns can already
// ask them which column names they want.
TableBuilder::TableBuilder(const std::string& source, const ReadOptions& options, Describe describe, Describe briefly,
                           bool showContent)
    : source(source), options(options), describe(std::move(describe)), briefly(std::move(briefly)), showContent(showContent),
      weights(options), kept(options.keptField) {}

// Text from the input reaches messages through here or header(), so that showContent alone decides
// whether cells of a file not named as a table may be quoted.
std::string TableBuilder::content(std::string_view v) const {
  return showContent ? excerpt(v) : "(not shown: " + source + " is not named as a table or a list of records)";
}

// The list of column names is cut at 200 bytes, because a first line that is really data can be
// very long.
std::string TableBuilder::header(std::string_view names) const {
  return showContent ? printable(names.substr(0, 200)) + (names.size() > 200 ? "..." : "") : content(names);
}

// Does not return: code after a call to it may rely on the condition it tested.
void TableBuilder::fail(std::size_t place, const std::string& what) const { throw InputError(describe(place) + ": " + what); }

// One pass over the header hands out the roles, then the options and the roles found pick the
// scheme. Must run before addRow and build, which both branch on roles.scheme. The indices in
// roles are positions in names, with a negative one for a role that no column has.
const TableBuilder::Columns& TableBuilder::chooseColumns(const std::vector<std::string_view>& names, std::size_t place) {
  // One entry for each key the weights look for, in the same order, so a slot from slotOf indexes
  // both lists.
  roles.weights.assign(weights.keys().size(), -1);
  std::vector<std::string_view> roleNames(5); // the name that gave each role, for the message on a second one
  std::string seen;
  bool looksLikeData = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = trimCell(names[i]);
    seen += (i ? ", " : "") + std::string(name);
    // Gives column i to a role, refusing a second claim. The role number picks the entry of
    // roleNames, which tells the same name given twice from two names with one meaning, such as
    // "id" and "ids".
    const auto take = [&](int& slot, std::size_t role) {
      if (slot >= 0)
        fail(place, roleNames[role] == name ? "the header names the column " + content(name) + " twice"
                                            : "the header has both " + content(roleNames[role]) + " and " + content(name) +
                                                  ", which mean the same");
      slot = static_cast<int>(i);
      roleNames[role] = name;
    };
    // The path column is tested first, so with --path-column id a column named "id" becomes the
    // path and is not taken as an id as well.
    if (name == options.pathColumn) take(roles.path, 2);
    else if (name == "id" || name == "ids") take(roles.id, 0);
    else if (name == "parent" || name == "parents") take(roles.parent, 1);
    else if (options.nameColumn.empty() && (name == "name" || name == "labels")) take(roles.name, 3);
    // Stands outside the chain above because the column asked for may already have another role,
    // such as "id", and must then serve as both.
    if (!options.nameColumn.empty() && name == options.nameColumn) roles.name = static_cast<int>(i);
    // Also independent of the roles above: one column can be a weight and something else. Only a
    // key given with --weight is checked for a clash with the structure, further down.
    const int slot = weights.slotOf(name);
    if (slot >= 0) {
      if (roles.weights[static_cast<std::size_t>(slot)] >= 0) fail(place, "the header names the column " + content(name) + " twice");
      roles.weights[static_cast<std::size_t>(slot)] = static_cast<int>(i);
    }
    if (kept.wants(name)) roles.kept = static_cast<int>(i);
    looksLikeData = looksLikeData || isNumber(name);
  }
  // A first line with a number in it is more likely a row than a header (dpkg-query -W, du).
  const auto found = [&] {
    // The hint about a missing header is added only when a column name parsed as a number, as in a
    // first line "4096, src".
    return header(seen) + (looksLikeData ? "; a column name that is a number: is the first line a row? A table's first line "
                                           "names its columns"
                                         : "");
  };

  if (!options.weightKey.empty() && !options.countLeaves) { // counting leaves looks for no weight
    const std::string& key = options.weightKey;
    // With --weight the list of keys holds just that key, so its column is in slot 0.
    if (roles.weights[0] < 0) fail(place, "no weight column " + excerpt(key) + " in the header; found: " + found());
    if (roles.weights[0] == roles.id || roles.weights[0] == roles.parent || roles.weights[0] == roles.path)
      fail(place, "--weight " + printable(key) + ": the column " + excerpt(key) +
                      " gives the tree's structure and cannot also be its weight; name a weight column");
  }

  if (!options.nameColumn.empty() && roles.name < 0)
    fail(place, "--name-column " + printable(options.nameColumn) + ": no such column in the header; found: " + found());

  // What the user asked for comes first: --path, then --path-column. Only without them does the
  // header decide, and there a parent column with ids or names wins over a path column.
  if (!options.pathColumns.empty()) {
    roles.scheme = Scheme::PathColumns;
    for (const std::string& column : options.pathColumns) {
      int index = -1;
      for (std::size_t i = 0; i < names.size(); ++i)
        if (trimCell(names[i]) == column) index = static_cast<int>(i);
      if (index < 0) fail(place, "--path " + printable(column) + ": no such column in the header; found: " + found());
      // The order of --path is kept, not that of the header, since it gives the levels from the
      // root down. splitPath relies on parts[i] belonging to options.pathColumns[i].
      roles.parts.push_back(index);
    }
  } else if (options.pathColumnGiven) {
    if (roles.path < 0) fail(place, "--path-column " + printable(options.pathColumn) + ": no such column in the header; found: " + found());
    roles.scheme = Scheme::PathColumn;
  } else if (roles.parent >= 0 && (roles.id >= 0 || roles.name >= 0)) {
    roles.scheme = Scheme::Ids;
    // The column stays the name as well, so one cell both identifies the node and labels it.
    if (roles.id < 0) roles.id = roles.name; // names only, as plotly tables have them: the names are the ids
  } else if (roles.path >= 0) {
    roles.scheme = Scheme::PathColumn;
  } else if (roles.id >= 0) {
    fail(place, "an \"id\" column without a \"parent\" column; for ids that are paths, as in \"flare.analytics.cluster\", "
                "give --path-column id --path-separator . (found: " + found() + ")");
  } else {
    fail(place, "expected a header with \"id\" and \"parent\" columns, or a \"path\" column (or give --path COLUMNS); found: " + found());
  }
  // A path's last part names its node; a column named "name" does so only when asked.
  if (roles.scheme != Scheme::Ids && options.nameColumn.empty()) roles.name = -1;
  // With paths, --count counts rows at their nodes, which keep does through addCount. With ids
  // each row is a node of its own, so there is nothing to add up.
  countRows = options.countLeaves && roles.scheme != Scheme::Ids;
  return roles;
}

// Looks at blanks only: a path column holding just separators, such as "/", is not empty here and
// is refused later by splitPath.
bool TableBuilder::emptyPath(const Row& row) const {
  if (roles.scheme == Scheme::PathColumn) return trimCell(row.key).empty();
  for (std::uint32_t i = 0; i < row.partCount; ++i)
    if (!trimCell(cells[row.partBegin + i]).empty()) return false;
  return true;
}

// A row without a path is counted and dropped, not refused, since tables often end in a total row.
// Ids are exempt, as they have no path to be empty.
void TableBuilder::addRow(Row row) {
  if (roles.scheme != Scheme::Ids && emptyPath(row)) {
    if (emptyRows++ == 0) emptyRowPlace = row.place;
    // The row's path cells are the last ones in the shared list, so cutting it back to where they
    // begin removes them. This holds only if a row is added before the cells of the next one are
    // appended.
    cells.resize(row.partBegin);
    return;
  }
  rows.push_back(std::move(row));
}

// The nodes must exist before the warnings are written, because these name nodes by their paths in
// the tree. The weights and the kept field come last, as they need the finished parent and child
// structure.
InputTree TableBuilder::build() {
  InputTree tree = newInputTree(source, "");
  // Only a table whose rows were all dropped stops here; one that had no rows goes on to the build
  // step.
  if (rows.empty() && emptyRows > 0)
    throw InputError(describe(emptyRowPlace) + ": every row's path is empty; expected a path of names in each row");
  if (roles.scheme == Scheme::Ids) buildFromIds(tree);
  else buildFromPaths(tree);
  if (emptyRows > 0)
    tree.warnings.push_back("warning: " + describe(emptyRowPlace) + ": " + std::to_string(emptyRows) +
                            (emptyRows == 1 ? " row has an empty path and is" : " rows have an empty path and are") +
                            " left out (a total row, perhaps)" + (emptyRows == 1 ? "" : ", this one first"));
  if (earlyRows > 0)
    tree.warnings.push_back("warning: " + describe(placeOfNode[earlyNode]) + ": " + std::to_string(earlyRows) +
                            (earlyRows == 1 ? " row's path ends" : " rows' paths end") + " before the last --path column, this one" +
                            (earlyRows == 1 ? "" : " first") + " (" + (showContent ? excerptPath(namePath(tree, vlm::node(earlyNode))) : "its name not shown") +
                            "); --count counts each where its path ends, as a \".\" leaf beside the children it has");
  // The added root and path levels that no row ends at have no place, so messages about them name
  // just the source.
  weights.finish(tree, [this](vlm::node n) { return hasPlace(n.id) ? describe(placeOfNode[n.id]) : source; }, showContent);
  kept.finish(tree, [this](vlm::node n) { return hasPlace(n.id) ? describe(placeOfNode[n.id]) : source; }, showContent);
  return tree;
}

// Called once for each row with its node's id. Several rows may share a node when paths repeat,
// and then the weights add up: rows "a/b" with 2 and 3 leave 5. NaN marks a cell without a weight
// and must not be added, or the sum would become NaN too.
void TableBuilder::keep(const Row& row, std::uint32_t id) {
  if (countRows) weights.addCount(id);
  else
    for (std::size_t slot = 0; slot < weights.keys().size(); ++slot)
    if (!std::isnan(row.weights[slot])) weights.add(static_cast<int>(slot), id, row.weights[slot]);
  switch (row.keptKind) {
  case Row::Kept::NONE: break;
  case Row::Kept::CELL: kept.setCell(id, row.keptText); break;
  case Row::Kept::NUMBER: kept.setNumber(id, row.keptNumber, row.keptText); break;
  case Row::Kept::TEXT: kept.setText(id, row.keptText); break;
  }
}

// Node ids follow row numbers, shifted by one when a root is added, so edges can be made from row
// indices alone. This needs a graph that is still empty and nodes added strictly in table order.
void TableBuilder::buildFromIds(InputTree& tree) {
  const auto count = static_cast<unsigned int>(rows.size());
  std::vector<std::string_view> keys(count);
  for (unsigned int i = 0; i < count; ++i) keys[i] = idKey(rows[i].key);
  const auto keyOf = [&keys](std::uint32_t i) -> std::string_view { return keys[i]; };
  FlatIndex index(rows.size());
  for (unsigned int i = 0; i < count; ++i) {
    auto [first, fresh] = index.insert(rows[i].key, i, keyOf);
    if (!fresh) fail(rows[i].place, "duplicate id " + content(rows[i].key) + " (first at " + briefly(rows[first].place) + ")");
  }
  // INVALID_ID stays for top-level rows and ends the walk up the parents in the cycle check below.
  std::vector<unsigned int> parentOf(count, vlm::INVALID_ID);
  std::vector<unsigned int> roots;
  for (unsigned int i = 0; i < count; ++i) {
    if (rows[i].parent.empty()) {
      roots.push_back(i);
      continue;
    }
    // Parents are looked up only after all rows are in the index, so a child may stand before its
    // parent in the table.
    const std::uint32_t parent = index.find(idKey(rows[i].parent), keyOf);
    if (parent == FlatIndex::NONE)
      fail(rows[i].place, "unknown parent " + content(rows[i].parent) + " of id " + content(rows[i].key) +
                              "; expected an id of the table or an empty parent for a top-level node");
    parentOf[i] = parent;
  }

  // Several top-level rows: one root above them, first, so that node i + 1 is row i.
  const unsigned int offset = roots.size() > 1 ? 1 : 0;
  tree.graph->reserve(count + offset, count + offset);
  placeOfNode.assign(count + offset, NO_PLACE);
  if (offset) {
    tree.names->setNodeValue(tree.graph->addNode(), rootNameFor(source, options));
    // Tells a root named after the input from one the user named with an option.
    tree.namelessRoot = options.rootName.empty();
  }
  for (unsigned int i = 0; i < count; ++i) {
    const vlm::node n = tree.graph->addNode();
    // An empty name cell falls back to the id, so the node still has a label.
    tree.names->setNodeValue(n, std::string(rows[i].name.empty() ? rows[i].key : rows[i].name));
    placeOfNode[n.id] = rows[i].place;
    keep(rows[i], n.id);
  }
  if (offset)
    for (unsigned int r : roots) tree.graph->addEdge(vlm::node(0), vlm::node(r + 1));
  // A second loop, because a row's parent may be a later row whose node did not exist while the
  // first loop ran.
  for (unsigned int i = 0; i < count; ++i)
    if (parentOf[i] != vlm::INVALID_ID) tree.graph->addEdge(vlm::node(parentOf[i] + offset), vlm::node(i + offset));

  // The first row (in table order) whose parent chain never reaches a top-level row.
  enum : unsigned char { Unknown, OnPath, Rooted };
  // Each walk up the parents stops at a row that an earlier walk has settled, so the whole check
  // takes time linear in the rows, however deep the tree.
  std::vector<unsigned char> state(count, Unknown);
  std::vector<unsigned int> pathNodes;
  for (unsigned int start = 0; start < count && tree.treeProblem.empty(); ++start) {
    pathNodes.clear();
    unsigned int i = start;
    while (i != vlm::INVALID_ID && state[i] == Unknown) {
      state[i] = OnPath;
      pathNodes.push_back(i);
      i = parentOf[i];
    }
    // Rows of earlier walks have all been set to Rooted, so meeting OnPath means this walk has
    // come back to one of its own rows. That row, i, is on the cycle, while start may only lead
    // into it.
    if (i != vlm::INVALID_ID && state[i] == OnPath) {
      // A cycle may hold every row: name a few of its ids and count the rest.
      std::string chain = content(rows[i].key);
      // Counts the ids by going once round from i to i. A row that is its own parent skips the
      // loop and leaves 1; three rows in a ring leave 3.
      std::size_t length = 1;
      for (unsigned int j = parentOf[i]; j != i; j = parentOf[j], ++length)
        if (length < 6) chain += " -> " + content(rows[j].key);
      if (length >= 6) chain += " -> ... (" + std::to_string(length) + " ids in the cycle)";
      chain += " -> " + content(rows[i].key);
      tree.treeProblem = (roots.empty() ? "no root (every row has a parent); " : "") + briefly(rows[i].place) + ": id " +
                         content(rows[i].key) + " is in a parent cycle: " + chain;
    }
    for (unsigned int j : pathNodes) state[j] = Rooted; // reaches a root, or a node already known to
  }
  // Reached only by a table without rows: if there are rows and each has a parent, the walk above
  // must have met a cycle.
  if (tree.treeProblem.empty() && roots.empty()) tree.treeProblem = "no root: expected a row with an empty parent";
}

// Fills parts with the names from the top level down and returns whether the path stopped before
// the last --path column, which is only possible with path columns. The parts are views into the
// row, the cells or options, so they outlive the reuse of the vector but not those owners.
bool TableBuilder::splitPath(const Row& row, std::vector<std::string_view>& parts) const {
  parts.clear();
  const auto missing = [&](const std::string& what) {
    switch (options.pathMissing) {
    case ReadOptions::PathMissing::Skip: return;
    case ReadOptions::PathMissing::Fill: parts.push_back(options.missingName); return;
    case ReadOptions::PathMissing::Refuse: break;
    }
    fail(row.place, what + "; give --path-missing skip to leave that level out of the row's path, or --path-missing fill "
                           "to name it " + excerpt(options.missingName) + " (or what --missing-name says)");
  };
  if (roles.scheme == Scheme::PathColumns) {
    // Empty cells at the end just end the path early, and only a gap before a filled cell is
    // missing. Cells a, (empty), c, (empty) give last = 3, so the second is a gap and the fourth
    // is ignored.
    std::uint32_t last = row.partCount; // the last non-empty cell, + 1
    while (last > 0 && trimCell(cells[row.partBegin + last - 1]).empty()) --last;
    for (std::uint32_t i = 0; i < last; ++i) {
      const std::string_view cell = trimCell(cells[row.partBegin + i]);
      if (!cell.empty()) {
        parts.push_back(cell);
        continue;
      }
      // Needs no bound: the cell at last - 1 is not empty, so the search stops there at the
      // latest.
      std::uint32_t next = i + 1;
      while (trimCell(cells[row.partBegin + next]).empty()) ++next;
      missing("--path: the cell of " + excerpt(options.pathColumns[i]) + " is empty but that of " +
                     excerpt(options.pathColumns[next]) + " after it is not");
    }
    // addRow drops such rows beforehand; this keeps the promise that parts has a first element,
    // which buildFromPaths reads.
    if (parts.empty()) fail(row.place, "--path: every cell of the path is empty");
    return last < row.partCount;
  }
  const char sep = options.pathSeparator;
  // Separators at both ends are not gaps: "/usr/lib/" gives usr and lib. With them gone, the first
  // and last parts are never empty, so even skipping gaps leaves at least one name.
  std::string_view path = row.key;
  while (!path.empty() && path.front() == sep) path.remove_prefix(1);
  while (!path.empty() && path.back() == sep) path.remove_suffix(1);
  if (path.empty()) fail(row.place, "the path " + content(row.key) + " has no name in it");
  std::size_t begin = 0;
  for (;;) {
    const std::size_t at = path.find(sep, begin);
    const std::size_t end = at == std::string_view::npos ? path.size() : at;
    // Two separators in a row give an empty range: in "a//b" the second part begins and ends at 2
    // and is handled as a missing level.
    if (end == begin) missing("the path " + content(row.key) + " has an empty part (\"" + std::string(2, sep) + "\")");
    else parts.push_back(path.substr(begin, end - begin));
    if (end == path.size()) return false;
    begin = end + 1;
  }
}

// Two passes: the first only finds out whether a root must be added, since that root has to be the
// first node. The second walks each row from the top, reusing or making a node per part, and gives
// the row's values to the last one.
void TableBuilder::buildFromPaths(InputTree& tree) {
  // Several first parts: one root above them, made first.
  std::vector<std::string_view> parts;
  std::optional<std::string_view> top;
  bool severalTops = false;
  for (const Row& row : rows) {
    splitPath(row, parts);
    if (!top) top = parts.front();
    else if (*top != parts.front()) {
      severalTops = true;
      break;
    }
  }

  // Per node: its index key, the parent's id (4 bytes) followed by its own name. Keying by the
  // full path instead would cost time and memory quadratic in the depth: a 200 KB path of
  // 100,000 parts took gigabytes.
  std::vector<std::string> keyOfNode;
  // Both lists are indexed by node id, so each new node must push to both, in step with addNode.
  // The reserved size is an estimate: levels that no row names can make more nodes than rows.
  keyOfNode.reserve(rows.size() + 1);
  placeOfNode.reserve(rows.size() + 1);
  const auto keyOf = [&keyOfNode](std::uint32_t i) -> std::string_view { return keyOfNode[i]; };
  std::string key;
  FlatIndex byPath(rows.size());
  tree.graph->reserve(static_cast<unsigned int>(rows.size() + 1), static_cast<unsigned int>(rows.size() + 1));
  vlm::node root;
  if (severalTops) {
    root = tree.graph->addNode();
    tree.names->setNodeValue(root, rootNameFor(source, options));
    tree.namelessRoot = options.rootName.empty();
    // Keeps the list in step with the node ids; an empty key cannot equal a real one, which is at
    // least 4 bytes long.
    keyOfNode.emplace_back(); // no path leads to it
    placeOfNode.push_back(NO_PLACE);
  }
  // Rows of a table in path order share most of their path with the row before: those parts
  // are the same nodes, found without a lookup.
  std::vector<std::string_view> previousParts;
  // The node of each part of the previous row, valid up to the shared length for the row that
  // follows.
  std::vector<std::uint32_t> previousIds;
  for (const Row& row : rows) {
    const bool early = splitPath(row, parts);
    std::size_t shared = 0;
    while (shared < parts.size() && shared < previousParts.size() && parts[shared] == previousParts[shared]) ++shared;
    // Resizing keeps the first entries, which are the shared ones; the rest are filled in below.
    // After "a/b/c", the row "a/b/d" shares 2 parts, and only d is looked up.
    previousIds.resize(parts.size());
    // Still invalid when all rows have the same first part; that part then becomes the root,
    // without an edge above it.
    vlm::node parent = root;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string_view part = parts[k];
      std::uint32_t id = FlatIndex::NONE;
      if (k < shared) {
        id = previousIds[k];
      } else {
        // Top-level parts get NONE as parent whether or not a root was added. The id has a fixed
        // width, so its bytes cannot run into the name that follows, and the same name under two
        // parents gives two keys.
        const std::uint32_t parentId = parent.isValid() && parent.id != root.id ? parent.id : FlatIndex::NONE;
        key.assign(reinterpret_cast<const char*>(&parentId), sizeof parentId);
        key.append(part);
        id = byPath.find(key, keyOf);
      }
      previousIds[k] = id;
      if (id == FlatIndex::NONE) {
        const vlm::node n = tree.graph->addNode();
        if (parent.isValid()) tree.graph->addEdge(parent, n);
        tree.names->setNodeValue(n, std::string(part));
        id = n.id;
        keyOfNode.push_back(std::move(key)); // one copy of a path part, however long
        // Set for now; the row that ends at this node fills it in, which may come later, as when
        // "a/b" stands before "a".
        placeOfNode.push_back(NO_PLACE);
        // Done after the push, so that keyOf can already answer for the new id.
        byPath.insert(keyOfNode.back(), id, keyOf);
        previousIds[k] = id;
      }
      if (k + 1 == parts.size()) {
        // A repeated path adds to the node the first row named.
        if (placeOfNode[id] == NO_PLACE) {
          // Only the first row ending here sets the place and the name; later ones add just their
          // values. A node made earlier as a level of a longer path is still open to this.
          placeOfNode[id] = row.place;
          if (!row.name.empty()) tree.names->setNodeValue(vlm::node(id), std::string(row.name));
        }
        keep(row, id);
        // Counts only when rows are counted, and remembers the first such node for the warning in
        // build.
        if (early && countRows && earlyRows++ == 0) earlyNode = id;
        break;
      }
      parent = vlm::node(id);
    }
    previousParts.assign(parts.begin(), parts.end());
  }
}

// Gives the respelt form of a number and leaves other keys as they are. The view returned points
// into numberKeys, so its strings must stay in place while more are added and until the index is
// done with.
std::string_view TableBuilder::idKey(std::string_view key) {
  std::optional<std::string> number = respeltNumber(key);
  return number ? std::string_view(numberKeys.emplace_back(std::move(*number))) : key;
}

// Works on the digits as text and never goes through a double, so long ids lose no digits. No
// value means either that the text is not a JSON number or that it already has the form this would
// give; callers then keep the text as it stands.
std::optional<std::string> respeltNumber(std::string_view text) {
  // JSON's grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  std::size_t p = 0;
  const bool negative = p < text.size() && text[p] == '-';
  if (negative) ++p;
  const std::size_t intBegin = p;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
  const std::size_t intEnd = p;
  // A leading zero makes the text a label and not a number: "007" stays different from "7", while
  // "0.7" goes on.
  if (intEnd == intBegin || (text[intBegin] == '0' && intEnd - intBegin > 1)) return std::nullopt;
  std::size_t fracBegin = p, fracEnd = p;
  if (p < text.size() && text[p] == '.') {
    fracBegin = ++p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
    fracEnd = p;
    if (fracEnd == fracBegin) return std::nullopt;
  }
  long long exponent = 0;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    const bool down = p < text.size() && text[p] == '-';
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    const std::size_t expBegin = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
      // Nine digits at most, leading zeros included, keep the exponent and the sums made with it
      // far from overflow.
      if (p - expBegin >= 9) return std::nullopt; // beyond any double: left as written
      exponent = exponent * 10 + (text[p] - '0');
      ++p;
    }
    if (p == expBegin) return std::nullopt;
    if (down) exponent = -exponent;
  }
  if (p != text.size()) return std::nullopt;
  // The digits without leading and trailing zeros, and the power of ten of the last one.
  std::string digits(text.substr(intBegin, intEnd - intBegin));
  digits.append(text.substr(fracBegin, fracEnd - fracBegin));
  // The digits now read as one whole number, so the point moves into the exponent: "12.50" gives
  // 1250 and -2, and after the trailing zero goes, 125 and -1.
  exponent -= static_cast<long long>(fracEnd - fracBegin);
  const std::size_t first = digits.find_first_not_of('0');
  // "0.0", "-0" and "0e5" all become "0", without a sign.
  if (first == std::string::npos) return text == "0" ? std::nullopt : std::optional<std::string>("0");
  digits.erase(0, first);
  // Ends without a test for empty digits, because the first one is known not to be zero.
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  const long long length = static_cast<long long>(digits.size());
  std::string out = negative ? "-" : "";
  // Whole numbers of up to 21 digits are written out: "1.5e3" has digits 15 and exponent 2, which
  // gives 1500.
  if (exponent >= 0 && length + exponent <= 21) {
    out += digits + std::string(static_cast<std::size_t>(exponent), '0');
  } else if (exponent < 0 && length + exponent > 0) {
    // The point falls inside the digits: 125 with exponent -1 has two digits before it, giving
    // 12.5.
    out += digits.substr(0, static_cast<std::size_t>(length + exponent)) + "." + digits.substr(static_cast<std::size_t>(length + exponent));
  } else if (exponent < 0 && length + exponent > -6) {
    // Small fractions get their zeros back: "5e-3" has length + exponent = -2, so two zeros follow
    // the point, giving 0.005.
    out += "0." + std::string(static_cast<std::size_t>(-(length + exponent)), '0') + digits;
  } else {
    // The rest keep an exponent, with one digit before the point: 125 with exponent -9 becomes
    // 1.25e-7.
    out += digits.substr(0, 1) + (length > 1 ? "." + digits.substr(1) : "") + "e" + std::to_string(exponent + length - 1);
  }
  if (out == text) return std::nullopt;
  return out;
}

// A carriage return is removed at the end only, where lines ending in CRLF leave one. The result
// is a view into the same text, empty when the cell holds only blanks.
std::string_view trimCell(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
  return v;
}

std::string rootNameFor(const std::string& source, const ReadOptions& options) {
  if (!options.rootName.empty()) return options.rootName;
  if (source == "<stdin>") return "root";
  // Without a slash the whole source is the name.
  std::string name = source.substr(source.find_last_of('/') == std::string::npos ? 0 : source.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  // Only the last extension goes, so "data/t.tar.gz" gives "t.tar". A dot at the very start is
  // kept, or ".sizes" would leave nothing.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? "root" : name;
}

} // namespace petalon
