/*
 * Keeps one optional value per node id in parallel arrays and finally writes them to the graph as
 * a single property. Its type is known only at the end: numbers are stored together with their
 * text, and one text among them makes the whole field a text property. All values must therefore
 * be set before finish().
 */
#include "engine/input/KeptField.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/io/InputError.h"
#include "engine/text/NumberFormat.h"
#include "engine/text/QuotedText.h"

namespace petalon {

// The three arrays keep one length, and ids skipped over stay NONE. Doubling keeps growth cheap
// for rising ids: from 4 entries, id 4 gives 8, while id 20 gives 21.
void KeptField::grow(std::uint32_t id) {
  if (id < kinds.size()) return;
  const std::size_t n = std::max<std::size_t>(id + 1, kinds.size() * 2);
  kinds.resize(n, NONE);
  numbers.resize(n, 0.0);
  texts.resize(n);
}

// A value that is not finite still counts as a number here, so it does not turn the field into
// text. A second value for the same id replaces the first.
void KeptField::setNumber(std::uint32_t id, double value, std::string_view text) {
  grow(id);
  kinds[id] = std::isfinite(value) ? NUMBER : NOT_FINITE;
  numbers[id] = value;
  texts[id] = text;
  any = true;
}

// allNumbers never returns to true, even if a number later replaces this text.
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
  // from_chars takes no leading plus, hence the cut above, and must consume the entire text: "12"
  // is a number, "12 kB", "" and "+" are text. An out-of-range result passes because the text is a
  // well-formed number, but value is not set then.
  if (digits.empty() || end != digits.data() + digits.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    setText(id, text);
    return;
  }
  // Out of range: too small is 0 (or a subnormal), as for weights; too large is infinite.
  if (ec == std::errc::result_out_of_range) value = std::strtod(std::string(digits).c_str(), nullptr);
  setNumber(id, value, text);
}

void KeptField::finish(InputTree& tree, const LeafWeights::PlaceOf& placeOf, bool showContent) const {
  // Comes before the checks that throw. tree.weightKey must already hold the key in use, so the
  // weights have to be finished first.
  if (fieldName.empty() || fieldName == "name" || fieldName == tree.weightKey) return;
  if (!any) throw InputError(tree.source + ": --color-by " + printable(fieldName) + ": no node has a field of that name");
  if (fieldName.rfind("view", 0) == 0)
    throw InputError(tree.source + ": the field " + excerpt(fieldName) + " cannot be kept: the layout uses that name");
  if (allNumbers) {
    // A node without the field has no value (drawn grey), not a value of 0.
    auto* property = tree.graph->getLocalProperty<vlm::DoubleProperty>(fieldName);
    property->setAllNodeValue(std::numeric_limits<double>::quiet_NaN());
    std::size_t notFinite = 0;
    std::uint32_t first = 0;
    for (std::uint32_t id = 0; id < kinds.size(); ++id) {
      if (kinds[id] == NUMBER) property->setNodeValue(vlm::node(id), numbers[id]);
      if (kinds[id] == NOT_FINITE && notFinite++ == 0) first = id;
    }
    if (notFinite > 0) {
      const vlm::node n(first);
      const std::string place = placeOf ? placeOf(n) : tree.source;
      const std::string which = showContent ? excerpt(namePath(tree, n)) + ": " + excerpt(texts[first]) : "its name not shown";
      tree.warnings.push_back("warning: " + place + ": --color-by " + printable(fieldName) + ": " +
                              readableNumber(static_cast<double>(notFinite), false) +
                              (notFinite == 1 ? " value is not a finite number (" : " values are not finite numbers, this one first (") +
                              which + "); coloured as having no value");
    }
  } else {
    auto* property = tree.graph->getLocalProperty<vlm::StringProperty>(fieldName);
    // Values that are not finite are written as well, in the spelling of the input, since text has
    // no need to be finite.
    for (std::uint32_t id = 0; id < kinds.size(); ++id)
      if (kinds[id] != NONE) property->setNodeValue(vlm::node(id), texts[id]);
  }
}

} // namespace petalon
