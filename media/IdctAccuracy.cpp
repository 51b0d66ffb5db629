/*
 * Measures how far an inverse DCT strays from a double-precision reference. Make turns random
 * samples into coefficients and reference outputs, and Measure runs the variant on a copy of each
 * block, gathering errors per position before reducing them to five statistics. Passes and Format
 * only read that result. Measure never calls a variant's init, so tables such as g_clip must be
 * filled beforehand.
 */
#include "media/IdctAccuracy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "media/Ieee1180Random.h"

namespace {

// c[u][x] = k(u) cos((2x + 1) u pi / 16) in double precision.
struct CCosines {
  // The matrix is orthonormal, so its transpose is its inverse and one table serves both
  // directions.
  double c[8][8];
  CCosines() {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        c[u][x] = (u == 0 ? 0.3535533905932737622 : 0.5) * std::cos(u * (x + 0.5) * 0.39269908169872414);
  }
};
const CCosines& Cosines() {
  static const CCosines cosines;
  return cosines;
}

}  // namespace

void CIdctAccuracy::ForwardDct(const std::int16_t* samples, std::int16_t* coefficients) {
  const auto& c = Cosines().c;
  double t[8][8];
  for (int y = 0; y < 8; ++y)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += c[u][x] * samples[8 * y + x];
      t[y][u] = s;
    }
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += c[v][y] * t[y][u];
      // Rounding happens only here, after both passes. A flat block of 255 gives 64 * 255 / 8 =
      // 2040 at index 0, and one of 300 gives 2400, clipped to 2047.
      coefficients[8 * v + u] = static_cast<std::int16_t>(std::clamp(std::lround(s), -2048L, 2047L));
    }
}

void CIdctAccuracy::ReferenceIdct(std::int16_t* block) {
  const auto& c = Cosines().c;
  double t[8][8];
  for (int v = 0; v < 8; ++v)
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int u = 0; u < 8; ++u) s += c[u][x] * block[8 * v + u];
      t[v][x] = s;
    }
  // Writing back in place works because the first pass has already read the whole block into t.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double s = 0;
      for (int v = 0; v < 8; ++v) s += c[v][y] * t[v][x];
      // Halves round upwards: -2.5 becomes -2, where lround in ForwardDct would give -3.
      block[8 * y + x] = static_cast<std::int16_t>(std::clamp(static_cast<long>(std::floor(s + 0.5)), -256L, 255L));
    }
}

CIdctReferenceBlocks CIdctReferenceBlocks::Make(long low, long high, bool negate, int blocks) {
  CIdctReferenceBlocks set;
  set.low = low;
  set.high = high;
  set.negate = negate;
  set.coefficients.resize(static_cast<std::size_t>(blocks) * 64);
  set.reference.resize(set.coefficients.size());
  CIeee1180Random random(1);
  for (int b = 0; b < blocks; ++b) {
    std::int16_t samples[64];
    for (auto& s : samples) s = static_cast<std::int16_t>(negate ? -random.Next(low, high) : random.Next(low, high));
    std::int16_t* coefficients = set.coefficients.data() + 64 * b;
    CIdctAccuracy::ForwardDct(samples, coefficients);
    // The reference starts from the same rounded coefficients as the variant, so the forward
    // transform's rounding is not counted as the variant's error.
    std::memcpy(set.reference.data() + 64 * b, coefficients, 64 * sizeof(std::int16_t));
    CIdctAccuracy::ReferenceIdct(set.reference.data() + 64 * b);
  }
  return set;
}

CIdctAccuracy CIdctAccuracy::Measure(IdctTransformFn transform, long low, long high, bool negate, int blocks) {
  return Measure(transform, CIdctReferenceBlocks::Make(low, high, negate, blocks));
}

CIdctAccuracy CIdctAccuracy::Measure(IdctTransformFn transform, const CIdctReferenceBlocks& blocks) {
  CIdctAccuracy a;
  const int count = blocks.GetCount();
  long errorSum[64] = {}, squareSum[64] = {};
  for (int b = 0; b < count; ++b) {
    std::int16_t tested[64];
    std::memcpy(tested, blocks.coefficients.data() + 64 * b, sizeof tested);
    transform(tested);
    const std::int16_t* reference = blocks.reference.data() + 64 * b;
    for (int i = 0; i < 64; ++i) {
      // Some variants, such as Fast_SSE2_iDCT, do not clamp their output; 300 is compared as 255.
      const int value = std::clamp<int>(tested[i], -256, 255);
      const int error = value - reference[i];
      a.peakError = std::max(a.peakError, std::abs(error));
      // Signed errors cancel and so reveal bias: +1 and -1 at one position add 0 here but 2 to the
      // squares.
      errorSum[i] += error;
      squareSum[i] += error * error;
    }
  }
  // An empty set keeps the initial values and avoids dividing by zero.
  if (count == 0) return a;
  long totalError = 0, totalSquares = 0;
  for (int i = 0; i < 64; ++i) {
    // With 10000 blocks, 600 errors of one at a position give 0.06, exactly the inclusive limit.
    a.worstPixelMse = std::max(a.worstPixelMse, double(squareSum[i]) / count);
    a.worstPixelMean = std::max(a.worstPixelMean, std::fabs(double(errorSum[i]) / count));
    totalError += errorSum[i];
    totalSquares += squareSum[i];
  }
  a.overallMse = double(totalSquares) / (64.0 * count);
  a.overallMean = std::fabs(double(totalError) / (64.0 * count));
  std::int16_t zero[64] = {};
  transform(zero);
  for (std::int16_t v : zero) a.zeroStaysZero = a.zeroStaysZero && v == 0;
  return a;
}

bool CIdctAccuracy::Passes() const {
  return peakError <= kMaxPeakError && worstPixelMse <= kMaxPixelMse && overallMse <= kMaxOverallMse &&
         worstPixelMean <= kMaxPixelMean && overallMean <= kMaxOverallMean && zeroStaysZero;
}

std::string CIdctAccuracy::Format() const {
  char text[200];
  // Printed values are rounded: a pixel mse of 0.06004 shows as 0.0600 yet fails Passes.
  std::snprintf(text, sizeof text, "peak %d, pixel mse %.4f, overall mse %.4f, pixel mean %.4f, overall mean %.5f, zero %s",
                peakError, worstPixelMse, overallMse, worstPixelMean, overallMean, zeroStaysZero ? "ok" : "BROKEN");
  return text;
}
