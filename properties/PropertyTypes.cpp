/*
 * Parses strings and point lists into a temporary that replaces the caller's value only once the
 * whole read has succeeded, so failed input leaves that value unchanged.
 */
#include "properties/PropertyTypes.h"

#include <cstdint>

namespace vlm {

namespace {
// True when the stream can still deliver n more bytes (unknown-length streams say true).
bool canDeliver(std::istream& is, std::uint64_t n) {
  const auto here = is.tellg();
  if (here < 0) return true;
  is.seekg(0, std::ios::end);
  const auto end = is.tellg();
  is.seekg(here);
  return end >= here && static_cast<std::uint64_t>(end - here) >= n;
}
} // namespace

bool StringType::readb(std::istream& is, std::string& v) {
  unsigned int n = 0;
  // The length is checked before the buffer is allocated, so an oversized count is refused without
  // claiming memory when the stream length is known.
  if (!is.read(reinterpret_cast<char*>(&n), 4) || !canDeliver(is, n)) return false;
  std::string tmp(n, '\0');
  if (!is.read(tmp.data(), n)) return false;
  v = std::move(tmp);
  return true;
}

bool LineType::read(std::istream& is, std::vector<Coord>& v) {
  std::vector<Coord> tmp;
  char c = 0;
  if (!(is >> c) || c != '(') return false;
  if (!(is >> c)) return false;
  if (c == ')') {
    v.clear();
    return true;
  }
  // This character opens the first point, whose reader expects its own '('.
  is.unget();
  for (;;) {
    Coord p;
    if (!PointType::read(is, p)) return false;
    tmp.push_back(p);
    if (!(is >> c)) return false;
    if (c == ')') break;
    if (c != ',') return false;
  }
  v = std::move(tmp);
  return true;
}

bool LineType::readb(std::istream& is, std::vector<Coord>& v) {
  unsigned int n = 0;
  // A point takes 12 bytes, so n = 3 needs 36; widening first keeps a large n from wrapping in 32
  // bits.
  if (!is.read(reinterpret_cast<char*>(&n), 4) || !canDeliver(is, std::uint64_t(n) * 12)) return false;
  std::vector<Coord> tmp(n);
  if (!is.read(reinterpret_cast<char*>(tmp.data()), std::streamsize(n) * 12)) return false;
  v = std::move(tmp);
  return true;
}

} // namespace vlm
