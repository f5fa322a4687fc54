#pragma once

#include <string>

namespace petalon {

// The explorer's module of the facts it shares with the pictures and the layout (its
// src/constants.js): the label policy, the separators, the culling threshold, the tooltip limit,
// the colours and palette, the faces, the weight floor and the rings, spelt from the C++
// constants. The build writes it for the page (scripts/explorer_constants.cpp); the copy in
// engine/explorer/src serves the Node tests and the package, and a test keeps them the same.
std::string explorerConstantsScript();

} // namespace petalon
