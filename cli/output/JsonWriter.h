#pragma once

#include <ostream>

#include "cli/InputTree.h"

namespace petalon {

// {"nodes": [...]} in node-id order with the layout's values of every node, formatted on
// `threads` threads (the text does not depend on how many).
void writeJson(std::ostream& out, const InputTree& tree, unsigned threads = 1);

} // namespace petalon
