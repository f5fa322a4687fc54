// A count that the stream cannot back is refused before the vector is sized from it. This binary
// replaces the global allocation functions to see the largest single request, so it is kept
// apart from the other tests (memory checkers that track allocation pairs see it as foreign).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <new>

#include "tests/vectorproperty/VectorTestSupport.h"

namespace {
std::atomic<bool> tracking{false};
std::atomic<std::size_t> largestRequest{0};
void* allocate(std::size_t n) {
  if (tracking.load(std::memory_order_relaxed)) {
    std::size_t seen = largestRequest.load(std::memory_order_relaxed);
    while (n > seen && !largestRequest.compare_exchange_weak(seen, n)) {
    }
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace vlm;
using namespace vectortest;

namespace {

class LargestAllocation {
public:
  LargestAllocation() {
    largestRequest = 0;
    tracking = true;
  }
  ~LargestAllocation() { tracking = false; }
  std::size_t bytes() const { return largestRequest; }
};

TEST(VectorBinaryAllocation, AnImpossibleCountIsRefusedBeforeAllocating) {
  CoordVectorProperty points(nullptr, "p");
  DoubleVectorProperty doubles(nullptr, "d");
  for (std::uint32_t count : {0xFFFFFFFFu, 0x80000000u, 1000000u}) {
    {
      std::istringstream in(u32(count) + f64(1));
      LargestAllocation largest;
      EXPECT_FALSE(points.readNodeValue(in, node(0)));
      EXPECT_FALSE(largest.bytes() > 4096) << count << ": " << largest.bytes();
    }
    {
      std::istringstream in(u32(count));
      LargestAllocation largest;
      EXPECT_FALSE(doubles.readNodeDefaultValue(in));
      EXPECT_FALSE(largest.bytes() > 4096) << count << ": " << largest.bytes();
    }
    {
      // Without seeking, memory grows only with the bytes that actually arrive.
      PipeBuf buf(u32(count) + std::string(100, '\0'));
      std::istream in(&buf);
      LargestAllocation largest;
      EXPECT_FALSE(points.readEdgeValue(in, edge(0)));
      EXPECT_FALSE(largest.bytes() > 256 * 1024) << count << ": " << largest.bytes();
    }
  }
  EXPECT_TRUE(points.getNodeValue(node(0)).empty());
  EXPECT_TRUE(points.getEdgeValue(edge(0)).empty());
  EXPECT_TRUE(doubles.getNodeDefaultValue().empty());
}

// A file stream buffers only part of what it holds, so the check has to ask the file itself.
TEST(VectorBinaryAllocation, AFileStreamIsCheckedAgainstWhatTheFileHolds) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vectorproperty-" + std::to_string(::getpid()) + ".bin");
  {
    std::ofstream out(path, std::ios::binary);
    out << u32(200000) << std::string(2400000, '\0') << u32(0xFFFFFFFFu) << f32(1) << f32(2) << f32(3);
  }
  CoordVectorProperty points(nullptr, "p");
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(points.readNodeValue(in, node(0)));
  {
    LargestAllocation largest;
    EXPECT_FALSE(points.readNodeValue(in, node(1)));
    EXPECT_FALSE(largest.bytes() > 4096) << largest.bytes();
  }
  EXPECT_EQ(points.getNodeValue(node(0)).size(), 200000u);
  EXPECT_TRUE(points.getNodeValue(node(1)).empty());
  in.close();
  std::filesystem::remove(path);
}

// A count the stream does back is read in full, on either kind of stream.
TEST(VectorBinaryAllocation, ABackedLargeCountIsRead) {
  CoordVectorProperty points(nullptr, "p");
  const std::string bytes = u32(100000) + std::string(1200000, '\0');
  std::istringstream seekable(bytes);
  EXPECT_TRUE(points.readNodeValue(seekable, node(0)));
  PipeBuf buf(bytes, 4096);
  std::istream piped(&buf);
  EXPECT_TRUE(points.readNodeValue(piped, node(1)));
  EXPECT_EQ(points.getNodeValue(node(0)).size(), 100000u);
  EXPECT_EQ(points.getNodeValue(node(1)).size(), 100000u);
}

} // namespace
