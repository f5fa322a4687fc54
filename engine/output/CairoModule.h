#pragma once

// The seam to the cairo module (engine/cairo, built as lib/petalon/libpetalon-cairo.so beside the layout's module),
// which alone holds cairo, Pango, HarfBuzz, fontconfig and libpng: only the picture formats
// open it, so JSON, TSV, ncdu and HTML outputs start without loading a font or a shaper. It
// measures text for the label policy (SVG, PNG, PDF) and draws PNG and PDF pictures.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace petalon {

class TextWidths;
struct InputTree;
class TreeOrder;
struct Picture;

enum class PictureKind : std::uint8_t { Png, Pdf };

// What the module gives, from its one exported function (CAIRO_MODULE_ENTRY).
struct CairoModule {
  // Widths of text as the pictures' faces set it, shaped; not for use from several threads.
  std::unique_ptr<TextWidths> (*makeTextWidths)();
  // Draws the picture planned with widths made by makeTextWidths (engine/cairo/CairoPicture.h).
  void (*drawPicture)(PictureKind kind, std::ostream& out, const InputTree& tree, const TreeOrder& index,
                      const Picture& picture, double dotsPerInch, TextWidths& widths);
  // The versions of the libraries it draws with, as loaded.
  std::string (*libraries)();
};

inline constexpr const char* CAIRO_MODULE_ENTRY = "petalonCairoModule";

// Loads the module once (the one given to useCairoModule, else the one installed beside the
// command, else the build tree's); throws std::runtime_error naming the file when it cannot.
const CairoModule& cairoModule();
// Loads this module instead (tests, benchmarks and other front ends that do not sit beside it).
void useCairoModule(std::string path);
// Uses the cairo room linked into the program itself (tests that also call its parts: one copy
// of its fonts in the process).
void useCairoModule(const CairoModule& linkedIn);

// The widths the SVG fits its labels with: the module's shaped widths, or, when the module
// cannot be loaded, the estimate (said once on standard error).
std::unique_ptr<TextWidths> pictureTextWidths();
// Says once a run on standard error which character no installed font has, if any, and what
// became of it.
void reportUnshownCharacters(const TextWidths& widths, const char* consequence);

} // namespace petalon
