// Fuzzes the vector text reader of both value kinds. The first three bytes are the opening,
// separator and closing characters; the rest is the text. Whatever is accepted must be written
// the way a default stream writes it and read back, with the default characters, to a vector of
// the same length whose text is the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "properties/PropertyTypes.h"
#include "properties/SerializableVectorType.h"

namespace {

using DoubleVector = vlm::SerializableVectorType<double, vlm::DoubleType, 0>;
using CoordVector = vlm::SerializableVectorType<vlm::Coord, vlm::PointType, 1>;

bool finite(double d) { return std::isfinite(d); }
bool finite(const vlm::Coord& c) { return std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]); }

// The element writers on a plain stream: what the fast text writer must reproduce.
template <typename Traits, typename Reader>
std::string streamText(const typename Traits::RealType& v) {
  std::ostringstream os;
  os << '(';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) os << ", ";
    Reader::write(os, v[i]);
  }
  os << ')';
  return os.str();
}

template <typename Traits, typename Reader>
void check(const std::string& text, char openChar, char sepChar, char closeChar) {
  std::istringstream is(text);
  typename Traits::RealType v;
  if (!Traits::readVector(is, v, openChar, sepChar, closeChar)) return;

  const std::string written = Traits::toString(v);
  if (written != streamText<Traits, Reader>(v)) std::abort();
  std::ostringstream os;
  Traits::writeVector(os, v);
  if (os.str() != written) std::abort();

  // Non-finite values are written as "inf"/"nan", which the element readers do not take back.
  for (const auto& e : v)
    if (!finite(e)) return;
  typename Traits::RealType back;
  if (!Traits::fromString(back, written) || back.size() != v.size()) std::abort();
  if (Traits::toString(back) != written) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const char openChar = static_cast<char>(data[0]);
  const char sepChar = static_cast<char>(data[1]);
  const char closeChar = static_cast<char>(data[2]);
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  check<DoubleVector, vlm::DoubleType>(text, openChar, sepChar, closeChar);
  check<CoordVector, vlm::PointType>(text, openChar, sepChar, closeChar);
  return 0;
}
