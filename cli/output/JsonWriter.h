#pragma once

#include <ostream>

#include "cli/InputTree.h"

namespace petalon {

// {"nodes": [...]} in node-id order with the layout's values of every node.
void writeJson(std::ostream& out, const InputTree& tree);

} // namespace petalon
