#include "engine/input/KeptField.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/io/InputError.h"
#include "engine/text/QuotedText.h"

namespace petalon {

void KeptField::grow(std::uint32_t id) {
  if (id < kinds.size()) return;
  const std::size_t n = std::max<std::size_t>(id + 1, kinds.size() * 2);
  kinds.resize(n, NONE);
  numbers.resize(n, 0.0);
  texts.resize(n);
}

void KeptField::setNumber(std::uint32_t id, double value, std::string_view text) {
  grow(id);
  kinds[id] = NUMBER;
  numbers[id] = value;
  texts[id] = text;
  any = true;
}

void KeptField::setText(std::uint32_t id, std::string_view text) {
  grow(id);
  kinds[id] = TEXT;
  texts[id] = text;
  allNumbers = false;
  any = true;
}

void KeptField::setCell(std::uint32_t id, std::string_view text) {
  double value = 0;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size() && std::isfinite(value))
    setNumber(id, value, text);
  else
    setText(id, text);
}

void KeptField::finish(InputTree& tree) const {
  if (fieldName.empty() || fieldName == "name" || fieldName == tree.weightKey) return;
  if (!any) throw InputError(tree.source + ": --color-by " + printable(fieldName) + ": no node has a field of that name");
  if (fieldName.rfind("view", 0) == 0)
    throw InputError(tree.source + ": the field " + excerpt(fieldName) + " cannot be kept: the layout uses that name");
  if (allNumbers) {
    auto* property = tree.graph->getLocalProperty<vlm::DoubleProperty>(fieldName);
    // A node without the field has no value (drawn grey), not a value of 0.
    property->setAllNodeValue(std::numeric_limits<double>::quiet_NaN());
    for (std::uint32_t id = 0; id < kinds.size(); ++id)
      if (kinds[id] == NUMBER) property->setNodeValue(vlm::node(id), numbers[id]);
  } else {
    auto* property = tree.graph->getLocalProperty<vlm::StringProperty>(fieldName);
    for (std::uint32_t id = 0; id < kinds.size(); ++id)
      if (kinds[id] != NONE) property->setNodeValue(vlm::node(id), texts[id]);
  }
}

} // namespace petalon
