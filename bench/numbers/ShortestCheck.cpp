// Compares writeShortestFinite with std::to_chars, byte for byte, on every float or on many doubles.
//   check_shortest floats [THREADS]            all 2^32 bit patterns (the non-finite skipped)
//   check_shortest doubles [COUNT] [THREADS]   COUNT random bit patterns (default 400 million; every
//                                              other one of magnitude 1e-12..1e12) and the boundary cases
// Prints the count of values checked and of mismatches (the first few of them in full), and
// exits 1 on any mismatch.
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/text/ShortestNumber.h"

using petalon::writeShortestFinite;

namespace {

std::atomic<std::uint64_t> mismatches{0};
std::mutex reportMutex;

template <typename T>
bool same(T v) {
  char expected[64], actual[64];
  const char* expectedEnd = std::to_chars(expected, expected + sizeof expected, v).ptr;
  const char* actualEnd = writeShortestFinite(actual, v);
  if (expectedEnd - expected == actualEnd - actual && std::memcmp(expected, actual, actualEnd - actual) == 0)
    return true;
  if (mismatches.fetch_add(1) < 20) {
    const std::lock_guard lock(reportMutex);
    std::printf("mismatch for bits %#llx: to_chars %.*s, ours %.*s\n",
                static_cast<unsigned long long>(std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(v)),
                static_cast<int>(expectedEnd - expected), expected, static_cast<int>(actualEnd - actual), actual);
  }
  return false;
}

template <typename Work>
void onThreads(unsigned threads, Work work) {
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
  for (std::thread& thread : pool) thread.join();
}

std::uint64_t checkAllFloats(unsigned threads) {
  // Slices of 2^20 patterns handed out in turn, so that threads finish together.
  constexpr std::uint64_t SLICE = 1u << 20;
  std::atomic<std::uint64_t> next{0}, checked{0};
  onThreads(threads, [&](unsigned) {
    std::uint64_t mine = 0;
    for (std::uint64_t start; (start = next.fetch_add(SLICE)) < (std::uint64_t{1} << 32);) {
      for (std::uint64_t b = start; b < start + SLICE; ++b) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        if (!std::isfinite(f)) continue;
        same(f);
        ++mine;
      }
    }
    checked += mine;
  });
  return checked;
}

// Where a formatter most likely goes wrong: the ends of the range, powers of two and of ten
// and their neighbours, the subnormals, whole numbers around 2^53, and a few famous values.
std::uint64_t checkDoubleBoundaries() {
  std::uint64_t checked = 0;
  auto check = [&](double d) {
    if (!std::isfinite(d)) return;
    same(d);
    same(-d);
    checked += 2;
  };
  auto around = [&](double d) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(d);
    for (std::uint64_t delta = 0; delta <= 3; ++delta) {
      check(std::bit_cast<double>(b + delta));
      if (b >= delta) check(std::bit_cast<double>(b - delta));
    }
  };
  for (int e = -1074; e <= 1023; ++e) around(std::ldexp(1.0, e));
  for (int e = -323; e <= 308; ++e) around(std::strtod(("1e" + std::to_string(e)).c_str(), nullptr));
  for (std::uint64_t c = 0; c < (1u << 22); ++c) check(std::bit_cast<double>(c)); // the smallest subnormals
  for (std::uint64_t c = (std::uint64_t{1} << 52) - (1u << 20); c < (std::uint64_t{1} << 52) + (1u << 20); ++c)
    check(std::bit_cast<double>(c)); // the largest subnormals and the smallest normals
  for (std::uint64_t n = 0; n < 10'000'000; ++n) check(static_cast<double>(n));
  for (std::uint64_t n = 190'000'000; n < 210'000'000; ++n) check(static_cast<double>(n));
  for (std::uint64_t n = (std::uint64_t{1} << 53) - 1'000'000; n < (std::uint64_t{1} << 53) + 4'000'000; ++n)
    check(static_cast<double>(n));
  std::mt19937_64 rng(53);
  for (int i = 0; i < 10'000'000; ++i) check(static_cast<double>(rng() >> 11)); // integers below 2^53
  for (int i = 0; i < 1'000'000; ++i) check(static_cast<double>(rng() >> (rng() % 64)) * 1024.0);
  const double famous[] = {0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 1e23, 9007199254740993.0, 5e-324, 2.2250738585072014e-308,
                           2.2250738585072009e-308, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::epsilon(),
                           1.2345678901234567e21, 1e21, 1e22, 4.35e21, 5e-5, 1e-4, 1.5e-4, 123456789012345678e4};
  for (double d : famous) around(d);
  // Decimal midpoints: d.5 * 10^e for short d, where "nearest, ties to even" is decided.
  for (int e = -320; e <= 300; ++e)
    for (int d = 1; d < 1000; ++d) around(std::strtod((std::to_string(d) + "5e" + std::to_string(e)).c_str(), nullptr));
  return checked;
}

std::uint64_t checkRandomDoubles(std::uint64_t count, unsigned threads) {
  std::atomic<std::uint64_t> checked{0};
  onThreads(threads, [&](unsigned t) {
    std::mt19937_64 rng(0x5eed + t);
    std::uint64_t mine = 0;
    for (std::uint64_t i = t; i < count; i += threads) {
      std::uint64_t bits = rng();
      // Every other one of magnitude 1e-12..1e12, where a program's numbers mostly are.
      if (i & 1) bits = (bits & ~(std::uint64_t{0x7ff} << 52)) | (1023 - 40 + (bits >> 52) % 81) << 52;
      const double d = std::bit_cast<double>(bits);
      if (!std::isfinite(d)) continue;
      same(d);
      ++mine;
    }
    checked += mine;
  });
  return checked;
}

} // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const bool floats = what == "floats";
  if (!floats && what != "doubles") {
    std::fprintf(stderr, "usage: %s floats [THREADS] | doubles [COUNT] [THREADS]\n", argv[0]);
    return 2;
  }
  const int threadArg = floats ? 2 : 3;
  unsigned threads = argc > threadArg ? static_cast<unsigned>(std::atoi(argv[threadArg])) : 0;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t checked = 0;
  if (floats) {
    checked = checkAllFloats(threads);
  } else {
    const std::uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 400'000'000;
    checked = checkDoubleBoundaries();
    std::printf("boundary cases: %llu checked, %llu mismatches\n", static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(mismatches.load()));
    checked += checkRandomDoubles(count, threads);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %llu checked, %llu mismatches, %.1f s on %u threads\n", what.c_str(),
              static_cast<unsigned long long>(checked), static_cast<unsigned long long>(mismatches.load()), seconds,
              threads);
  return mismatches == 0 ? 0 : 1;
}
