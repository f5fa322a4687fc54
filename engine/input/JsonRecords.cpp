/*
 * Reads an array of JSON objects as table rows and has a TableBuilder make the tree from them. The
 * array is walked twice: the first walk refuses anything but objects and gathers the keys as
 * columns, the second turns each record into one row. Between the two, option names with dots may
 * add columns reached through nested objects, and the builder chooses which columns play which
 * role; no row can be filled before that. Row texts are views into the parsed document or into
 * strings the reader holds, so both must stay alive while the builder works.
 */
#include "engine/input/JsonRecords.h"

#include <deque>
#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/io/InputError.h"
#include "engine/input/JsonLocator.h"
#include "engine/input/JsonValues.h"
#include "engine/text/QuotedText.h"
#include "engine/input/TableBuilder.h"
#include "engine/text/NumberFormat.h"

namespace petalon {

namespace {

// Stands in for a record index when a complaint concerns the list as a whole; placeOf then answers
// with the source name alone.
constexpr std::size_t WHOLE_LIST = std::numeric_limits<std::size_t>::max();

class RecordsReader {
public:
  // Both callbacks capture this, so the reader must stay where it was constructed. They use
  // listSteps, which is declared after builder and thus initialised after it: they can be called
  // only once construction is over. source and options are kept as references and must outlive the
  // reader.
  RecordsReader(simdjson::dom::array records, std::vector<JsonStep> steps, std::string_view text, const std::string& source,
                const ReadOptions& options, bool showContent)
      : records(records), text(text), source(source), options(options),
        builder(
            source, options, [this](std::size_t index) { return placeOf(index, {}); },
            [this](std::size_t index) {
              std::vector<JsonStep> at = this->listSteps;
              at.push_back(JsonStep{{}, index, false});
              return jsonPathText(at);
            },
            showContent),
        listSteps(std::move(steps)) {}

