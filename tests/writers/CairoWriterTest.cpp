// The cairo back end: the canvas's PNG and PDF files and their failures, and text that stands
// upright along arcs and turned lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string>

#include "engine/cairo/CairoCanvas.h"
#include "engine/cairo/CairoText.h"
#include "engine/output/CairoWriter.h"
#include "WriterTestSupport.h"

using namespace petalon;

namespace {

std::uint32_t bigEndian(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The chunks of a PNG file, type and body.
std::vector<std::pair<std::string, std::string>> pngChunks(const std::string& png) {
  std::vector<std::pair<std::string, std::string>> chunks;
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = bigEndian(png, at);
    chunks.emplace_back(png.substr(at + 4, 4), png.substr(at + 8, length));
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return chunks;
}

// The PNG decoded by cairo's own reader, which checks every chunk's CRC and the compressed data.
struct ReadPng {
  cairo_surface_t* image;
  explicit ReadPng(const std::string& png) {
    std::size_t at = 0;
    auto context = std::pair{&png, &at};
    image = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
          auto* c = static_cast<std::pair<const std::string*, std::size_t*>*>(closure);
          if (c->first->size() - *c->second < length) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(data, c->first->data() + *c->second, length);
          *c->second += length;
          return CAIRO_STATUS_SUCCESS;
        },
        &context);
  }
  ~ReadPng() { cairo_surface_destroy(image); }
  bool ok() const { return cairo_surface_status(image) == CAIRO_STATUS_SUCCESS; }
  // 0xRRGGBB at a pixel.
  std::uint32_t pixel(int x, int y) const {
    cairo_surface_flush(image);
    const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xffffff;
  }
};

const char* const TREE = R"({"name":"root","children":[
  {"name":"docs","children":[{"name":"guide.md","size":1200},{"name":"api.md","size":800}]},
  {"name":"src","children":[{"name":"main.cpp","size":3000}]},{"name":"README","size":500}]})";

// A stream whose every write fails, like a full disk.
struct FailingBuf : std::streambuf {
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

} // namespace

TEST(CairoCanvas, PngIsReadableWithItsDensityRightAfterTheHeader) {
  for (auto [dpi, perMetre] : {std::pair{96.0, 3780u}, {300.0, 11811u}, {72.0, 2835u}}) {
    std::ostringstream out;
    {
      CairoCanvas canvas(CairoCanvas::Kind::Png, 20, 10, out, dpi);
      cairo_set_source_rgb(canvas.context(), 1, 0.5, 0);
      cairo_rectangle(canvas.context(), 0, 0, 5, 10);
      cairo_fill(canvas.context());
      canvas.finish();
    }
    const auto chunks = pngChunks(out.str());
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].first, "IHDR");
    EXPECT_EQ(bigEndian(chunks[0].second, 0), 20u);
    EXPECT_EQ(bigEndian(chunks[0].second, 4), 10u);
    EXPECT_EQ(chunks[0].second[9], 2) << "RGB, without alpha";
    EXPECT_EQ(chunks[1].first, "pHYs");
    EXPECT_EQ(bigEndian(chunks[1].second, 0), perMetre) << dpi;
    EXPECT_EQ(bigEndian(chunks[1].second, 4), perMetre);
    EXPECT_EQ(chunks[1].second[8], 1) << "metres";
    EXPECT_EQ(chunks.back().first, "IEND");

    const ReadPng read(out.str());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.pixel(2, 5), 0xff8000u); // channels in their order
    EXPECT_EQ(read.pixel(15, 5), 0x000000u);
  }
}

