/*
 * Opens a cairo surface for one picture, lends out its context for drawing, and turns the result
 * into PNG or PDF bytes. A PNG stays in memory until finish() encodes it. PDF bytes pass through
 * writeBytes instead, at the latest when the destructor releases the surface, so the stream must
 * outlive the canvas. finish() comes last, after all drawing.
 */
#include "engine/cairo/CairoCanvas.h"

#include <cairo-pdf.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/cairo/PngEncoder.h"

namespace petalon {

namespace {

// Largest side of an image surface cairo accepts.
constexpr double MAX_PIXELS = 32767;

} // namespace

CairoCanvas::CairoCanvas(Kind kind, double width, double height, std::ostream& out, double dotsPerInch)
    : kind(kind), out(out), dotsPerInch(dotsPerInch) {
  if (kind == Kind::Png) {
    const int w = static_cast<int>(std::lround(width)), h = static_cast<int>(std::lround(height));
    // Tested after rounding: 32767.4 becomes 32767 and passes, 0.4 becomes 0 and is refused.
    if (!(w >= 1 && h >= 1 && w <= MAX_PIXELS && h <= MAX_PIXELS))
      throw std::runtime_error("PNG: " + std::to_string(w) + "x" + std::to_string(h) + " pixels is not a size cairo can draw");
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  } else {
    surface = cairo_pdf_surface_create_for_stream(&CairoCanvas::writeBytes, this, width, height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "petalon");
  }
  // A failed surface yields a context already in error, so one check covers both.
  cr = cairo_create(surface);
  check(cairo_status(cr), "cannot start a picture");
}

CairoCanvas::~CairoCanvas() {
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

cairo_status_t CairoCanvas::writeBytes(void* closure, const unsigned char* data, unsigned int length) {
  // A stream that fails stays failed; its owner reports that with the file's name.
  static_cast<CairoCanvas*>(closure)->out.write(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void CairoCanvas::check(cairo_status_t status, const char* what) const {
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string(kind == Kind::Png ? "PNG" : "PDF") + ": " + what + ": " + cairo_status_to_string(status));
}

void CairoCanvas::finish() {
  // A cairo context keeps its first error, so this catches a failure in any earlier drawing call.
  check(cairo_status(cr), "drawing failed");
  if (kind == Kind::Png) {
    encodePng(out, surface, dotsPerInch);
  } else {
    cairo_surface_finish(surface);
    check(cairo_surface_status(surface), "cannot finish the document");
  }
}

} // namespace petalon
