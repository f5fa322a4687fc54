#include "plugin/CirclePoints.h"

#include <cmath>

#if defined(__x86_64__) && defined(__GLIBC__) && !defined(PETALON_SCALAR_TRIG)
#include <immintrin.h>
#define PETALON_VECTOR_TRIG 1
extern "C" __m256d _ZGVdN4v_cos(__m256d);
extern "C" __m256d _ZGVdN4v_sin(__m256d);
#endif

namespace petalon {
namespace {

vlm::Coord scalarPoint(double angle, double r) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return vlm::Coord(static_cast<float>(r * c), static_cast<float>(r * s), 0.0f);
}

void scalarArc(double from, double step, std::size_t count, double r, vlm::Coord* out) {
  double alpha = from;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = scalarPoint(alpha, r);
    alpha += step;
  }
}

#ifdef PETALON_VECTOR_TRIG
// One bit per lane: whether every double within 2^13 units in the last place of the lane rounds
// to the same float. Rounding to float drops the low 29 bits of the significand and goes up or
// down by whether they lie above or below half of that range; zero, float subnormals, overflow
// and NaN are never sure.
__attribute__((target("avx2,fma"))) int roundsSurely(__m256d x) {
  const __m256d size = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  const __m256d inRange = _mm256_and_pd(_mm256_cmp_pd(size, _mm256_set1_pd(1e-30), _CMP_GE_OQ),
                                        _mm256_cmp_pd(size, _mm256_set1_pd(1e38), _CMP_LE_OQ));
  const __m256i dropped = _mm256_and_si256(_mm256_castpd_si256(x), _mm256_set1_epi64x((1LL << 29) - 1));
  const __m256i farFromHalf =
      _mm256_or_si256(_mm256_cmpgt_epi64(dropped, _mm256_set1_epi64x((1LL << 28) + (1LL << 13))),
                      _mm256_cmpgt_epi64(_mm256_set1_epi64x((1LL << 28) - (1LL << 13)), dropped));
  return _mm256_movemask_pd(_mm256_and_pd(inRange, _mm256_castsi256_pd(farFromHalf)));
}

// The angles go into the lanes from registers: written to memory one by one and read back as a
// vector, they would miss store forwarding and stall. Lanes past count repeat the last angle.
__attribute__((target("avx2,fma"))) void vectorArc(double from, double step, std::size_t count, double r,
                                                  vlm::Coord* out) {
  const __m256d radius = _mm256_set1_pd(r);
  double alpha = from;
  for (std::size_t i = 0; i < count; i += 4) {
    const std::size_t n = count - i < 4 ? count - i : 4;
    const double a0 = alpha;
    const double a1 = n > 1 ? a0 + step : a0;
    const double a2 = n > 2 ? a1 + step : a1;
    const double a3 = n > 3 ? a2 + step : a2;
    if (i + 4 < count) alpha = a3 + step;
    const __m256d angles = _mm256_set_pd(a3, a2, a1, a0);
    const __m256d x = _mm256_mul_pd(radius, _ZGVdN4v_cos(angles));
    const __m256d y = _mm256_mul_pd(radius, _ZGVdN4v_sin(angles));
    const int sure = roundsSurely(x) & roundsSurely(y);
    alignas(16) float xs[4], ys[4];
    _mm_store_ps(xs, _mm256_cvtpd_ps(x));
    _mm_store_ps(ys, _mm256_cvtpd_ps(y));
    const double laneAngles[4] = {a0, a1, a2, a3};
    for (std::size_t k = 0; k < n; ++k)
      out[i + k] = (sure >> k) & 1 ? vlm::Coord(xs[k], ys[k], 0.0f) : scalarPoint(laneAngles[k], r);
  }
}

bool cpuHasVectorTrig() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

const bool useVectors = cpuHasVectorTrig();
#endif

} // namespace

void pointsOnArc(double from, double step, std::size_t count, double r, vlm::Coord* out) {
#ifdef PETALON_VECTOR_TRIG
  if (useVectors) {
    vectorArc(from, step, count, r, out);
    return;
  }
#endif
  scalarArc(from, step, count, r, out);
}

} // namespace petalon
