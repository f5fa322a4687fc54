// The points of arcs against the scalar sine and cosine they must equal bit for bit, wherever
// the vector functions are used: ordinary arcs, arcs whose points lie just beside a float
// rounding boundary (where the vector results must be set aside), and the degenerate ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "plugin/CirclePoints.h"

namespace {

std::vector<vlm::Coord> scalarArc(double from, double step, std::size_t count, double r) {
  std::vector<vlm::Coord> points;
  double alpha = from;
  for (std::size_t i = 0; i < count; ++i) {
    const double c = std::cos(alpha), s = std::sin(alpha);
    points.emplace_back(static_cast<float>(r * c), static_cast<float>(r * s), 0.0f);
    alpha += step;
  }
  return points;
}

void expectSameBits(double from, double step, std::size_t count, double r) {
  const auto expected = scalarArc(from, step, count, r);
  std::vector<vlm::Coord> got(count);
  petalon::pointsOnArc(from, step, count, r, got.data());
  for (std::size_t i = 0; i < count; ++i)
    for (unsigned int k = 0; k < 3; ++k)
      ASSERT_EQ(std::memcmp(&got[i][k], &expected[i][k], sizeof(float)), 0)
          << "point " << i << " coordinate " << k << " of the arc from " << from << " by " << step << " at "
          << r << ": " << got[i][k] << " against " << expected[i][k];
}

TEST(CirclePoints, ArcsOfEveryLengthEqualTheScalarPath) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> angle(-1.6, 4.8), radius(0.5, 400);
  for (std::size_t count : {0, 1, 2, 3, 4, 5, 7, 8, 21, 54, 1000}) {
    for (int trial = 0; trial < 200; ++trial) {
      const double from = angle(random);
      expectSameBits(from, (angle(random) - from) / 50, count, radius(random));
    }
  }
}

// r chosen so that r·cos(a) lands next to the half-way point between two floats: the vector
// cosine's last bits then decide the float, and the point must come from the scalar path.
TEST(CirclePoints, PointsBesideARoundingBoundaryEqualTheScalarPath) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> angle(-1.5, 4.7);
  for (int trial = 0; trial < 2000; ++trial) {
    const double a = angle(random);
    const double c = std::cos(a);
    const float near = static_cast<float>(100 * c);
    const double half = (static_cast<double>(near) + std::nextafter(near, 2 * near)) / 2;
    for (double offset : {-3.0, -1.0, 0.0, 1.0, 3.0}) {
      const double r = half / c + offset * std::numeric_limits<double>::epsilon() * std::fabs(half / c);
      expectSameBits(a, 0.01, 4, r);
    }
  }
}

TEST(CirclePoints, DegenerateArcsEqualTheScalarPath) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double from, step, r;
  } arcs[] = {{0, 0, 10},     {0, 1e-300, 10}, {1.5707963267948966, 0.1, 10}, {0, 0.1, 0},    {0, 0.1, -5},
              {0, 0.1, 1e-40}, {0, 0.1, 1e300}, {nan, 0.1, 10},                {inf, 0.1, 10}, {0, nan, 10}};
  for (const auto& arc : arcs) expectSameBits(arc.from, arc.step, 9, arc.r);
}

} // namespace
