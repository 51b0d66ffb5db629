// CMpegAudioDecoder: the hybrid filter bank of layer III (alias reduction, the inverse MDCT with
// its windows and overlap, and the frequency inversion of the odd subbands).
//
// The 36-point inverse MDCT of a long block is y[i] = sum over k of X[k] cos(pi/72 (2i + 19)(2k + 1)):
// with z the 18-point DCT-IV of X, y is z[9..17], then -z[17..0], then -z[0..8]. The DCT-IV is taken
// through the identity 2 cos(pi (2n + 1) / 72) z[n] = DCT-III(w)[n] with w[k] = X[k] + X[k - 1]; the
// 18-point DCT-III splits into a 9-point DCT-III of the even w and a 9-point DCT-IV of the odd ones,
// and that DCT-IV becomes a 9-point DCT-III the same way. The factors 1 / (2 cos) of the last step
// are folded into the window (CMpegAudioTables::imdctWindow). Four neighbouring long subbands are
// transformed side by side, one per vector lane; the lines above the last nonzero one are not
// transformed at all.
#include <emmintrin.h>

#include <cstring>

#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioTables.h"

namespace {

// out[n] = sum over m of u[m] cos(pi/9 (n + 1/2) m), n = 0..8: the outputs n and 8 - n share the
// products, with the odd m changing sign.
template <typename V>
[[gnu::always_inline]] inline void Dct9(const V* u, V* out, const CMpegAudioTables& t) {
#pragma GCC unroll 4
  for (int n = 0; n < 4; ++n) {
    const float* c = t.imdctCos9[n];
    const V even = u[0] + u[2] * c[2] + u[4] * c[4] + u[6] * c[6] + u[8] * c[8];
    const V odd = u[1] * c[1] + u[3] * c[3] + u[5] * c[5] + u[7] * c[7];
    out[n] = even + odd;
    out[8 - n] = even - odd;
  }
  out[4] = u[0] - u[2] + u[4] - u[6] + u[8];
}

// z[n] = 2 cos(pi (2n + 1) / 72) times the 18-point DCT-IV of X.
template <typename V>
[[gnu::always_inline]] inline void ScaledDct4(const V* X, V* z, const CMpegAudioTables& t) {
  V even[9], odd[9], E[9], O[9];
  even[0] = X[0];
  odd[0] = X[1] + X[0];
#pragma GCC unroll 8
  for (int m = 1; m < 9; ++m) {
    even[m] = X[2 * m] + X[2 * m - 1];
    // (w[2m + 1] + w[2m - 1]) with w[k] = X[k] + X[k - 1].
    odd[m] = (X[2 * m + 1] + X[2 * m]) + (X[2 * m - 1] + X[2 * m - 2]);
  }
  Dct9(even, E, t);
  Dct9(odd, O, t);
#pragma GCC unroll 9
  for (int n = 0; n < 9; ++n) {
    const V o = O[n] * t.imdctOddScale[n];
    z[n] = E[n] + o;
    z[17 - n] = E[n] - o;
  }
}

// One long subband: the slots i < 18 come out of out[i], the second half replaces the overlap.
// Windowed output i takes +z[i + 9], then -z[26 - i], then -z[i - 27] (the signs are in the window).
template <typename V>
[[gnu::always_inline]] inline void LongBlock(const V* X, const float* window, V* overlap, V* out,
                                             const CMpegAudioTables& t) {
  V z[18];
  ScaledDct4(X, z, t);
#pragma GCC unroll 9
  for (int i = 0; i < 9; ++i) {
    out[i] = z[i + 9] * window[i] + overlap[i];
    out[i + 9] = z[17 - i] * window[i + 9] + overlap[i + 9];
    overlap[i] = z[8 - i] * window[18 + i];
    overlap[i + 9] = z[i] * window[27 + i];
  }
}

inline __m128 Reverse(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

// The 18 slots of four subbands from sb on (one per lane) into the output: the odd subbands
// (odd lanes) negated in odd slots.
inline void StoreSlots(__m128* slots, float (*out)[CMpegAudioDecoder::kGranuleStride], int sb) {
  const __m128 oddSigns = _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, 0, INT32_MIN));
  for (int i = 1; i < 18; i += 2) slots[i] = _mm_xor_ps(slots[i], oddSigns);
  slots[18] = slots[19] = _mm_setzero_ps();
  for (int i = 0; i < 20; i += 4) {
    _MM_TRANSPOSE4_PS(slots[i], slots[i + 1], slots[i + 2], slots[i + 3]);
    for (int lane = 0; lane < 4; ++lane) _mm_storeu_ps(out[sb + lane] + i, slots[i + lane]);
  }
}

}  // namespace

