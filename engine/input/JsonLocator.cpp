/*
 * Finds the byte offset of a value by walking the raw JSON text, and writes paths and line numbers
 * for messages. The find functions start at the top and apply one step after another, each moving
 * the shared position p from a container to a value inside it. If a step fails the search gives
 * nothing, and p is then of no use until the next search resets it.
 */
#include "engine/input/JsonLocator.h"

#include <algorithm>
#include <cstring>

#include "engine/text/QuotedText.h"

namespace petalon {

std::optional<std::size_t> JsonLocator::find(const std::vector<std::size_t>& childIndices, std::string_view lastKey) {
  p = 0;
  skipSpace();
  for (std::size_t index : childIndices) {
    if (!member("children")) return std::nullopt;
    if (!element(index)) return std::nullopt;
  }
  // An empty lastKey means the container itself is wanted.
  if (!lastKey.empty() && !member(lastKey)) return std::nullopt;
  return p;
}

std::optional<std::size_t> JsonLocator::findInArrays(const std::vector<std::size_t>& indices, std::string_view lastKey) {
  p = 0;
  skipSpace();
  for (std::size_t index : indices)
    if (!element(index)) return std::nullopt;
  if (!lastKey.empty() && !member(lastKey)) return std::nullopt;
  return p;
}

std::optional<std::size_t> JsonLocator::findPath(const std::vector<JsonStep>& steps) {
  p = 0;
  skipSpace();
  for (const JsonStep& step : steps)
    if (!(step.isKey ? member(step.key) : element(step.index))) return std::nullopt;
  return p;
}

std::string jsonPathText(const std::vector<JsonStep>& steps) {
  std::string path = "$";
  for (const JsonStep& step : steps) {
    if (!step.isKey) {
      path += "[" + std::to_string(step.index) + "]";
      continue;
    }
    // Keys with other characters, and empty ones, are put in brackets and quotes, so that a dot or
    // space in a key cannot be mistaken for part of the path.
    const bool plain = !step.key.empty() && std::all_of(step.key.begin(), step.key.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    path += plain ? "." + std::string(step.key) : "[\"" + printable(step.key) + "\"]";
  }
  return path;
}

void JsonLocator::skipSpace() {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\n' || s[p] == '\r' || s[p] == '\t')) ++p;
}

bool JsonLocator::skipString() {
  // Starts on the opening quote and ends just past the closing one. The character after a
  // backslash is stepped over, so an escaped quote does not end the string.
  for (++p; p < s.size(); ++p) {
    if (s[p] == '\\') ++p;
    else if (s[p] == '"') {
      ++p;
      return true;
    }
  }
  return false;
}

bool JsonLocator::skipValue() {
  // Counts brackets instead of recursing, so deep nesting costs no stack. In {"a":[1]} depth goes
  // 1, 2, 1, 0 and the loop ends there, with p past the value and any space.
  std::size_t depth = 0;
  do {
    if (p >= s.size()) return false;
    const char c = s[p];
    if (c == '"') {
      if (!skipString()) return false;
    } else {
      if (c == '{' || c == '[') ++depth;
      else if (c == '}' || c == ']') --depth;
      ++p;
      if (depth == 0 && c != '}' && c != ']' && c != '{' && c != '[')
        while (p < s.size() && !std::strchr(",}] \n\r\t", s[p])) ++p; // the rest of a number or literal
    }
    skipSpace();
    if (depth > 0 && p < s.size() && (s[p] == ',' || s[p] == ':')) {
      ++p;
      skipSpace();
    }
  } while (depth > 0);
  return true;
}

bool JsonLocator::member(std::string_view key) {
  if (p >= s.size() || s[p] != '{') return false;
  ++p;
  skipSpace();
  std::optional<std::size_t> found;
  while (p < s.size() && s[p] == '"') {
    const std::size_t start = p + 1;
    if (!skipString()) return false;
    const bool match = s.substr(start, p - 1 - start) == key;
    skipSpace();
    if (p >= s.size() || s[p] != ':') return false;
    ++p;
    skipSpace();
    // Goes on after a match, because a later member with the same key replaces it.
    if (match) found = p;
    if (!skipValue()) return false;
    if (p < s.size() && s[p] == ',') {
      ++p;
      skipSpace();
    }
  }
  if (!found) return false;
  p = *found;
  return true;
}

bool JsonLocator::element(std::size_t index) {
  if (p >= s.size() || s[p] != '[') return false;
  ++p;
  skipSpace();
  for (std::size_t i = 0; i < index; ++i) {
    if (!skipValue()) return false;
    if (p >= s.size() || s[p] != ',') return false;
    ++p;
    skipSpace();
  }
  // An index one past the end stops at the closing bracket and is refused here.
  return p < s.size() && s[p] != ']';
}

std::string lineColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

} // namespace petalon
