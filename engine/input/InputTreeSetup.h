#pragma once

#include <string>

#include "engine/tree/InputTree.h"

namespace petalon {

// An empty tree as every reader starts it: a graph with its "name" property and the weight
// property named after weightKey (none yet when it is empty: LeafWeights adds it).
InputTree newInputTree(std::string source, std::string weightKey, bool fromDirectory = false);

} // namespace petalon
