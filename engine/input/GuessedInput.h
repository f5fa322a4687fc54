#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/tree/InputTree.h"
#include "engine/io/InputFile.h"
#include "engine/input/ReadOptions.h"

namespace petalon {

// What an input whose name says nothing (standard input, a FIFO, a shell's <(...), a .gz file)
// holds, told by its first bytes: JSON begins with an object or an array, a table with its
// header, whose tabs or commas tell TSV from CSV.
enum class InputForm { Json, Csv, Tsv };
InputForm guessInputForm(std::string_view text);

// Reads the input ("-": standard input), decompressed if need be, as the form its content shows.
// Throws InputError naming the file; OptionMismatch for an option the form found has no use for.
InputTree readGuessedFile(const std::string& path, const ReadOptions& options,
                          std::uint64_t maxInputBytes = DEFAULT_MAX_INPUT_BYTES);
// The same for bytes held in memory (not compressed), named so in messages.
InputTree readGuessedText(std::string_view text, const std::string& name, const ReadOptions& options);

} // namespace petalon
