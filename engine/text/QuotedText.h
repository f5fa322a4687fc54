#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace petalon {

// Text from an input (a name, a field, a number, a file name) made safe to show on a terminal:
// control characters, C1 controls, bidirectional overrides and bytes that are not UTF-8 become
// \n, \t, \r, \xNN or \u{NNNN}; everything else is kept. With keepLineBreaks, newlines, carriage
// returns and tabs pass unchanged (for whole messages, which are made of lines).
std::string printable(std::string_view text, bool keepLineBreaks = false);

// Text in double quotes for a message: printable, and cut to an excerpt of about `limit` bytes
// (after a whole character as a reader sees it) that says how long the whole is. Every reader quotes through this.
std::string excerpt(std::string_view text, std::size_t limit = 64);

// A node's path of names ("a/b/c") quoted for a message: as excerpt, but a long one keeps its
// start and its end, the node's own name, and loses the middle: "US receipts/…/FOASI, Refunds".
std::string excerptPath(std::string_view path, std::size_t limit = 64);

// The length of text without a UTF-8 sequence cut short at its end.
std::size_t completeLength(std::string_view text);

} // namespace petalon
