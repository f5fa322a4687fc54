#pragma once

#include <string>
#include <string_view>

#include "engine/tree/InputTree.h"
#include "engine/io/InputFile.h"
#include "engine/input/ReadOptions.h"

namespace petalon {

// A table with a header row (RFC 4180 quoting), delimiter ',' or '\t': "id" and "parent"
// columns (an empty parent: a top-level node), one path column split at a separator, or
// several path columns (--path); optional "name" (an apostrophe before = + - @ or ' is dropped, as
// spreadsheets do); the weight column (see LeafWeights). plotly's
// "ids", "parents", "labels" and "values" mean the same. Throws InputError naming sourceName and
// the line; the table's own text is quoted in messages only when showContent.
InputTree readCsvTree(std::string_view text, char delimiter, const std::string& sourceName, const ReadOptions& options,
                      bool showContent = true);
// The same from a file ("-" reads standard input), its text quoted only when it is named as a table.
InputTree readCsvFile(const std::string& path, char delimiter, const ReadOptions& options,
                      std::uint64_t maxInputBytes = DEFAULT_MAX_INPUT_BYTES);
// With the default options but the weight key ("size": looked for as without --weight).
InputTree readCsvTree(std::string_view text, char delimiter, const std::string& sourceName,
                      const std::string& weightKey);

} // namespace petalon
