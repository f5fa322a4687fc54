#pragma once

#include <string>
#include <vector>

namespace petalon {

// What the command line tells the readers of JSON hierarchies, record lists and tables.
struct ReadOptions {
  // The leaf weight field or column; empty: the first of "size", "value" and "values" that a
  // leaf has, else a count of leaves.
  std::string weightKey;
  bool countLeaves = false; // every leaf weighs 1, whatever the input holds
  // Tables and records: the columns whose cells, in this order, are the path of a row (an empty
  // cell ends the path early). Empty: id and parent columns, or the path column.
  std::vector<std::string> pathColumns;
  std::string pathColumn = "path"; // the column holding a whole path
  bool pathColumnGiven = false;    // named on the command line: paths even if there are ids
  char pathSeparator = '/';
  // Tables and records: the column that names the nodes; empty: "name" or "labels" for ids and
  // parents, the last part of the path for paths.
  std::string nameColumn;
  // An empty cell in the middle of a path: refused, left out of the row's path, or named.
  enum class PathMissing { Refuse, Skip, Fill } pathMissing = PathMissing::Refuse;
  std::string missingName = "(none)";
  // What a weight on a node with children means, as plotly's branchvalues: nothing (the node
  // weighs its leaves, and a warning says so), its own part beside its children's ("remainder":
  // a "." leaf), or its whole ("total": what its children leave is an empty gap).
  enum class BranchValues { Ignore, Remainder, Total } branchValues = BranchValues::Ignore;
  // JSON hierarchies: the keys holding a node's children (in this order) and its name, and where
  // in the document the tree begins (an RFC 6901 pointer; empty with jsonRootGiven: the whole).
  std::vector<std::string> childrenKeys{"children"};
  std::string nameKey = "name";
  std::string jsonRoot;
  bool jsonRootGiven = false;
  // The name of the root added above several top-level nodes; empty: the input file's name
  // without its extension.
  std::string rootName;
  // A field kept as a graph property of that name (numbers if every value is one, else text).
  std::string keptField;
  // ncdu exports: file lengths instead of disk usage.
  bool apparentSize = false;
  // The long options the user gave, for a reader that finds out from the content what it reads
  // (a .json file may hold a hierarchy, records or an ncdu export) and that some do not apply.
  std::vector<std::string> given;

  bool gave(const std::string& option) const;
};

inline bool ReadOptions::gave(const std::string& option) const {
  for (const std::string& g : given)
    if (g == option) return true;
  return false;
}

} // namespace petalon
