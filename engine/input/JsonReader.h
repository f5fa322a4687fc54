#pragma once

#include <string>
#include <string_view>

#include "engine/tree/InputTree.h"
#include "engine/io/InputFile.h"
#include "engine/input/ReadOptions.h"

namespace petalon {

enum class JsonContent {
  Guess, // by the content: a hierarchy (an object), an ncdu export, or a list of records
  Ncdu,  // an ncdu export, or an error
};

// A JSON document, by what it holds:
// - a hierarchy: objects with optional "name" (string), optional "children" (array of such
//   objects) and the weight (see LeafWeights). Nodes are numbered in document order, children in
//   array order; unknown keys are ignored.
// - a list of records, [{"id":…, "parent":…, "name":…, "size":…}, …]: read like a table
//   (engine/input/JsonRecords.h);
// - an ncdu export (engine/input/NcduReader.h).
// Throws InputError naming sourceName and the JSON location.
// "simdjson 3.0.1 (haswell)": the JSON parser and the implementation it chose for this processor
// (for --version).
std::string jsonLibrary();

InputTree readJsonTree(std::string_view text, const std::string& sourceName, const ReadOptions& options,
                       JsonContent content = JsonContent::Guess);
// The same from a file ("-" reads standard input); the file's text is quoted in messages only when
// its name says it is JSON.
InputTree readJsonFile(const std::string& path, const ReadOptions& options,
                       std::uint64_t maxInputBytes = DEFAULT_MAX_INPUT_BYTES, JsonContent content = JsonContent::Guess);
// The same from an input already read with JSON_PADDING bytes of room after it.
InputTree readJsonInput(const InputText& data, const std::string& source, const ReadOptions& options, JsonContent content,
                        bool showContent);
// The bytes of room the JSON parser reads past the end of its text.
inline constexpr std::size_t JSON_PADDING = 64;

// With the default options but the weight key ("size": looked for as without --weight).
InputTree readJsonTree(std::string_view text, const std::string& sourceName, const std::string& weightKey);

} // namespace petalon
