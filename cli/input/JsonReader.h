#pragma once

#include <string>
#include <string_view>

#include "cli/InputTree.h"
#include "cli/input/InputFile.h"

namespace petalon {

// A JSON hierarchy: objects with optional "name" (string), optional "children" (array of such
// objects) and the weight key (a number). Nodes are numbered in document order, children in array
// order; unknown keys are ignored. Throws InputError naming sourceName and the JSON location.
InputTree readJsonTree(std::string_view text, const std::string& sourceName, const std::string& weightKey);
// The same from a file ("-" reads standard input).
InputTree readJsonFile(const std::string& path, const std::string& weightKey,
                       std::uint64_t maxInputBytes = DEFAULT_MAX_INPUT_BYTES);

} // namespace petalon
