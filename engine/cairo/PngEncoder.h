#pragma once

#include <cairo.h>

#include <ostream>

namespace petalon {

// Encodes a cairo RGB24 image as a PNG file on the stream, with a "pHYs" chunk saying how many
// pixels make an inch (so that viewers and printers know its physical size).
// Throws std::runtime_error when the encoder fails; a failing stream is left failed.
void encodePng(std::ostream& out, cairo_surface_t* image, double dotsPerInch);

} // namespace petalon
