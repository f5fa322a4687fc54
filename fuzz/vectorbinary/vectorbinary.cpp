// Fuzzes the binary readers of both vector property kinds, for element values and for the
// default value. The first byte chooses the stream: bit 0 set gives a stream that cannot seek and
// hands out its bytes a few at a time, which the readers must consume in bounded steps. Every
// value read must write back to exactly the bytes it came from; a failed read changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "host/CoordVectorProperty.h"
#include "host/DoubleVectorProperty.h"

namespace {

// A forward-only source: no seeking, small refills.
class TrickleBuf : public std::streambuf {
public:
  TrickleBuf(const char* data, std::size_t size, std::size_t step) : data(data), size(size), step(step) {}

protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (pos >= size) return traits_type::eof();
    const std::size_t n = std::min(step, size - pos);
    char* p = const_cast<char*>(data + pos);
    setg(p, p, p + n);
    pos += n;
    return traits_type::to_int_type(*gptr());
  }

private:
  const char* data;
  std::size_t size;
  std::size_t step;
  std::size_t pos = 0;
};

template <typename Property>
void check(const std::string& bytes, bool trickle, std::size_t step) {
  const auto run = [&](auto&& body) {
    if (trickle) {
      TrickleBuf buf(bytes.data(), bytes.size(), step);
      std::istream is(&buf);
      body(is);
    } else {
      std::istringstream is(bytes);
      body(is);
    }
  };

  run([&](std::istream& is) {
    Property p(nullptr, "fuzz");
    std::ostringstream back;
    for (unsigned int i = 0; i < 64; ++i) {
      const vlm::node n(i * 7);
      if (!p.readNodeValue(is, n)) {
        if (!p.getNodeValue(n).empty()) std::abort();
        break;
      }
      p.writeNodeValue(back, n);
    }
    const std::string written = back.str();
    if (bytes.compare(0, written.size(), written) != 0) std::abort();
  });

  run([&](std::istream& is) {
    Property p(nullptr, "fuzz");
    p.setNodeValue(vlm::node(3), typename Property::RealType(1));
    const auto before = p.getNodeDefaultValue();
    if (!p.readNodeDefaultValue(is)) {
      if (p.getNodeDefaultValue() != before || p.getNodeValue(vlm::node(3)).size() != 1) std::abort();
      return;
    }
    if (p.numberOfNonDefaultValuatedNodes() != 0) std::abort();
    // Compared as bytes: a default holding NaN equals nothing.
    std::ostringstream back, node3;
    p.writeNodeDefaultValue(back);
    p.writeNodeValue(node3, vlm::node(3));
    const std::string written = back.str();
    if (bytes.compare(0, written.size(), written) != 0 || node3.str() != written) std::abort();
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool trickle = data[0] & 1;
  const std::size_t step = 1 + (data[0] >> 1) % 16;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  check<vlm::DoubleVectorProperty>(bytes, trickle, step);
  check<vlm::CoordVectorProperty>(bytes, trickle, step);
  return 0;
}
