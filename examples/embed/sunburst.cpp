// A program that embeds Petalon: lays out a small tree with one call and draws its sectors as an
// SVG of its own on standard output. Build it against the installed library:
//   cmake -S examples/embed -B build-embed && cmake --build build-embed     (find_package)
//   c++ -std=c++20 sunburst.cpp $(pkg-config --cflags --libs petalon)      (pkg-config)
#include <petalon/Sunburst.h>

#include <cstdio>
#include <exception>

int main() {
  // Node 0 is the root; "docs" (1) and "music" (2) hang below it, three files below them.
  const char* names[] = {"home", "docs", "music", "cv.pdf", "notes.txt", "song.flac"};
  const std::int64_t parents[] = {-1, 0, 0, 1, 1, 2};
  const double weights[] = {0, 0, 0, 120, 30, 450};
  try {
    const std::vector<petalon::Sector> sectors = petalon::sunburst(parents, weights);
    std::printf("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-40 -40 80 80\">\n");
    for (std::size_t i = 0; i < sectors.size(); ++i) {
      const petalon::Sector& s = sectors[i];
      std::printf("<path d=\"");
      for (std::size_t k = 0; k < s.polygon.size(); ++k)
        std::printf("%c%.3f %.3f", k ? 'L' : 'M', s.polygon[k].x, s.polygon[k].y);
      std::printf("Z\" fill=\"hsl(%d 60%% 70%%)\" stroke=\"white\" stroke-width=\"0.2\"><title>%s: %.3f to %.3f rad, "
                  "radius %.2f to %.2f</title></path>\n",
                  static_cast<int>(i * 60), names[i], s.startAngle, s.endAngle, s.innerRadius, s.outerRadius);
    }
    std::printf("</svg>\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sunburst: %s\n", e.what());
    return 1;
  }
  return 0;
}
