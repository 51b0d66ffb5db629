#pragma once
// The inverse DCT variants. Every 8x8 block the video decoder reconstructs passes through one of
// them, in place: 64 signed 16-bit values in row-major order (element 8v + u is row v, column u;
// rows are vertical frequencies or positions), dequantised coefficients on entry, spatial values on
// return (samples minus 128 for intra blocks, prediction errors otherwise; the caller adds and
// saturates, so values outside 0..255 are allowed).
//
// The floating-point variants compute f[y][x] = sum_v sum_u c[v][y] c[u][x] F[v][u] separably, rows
// first, with c[u][x] = k(u) cos((2x + 1) u pi / 16), k(0) = 1 / (2 sqrt 2), k(u) = 1/2; they differ
// in precision and in the rounding of the result:
//   AMD_x87_iDCT      double, nearest with ties to even, clamped to -256..255
//   AMD_3D_NOW_iDCT   single, + 0.5 then truncated toward zero (-2.7 gives -2), clamped
//   Ref_iDCT          double, floor(s + 0.5), clamped
//   RefLow_SSE2_iDCT  single with SSE, nearest with ties to even, clamped
// The fixed-point variants:
//   FAST_iDCT         Chen-Wang integer transform, rows then columns, clipped to -256..255
//   MMX_iDCT          fixed-point matrix product with 32-bit sums, rows, transpose, rows again,
//                     transpose; saturated to 16 bits, not clamped
//   Fast_SSE2_iDCT    the AP-922 algorithm: prescaled row pass, column pass with tangent
//                     constants; 16-bit, not clamped
// Each vector variant has a scalar twin with the same arithmetic, which the tests hold it to.
// Transforms touch only the caller's block and their stack; the tables are written by the init
// functions (or built before main) and only read afterwards, so decoders on several threads may
// call the installed transform at once.
#include <cstdint>

using IdctInitFn = void (*)();
using IdctTransformFn = void (*)(std::int16_t* block);
using IdctDeinitFn = void (*)();

void AMD_x87_iDCT_Init();
void AMD_x87_iDCT(std::int16_t* block);

// 3DNow! exists on no current processor: this is its arithmetic in portable single precision.
void AMD_3D_NOW_iDCT_Init();
void AMD_3D_NOW_iDCT(std::int16_t* block);

void FAST_iDCT_Init();
void FAST_iDCT(std::int16_t* block);

void MMX_iDCT(std::int16_t* block);
void MMX_iDCT_Scalar(std::int16_t* block);

void Ref_iDCT_Init();
void Ref_iDCT(std::int16_t* block);

void Fast_SSE2_iDCT(std::int16_t* block);
void Fast_SSE2_iDCT_Scalar(std::int16_t* block);
// Fast_SSE2_iDCT with the result stored straight into 8 lines of samples `stride` apart, as the
// video decoder stores blocks: Put writes value + 128, Add adds the value to the samples there,
// each saturated to 0..255. The block is left as it was given.
void Fast_SSE2_iDCT_Put(const std::int16_t* block, std::uint8_t* destination, int stride);
void Fast_SSE2_iDCT_Add(const std::int16_t* block, std::uint8_t* destination, int stride);

void RefLow_SSE2_iDCT_Init();
void RefLow_SSE2_iDCT(std::int16_t* block);
void RefLow_SSE2_iDCT_Scalar(std::int16_t* block);
