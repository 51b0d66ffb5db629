// The polyphase synthesis filter bank of CMpegAudioDecoder: each group of 32 subband samples is
// matrixed into a 64-value vector (through a fast 32-point DCT), kept in a ring of 16 vectors per
// channel, and windowed into 32 output samples.
#include <emmintrin.h>

#include <cmath>
#include <cstring>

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

// X[m] = sum over k of x[k] cos((2k + 1) m pi / 2N), split recursively into even and odd halves.
template <int N>
[[gnu::always_inline]] inline void Dct(const float* x, float* X, const CDctFactors& f) {
  if constexpr (N == 1) {
    X[0] = x[0];
  } else {
    float a[N / 2], b[N / 2], A[N / 2], B[N / 2];
    const float* c = f.For(N);
    for (int k = 0; k < N / 2; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * c[k];
    }
    Dct<N / 2>(a, A, f);
    Dct<N / 2>(b, B, f);
    for (int m = 0; m < N / 2; ++m) {
      X[2 * m] = A[m];
      X[2 * m + 1] = B[m] + (m + 1 < N / 2 ? B[m + 1] : 0.0f);
    }
  }
}

// 32 samples rounded to the nearest integer (ties to even, the SSE default) and saturated to
// 16 bits; the values are clamped first so that huge ones cannot turn into the integer minimum.
inline void ToSamples(const float* v, std::int16_t* out) {
  const __m128 high = _mm_set1_ps(32767.0f), low = _mm_set1_ps(-32768.0f);
  for (int i = 0; i < 32; i += 8) {
    const __m128i a = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_loadu_ps(v + i), high), low));
    const __m128i b = _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_loadu_ps(v + i + 4), high), low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
  }
}

}  // namespace

void CMpegAudioDecoder::Synthesize(const float (*subbands)[32], int channels, int outputIndex) {
  const CMpegAudioTables& t = MpegAudioTables();
  const CDctFactors& factors = DctFactors();
  const float* d = t.synthesisWindow;
  for (int ch = 0; ch < channels; ++ch) {
    // Matrixing: V[i] = sum S[k] cos((16 + i)(2k + 1) pi / 64), from the DCT X of the subbands.
    float X[32];
    Dct<32>(subbands[ch], X, factors);
    float* v = m_synthesis[ch][m_ringIndex];
    for (int i = 0; i < 16; ++i) v[i] = X[i + 16];
    v[16] = 0;
    for (int i = 17; i < 48; ++i) v[i] = -X[48 - i];
    v[48] = -X[0];
    for (int i = 49; i < 64; ++i) v[i] = -X[i - 48];

    // Windowing: sample j sums the vectors of the ring, the even ones at j, the odd ones at j + 32.
    float sums[32];
    for (int j = 0; j < 32; ++j) sums[j] = 0;
    for (int i = 0; i < 8; ++i) {
      const float* even = m_synthesis[ch][(m_ringIndex + 2 * i) & 15];
      const float* odd = m_synthesis[ch][(m_ringIndex + 2 * i + 1) & 15] + 32;
      const float* window = d + i * 64;
      for (int j = 0; j < 32; ++j) sums[j] += even[j] * window[j] + odd[j] * window[j + 32];
    }
    std::int16_t samples[32];
    ToSamples(sums, samples);
    std::int16_t* out = m_output + outputIndex + ch;
    if (channels == 1) {
      std::memcpy(out, samples, sizeof samples);
    } else {
      for (int j = 0; j < 32; ++j) out[2 * j] = samples[j];
    }
  }
  m_ringIndex = (m_ringIndex + 15) & 15;
}
