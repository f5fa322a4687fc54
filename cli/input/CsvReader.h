#pragma once

#include <string>
#include <string_view>

#include "cli/InputTree.h"
#include "cli/input/InputFile.h"

namespace petalon {

// A table with a header row (RFC 4180 quoting), delimiter ',' or '\t': either "id" and "parent"
// columns (empty parent = the root) or one "path" column split at '/'; optional "name" (an
// apostrophe before = + - @ or ' is dropped, as spreadsheets do); the weight column. Throws InputError naming sourceName and the line.
InputTree readCsvTree(std::string_view text, char delimiter, const std::string& sourceName,
                      const std::string& weightKey);
InputTree readCsvFile(const std::string& path, char delimiter, const std::string& weightKey,
                      std::uint64_t maxInputBytes = DEFAULT_MAX_INPUT_BYTES);

} // namespace petalon
