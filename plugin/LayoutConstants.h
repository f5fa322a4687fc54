#pragma once

// The numbers of the "Petalon" layout that those who read its drawing derive again: the plug-in
// lays out with them, the command's writers and the explorer's script (whose constants the build
// generates from these) compute the same weights, angles and rings.
namespace petalon::layout {

// Leaf weights below this (zero, negative and -inf among them) are raised to it.
inline constexpr double WEIGHT_FLOOR = 0.00001;
inline constexpr const char* WEIGHT_FLOOR_TEXT = "0.00001"; // as messages spell it
// The root's sector is the whole circle, starting straight up (the point (0, -radius)) and
// turning clockwise on screen.
inline constexpr double ROOT_START_ANGLE = -1.5707963267948966;
inline constexpr double ROOT_END_ANGLE = 4.71238898038469;
// The root's ring starts at this radius, around an empty disc.
inline constexpr double ROOT_INNER_RADIUS = 5.0;
// The thickness of the root's ring and, with rings of equal thickness, of every ring
// (DEFAULT_RADIUS_INCR's value).
inline constexpr double RING_THICKNESS = 10.0;
// The gap between a ring and the next one out (raidusSpace's value).
inline constexpr double RING_GAP = 1.0;

} // namespace petalon::layout
