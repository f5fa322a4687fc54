#pragma once

#include <ostream>

#include "engine/tree/InputTree.h"

namespace petalon {

// One row per node: id, parent, name, weight and the text forms of the layout's vector values,
// formatted on `threads` threads (the text does not depend on how many).
void writeTsv(std::ostream& out, const InputTree& tree, unsigned threads = 1);

} // namespace petalon
