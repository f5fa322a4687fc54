/*
 * Turns table text into a tree in one pass: the header decides which column plays which role, each
 * later record becomes a row given to the builder, and the builder makes the tree once the rows
 * are in. Cells travel as views, so the text and the parser must stay alive until the build is
 * done. Errors in quoting, field counts and numbers surface as messages that name the source and
 * the line.
 */
#include "engine/input/CsvReader.h"
#include "engine/io/InputFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/input/CsvParser.h"
#include "engine/io/InputError.h"
#include "engine/text/QuotedText.h"
#include "engine/input/TableBuilder.h"

namespace petalon {

namespace {


// Good for one read, since the parser only moves forward. The source name is held by reference,
// here and in the lambda given to the builder, so the caller's string must outlive the reader.
class TableReader {
public:
  TableReader(std::string_view text, char delimiter, const std::string& source, const ReadOptions& options, bool showContent)
      : parser(text, delimiter), text(text), source(source),
        builder(
            source, options, [&source](std::size_t line) { return source + ":" + std::to_string(line); },
            [](std::size_t line) { return "line " + std::to_string(line); }, showContent) {}

  InputTree read() {
    if (!nextRecord()) throw InputError(source + ": empty input; expected a header row naming id and parent, or path, columns");
    // Copied into strings because fields is refilled by each record, while weightOf still needs
    // the column names for its messages.
    header.assign(fields.begin(), fields.end());
    columnCount = fields.size();
    const TableBuilder::Columns& columns = builder.chooseColumns(fields, parser.recordLine());
    auto clock = std::chrono::steady_clock::now();
    // One row a line, about: growing the rows by doubling would copy them all again and again.
    builder.reserveRows(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    readRows(columns);
    // Ends the parse phase and starts the build phase; the header was read before the first clock,
    // so its time is in neither.
    auto now = std::chrono::steady_clock::now();
    const double parseSeconds = std::chrono::duration<double>(now - clock).count();
    if (builder.rowCount() == 0) throw InputError(source + ": the table has a header but no rows; expected one row per node");
    InputTree tree = builder.build();
    tree.readPhases.emplace_back("parse", parseSeconds);
    tree.readPhases.emplace_back("build", std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count());
    return tree;
  }

private:
  // Refills fields, and rewrites the parser's own error type as an InputError of the form
  // SOURCE:line:column.
  bool nextRecord() {
    try {
      return parser.next(fields);
    } catch (const CsvParser::SyntaxError& e) {
      throw InputError(source + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what);
    }
  }

  // A weight cell: empty, or a number as JSON writes them (no '+'; too small for a double is 0).
  double weightOf(std::size_t line, int column) const {
    const std::string_view v = trimCell(fields[static_cast<std::size_t>(column)]);
    // NaN keeps an empty cell distinct from a weight of 0.
    if (v.empty()) return NAN;
    const std::string name = excerpt(trimCell(header[static_cast<std::size_t>(column)])); // a name the user or the defaults gave
    if (v.front() == '+') builder.fail(line, "column " + name + ": expected a number without a '+' sign, found " + builder.content(v));
    double value = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    // from_chars reports the same error for too large and too small and leaves value unset, so
    // strtod tells them apart: 1e-400 is not infinite there and gives 0, while 1e400 is infinite
    // and falls through to the range message.
    if (ec == std::errc::result_out_of_range && end == v.data() + v.size() && !std::isinf(std::strtod(std::string(v).c_str(), nullptr)))
      return 0.0;
    if (ec == std::errc::result_out_of_range) builder.fail(line, "column " + name + ": the number " + builder.content(v) + " is out of range");
    // The whole cell must be used up: 12kB parses as 12 but stops at the k, so it is refused.
    if (ec != std::errc() || end != v.data() + v.size()) builder.fail(line, "column " + name + ": expected a number, found " + builder.content(v));
    // Needed because from_chars also accepts the words inf and nan.
    if (!std::isfinite(value)) builder.fail(line, "column " + name + ": expected a finite number, found " + builder.content(v));
    return value;
  }

  void readRows(const TableBuilder::Columns& columns) {
    const auto cell = [this](int column) { return trimCell(fields[static_cast<std::size_t>(column)]); };
    while (nextRecord()) {
      const std::size_t line = parser.recordLine();
      // A shorter row has empty cells at its end (cloc's header has a banner field its rows lack).
      if (fields.size() > columnCount)
        builder.fail(line, "expected " + std::to_string(columnCount) + " fields as in the header, found " + std::to_string(fields.size()));
      // Makes each column index taken from the header valid for this row, however short it is.
      fields.resize(columnCount);
      TableBuilder::Row row;
      row.place = line;
      switch (columns.scheme) {
      case TableBuilder::Scheme::Ids:
        row.key = cell(columns.id);
        row.parent = cell(columns.parent);
        if (row.key.empty()) builder.fail(line, "empty id; expected a unique id in each row");
        break;
      case TableBuilder::Scheme::PathColumn:
        row.key = cell(columns.path);
        break;
      case TableBuilder::Scheme::PathColumns:
        // Taken before the parts are added, so that the row records where its own run of parts
        // begins; the count is the same for each row.
        row.partBegin = builder.partCount();
        for (int column : columns.parts) builder.addPart(fields[static_cast<std::size_t>(column)]);
        row.partCount = static_cast<std::uint32_t>(columns.parts.size());
        break;
      }
      // When one column serves as both id and name, row.name is left as it was initialised.
      if (columns.name >= 0 && columns.name != columns.id) {
        row.name = fields[static_cast<std::size_t>(columns.name)];
        // The apostrophe that spreadsheet exports (and the TSV output) put before text that would
        // otherwise be a formula.
        if (row.name.size() >= 2 && row.name.front() == '\'' && std::string_view("=+-@'").find(row.name[1]) != std::string_view::npos)
          row.name.remove_prefix(1);
      }
      // A negative index marks a slot without a column; its weight keeps the row's initial value.
      for (std::size_t slot = 0; slot < columns.weights.size(); ++slot)
        if (columns.weights[slot] >= 0) row.weights[slot] = weightOf(line, columns.weights[slot]);
      if (columns.kept >= 0 && !cell(columns.kept).empty()) {
        row.keptKind = TableBuilder::Row::Kept::CELL;
        row.keptText = cell(columns.kept);
      }
      // The row's views survive the next record: refilling fields replaces the views, not the
      // characters, which lie in the text or in the parser's deque.
      builder.addRow(row);
    }
  }

  CsvParser parser;
  std::string_view text;
  const std::string& source;
  TableBuilder builder;
  std::vector<std::string_view> fields;
  std::vector<std::string> header;
  std::size_t columnCount = 0;
};

} // namespace

InputTree readCsvTree(std::string_view text, char delimiter, const std::string& sourceName, const ReadOptions& options,
                      bool showContent) {
  return TableReader(text, delimiter, sourceName, options, showContent).read();
}

InputTree readCsvTree(std::string_view text, char delimiter, const std::string& sourceName, const std::string& weightKey) {
  ReadOptions options;
  if (weightKey != "size") options.weightKey = weightKey;
  return readCsvTree(text, delimiter, sourceName, options);
}

InputTree readCsvFile(const std::string& path, char delimiter, const ReadOptions& options, std::uint64_t maxInputBytes) {
  const std::string source = inputSourceName(path);
  // Owns the characters the reader's views point into, so it has to live until the tree is built.
  const InputText text = readWholeInput(path, source, "a table", 0, maxInputBytes);
  return readCsvTree(text.view(), delimiter, source, options, namedAs(path, {"csv", "tsv", "tab", "txt"}));
}

} // namespace petalon