TEST(CairoWriter, PngAndPdfHaveThePicturesSizeAndFailuresAreReported) {
  const InputTree tree = writertest::layOut(TREE);
  PictureOptions options;
  options.sizePx = 321;
  std::ostringstream png, pdf;
  writePng(png, tree, options, 144);
  ASSERT_TRUE(ReadPng(png.str()).ok());
  const auto chunks = pngChunks(png.str());
  ASSERT_GE(chunks.size(), 2u);
  EXPECT_EQ(bigEndian(chunks[0].second, 0), 321u);
  EXPECT_EQ(bigEndian(chunks[0].second, 4), 321u);
  EXPECT_EQ(chunks[1].first, "pHYs");
  EXPECT_EQ(bigEndian(chunks[1].second, 0), 5669u); // 144 dpi

  writePdf(pdf, tree, options);
  EXPECT_EQ(pdf.str().rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.str().find("/MediaBox [ 0 0 321 321 ]"), std::string::npos);
  EXPECT_NE(pdf.str().find("%%EOF"), std::string::npos);

  // A stream that fails is left failed for its owner to report; the writers end normally.
  for (bool asPdf : {false, true}) {
    FailingBuf full;
    std::ostream out(&full);
    asPdf ? writePdf(out, tree, options) : writePng(out, tree, options, 96);
    EXPECT_TRUE(out.bad()) << asPdf;
  }
  // What cairo cannot draw is an error.
  std::ostringstream huge;
  EXPECT_THROW(CairoCanvas(CairoCanvas::Kind::Png, 40000, 10, huge), std::runtime_error);
}

namespace {

// Where dark ink lies on a white picture: its amount, centre and mean distance from the origin.
struct Ink {
  double amount = 0, x = 0, y = 0, radius = 0;
};

Ink inkOf(cairo_surface_t* surface, double originX, double originY) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  Ink ink;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dark = 1 - data[y * stride + x * 4 + 1] / 255.0; // green channel of BGRx
      ink.amount += dark;
      ink.x += dark * (x + 0.5 - originX);
      ink.y += dark * (y + 0.5 - originY);
      ink.radius += dark * std::hypot(x + 0.5 - originX, y + 0.5 - originY);
    }
  if (ink.amount > 0) {
    ink.x /= ink.amount;
    ink.y /= ink.amount;
    ink.radius /= ink.amount;
  }
  return ink;
}

} // namespace

TEST(CairoText, TextStandsUprightAndReadsLeftToRightAlongArcsAndTurnedLines) {
  // "TT.." is top-heavy and heavier at its start: its ink tells up from down and start from end.
  constexpr double PI = std::numbers::pi;
  constexpr double R = 80, FONT = 20;
  TextSetter setter;
  const ShapedLine line = setter.shape("TT..");
  struct Case {
    const char* what;
    double from, to; // arc, or NAN for a turned line through (0, -R)
    bool inkOutward;
  } cases[] = {
      {"top arc, clockwise", -PI / 2 - 0.6, -PI / 2 + 0.6, true},
      {"bottom arc, counter-clockwise", PI / 2 + 0.6, PI / 2 - 0.6, false},
      {"turned line", NAN, NAN, true},
  };
  for (const Case& c : cases) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 200);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, 100, 100);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const double advance = line.advance * FONT;
    EXPECT_GT(advance, 1.5 * FONT);
    EXPECT_DOUBLE_EQ(setter.advance("TT.."), line.advance);
    if (std::isnan(c.from)) showTurnedText(cr, line, FONT, setter.middleLine(), 0, -R, 0);
    else showTextOnArc(cr, line, FONT, setter.middleLine(), R, c.from, c.to);
    const Ink ink = inkOf(surface, 100, 100);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    ASSERT_GT(ink.amount, 50) << c.what;
    EXPECT_LT(ink.x, -0.05 * advance) << c.what << ": the heavier start is not on the left";
    // Centred on the arc (or line): the middle line lies on it, the top bars on the up side.
    const double distance = std::isnan(c.from) ? -ink.y : ink.radius;
    EXPECT_NEAR(distance, R, 0.3 * FONT) << c.what;
    if (c.inkOutward) EXPECT_GT(distance, R) << c.what << ": upside down";
    else EXPECT_LT(distance, R) << c.what << ": upside down";
  }
}
