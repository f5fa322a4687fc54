#pragma once

#include <stdexcept>
#include <string>

#include "engine/tree/InputTree.h"

namespace petalon {

// The layout could not run: the module is missing or broken, or the plug-in refused the graph.
class LayoutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The module next to the command: <exe dir>/<installed relative path>, else the build tree's
// <exe dir>/../lib/petalon/libpetalon.so.
std::string defaultPluginPath();

// What a run leaves on the graph. Pictures and the explorer read only the sector polygons; the
// label paths, label sizes and each node's position, size and shape, more than half of what the
// layout stores, are then not kept (they read as their defaults).
enum class LayoutKept { Polygons, Everything };

// Loads the module (modulePath, or the default when empty) and runs the "Petalon" algorithm on
// tree.graph through the registry: check, then run. The weight property goes in as "leafsize"
// unless it is "size"; equalThickness sets "Real surface" false. Throws LayoutError.
void runLayout(InputTree& tree, bool equalThickness, const std::string& modulePath, LayoutKept kept = LayoutKept::Everything);

} // namespace petalon
