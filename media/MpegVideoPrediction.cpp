// Motion-compensated prediction and block reconstruction of the syntax decoder. Samples follow the
// standard's arithmetic: half-sample values are rounded first, then bidirectional and dual-prime
// predictions are averaged with rounding. A vector that reaches outside the reference picture
// reads the nearest edge sample instead.
#include <cstdio>

#include "media/MpegVideoDecoderCore.h"

namespace {
// These values are the two bits of the stream's motion type, and their meaning depends on the
// picture structure. In a field picture kMotionFrame selects two 16x8 halves, while kMotionField
// is one 16x16 prediction.
constexpr int kMotionField = 1;
constexpr int kMotionFrame = 2;
constexpr int kMotionDualPrime = 3;

inline int Clamp(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }
// Division by two toward zero, as chroma vectors are derived.
inline int HalveTowardZero(int v) { return v / 2; }
}  // namespace


// The common case, inline: every sample read lies inside the plane and the region is a kernel's.
[[gnu::always_inline]] inline void CMpegVideoDecoderCore::PredictPlane(const std::uint8_t* source,
                                                                      std::uint8_t* destination, int lx, int lx2,
                                                                      int w, int h, int x, int y, int dx, int dy,
                                                                      bool average, int planeWidth, int planeLines) {
  // Vectors count half samples. The arithmetic shift rounds down and the low bit keeps the half,
  // so the two always add up: dx = -3 gives -2 whole samples plus one half, which is -1.5.
  const int sx = x + (dx >> 1);
  const int sy = y + (dy >> 1);
  const int xh = dx & 1;
  const int yh = dy & 1;
  // A half-sample position needs one more column or row, hence xh and yh in the bounds. A kernel
  // takes a single stride for source and destination, so lx and lx2 must agree.
  if (sx >= 0 && sy >= 0 && sx + w + xh <= planeWidth && sy + h + yh <= planeLines && (w == 16 || w == 8) &&
      lx == lx2) {
    // The first index is the width (0 for 16, 1 for 8), the second the half-sample case: 0 whole,
    // 1 horizontal, 2 vertical, 3 both.
    const PredictFn predict = (average ? m_kernels->average : m_kernels->predict)[w == 16 ? 0 : 1][xh + 2 * yh];
    predict(destination + lx * y + x, source + lx * sy + sx, lx, h);
    return;
  }
  PredictPlaneSlowly(source, destination, lx, lx2, w, h, x, y, dx, dy, average, planeWidth, planeLines);
}

// Takes whatever PredictPlane has no kernel for. The first loop reads directly when all samples
// lie inside the plane; the second clamps each coordinate and follows the same rounding, so a
// block crossing the edge joins seamlessly with its inner part.
void CMpegVideoDecoderCore::PredictPlaneSlowly(const std::uint8_t* source, std::uint8_t* destination, int lx,
                                               int lx2, int w, int h, int x, int y, int dx, int dy, bool average,
                                               int planeWidth, int planeLines) {
  const int sx = x + (dx >> 1);
  const int sy = y + (dy >> 1);
  const int xh = dx & 1;
  const int yh = dy & 1;
  std::uint8_t* d = destination + lx * y + x;
  // Every sample read lies inside the plane (a region no kernel is made for).
  if (sx >= 0 && sy >= 0 && sx + w + xh <= planeWidth && sy + h + yh <= planeLines) {
    const std::uint8_t* s = source + lx * sy + sx;
    for (int r = 0; r < h; ++r, s += lx2, d += lx2) {
      for (int i = 0; i < w; ++i) {
        int p;
        if (!xh && !yh) p = s[i];
        else if (!yh) p = (s[i] + s[i + 1] + 1) >> 1;
        else if (!xh) p = (s[i] + s[i + lx] + 1) >> 1;
        else p = (s[i] + s[i + 1] + s[i + lx] + s[i + lx + 1] + 2) >> 2;
        // The interpolated value is already rounded here, and averaging rounds up once more: 10 in
        // the destination and 13 predicted give (10 + 13 + 1) >> 1 = 12.
        d[i] = static_cast<std::uint8_t>(average ? (d[i] + p + 1) >> 1 : p);
      }
    }
    return;
  }
  // Row and column are clamped separately, so a position beyond a corner reads the corner sample.
  // For field prediction lx spans two frame lines and planeLines counts one field's lines, which
  // keeps the clamped row in the chosen field.
  auto at = [&](int col, int row) {
    return static_cast<int>(source[lx * Clamp(row, 0, planeLines - 1) + Clamp(col, 0, planeWidth - 1)]);
  };
  for (int r = 0; r < h; ++r, d += lx2) {
    for (int i = 0; i < w; ++i) {
      const int a = at(sx + i, sy + r);
      int p;
      if (!xh && !yh) p = a;
      else if (!yh) p = (a + at(sx + i + 1, sy + r) + 1) >> 1;
      else if (!xh) p = (a + at(sx + i, sy + r + 1) + 1) >> 1;
      else p = (a + at(sx + i + 1, sy + r) + at(sx + i, sy + r + 1) + at(sx + i + 1, sy + r + 1) + 2) >> 2;
      d[i] = static_cast<std::uint8_t>(average ? (d[i] + p + 1) >> 1 : p);
    }
  }
}

