#pragma once

// The sunburst of a tree in one call, for programs that embed Petalon: give each node's parent
// and the leaves' weights, get each node's sector. The library loads the layout module installed
// beside it and runs it through the host framework, as the command does; nothing here needs the
// host's headers. Link Petalon::petalon (CMake) or `pkg-config --libs petalon`.
//
//   std::vector<std::int64_t> parents{-1, 0, 0, 1};   // node 0 is the root
//   std::vector<double> weights{0, 0, 3, 1};          // leaves weigh; inner nodes' weights unused
//   for (const petalon::Sector& s : petalon::sunburst(parents, weights)) ...

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace petalon {

struct Point {
  double x = 0, y = 0;
};

// One node's sector, in the layout's units (the root's ring runs from radius 5 to 15), with y
// downwards as on screen: the point at angle a on radius r is (r cos a, r sin a).
struct Sector {
  // Radians: the root runs from -pi/2 (straight up) clockwise to 3 pi/2, and each node's span is
  // divided among its children in their order, in proportion to their weights.
  double startAngle = 0, endAngle = 0;
  double innerRadius = 0, outerRadius = 0;
  unsigned depth = 0;                // the root is 0
  std::vector<Point> polygon;        // the outline as the pictures draw it (floats, sampled)
  std::vector<Point> labelPath;      // where the name's baseline runs; empty for the root
  std::vector<double> labelSizes;    // the room for the label at each point of labelPath
};

struct SunburstOptions {
  bool equalThickness = false; // rings of equal thickness instead of equal area
  std::string modulePath;      // the layout module to load; empty: the one installed with the library
};

// parents[i] is the index of node i's parent, or -1 for the one root; weights[i] is the weight of
// leaf i (inner nodes weigh what their leaves weigh). A child comes after its siblings of lower
// index. Weights under the layout's floor (0.00001), zero or negative, are laid out at the floor.
// Returns one sector per node, in the order given. Throws std::invalid_argument for a list that
// is not a tree (no root or several, a parent out of range, a cycle, sizes that differ) and
// std::runtime_error when the module cannot be loaded or refuses the tree.
std::vector<Sector> sunburst(std::span<const std::int64_t> parents, std::span<const double> weights,
                             const SunburstOptions& options = {});

// The module sunburst() loads by default: <the library's folder>/petalon/libpetalon.so.
std::string installedModulePath();

} // namespace petalon
