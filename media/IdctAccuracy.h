#pragma once
// The IEEE 1180 accuracy measurement of an inverse DCT: blocks of random samples in -low..high
// (negated when asked) go through a double-precision forward DCT, are rounded and clipped to
// -2048..2047, and are transformed by the variant and by the double-precision reference; the
// variant's output, clipped to -256..255, is compared with the reference's.
#include <cstdint>
#include <string>
#include <vector>

#include "media/Idct.h"

// The blocks of one measurement: the coefficients every variant is given and the reference's
// outputs, made once and shared by the variants measured.
struct CIdctReferenceBlocks {
  long low = 0, high = 0;
  bool negate = false;
  std::vector<std::int16_t> coefficients;  // 64 per block
  std::vector<std::int16_t> reference;     // 64 per block
  static CIdctReferenceBlocks Make(long low, long high, bool negate, int blocks);
  int GetCount() const { return static_cast<int>(coefficients.size() / 64); }
};

class CIdctAccuracy {
public:
  // The limits of the standard.
  static constexpr int kMaxPeakError = 1;
  static constexpr double kMaxPixelMse = 0.06;
  static constexpr double kMaxOverallMse = 0.02;
  static constexpr double kMaxPixelMean = 0.015;
  static constexpr double kMaxOverallMean = 0.0015;

  // Runs the measurement over `blocks` blocks.
  static CIdctAccuracy Measure(IdctTransformFn transform, long low, long high, bool negate, int blocks);
  static CIdctAccuracy Measure(IdctTransformFn transform, const CIdctReferenceBlocks& blocks);

  // Forward DCT of 64 samples in double precision, rounded to integers and clipped to -2048..2047.
  static void ForwardDct(const std::int16_t* samples, std::int16_t* coefficients);
  // The reference inverse in double precision, rounded and clipped to -256..255.
  static void ReferenceIdct(std::int16_t* block);

  bool Passes() const;
  // One line: the five statistics and the zero-block check.
  std::string Format() const;

  int peakError = 0;
  double worstPixelMse = 0;
  double overallMse = 0;
  double worstPixelMean = 0;  // largest magnitude
  double overallMean = 0;     // magnitude
  bool zeroStaysZero = true;
};
