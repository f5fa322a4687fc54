#pragma once

#include <cairo.h>

#include <memory>
#include <ostream>


namespace petalon {

// A cairo surface and its drawing context for one picture, written to a stream: a PDF page
// goes out as cairo produces it, a PNG image once it is drawn. Cairo's own errors (memory, an
// impossible size) become std::runtime_error; a failing stream is left failed for its owner
// (the atomic output, standard output) to report with its name.
class CairoCanvas {
public:
  enum class Kind { Png, Pdf };

  // width and height in pixels (PNG) or points (PDF); dotsPerInch is the PNG's physical density.
  CairoCanvas(Kind kind, double width, double height, std::ostream& out, double dotsPerInch = 96);
  ~CairoCanvas();
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  cairo_t* context() { return cr; }
  // Writes what is drawn and the end of the file; throws when cairo failed.
  void finish();

private:
  static cairo_status_t writeBytes(void* closure, const unsigned char* data, unsigned int length);
  void check(cairo_status_t status, const char* what) const;

  Kind kind;
  std::ostream& out;
  double dotsPerInch;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

} // namespace petalon
