#pragma once

#include <cstddef>
#include <string>

namespace petalon {

// The whole content of an input file ("-" reads standard input), with room for `padding` more
// bytes after it (parsers that read ahead need it). `expected` says what the file should hold,
// for the message when it is a directory. Throws InputError naming the file.
std::string readWholeInput(const std::string& path, const std::string& source, const std::string& expected,
                           std::size_t padding = 0);

// How the user's input is named in messages.
inline std::string inputSourceName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

} // namespace petalon
