#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace petalon {

// Each tree level takes two JSON levels (the object and its "children" array).
inline constexpr std::size_t MAX_JSON_DEPTH = 20002;

// Why a JSON text is refused for its depth, and what to do instead.
inline std::string depthAdvice() {
  return "JSON nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels (a tree deeper than " +
         std::to_string(MAX_JSON_DEPTH / 2 - 1) + " levels); give deeper trees as a CSV table with id and parent columns";
}

struct SyntaxFault {
  std::size_t offset;
  std::string what;
};

// The first syntax fault of text and where it is, or none. simdjson tells what went wrong but
// not where, so a failed parse is scanned again by this slower, simpler checker (never on success).
std::optional<SyntaxFault> firstJsonFault(std::string_view text);

} // namespace petalon
