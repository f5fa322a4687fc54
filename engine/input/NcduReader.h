#pragma once

#include <string>
#include <string_view>

#include <simdjson.h>

#include "engine/tree/InputTree.h"
#include "engine/input/ReadOptions.h"

namespace petalon {

// Whether a parsed document has the shape of an ncdu export: [1, minor, {metadata}, [root…]].
bool looksLikeNcduExport(simdjson::dom::element root);

// Whether text begins as an ncdu export does ("[1,"), for a document that did not parse.
bool startsLikeNcduExport(std::string_view text);
// The text with each byte that is not part of valid UTF-8 replaced by U+FFFD, and their count.
std::string withValidUtf8(std::string_view text, std::size_t& replaced);

// The disk-usage tree of an ncdu export (written by `ncdu -o FILE` and `gdu -o FILE`): a
// folder is an array, [{its info}, entries…], a file an info object. Weights are "dsize" (disk
// usage), or "asize" with options.apparentSize; missing sizes are 0, except on the folders of a
// gdu export (its metadata's "progname"), which weigh 4,096 bytes each as gdu counts them. Hard links ("ino" with
// "hlnkc") count once, excluded and unreadable entries stay as the leaves the file has, with one
// warning. Entries come in name order, as in a directory scan. text is the document, for places
// in messages. Throws InputError.
InputTree readNcduExport(simdjson::dom::element root, std::string_view text, const std::string& source,
                         const ReadOptions& options, bool showContent);

} // namespace petalon
