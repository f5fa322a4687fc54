#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace petalon {

// One step from a JSON value into one inside it: a member's key, or an array's index.
struct JsonStep {
  std::string_view key; // as written in the document
  std::size_t index = 0;
  bool isKey = false;
};

// "$.filesystems[0].children[2]", "$[\"Smileys & Emotion\"]": how messages name a place.
std::string jsonPathText(const std::vector<JsonStep>& steps);

// Finds where a value sits in the text, given its place as "children" indices and a last key.
// Used only to place an error found on the parsed document, which keeps no offsets. A key is
// compared as written; of repeated keys the last counts, as when the document is read.
class JsonLocator {
public:
  explicit JsonLocator(std::string_view text) : s(text) {}

  std::optional<std::size_t> find(const std::vector<std::size_t>& childIndices, std::string_view lastKey);
  // The same for any steps from the top.
  std::optional<std::size_t> findPath(const std::vector<JsonStep>& steps);
  // The same for arrays in arrays from the top (records: $[i]; ncdu exports: $[3][k]...).
  std::optional<std::size_t> findInArrays(const std::vector<std::size_t>& indices, std::string_view lastKey);

private:
  void skipSpace();
  bool skipString();
  // Skips one value of a document already known to be well formed.
  bool skipValue();
  // From an object at p to the value of its last member named key.
  bool member(std::string_view key);
  // From an array at p to its element index.
  bool element(std::size_t index);

  std::string_view s;
  std::size_t p = 0;
};

// "line:column" (both from 1) of a byte offset of text.
std::string lineColumn(std::string_view text, std::size_t offset);

} // namespace petalon