// One prediction of a luma region and its chroma regions. With fieldLines, source and destination
// are addressed as fields (every second line, starting at the given parity); else as frames.
void CMpegVideoDecoderCore::PredictPlanes(const CPlaneSet& source, int sourceField, const CPlaneSet& destination,
                                          int destinationField, int lx, int lx2, int w, int h, int x, int y,
                                          int dx, int dy, bool average, int fieldLines) {
  // A field has half the frame's lines, and the bounds test and the clamping must use that count:
  // with a height of 480 the last field line is 239.
  const int lines = fieldLines ? m_lumaHeight / 2 : m_lumaHeight;
  // With field addressing lx2 is twice the plane's stride, so lx2 / 2 is one frame line: field 1
  // starts on the second line. Frame calls pass 0 for both fields, which leaves the offset at
  // zero.
  PredictPlane(source.y + sourceField * (lx2 / 2), destination.y + destinationField * (lx2 / 2), lx, lx2, w, h, x,
               y, dx, dy, average, m_lumaStride, lines);
  // Chroma has half the luma's size both ways. Its strides are derived from the luma strides, so
  // this relies on m_chromaStride being half of m_lumaStride.
  const int clx = lx >> 1, clx2 = lx2 >> 1;
  const int cw = w >> 1, ch = h >> 1, cx = x >> 1, cy = y >> 1;
  // Truncation matters for negative odd vectors: dx = -3 becomes -1, half a chroma sample to the
  // left, where a shift would give -2, a whole sample.
  const int cdx = HalveTowardZero(dx), cdy = HalveTowardZero(dy);
  PredictPlane(source.cb + sourceField * (clx2 / 2), destination.cb + destinationField * (clx2 / 2), clx, clx2, cw,
               ch, cx, cy, cdx, cdy, average, m_chromaStride, lines / 2);
  PredictPlane(source.cr + sourceField * (clx2 / 2), destination.cr + destinationField * (clx2 / 2), clx, clx2, cw,
               ch, cx, cy, cdx, cdy, average, m_chromaStride, lines / 2);
}

// Derives the vectors that point to the field of opposite parity from the one transmitted, which
// spans two field periods. The opposite field is one or three periods away, hence the factors 1/2
// (h) and 3/2 (h3). Both round halves away from zero: h(3) = 2, h(-3) = -2, h3(3) = 5. The
// vertical -1 or +1 makes up for the half-line offset between the two fields.
void CMpegVideoDecoderCore::DeriveDualPrimeVectors(int vectors[2][2], const int deltas[2], int mvx, int mvy) const {
  auto h = [](int v) { return (v + (v > 0)) >> 1; };
  auto h3 = [](int v) { return (3 * v + (v > 0)) >> 1; };
  // A field picture needs one derived vector only, so vectors[1] is left as the caller set it.
  if (m_pictureStructure != kFramePicture) {
    vectors[0][0] = h(mvx) + deltas[0];
    vectors[0][1] = h(mvy) + deltas[1] + (m_pictureStructure == kTopField ? -1 : 1);
  } else if (m_topFieldFirst) {
    // vectors[0] predicts the top field from the bottom one, vectors[1] the bottom from the top.
    // With the top field first, the top is the nearer case: mvx = 5 and a delta of 1 give 3 + 1 =
    // 4 here and 8 + 1 = 9 for the bottom.
    vectors[0][0] = h(mvx) + deltas[0];
    vectors[0][1] = h(mvy) + deltas[1] - 1;
    vectors[1][0] = h3(mvx) + deltas[0];
    vectors[1][1] = h3(mvy) + deltas[1] + 1;
  } else {
    vectors[0][0] = h3(mvx) + deltas[0];
    vectors[0][1] = h3(mvy) + deltas[1] - 1;
    vectors[1][0] = h(mvx) + deltas[0];
    vectors[1][1] = h(mvy) + deltas[1] + 1;
  }
}

