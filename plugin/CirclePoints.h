// The points of an arc: Coord(float(r·cos a), float(r·sin a), 0) at the angles from, from + step,
// (from + step) + step, …, each sum rounded as a loop adding step rounds it.
//
// On x86-64 with AVX2 and FMA the cosines and sines come four at a time from glibc's vector
// functions (libmvec), which may differ from the scalar ones in the last bits of a double. A
// point is kept only where that cannot change its float: each coordinate lies more than 2^13
// units in its last place from the nearest float rounding boundary, a thousand times what
// libmvec's bound of 4 ulp and the scalar functions' 1 ulp, with the product's rounding, can move
// it. Every other point, and every point on other machines, comes from std::cos and std::sin, so
// the stored floats are the scalar path's bit for bit.
#pragma once

#include <cstddef>

#include "properties/Vector.h"

namespace petalon {

void pointsOnArc(double from, double step, std::size_t count, double r, vlm::Coord* out);

} // namespace petalon
