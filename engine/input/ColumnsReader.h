#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/tree/InputTree.h"
#include "engine/input/ReadOptions.h"

namespace petalon {

// One column of a table held in memory, as a data frame holds it: text (each row a code into
// the column's distinct values, -1 for an empty cell) or numbers (NaN for an empty cell). The
// spans are the caller's and must outlive the read.
struct MemoryColumn {
  std::string name;
  std::vector<std::string> texts;
  std::span<const std::int64_t> codes;
  std::span<const double> numbers;
  bool numeric = false;
};

// The tree of such a table, read as a CSV table with those column names is read (the same
// roles, options, rules and messages), without writing the numbers as text. A number in a
// column that gives the structure or the names is its shortest JSON spelling. Rows are named in
// messages as "SOURCE: row N", counted from 0. Throws InputError.
InputTree readColumnsTree(std::span<const MemoryColumn> columns, std::size_t rows, const std::string& source,
                          const ReadOptions& options);

} // namespace petalon