// Writes the prediction for the macroblock at x, y into the current picture, where the coded
// blocks are added afterwards. The indices of pmv are first or second vector, then direction (0
// forward, 1 backward), then component (0 horizontal, 1 vertical).
void CMpegVideoDecoderCore::PredictMacroblock(int x, int y, const CSliceState& s) {
  const int frameStride = m_lumaStride;
  const int fieldStride = 2 * m_lumaStride;
  const bool hasForward = (s.type & kMacroblockForward) || m_pictureCodingType == kPictureP;
  // Tells the backward prediction whether to average with a forward one already in place or to
  // overwrite what the picture holds.
  bool written = false;

  if (m_pictureStructure == kFramePicture) {
    if (hasForward) {
      written = true;
      if (s.motionType == kMotionFrame || !(s.type & kMacroblockForward)) {
        PredictPlanes(m_forward, 0, m_current, 0, frameStride, frameStride, 16, 16, x, y, s.pmv[0][0][0],
                      s.pmv[0][0][1], false, 0);
      } else if (s.motionType == kMotionField) {
        // Each field gets 8 lines starting at field line y / 2. The vertical vector is kept in
        // frame units, doubled when it was read, so the shift brings it back to field units
        // without loss.
        PredictPlanes(m_forward, s.fieldSelect[0][0], m_current, 0, fieldStride, fieldStride, 16, 8, x, y / 2,
                      s.pmv[0][0][0], s.pmv[0][0][1] >> 1, false, 1);
        PredictPlanes(m_forward, s.fieldSelect[1][0], m_current, 1, fieldStride, fieldStride, 16, 8, x, y / 2,
                      s.pmv[1][0][0], s.pmv[1][0][1] >> 1, false, 1);
      } else if (s.motionType == kMotionDualPrime) {
        int derived[2][2] = {};
        const int mvx = s.pmv[0][0][0], mvy = s.pmv[0][0][1] >> 1;
        DeriveDualPrimeVectors(derived, s.dualPrimeDelta, mvx, mvy);
        // The order counts: for each destination field the same-parity prediction is stored first,
        // and the opposite-parity one is then averaged onto it.
        PredictPlanes(m_forward, 0, m_current, 0, fieldStride, fieldStride, 16, 8, x, y / 2, mvx, mvy, false, 1);
        PredictPlanes(m_forward, 1, m_current, 0, fieldStride, fieldStride, 16, 8, x, y / 2, derived[0][0],
                      derived[0][1], true, 1);
        PredictPlanes(m_forward, 1, m_current, 1, fieldStride, fieldStride, 16, 8, x, y / 2, mvx, mvy, false, 1);
        PredictPlanes(m_forward, 0, m_current, 1, fieldStride, fieldStride, 16, 8, x, y / 2, derived[1][0],
                      derived[1][1], true, 1);
      } else {
        std::printf("invalid motion_type\n");
      }
    }
    if (s.type & kMacroblockBackward) {
      if (s.motionType == kMotionFrame) {
        PredictPlanes(m_backward, 0, m_current, 0, frameStride, frameStride, 16, 16, x, y, s.pmv[0][1][0],
                      s.pmv[0][1][1], written, 0);
      } else {
        PredictPlanes(m_backward, s.fieldSelect[0][1], m_current, 0, fieldStride, fieldStride, 16, 8, x, y / 2,
                      s.pmv[0][1][0], s.pmv[0][1][1] >> 1, written, 1);
        PredictPlanes(m_backward, s.fieldSelect[1][1], m_current, 1, fieldStride, fieldStride, 16, 8, x, y / 2,
                      s.pmv[1][1][0], s.pmv[1][1][1] >> 1, written, 1);
      }
    }
    return;
  }

  // Field pictures: the current planes already point at this field's first line.
  const int parity = m_pictureStructure == kBottomField ? 1 : 0;
  // In the second field of a P frame the reference of opposite parity is the first field of that
  // same frame, reached through m_backward. A reference of the same parity still comes from
  // m_forward.
  auto forwardFrame = [&](int select) -> const CPlaneSet& {
    if (m_pictureCodingType == kPictureP && m_secondField && select != parity) return m_backward;
    return m_forward;
  };
  if (hasForward) {
    written = true;
    if (s.motionType == kMotionField || !(s.type & kMacroblockForward)) {
      PredictPlanes(forwardFrame(s.fieldSelect[0][0]), s.fieldSelect[0][0], m_current, 0, fieldStride, fieldStride,
                    16, 16, x, y, s.pmv[0][0][0], s.pmv[0][0][1], false, 1);
    } else if (s.motionType == kMotionFrame) {
      // The upper and lower 8 lines have their own vector and their own field choice, so the two
      // halves may even come from different frames.
      PredictPlanes(forwardFrame(s.fieldSelect[0][0]), s.fieldSelect[0][0], m_current, 0, fieldStride, fieldStride,
                    16, 8, x, y, s.pmv[0][0][0], s.pmv[0][0][1], false, 1);
      PredictPlanes(forwardFrame(s.fieldSelect[1][0]), s.fieldSelect[1][0], m_current, 0, fieldStride, fieldStride,
                    16, 8, x, y + 8, s.pmv[1][0][0], s.pmv[1][0][1], false, 1);
    } else if (s.motionType == kMotionDualPrime) {
      int derived[2][2] = {};
      DeriveDualPrimeVectors(derived, s.dualPrimeDelta, s.pmv[0][0][0], s.pmv[0][0][1]);
      // Same parity first, stored without averaging; the derived vector's prediction from the
      // opposite field is then averaged in. For a second field that opposite field is again found
      // through m_backward.
      PredictPlanes(m_forward, parity, m_current, 0, fieldStride, fieldStride, 16, 16, x, y, s.pmv[0][0][0],
                    s.pmv[0][0][1], false, 1);
      PredictPlanes(m_secondField ? m_backward : m_forward, 1 - parity, m_current, 0, fieldStride, fieldStride, 16,
                    16, x, y, derived[0][0], derived[0][1], true, 1);
    } else {
      std::printf("invalid motion_type\n");
    }
  }
  if (s.type & kMacroblockBackward) {
    if (s.motionType == kMotionField) {
      PredictPlanes(m_backward, s.fieldSelect[0][1], m_current, 0, fieldStride, fieldStride, 16, 16, x, y,
                    s.pmv[0][1][0], s.pmv[0][1][1], written, 1);
    } else if (s.motionType == kMotionFrame) {
      PredictPlanes(m_backward, s.fieldSelect[0][1], m_current, 0, fieldStride, fieldStride, 16, 8, x, y,
                    s.pmv[0][1][0], s.pmv[0][1][1], written, 1);
      PredictPlanes(m_backward, s.fieldSelect[1][1], m_current, 0, fieldStride, fieldStride, 16, 8, x, y + 8,
                    s.pmv[1][1][0], s.pmv[1][1][1], written, 1);
    } else {
      std::printf("invalid motion_type\n");
    }
  }
}

