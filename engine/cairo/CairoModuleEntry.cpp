// The cairo module's one exported function (CairoModule.h).
#include <cairo.h>
#include <hb.h>
#include <pango/pango.h>
#include <png.h>

#include <memory>
#include <string>

#include "engine/output/CairoModule.h"
#include "engine/cairo/CairoText.h"
#include "engine/cairo/CairoPicture.h"

// Hands out a table of functions that make a text measurer, draw a picture and name the library
// versions; it is static, so callers never free it.
extern "C" __attribute__((visibility("default"))) const petalon::CairoModule* petalonCairoModule() {
  // The first entry must make a TextSetter, since drawCairoPicture casts its TextWidths to that
  // type.
  static const petalon::CairoModule module{
      []() -> std::unique_ptr<petalon::TextWidths> { return std::make_unique<petalon::TextSetter>(); },
      &petalon::drawCairoPicture,
      []() {
        return std::string("cairo ") + cairo_version_string() + ", Pango " + pango_version_string() + ", HarfBuzz " +
               hb_version_string() + ", libpng " + png_get_libpng_ver(nullptr);
      },
  };
  return &module;
}
