#pragma once

#include <memory>
#include <ostream>

#include "engine/tree/InputTree.h"
#include "engine/output/OutputDuringLayout.h"

namespace petalon {

// {"nodes": [...]} in node-id order with the layout's values of every node, formatted on
// `threads` threads (the text does not depend on how many).
void writeJson(std::ostream& out, const InputTree& tree, unsigned threads = 1);

// The same text, made while the layout runs: call before the layout, which then writes its
// values to properties of the output's own instead of keeping them on the graph. Null when that
// cannot be done: one thread, an output that takes no writes at offsets, or node ids other than
// 0..n-1; writeJson then writes the output after the layout.
std::unique_ptr<OutputDuringLayout> startJsonDuringLayout(std::ostream& out, InputTree& tree, unsigned threads);

} // namespace petalon
