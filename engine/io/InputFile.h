#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/io/InputText.h"

namespace petalon {

// The largest input read unless --max-input-bytes says otherwise: standard input or a device
// could otherwise be read until memory runs out.
inline constexpr std::uint64_t DEFAULT_MAX_INPUT_BYTES = std::uint64_t(4) << 30;

// The whole content of an input file ("-" reads standard input), decompressed when it begins as
// gzip or zstd data does (maxBytes then counts the uncompressed bytes), with room for `padding` more
// bytes after it (parsers that read ahead need it). `expected` says what the file should hold,
// for the message when it is a directory. Throws InputError naming the file, also when it holds
// more than maxBytes.
InputText readWholeInput(const std::string& path, const std::string& source, const std::string& expected,
                         std::size_t padding = 0, std::uint64_t maxBytes = DEFAULT_MAX_INPUT_BYTES);

// Whether the input's name, its symbolic links followed and a compression extension (.gz, .zst)
// left out, ends in one of the extensions (without the dot; any case). Standard input and pipes
// count as named so: whoever redirected or made them chose what they hold.
bool namedAs(const std::string& path, std::initializer_list<std::string_view> extensions);

// The path without a last .gz, .zst or .zstd (any case).
std::string_view withoutCompressionExtension(std::string_view path);

// How the user's input is named in messages.
inline std::string inputSourceName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

} // namespace petalon
