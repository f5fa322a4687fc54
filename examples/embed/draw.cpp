// A program that embeds Petalon to draw a file as the command does: draw INPUT OUTPUT, the
// formats told by the names (a JSON, CSV, TSV or ncdu file, or a folder; .svg, .png, .pdf, ...).
#include <petalon/Draw.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw INPUT OUTPUT\n");
    return 2;
  }
  try {
    for (const std::string& warning : petalon::draw(argv[1], argv[2])) std::fprintf(stderr, "draw: %s\n", warning.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "draw: %s\n", e.what());
    return 1;
  }
  return 0;
}