// Gives the address and line step for each block of a 4:2:0 macroblock, in coded order: four luma
// blocks left to right and top to bottom, then Cb and Cr.
void CMpegVideoDecoderCore::BlockDestinations(int x, int y, int dctType, std::uint8_t* destination[6],
                                              int step[6]) const {
  // A field picture's lines are every second line of the frame; with field DCT (frame pictures
  // only) the upper luma blocks hold the top field's lines and the lower ones the bottom field's.
  const bool frame = m_pictureStructure == kFramePicture;
  const int lumaLine = frame ? m_lumaStride : 2 * m_lumaStride;
  const int chromaLine = frame ? m_chromaStride : 2 * m_chromaStride;
  // With a stride of 720, frame DCT steps 720 and puts the lower blocks 8 lines down, at 5760.
  // Field DCT steps 1440 and starts the lower blocks just one line down, at 720, so the two pairs
  // interleave.
  const int lumaStep = dctType ? 2 * m_lumaStride : lumaLine;
  const int lowerRows = dctType ? m_lumaStride : 8 * lumaLine;
  std::uint8_t* luma = m_current.y + y * lumaLine + x;
  destination[0] = luma;
  destination[1] = luma + 8;
  destination[2] = luma + lowerRows;
  destination[3] = luma + lowerRows + 8;
  // Chroma has one block per component, so dctType does not affect it: its lines follow the
  // picture structure alone.
  const int chroma = (y >> 1) * chromaLine + (x >> 1);
  destination[4] = m_current.cb + chroma;
  destination[5] = m_current.cr + chroma;
  step[0] = step[1] = step[2] = step[3] = lumaStep;
  step[4] = step[5] = chromaLine;
}
