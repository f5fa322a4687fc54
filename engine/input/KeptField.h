#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/LeafWeights.h"
#include "engine/tree/InputTree.h"

namespace petalon {

// One field of the input kept as a graph property of its own name, for the picture to colour
// by: a DoubleProperty when every value found is a number (NaN where a node has none), else a
// StringProperty (numbers as written). Readers offer each node's value; finish() adds the property.
class KeptField {
public:
  explicit KeptField(std::string name) : fieldName(std::move(name)) {}

  // Whether a field of that name is the one kept ("" keeps none).
  bool wants(std::string_view key) const { return !fieldName.empty() && key == fieldName; }
  const std::string& name() const { return fieldName; }
  // text is the value as written, kept in case another node's value is not a number.
  void setNumber(std::uint32_t id, double value, std::string_view text);
  void setText(std::uint32_t id, std::string_view text);
  // A cell or a string that may hold a number: kept as one when it reads as one exactly.
  void setCell(std::uint32_t id, std::string_view text);

  // Throws InputError when no node has the field. The names and the weight are properties of
  // their own already: asked for them, it adds nothing. Numbers that are not finite (a cell
  // "inf", "nan" or "1e400") leave their node without a value, with one warning placed by
  // placeOf; names are quoted in it only when showContent.
  void finish(InputTree& tree, const LeafWeights::PlaceOf& placeOf = {}, bool showContent = true) const;

private:
  enum Kind : std::uint8_t { NONE, NUMBER, NOT_FINITE, TEXT };
  void grow(std::uint32_t id);

  std::string fieldName;
  std::vector<std::uint8_t> kinds;
  std::vector<double> numbers;
  std::vector<std::string> texts;
  bool allNumbers = true;
  bool any = false;
};

} // namespace petalon
