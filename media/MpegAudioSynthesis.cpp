// The polyphase synthesis filter bank of CMpegAudioDecoder. A frame's subband samples arrive as a
// block, subband by subband; four time slots at a time go through a fast 32-point DCT side by side
// (one slot per vector lane), each slot's 64-value vector joins the channel's history, and the 16
// newest vectors are windowed into the slot's 32 output samples (MpaWindowKernels).
#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "media/MpaWindowKernels.h"
#include "media/MpegAudioDecoder.h"
#include "media/MpegAudioTables.h"

namespace {

// 1 / (2 cos((2k + 1) pi / 2N)) for the butterflies of the DCT of size N = 32, 16, 8, 4, 2.
struct CDctFactors {
  float f32[16], f16[8], f8[4], f4[2], f2[1];
  CDctFactors() {
    auto fill = [](float* f, int n) {
      for (int k = 0; k < n / 2; ++k) f[k] = static_cast<float>(0.5 / std::cos((2 * k + 1) * M_PI / (2.0 * n)));
    };
    fill(f32, 32);
    fill(f16, 16);
    fill(f8, 8);
    fill(f4, 4);
    fill(f2, 2);
  }
  const float* For(int n) const {
    switch (n) {
      case 32: return f32;
      case 16: return f16;
      case 8: return f8;
      case 4: return f4;
      default: return f2;
    }
  }
};

const CDctFactors& DctFactors() {
  static const CDctFactors factors;
  return factors;
}

// X[m] = sum over k of x[k] cos((2k + 1) m pi / 2N), split recursively into even and odd halves;
// each lane of a vector is a transform of its own.
template <int N>
[[gnu::always_inline]] inline void Dct(const __m128* x, __m128* X, const CDctFactors& f) {
  if constexpr (N == 1) {
    X[0] = x[0];
  } else {
    __m128 a[N / 2], b[N / 2], A[N / 2], B[N / 2];
    const float* c = f.For(N);
    for (int k = 0; k < N / 2; ++k) {
      a[k] = _mm_add_ps(x[k], x[N - 1 - k]);
      b[k] = _mm_mul_ps(_mm_sub_ps(x[k], x[N - 1 - k]), _mm_set1_ps(c[k]));
    }
    Dct<N / 2>(a, A, f);
    Dct<N / 2>(b, B, f);
    for (int m = 0; m < N / 2; ++m) {
      X[2 * m] = A[m];
      X[2 * m + 1] = m + 1 < N / 2 ? _mm_add_ps(B[m], B[m + 1]) : B[m];
    }
  }
}

// The matrixing vector V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64) from the DCT X of the subbands
// (X[32] is zero): X[16..31], then -X[32..1], then -X[0..15].
inline void Expand(const float* X, float* v) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  for (int q = 0; q < 4; ++q) {
    _mm_store_ps(v + 4 * q, _mm_load_ps(X + 16 + 4 * q));
    _mm_store_ps(v + 48 + 4 * q, _mm_xor_ps(_mm_load_ps(X + 4 * q), sign));
  }
  for (int q = 0; q < 8; ++q) {
    const __m128 x = _mm_loadu_ps(X + 29 - 4 * q);
    _mm_store_ps(v + 16 + 4 * q, _mm_xor_ps(_mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 1, 2, 3)), sign));
  }
}

}  // namespace

void CMpegAudioDecoder::Synthesize(const float* block, int stride, int slots, int channels, int outputIndex) {
  const CMpegAudioTables& t = MpegAudioTables();
  const CDctFactors& factors = DctFactors();
  for (int ch = 0; ch < channels; ++ch) {
    const float* subbands = block + ch * 32 * stride;
    float (*history)[64] = m_history[ch];
    for (int s = 0; s < slots; s += 4) {
      __m128 x[32], X[32];
      for (int k = 0; k < 32; ++k) x[k] = _mm_loadu_ps(subbands + k * stride + s);
      Dct<32>(x, X, factors);
      alignas(16) float bySlot[4][36];
      for (int lane = 0; lane < 4; ++lane) _mm_store_ps(bySlot[lane] + 32, _mm_setzero_ps());
      for (int m = 0; m < 32; m += 4) {
        _MM_TRANSPOSE4_PS(X[m], X[m + 1], X[m + 2], X[m + 3]);
        for (int lane = 0; lane < 4; ++lane) _mm_store_ps(bySlot[lane] + m, X[m + lane]);
      }
      for (int lane = 0; lane < 4 && s + lane < slots; ++lane) Expand(bySlot[lane], history[kHistory + s + lane]);
    }
  }
  const MpaWindowFn window = CMpaWindowKernel::Selected().window;
  std::int16_t* out = m_output + outputIndex;
  for (int s = 0; s < slots; ++s) {
    alignas(16) std::int16_t samples[2][32];
    for (int ch = 0; ch < channels; ++ch) window(m_history[ch] + kHistory + s, t.synthesisWindow, samples[ch]);
    if (channels == 1) {
      std::memcpy(out, samples[0], sizeof samples[0]);
      out += 32;
    } else {
      for (int q = 0; q < 32; q += 8) {
        const __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(samples[0] + q));
        const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(samples[1] + q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * q), _mm_unpacklo_epi16(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * q + 8), _mm_unpackhi_epi16(l, r));
      }
      out += 64;
    }
  }
  // The newest vectors stay for the next block.
  for (int ch = 0; ch < channels; ++ch)
    std::memmove(m_history[ch], m_history[ch] + slots, sizeof(float) * 64 * kHistory);
}