  InputTree read() {
    if (records.size() == 0) throw InputError(source + ": an empty list; expected one record (an object) per node");
    // The columns: every key that a record has, in the order they first appear.
    std::vector<std::string_view> names;
    std::size_t index = 0;
    for (simdjson::dom::element record : records) {
      // Checked for the whole list before any row is added, so the second walk can rely on
      // objects.
      if (!record.is_object())
        throw InputError(placeOf(index, {}) + ": expected an object (a record with \"id\", \"parent\", \"name\" and a weight), found " +
                         jsonTypeName(record.type()));
      simdjson::dom::object object;
      if (record.get(object)) continue; // an object: checked above
      // emplace succeeds only for a key not met before, which then takes the next number.
      // [{"id":1,"name":"a"},{"id":2,"parent":1}] gives id 0, name 1 and parent 2.
      for (auto field : object)
        if (columnOf.emplace(field.key, static_cast<int>(names.size())).second) names.push_back(field.key);
      ++index;
    }
    // A name with dots that no record has as a key reaches into fields that are objects
    // (--path region,name.common); the key with the dot, where there is one, wins.
    std::vector<std::string_view> wanted(options.pathColumns.begin(), options.pathColumns.end());
    for (const std::string* name : {&options.weightKey, &options.keptField, &options.nameColumn})
      if (!name->empty()) wanted.push_back(*name);
    if (options.pathColumnGiven) wanted.push_back(options.pathColumn);
    // The number is taken before names grows, so it is the position the name gets below. A name
    // wanted by two options is entered once, because the second finds it in columnOf.
    for (std::string_view name : wanted)
      if (name.find('.') != std::string_view::npos && !columnOf.count(name) && columnOf.emplace(name, static_cast<int>(names.size())).second) {
        reached.push_back({static_cast<int>(names.size()), name});
        names.push_back(name);
      }
    const TableBuilder::Columns& columns = builder.chooseColumns(names, WHOLE_LIST);
    // cells is not cleared between records and may hold a value of an earlier one; present alone
    // tells whether a cell belongs to the current record.
    std::vector<simdjson::dom::element> cells(names.size());
    std::vector<bool> present(names.size());
    index = 0;
    for (simdjson::dom::element element : records) {
      std::fill(present.begin(), present.end(), false);
      simdjson::dom::object object;
      if (element.get(object)) continue; // every record is an object: checked above
      for (auto field : object) {
        // The first walk entered each key, so this lookup never adds one. A key repeated within a
        // record overwrites its cell, and the last value counts, even when it is null.
        const int column = columnOf[field.key];
        cells[static_cast<std::size_t>(column)] = field.value;
        present[static_cast<std::size_t>(column)] = !field.value.is_null();
      }
      for (const Reached& r : reached) {
        simdjson::dom::element at = element;
        bool found = true;
        // One key per turn: "name.common" takes "name" (0 to 4), then "common" (5 to 11), and
        // begin becomes 12, past the length of 11. The <= lets a name that ends in a dot look up
        // an empty last key.
        for (std::size_t begin = 0; found && begin <= r.name.size();) {
          const std::size_t dot = std::min(r.name.find('.', begin), r.name.size());
          simdjson::dom::object inner;
          // get returns an error code, zero on success. A step that is not an object or lacks the
          // key ends the walk, and the cell counts as absent.
          found = !at.get(inner) && !inner.at_key(r.name.substr(begin, dot - begin)).get(at);
          begin = dot + 1;
        }
        cells[static_cast<std::size_t>(r.column)] = at;
        present[static_cast<std::size_t>(r.column)] = found && !at.is_null();
      }
      // A negative column means that no column has the role. Null was marked as not present, so it
      // reads like a missing key.
      const auto has = [&](int column) { return column >= 0 && present[static_cast<std::size_t>(column)]; };
      const auto textOf = [&](int column, const char* role) -> std::string_view {
        if (!has(column)) return {};
        return asText(index, names[static_cast<std::size_t>(column)], cells[static_cast<std::size_t>(column)], role);
      };
      TableBuilder::Row row;
      row.place = index;
      switch (columns.scheme) {
      case TableBuilder::Scheme::Ids:
        row.key = textOf(columns.id, "an id");
        row.parent = textOf(columns.parent, "an id");
        // textOf gives an empty text for a missing id, a null and "" alike, so all three are
        // refused here.
        if (row.key.empty()) builder.fail(index, "no id; expected a unique id in each record");
        break;
      case TableBuilder::Scheme::PathColumn:
        row.key = textOf(columns.path, "a path");
        break;
      case TableBuilder::Scheme::PathColumns:
        // The parts go into a list inside the builder and the row keeps just their range, so the
        // start must be read before the first addPart. Absent parts are added as empty texts,
        // which keeps partCount the same for each row.
        row.partBegin = builder.partCount();
        for (int column : columns.parts) builder.addPart(textOf(column, "a name"));
        row.partCount = static_cast<std::uint32_t>(columns.parts.size());
        break;
      }
      if (columns.name != columns.id) row.name = textOf(columns.name, "a name");
      for (std::size_t slot = 0; slot < columns.weights.size(); ++slot) {
        const int column = columns.weights[slot];
        // A missing or null weight leaves its slot untouched; any other value that is not a number
        // stops the read, even a string like "12".
        if (!has(column)) continue;
        const simdjson::dom::element value = cells[static_cast<std::size_t>(column)];
        const std::string_view key = names[static_cast<std::size_t>(column)];
        if (!value.is_number())
          throw InputError(placeOf(index, key) + ": expected a number, found " + jsonTypeName(value.type()) +
                           textWeightHint(value));
        // The type was checked above, so the conversion cannot fail. Integers beyond 2^53 may be
        // rounded.
        row.weights[slot] = value.get_double().value_unsafe();
      }
      if (has(columns.kept)) {
        const simdjson::dom::element value = cells[static_cast<std::size_t>(columns.kept)];
        if (value.is_number()) {
          row.keptKind = TableBuilder::Row::Kept::NUMBER;
          row.keptNumber = value.get_double().value_unsafe();
          // The text goes along with the number because the kept field turns into text as soon as
          // one node's value is not a number.
          row.keptText = keepText(simdjson::to_string(value));
        } else {
          row.keptKind = TableBuilder::Row::Kept::TEXT;
          // A string is kept without its quotes; booleans, arrays and objects are kept as compact
          // JSON, so [1, 2] becomes [1,2].
          row.keptText = value.is_string() ? value.get_string().value_unsafe() : keepText(simdjson::minify(value));
        }
      }
      builder.addRow(row);
      ++index;
    }
    return builder.build();
  }

private:
  // "file:line:column: at $[i].key"; the whole list for WHOLE_LIST.
  std::string placeOf(std::size_t index, std::string_view key) const {
    if (index == WHOLE_LIST) return source;
    std::vector<JsonStep> steps = listSteps;
    steps.push_back(JsonStep{{}, index, false});
    if (!key.empty()) steps.push_back(JsonStep{key, 0, true});
    auto offset = JsonLocator(text).findPath(steps);
    if (!offset && !key.empty()) { // a key reached through objects: the record's place
      steps.pop_back();
      offset = JsonLocator(text).findPath(steps);
      // The message still names the key, though line and column are those of its record.
      steps.push_back(JsonStep{key, 0, true});
    }
    return source + (offset ? ":" + lineColumn(text, *offset) : "") + ": at " + jsonPathText(steps);
  }

  // A deque does not move its elements when it grows at the end. In a vector, short strings, whose
  // characters lie inside the string object, would move and leave earlier views dangling.
  std::string_view keepText(std::string s) { return held.emplace_back(std::move(s)); }

  // An id, a parent or a name: a string, or a number as written (ids are often numbers).
  std::string_view asText(std::size_t index, std::string_view key, simdjson::dom::element value, const char* role) {
    if (value.is_string()) return value.get_string().value_unsafe();
    if (value.is_number()) {
      // One spelling for each number: 100 and 1e2 are the same id.
      std::string text = simdjson::to_string(value);
      if (std::optional<std::string> respelt = respeltNumber(text)) text = std::move(*respelt);
      return keepText(std::move(text));
    }
    throw InputError(placeOf(index, key) + ": expected " + role + " (a string or a number), found " + jsonTypeName(value.type()));
  }

  simdjson::dom::array records;
  std::string_view text;
  const std::string& source;
  const ReadOptions& options;
  TableBuilder builder;
  std::vector<JsonStep> listSteps; // from the document's top to the list
  std::unordered_map<std::string_view, int> columnOf;
  struct Reached {
    int column;
    std::string_view name; // "name.common"
  };
  std::vector<Reached> reached; // the columns reached through fields that are objects
  std::deque<std::string> held; // texts made from numbers, at stable addresses
};

} // namespace

// text must be the document that records was parsed from, and listSteps must lead to that same
// array, since places in messages are found by following the steps through text.
InputTree readJsonRecords(simdjson::dom::array records, const std::vector<JsonStep>& listSteps, std::string_view text,
                          const std::string& source, const ReadOptions& options, bool showContent) {
  return RecordsReader(records, listSteps, text, source, options, showContent).read();
}

} // namespace petalon
