#pragma once

#include <ostream>

#include "cli/InputTree.h"

namespace petalon {

// One row per node: id, parent, name, weight and the text forms of the layout's vector values.
void writeTsv(std::ostream& out, const InputTree& tree);

} // namespace petalon
