/*
 * Turns a table held in memory, column by column, into an InputTree. A column holds either numbers
 * or codes that index its list of texts, and each cell a row needs is fetched as text or as a
 * weight. TableBuilder first settles which column plays which role, then takes the rows in order,
 * and builds the tree once the last is in. Rows carry views of their text, so the columns must
 * outlive the build.
 */
#include "engine/input/ColumnsReader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "engine/input/TableBuilder.h"
#include "engine/io/InputError.h"
#include "engine/text/NumberFormat.h"
#include "engine/text/QuotedText.h"

namespace petalon {

namespace {

class ColumnsTable {
public:
  // Keeps a reference to source, in the member and in the first callback alike, so the caller's
  // string must outlive the table.
  ColumnsTable(std::span<const MemoryColumn> columns, std::size_t rows, const std::string& source, const ReadOptions& options)
      : columns(columns), rows(rows), source(source),
        builder(
            source, options, [&source](std::size_t row) { return source + ": row " + std::to_string(row); },
            [](std::size_t row) { return "row " + std::to_string(row); }) {}

  InputTree read() {
    std::vector<std::string_view> names;
    for (const MemoryColumn& c : columns) {
      // Checked for every column before a cell is read, because the cell accessors index by row
      // without a bounds check.
      if ((c.numeric ? c.numbers.size() : c.codes.size()) != rows)
        throw InputError(source + ": the column " + excerpt(c.name) + " has " +
                         std::to_string(c.numeric ? c.numbers.size() : c.codes.size()) + " rows where the table has " +
                         std::to_string(rows));
      names.push_back(c.name);
    }
    const TableBuilder::Columns& roles = builder.chooseColumns(names, 0);
    if (rows == 0) throw InputError(source + ": the table has columns but no rows; expected one row per node");
    builder.reserveRows(rows);
    for (std::size_t i = 0; i < rows; ++i) addRow(roles, i);
    return builder.build();
  }

private:
  // A cell as text, as a CSV reader sees it before trimming: empty for a missing one, a number in
  // its shortest JSON spelling.
  std::string_view text(int column, std::size_t row) {
    const MemoryColumn& c = columns[static_cast<std::size_t>(column)];
    if (!c.numeric) {
      // A negative code marks a missing cell. With three texts, codes 0 to 2 are valid and 3
      // fails.
      const std::int64_t code = c.codes[row];
      if (code < 0) return {};
      if (static_cast<std::uint64_t>(code) >= c.texts.size())
        builder.fail(row, "column " + excerpt(c.name) + ": the code " + std::to_string(code) + " is past its " +
                              std::to_string(c.texts.size()) + " values");
      return c.texts[static_cast<std::size_t>(code)];
    }
    const double v = c.numbers[row];
    if (std::isnan(v)) return {};
    char buffer[64];
    char* end = formatJsonNumber(buffer, v);
    // The buffer ends with this call, so the spelling is stored. A deque leaves its elements in
    // place as it grows; a vector would move short strings and break the views of earlier cells.
    return spelt.emplace_back(buffer, end);
  }

  // A weight cell: a number, or text read as the CSV reader reads a weight.
  double weight(int column, std::size_t row) {
    const MemoryColumn& c = columns[static_cast<std::size_t>(column)];
    const std::string name = excerpt(c.name);
    if (c.numeric) {
      const double v = c.numbers[row];
      // NaN passes through: it stands for a missing weight, as an empty text cell does below.
      if (std::isinf(v)) builder.fail(row, "column " + name + ": expected a finite number, found " + (v > 0 ? "inf" : "-inf"));
      return v;
    }
    const std::string_view v = trimCell(text(column, row));
    if (v.empty()) return NAN;
    if (v.front() == '+') builder.fail(row, "column " + name + ": expected a number without a '+' sign, found " + builder.content(v));
    double value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // from_chars gives the same error for too large and too small, and leaves value untouched;
    // strtod tells them apart. "1e-400" comes back as 0 and is accepted as zero, while "1e400"
    // comes back infinite and fails on the next line.
    if (ec == std::errc::result_out_of_range && end == v.data() + v.size() && !std::isinf(std::strtod(std::string(v).c_str(), nullptr)))
      return 0.0;
    if (ec == std::errc::result_out_of_range) builder.fail(row, "column " + name + ": the number " + builder.content(v) + " is out of range");
    // Trailing characters are refused too: "12kg" stops at the k.
    if (ec != std::errc() || end != v.data() + v.size()) builder.fail(row, "column " + name + ": expected a number, found " + builder.content(v));
    // from_chars accepts "inf" and "nan" as spellings, so a text cell "nan" fails here, unlike a
    // NaN in a numeric column.
    if (!std::isfinite(value)) builder.fail(row, "column " + name + ": expected a finite number, found " + builder.content(v));
    return value;
  }

  void addRow(const TableBuilder::Columns& roles, std::size_t i) {
    TableBuilder::Row row;
    row.place = i;
    switch (roles.scheme) {
    case TableBuilder::Scheme::Ids:
      row.key = trimCell(text(roles.id, i));
      row.parent = trimCell(text(roles.parent, i));
      if (row.key.empty()) builder.fail(i, "empty id; expected a unique id in each row");
      break;
    case TableBuilder::Scheme::PathColumn:
      row.key = trimCell(text(roles.path, i));
      break;
    case TableBuilder::Scheme::PathColumns:
      // Taken before the parts are added, so that it marks where this row's begin. Missing cells
      // are added as empty parts, which keeps the count equal to the number of path columns.
      row.partBegin = builder.partCount();
      for (int column : roles.parts) builder.addPart(text(column, i));
      row.partCount = static_cast<std::uint32_t>(roles.parts.size());
      break;
    }
    // A negative role means that no column has it.
    if (roles.name >= 0 && roles.name != roles.id) row.name = text(roles.name, i);
    for (std::size_t slot = 0; slot < roles.weights.size(); ++slot)
      if (roles.weights[slot] >= 0) row.weights[slot] = weight(roles.weights[slot], i);
    if (roles.kept >= 0) {
      const MemoryColumn& c = columns[static_cast<std::size_t>(roles.kept)];
      // A number is kept both as its value and as its spelling; NaN or a blank text cell leaves
      // keptKind at its default.
      if (c.numeric && !std::isnan(c.numbers[i])) {
        row.keptKind = TableBuilder::Row::Kept::NUMBER;
        row.keptNumber = c.numbers[i];
        row.keptText = text(roles.kept, i);
      } else if (!c.numeric) {
        row.keptText = trimCell(text(roles.kept, i));
        if (!row.keptText.empty()) row.keptKind = TableBuilder::Row::Kept::CELL;
      }
    }
    builder.addRow(row);
  }

  std::span<const MemoryColumn> columns;
  std::size_t rows;
  const std::string& source;
  TableBuilder builder;
  std::deque<std::string> spelt; // numbers written as text, which rows refer to until build()
};

} // namespace

InputTree readColumnsTree(std::span<const MemoryColumn> columns, std::size_t rows, const std::string& source,
                          const ReadOptions& options) {
  return ColumnsTable(columns, rows, source, options).read();
}

} // namespace petalon