void CMpegAudioDecoder::Hybrid(int gr, int ch, float (*out)[kGranuleStride]) {
  const CMpegAudioTables& t = MpegAudioTables();
  const CGranuleChannel& g = m_side.gr[gr][ch];
  const std::uint16_t* shortBands = t.shortBands[MpaBandTableIndex(m_lsf, m_samplingIndex)];
  float* xr = m_spectrum[ch];
  float (*overlap)[32] = m_overlap[ch];
  const bool isShort = IsShortBlock(g);
  const int longSubbands = isShort ? (g.mixedBlock ? 2 : 0) : 32;

  // Subbands with sound: those up to the last nonzero line, and the next one, which the alias
  // reduction reaches into.
  int lines = m_nonzero[ch];
  while (lines > 0 && xr[lines - 1] == 0) --lines;
  int active = isShort ? 32 : (lines + 17) / 18;
  if (active > 0 && active < 32) ++active;

  // Alias reduction between neighbouring long subbands: the eight lines below each boundary (read
  // downwards) against the eight above it.
  const int aliasEnd = longSubbands < active ? longSubbands : active;
  const __m128 cs0 = _mm_loadu_ps(t.aliasCs), cs1 = _mm_loadu_ps(t.aliasCs + 4);
  const __m128 ca0 = _mm_loadu_ps(t.aliasCa), ca1 = _mm_loadu_ps(t.aliasCa + 4);
  for (int sb = 1; sb < aliasEnd; ++sb) {
    float* boundary = xr + 18 * sb;
    const __m128 lo0 = Reverse(_mm_loadu_ps(boundary - 4)), lo1 = Reverse(_mm_loadu_ps(boundary - 8));
    const __m128 hi0 = _mm_loadu_ps(boundary), hi1 = _mm_loadu_ps(boundary + 4);
    _mm_storeu_ps(boundary - 4, Reverse(_mm_sub_ps(_mm_mul_ps(lo0, cs0), _mm_mul_ps(hi0, ca0))));
    _mm_storeu_ps(boundary - 8, Reverse(_mm_sub_ps(_mm_mul_ps(lo1, cs1), _mm_mul_ps(hi1, ca1))));
    _mm_storeu_ps(boundary, _mm_add_ps(_mm_mul_ps(hi0, cs0), _mm_mul_ps(lo0, ca0)));
    _mm_storeu_ps(boundary + 4, _mm_add_ps(_mm_mul_ps(hi1, cs1), _mm_mul_ps(lo1, ca1)));
  }

  int sb = 0;
  if (!isShort) {
    // Four subbands at a time, one per lane.
    const float* window = t.imdctWindow[g.blockType];
    for (; sb < active; sb += 4) {
      const float* r0 = xr + 18 * sb;
      const float *r1 = r0 + 18, *r2 = r0 + 36, *r3 = r0 + 54;
      __m128 X[18];
      for (int k = 0; k < 16; k += 4) {
        X[k] = _mm_loadu_ps(r0 + k);
        X[k + 1] = _mm_loadu_ps(r1 + k);
        X[k + 2] = _mm_loadu_ps(r2 + k);
        X[k + 3] = _mm_loadu_ps(r3 + k);
        _MM_TRANSPOSE4_PS(X[k], X[k + 1], X[k + 2], X[k + 3]);
      }
      X[16] = _mm_setr_ps(r0[16], r1[16], r2[16], r3[16]);
      X[17] = _mm_setr_ps(r0[17], r1[17], r2[17], r3[17]);
      __m128 slots[20], lapped[18];
      for (int i = 0; i < 18; ++i) lapped[i] = _mm_load_ps(overlap[i] + sb);
      LongBlock(X, window, lapped, slots, t);
      for (int i = 0; i < 18; ++i) _mm_store_ps(overlap[i] + sb, lapped[i]);
      StoreSlots(slots, out, sb);
    }
  } else {
    // Short and mixed blocks one subband at a time: the long part of a mixed block uses the
    // normal window.
    for (; sb < longSubbands; ++sb) {
      float slots[18];
      float lapped[18];
      for (int i = 0; i < 18; ++i) lapped[i] = overlap[i][sb];
      LongBlock(xr + 18 * sb, t.imdctWindow[0], lapped, slots, t);
      for (int i = 0; i < 18; ++i) {
        overlap[i][sb] = lapped[i];
        out[sb][i] = (sb & 1) && (i & 1) ? -slots[i] : slots[i];
      }
      out[sb][18] = out[sb][19] = 0;
    }
    // Lines are stored band by band and window by window; gather each subband's six lines per
    // window.
    float shortLines[32][3][6] = {};
    int i = longSubbands * 18;
    for (int band = g.mixedBlock ? 3 : 0; band < 13; ++band) {
      const int width = shortBands[band + 1] - shortBands[band];
      for (int w = 0; w < 3; ++w)
        for (int k = 0; k < width; ++k, ++i) {
          const int f = shortBands[band] + k;
          shortLines[f / 6][w][f % 6] = xr[i];
        }
    }
    for (; sb < 32; ++sb) {
      float y[36] = {};
      for (int w = 0; w < 3; ++w) {
        float* z = y + 6 + 6 * w;
        for (int k = 0; k < 6; ++k) {
          const float v = shortLines[sb][w][k];
          if (v == 0) continue;
          const float* c = t.imdctShortWindowed[k];
          for (int j = 0; j < 12; ++j) z[j] += v * c[j];
        }
      }
      for (int j = 0; j < 18; ++j) {
        const float v = y[j] + overlap[j][sb];
        overlap[j][sb] = y[18 + j];
        out[sb][j] = (sb & 1) && (j & 1) ? -v : v;
      }
      out[sb][18] = out[sb][19] = 0;
    }
  }
  // Silent subbands (from a multiple of four on): what the overlap still holds comes out and the
  // overlap empties; past the subbands the last granule left sound in, the output is silent.
  const int lappedSubbands = m_overlapSubbands[ch];
  m_overlapSubbands[ch] = sb;
  for (; sb < lappedSubbands; sb += 4) {
    __m128 slots[20];
    for (int i = 0; i < 18; ++i) {
      slots[i] = _mm_load_ps(overlap[i] + sb);
      _mm_store_ps(overlap[i] + sb, _mm_setzero_ps());
    }
    StoreSlots(slots, out, sb);
  }
  for (; sb < 32; ++sb) std::memset(out[sb], 0, sizeof out[sb]);
}
