#include "engine/cairo/PngEncoder.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <stdexcept>
#include <string>

namespace petalon {

namespace {

// zlib's fastest level (Z_BEST_SPEED) on unfiltered rows: on these mostly flat pictures a
// quarter of the time of cairo's own encoder (default level, adaptive filters), and no larger.
constexpr int COMPRESSION_LEVEL = 1;

struct Encoding {
  std::ostream* out;
  std::string error;
};

extern "C" void onError(png_structp png, png_const_charp message) {
  static_cast<Encoding*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

extern "C" void onWarning(png_structp, png_const_charp) {}

// A stream that fails stays failed; its owner reports that with the file's name.
extern "C" void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* encoding = static_cast<Encoding*>(png_get_io_ptr(png));
  encoding->out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
}

extern "C" void onFlush(png_structp) {}

// Only plain data lives here: libpng leaves by longjmp on errors, which skips destructors.
bool encode(Encoding& encoding, unsigned char* data, int width, int height, int stride, png_uint_32 pixelsPerMetre) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, onError, onWarning);
  if (!png) {
    encoding.error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    encoding.error = "out of memory";
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &encoding, onWrite, onFlush);
  png_set_compression_level(png, COMPRESSION_LEVEL);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, pixelsPerMetre, pixelsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Cairo's RGB24 pixels are 32-bit words 0x00RRGGBB in native byte order: drop the unused byte.
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0, PNG_FILLER_BEFORE);
  }
  for (int y = 0; y < height; ++y) png_write_row(png, data + static_cast<std::ptrdiff_t>(y) * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

void encodePng(std::ostream& out, cairo_surface_t* image, double dotsPerInch) {
  cairo_surface_flush(image);
  if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_RGB24) throw std::logic_error("encodePng: not an RGB24 image");
  const auto pixelsPerMetre = static_cast<png_uint_32>(std::clamp(std::round(dotsPerInch / 0.0254), 1.0, 2147483647.0));
  Encoding encoding{&out, {}};
  if (!encode(encoding, cairo_image_surface_get_data(image), cairo_image_surface_get_width(image),
              cairo_image_surface_get_height(image), cairo_image_surface_get_stride(image), pixelsPerMetre))
    throw std::runtime_error("PNG: " + encoding.error);
}

} // namespace petalon
