// The picture data layer of the syntax decoder: slices, macroblocks, motion vectors and
// coefficients. Codes missing from the tables set the fault flag; the slice is then abandoned and
// decoding goes on at the next slice start code.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include <emmintrin.h>

#include "Shared/MpegProgramStream.h"
#include "media/MpegVideoDecoderCore.h"

namespace {
constexpr int kMotionField = 1;

// Eight 16-byte stores: a call to memset costs more than the clearing for this size.
inline void ClearBlock(std::int16_t* block) {
  const __m128i zero = _mm_setzero_si128();
  auto* rows = reinterpret_cast<__m128i*>(block);
  for (int r = 0; r < 8; ++r) _mm_store_si128(rows + r, zero);
}

// Luma, Cb, Cr of the blocks of a 4:2:0 macroblock.
constexpr int kComponentOfBlock[12] = {0, 0, 0, 0, 1, 2, 1, 2, 1, 2, 1, 2};

constexpr int kMotionFrame = 2;  // in field pictures: 16x8
constexpr int kMotionDualPrime = 3;
}  // namespace

void CMpegVideoDecoderCore::DecodePicture() {
  // A field holds half the frame's lines: its whole macroblock rows only (a field picture in a
  // sequence that said progressive can have an odd row count, whose last half row has no room).
  const int rows = m_pictureStructure == kFramePicture ? m_macroblockHeight : m_macroblockHeight / 2;
  const int limit = m_macroblockWidth * rows;
  while (!m_endOfInput || m_window != mpegps::StartCodeWord(mpegps::kSequenceEndCode)) {
    if (DecodeSlice(limit) < 0) break;
  }
}

// Flattened: the macroblock and block decoders and the code readers are compiled into the slice
// loop, so a macroblock's dozens of calls cost nothing.
[[gnu::flatten]] int CMpegVideoDecoderCore::DecodeSlice(int limit) {
  m_fault = false;
  NextStartCode();
  if (m_window < mpegps::StartCodeWord(mpegps::kFirstSliceStartCode) ||
      m_window > mpegps::StartCodeWord(mpegps::kLastSliceStartCode))
    return -1;
  const int row = static_cast<int>(GetBits32() & 0xFF);
  const int extension = ReadSliceHeader();
  int increment = ReadAddressIncrement();
  if (m_fault) {
    std::printf("start_of_slice(): MBAinc unsuccessful\n");
    m_fault = false;
    return 0;
  }
  CSliceState s;
  int address = ((extension << 7) + row - 1) * m_macroblockWidth + increment - 1;
  if (address < 0) return 0;
  // The macroblock's place, followed along instead of divided out of the address each time.
  int column = address % m_macroblockWidth;
  int line = address / m_macroblockWidth;
  increment = 1;
  while (address < limit) {
    if (increment == 0) {
      if ((m_window >> 9) == 0 || m_fault) return 0;
      increment = ReadAddressIncrement();
      // An address increment that cannot be read ends the slice; the next slice resumes.
      if (m_fault || increment <= 0) return 0;
      if (address + increment - 1 >= limit) return 0;
    }
    if (increment == 1) {
      if (!DecodeMacroblock(s)) return 0;
    } else {
      s.dcPredictor[0] = s.dcPredictor[1] = s.dcPredictor[2] = 0;
      if (m_pictureCodingType == kPictureP) {
        s.pmv[0][0][0] = s.pmv[0][0][1] = s.pmv[1][0][0] = s.pmv[1][0][1] = 0;
        // A skipped P macroblock is predicted from the reference without motion.
        s.type = (s.type & ~(kMacroblockIntra | kMacroblockBackward)) | kMacroblockForward;
      }
      if (m_pictureStructure == kFramePicture) {
        s.motionType = kMotionFrame;
      } else {
        s.motionType = kMotionField;
        if (m_pictureCodingType == kPictureP)
          s.fieldSelect[0][0] = s.fieldSelect[1][0] = (m_pictureStructure == kBottomField);
      }
      s.type &= ~(kMacroblockIntra | kMacroblockPattern);
    }
    const int x = 16 * column;
    const int y = 16 * line;
    const bool intra = (s.type & kMacroblockIntra) != 0;
    if (!intra) PredictMacroblock(x, y, s);
    const bool coded = intra || (s.type & kMacroblockPattern);
    if (coded) {
      std::uint8_t* destination[6];
      int step[6];
      BlockDestinations(x, y, s.dctType, destination, step);
      const StoreBlockFn storeBlock = intra ? m_kernels->putIntra : m_kernels->addInter;
      const TransformAndStoreFn transformAndStore = m_transformAndStore[!intra];
      // Blocks outside the coded block pattern add nothing to the prediction.
      for (unsigned left = static_cast<unsigned>(s.pattern); left != 0; left &= ~(0x80000000u >> std::countl_zero(left))) {
        const int b = m_blockCount - 32 + std::countl_zero(left);
        if (m_dcOnly[b] && FillFlatBlock(m_blocks[b])) {
          storeBlock(destination[b], step[b], m_blocks[b]);
        } else if (transformAndStore) {
          transformAndStore(m_blocks[b], destination[b], step[b]);
        } else {
          m_idct(m_blocks[b]);
          storeBlock(destination[b], step[b], m_blocks[b]);
        }
      }
    }
    ++address;
    if (++column == m_macroblockWidth) {
      column = 0;
      ++line;
    }
    --increment;
  }
  return -1;
}

int CMpegVideoDecoderCore::ReadAddressIncrement() {
  int total = 0;
  for (;;) {
    const CVlcEntry& e = m_codes->addressIncrement->Look(m_window);
    if (e.length == 0) {
      m_fault = true;
      return 1;
    }
    FlushBits(e.length);
    if (e.value == mpegvideo::kAddressStuffing) continue;
    if (e.value == mpegvideo::kAddressEscape) {
      total += 33;
      continue;
    }
    return total + e.value;
  }
}

int CMpegVideoDecoderCore::ReadMacroblockType() {
  if (m_pictureCodingType < kPictureI || m_pictureCodingType > kPictureD) return 0;
  const CVlcEntry& e = m_codes->macroblockType[m_pictureCodingType]->Look(m_window);
  if (e.length == 0) {
    m_fault = true;
    return 0;
  }
  FlushBits(e.length);
  return e.value;
}

int CMpegVideoDecoderCore::ReadCodedBlockPattern() {
  const CVlcEntry& e = m_codes->codedBlockPattern->Look(m_window);
  if (e.length == 0) {
    m_fault = true;
    return 0;
  }
  FlushBits(e.length);
  return e.value;
}

int CMpegVideoDecoderCore::ReadMotionCode() {
  const CVlcEntry& e = m_codes->motionCode->Look(m_window);
  if (e.length == 0) {
    m_fault = true;
    return 0;
  }
  FlushBits(e.length);
  // The sign bit follows every code but the one of 0; read without a jump, as the direction of
  // motion is as likely one way as the other.
  const int hasSign = e.value != 0;
  const int negative = static_cast<int>(m_window >> 31) & hasSign;
  FlushBits(hasSign);
  return (e.value ^ -negative) + negative;
}

int CMpegVideoDecoderCore::ReadDualPrimeDelta() {
  const CVlcEntry& e = m_codes->dualPrime->Look(m_window);
  FlushBits(e.length);
  return e.value;
}

int CMpegVideoDecoderCore::ReadDcDifference(bool chroma) {
  const CVlcEntry& e = (chroma ? m_codes->chromaDcSize : m_codes->lumaDcSize)->Look(m_window);
  if (e.length == 0) {
    m_fault = true;
    return 0;
  }
  FlushBits(e.length);
  // Without jumps, a size of 0 included: the difference is as unpredictable as the picture.
  const int size = e.value;
  const int bits = static_cast<int>((m_window >> 1) >> (31 - size));
  FlushBits(size);
  const int half = (1 << size) >> 1;
  const int below = (bits - half) >> 31;  // all ones when the difference is negative
  return bits - (below & (2 * half - 1));
}

int CMpegVideoDecoderCore::UpdateVectorComponent(int predictor, int rSize, int code, int residual,
                                                 bool fullPel) {
  int v = fullPel ? predictor >> 1 : predictor;
  const int limit = 16 << rSize;
  // Without jumps: the delta is 0 for a code of 0 and takes the code's sign; the vector then wraps
  // into -limit..limit - 1.
  const int magnitude = code < 0 ? -code : code;
  const int delta = ((((magnitude - 1) << rSize) + residual + 1) & -static_cast<int>(code != 0));
  v += code < 0 ? -delta : delta;
  v -= v >= limit ? 2 * limit : 0;
  v += v < -limit ? 2 * limit : 0;
  return fullPel ? v * 2 : v;
}

void CMpegVideoDecoderCore::ReadMotionVector(CSliceState& s, int* pmv, int direction, bool dualPrime,
                                             bool verticalScaling, bool fullPel) {
  auto component = [&](int c) __attribute__((always_inline)) {
    const int rSize = m_mpeg2 ? m_fCode[direction][c] - 1
                              : (direction == 0 ? m_forwardFCode : m_backwardFCode) - 1;
    const int code = ReadMotionCode();
    if (m_fault) return false;
    if (rSize < 0) {
      m_fault = true;  // an f_code of 0 is forbidden
      return false;
    }
    // motion_residual follows every code but the one of 0.
    const int residualBits = rSize & -static_cast<int>(code != 0);
    const int residual = static_cast<int>((m_window >> 1) >> (31 - residualBits));
    FlushBits(residualBits);
    if (c == 1 && verticalScaling) {
      pmv[1] = UpdateVectorComponent(pmv[1] >> 1, rSize, code, residual, fullPel) * 2;
    } else {
      pmv[c] = UpdateVectorComponent(pmv[c], rSize, code, residual, fullPel);
    }
    if (dualPrime) s.dualPrimeDelta[c] = ReadDualPrimeDelta();
    return true;
  };
  if (component(0)) component(1);
}

void CMpegVideoDecoderCore::ReadMotionVectors(CSliceState& s, int direction, int count, bool fieldFormat,
                                              bool dualPrime, bool verticalScaling) {
  if (count == 1) {
    if (fieldFormat && !dualPrime) s.fieldSelect[0][direction] = s.fieldSelect[1][direction] = GetBits(1);
    ReadMotionVector(s, s.pmv[0][direction], direction, dualPrime, verticalScaling, false);
    s.pmv[1][direction][0] = s.pmv[0][direction][0];
    s.pmv[1][direction][1] = s.pmv[0][direction][1];
  } else {
    s.fieldSelect[0][direction] = GetBits(1);
    ReadMotionVector(s, s.pmv[0][direction], direction, false, verticalScaling, false);
    if (m_fault) return;
    s.fieldSelect[1][direction] = GetBits(1);
    ReadMotionVector(s, s.pmv[1][direction], direction, false, verticalScaling, false);
  }
}

int CMpegVideoDecoderCore::DecodeMacroblock(CSliceState& s) {
  int type = ReadMacroblockType();
  if (m_fault) return 0;
  const bool frame = m_pictureStructure == kFramePicture;
  int motionType = 0;
  if (type & (kMacroblockForward | kMacroblockBackward)) {
    if (frame && m_framePredFrameDct) motionType = kMotionFrame;
    else motionType = static_cast<int>(GetBits(2));
  } else if ((type & kMacroblockIntra) && m_concealmentMotionVectors) {
    motionType = frame ? kMotionFrame : kMotionField;
  }
  if (!m_mpeg2) motionType = kMotionFrame;
  const int vectorCount = frame ? (motionType == kMotionField ? 2 : 1) : (motionType == kMotionFrame ? 2 : 1);
  const bool fieldFormat = !(frame && motionType == kMotionFrame);
  const bool dualPrime = motionType == kMotionDualPrime;
  const bool verticalScaling = frame && fieldFormat;

  int dctType = 0;
  if (frame && !m_framePredFrameDct && (type & (kMacroblockIntra | kMacroblockPattern)))
    dctType = static_cast<int>(GetBits(1));
  if (type & kMacroblockQuant) m_quantiserScale = QuantiserScale(static_cast<int>(GetBits(5)));

  const bool concealment = (type & kMacroblockIntra) && m_concealmentMotionVectors;
  if ((type & kMacroblockForward) || concealment) {
    if (m_mpeg2) {
      ReadMotionVectors(s, 0, vectorCount, fieldFormat, dualPrime, verticalScaling);
    } else {
      ReadMotionVector(s, s.pmv[0][0], 0, false, false, m_fullPelForward != 0);
      s.pmv[1][0][0] = s.pmv[0][0][0];
      s.pmv[1][0][1] = s.pmv[0][0][1];
    }
    if (m_fault) return 0;
  }
  if (type & kMacroblockBackward) {
    if (m_mpeg2) {
      ReadMotionVectors(s, 1, vectorCount, fieldFormat, dualPrime, verticalScaling);
    } else {
      ReadMotionVector(s, s.pmv[0][1], 1, false, false, m_fullPelBackward != 0);
      s.pmv[1][1][0] = s.pmv[0][1][0];
      s.pmv[1][1][1] = s.pmv[0][1][1];
    }
    if (m_fault) return 0;
  }
  if (concealment) GetBits(1);

  int pattern = 0;
  if (type & kMacroblockPattern) {
    pattern = ReadCodedBlockPattern();
    if (m_fault) return 0;
  } else if (type & kMacroblockIntra) {
    pattern = (1 << m_blockCount) - 1;
  }
  // The coded blocks in order, the first in the pattern's highest bit.
  for (unsigned left = static_cast<unsigned>(pattern); left != 0; left &= ~(0x80000000u >> std::countl_zero(left))) {
    const int b = m_blockCount - 32 + std::countl_zero(left);
    ClearBlock(m_blocks[b]);
    m_scanEnd = 1;
    if (m_mpeg2) {
      if (type & kMacroblockIntra) DecodeIntraBlockMpeg2(b, s);
      else DecodeInterBlockMpeg2(b);
    } else {
      if (type & kMacroblockIntra) DecodeIntraBlockMpeg1(b, s);
      else DecodeInterBlockMpeg1(b);
    }
    if (m_fault) return 0;
    m_dcOnly[b] = m_scanEnd <= 1;
  }
  if (m_pictureCodingType == kPictureD) GetBits(1);

  if (!(type & kMacroblockIntra)) s.dcPredictor[0] = s.dcPredictor[1] = s.dcPredictor[2] = 0;
  if ((type & kMacroblockIntra) && !m_concealmentMotionVectors) std::memset(s.pmv, 0, sizeof(s.pmv));
  if (m_pictureCodingType == kPictureP && !(type & (kMacroblockIntra | kMacroblockForward))) {
    s.pmv[0][0][0] = s.pmv[0][0][1] = s.pmv[1][0][0] = s.pmv[1][0][1] = 0;
    if (frame) {
      motionType = kMotionFrame;
    } else {
      motionType = kMotionField;
      s.fieldSelect[0][0] = s.fieldSelect[1][0] = (m_pictureStructure == kBottomField);
    }
    // Predicted from the reference without motion.
    type |= kMacroblockForward;
  }
  s.type = type;
  s.pattern = pattern;
  s.motionType = motionType;
  s.dctType = dctType;
  return 1;
}

CMpegVideoDecoderCore::CBitState CMpegVideoDecoderCore::RefillAtPieceEnd(CBitState state) {
  m_cache = state.cache;
  m_cacheBits = state.bits;
  m_readPointer = state.read;
  RefillAtPieceEnd();
  return CBitState{m_cache, m_cacheBits, m_readPointer, m_endPointer};
}

// The loop over a block's coefficients holds the bit reader's cache, bit count and read pointer in
// locals, so that they stay in registers; they go back to the decoder at the end of the block.
//
// Far from the end of a piece of input (kFar), the cache is topped up after every code without a
// test: the eight bytes at the read pointer are loaded before the code is known, shifted in below
// the bits left, and the pointer moves on by the whole bytes that fit, leaving 56 to 63 bits. The
// bits below the count are then the stream's own next bits rather than zeros, which the decoder's
// four-byte refill ORs in again unchanged. A block takes at most 64 codes of 24 bits, so
// kFarMargin bytes before the end no load can reach past it. Near the end the cache is refilled
// as FlushBits does, around a refill at the end of the piece (which may ask ReadInput for the
// next piece).
template <bool kFar, class Store>
[[gnu::always_inline]] inline bool CMpegVideoDecoderCore::DecodeCoefficientsIn(int i, const CDctTable& firstTable,
                                                                               const CDctTable& table,
                                                                               const std::uint8_t* scan,
                                                                               Store store) {
  std::uint64_t cache = m_cache;
  int bits = m_cacheBits;
  const std::uint8_t* read = m_readPointer;
  const std::uint8_t* end = m_endPointer;
  auto window = [&] { return static_cast<std::uint32_t>(cache >> 32); };
  // Drops n bits; far from the end the window may then hold fewer than 32 valid bits until the
  // next top-up, but at least the 24 bits of a whole escape.
  auto flush = [&](int n) __attribute__((always_inline)) {
    cache <<= n;
    bits -= n;
    if constexpr (kFar) return;
    if (bits > 32) return;
    if (end - read >= 4) {
      cache |= std::uint64_t(GetBigEndian32(read)) << (32 - bits);
      read += 4;
      bits += 32;
    } else {
      const CBitState s = RefillAtPieceEnd(CBitState{cache, bits, read});
      cache = s.cache;
      bits = s.bits;
      read = s.read;
      end = s.end;
    }
  };
  std::uint64_t ahead = 0;
  auto loadAhead = [&]() __attribute__((always_inline)) {
    if constexpr (kFar) ahead = GetBigEndian64(read);
  };
  // The window the next code is looked up by. Topping up adds bits only below the count, which is
  // more than 32 after any code, so the window is taken before it: the lookup need not wait for the
  // top-up, which then runs beside it.
  std::uint32_t next = 0;
  auto topUp = [&]() __attribute__((always_inline)) {
    next = window();
    if constexpr (kFar) {
      cache |= ahead >> bits;
      read += (63 - bits) >> 3;
      bits |= 56;
    }
  };
  auto get = [&](int n) __attribute__((always_inline)) {
    const std::uint32_t v = window() >> (32 - n);
    flush(n);
    return v;
  };
  auto finish = [&](bool result) __attribute__((always_inline)) {
    m_scanEnd = i;
    m_cache = cache;
    m_cacheBits = bits;
    m_readPointer = read;
    m_window = window();
    return result;
  };

  // On entry the cache holds more than 32 bits; far from the end it is topped up to 56 at once, so
  // that after any code, an escape included, at least 32 are left.
  loadAhead();
  if constexpr (kFar) {
    if (bits < 64) {
      topUp();
      loadAhead();
    }
  }
  const CDctEntry* e = &firstTable.Look(window());
  for (;;) {
    int step, magnitude;
    bool negative;
    if (e->step < kDctEndOfBlock) {
      // The common case: a coefficient code and its sign bit, dropped together (the window holds at
      // least 25 bits, a code at most 16).
      step = e->step;
      magnitude = e->level;
      negative = e->negative;
      flush(e->length);
    } else if (e->step == kDctEndOfBlock) {
      flush(e->length);
      topUp();
      return finish(true);
    } else if (e->step == kDctNoCode) {
      m_fault = true;
      return finish(false);
    } else {
      flush(e->length);
      step = static_cast<int>(get(6)) + 1;
      int level;
      if (m_mpeg2) {
        // A 12-bit two's-complement level; 0 and -2048 are forbidden.
        level = static_cast<int>(get(12) << 20) >> 20;
        if ((level & 0x7FF) == 0) {
          topUp();
          m_fault = true;
          return finish(false);
        }
      } else {
        // An 8-bit level; 0 and -128 announce a second byte.
        level = static_cast<int>(get(8));
        if (level == 0) level = static_cast<int>(get(8));
        else if (level == 128) level = static_cast<int>(get(8)) - 256;
        else if (level > 128) level -= 256;
      }
      negative = level < 0;
      magnitude = negative ? -level : level;
    }
    topUp();
    // i is the next position of the scan.
    i += step;
    if (i > 64) {
      m_fault = true;
      return finish(false);
    }
    const int j = scan[i - 1];
    store(j, magnitude, negative);
    loadAhead();
    e = &table.Look(next);
  }
}

template <class Store>
[[gnu::always_inline]] inline bool CMpegVideoDecoderCore::DecodeCoefficients(int i, const CDctTable& firstTable,
                                                                             const CDctTable& table,
                                                                             const std::uint8_t* scan, Store store) {
  if (m_endPointer - m_readPointer >= kFarMargin)
    return DecodeCoefficientsIn<true>(i, firstTable, table, scan, store);
  return DecodeCoefficientsIn<false>(i, firstTable, table, scan, store);
}

namespace {
// A dequantised magnitude with its sign, saturated to -2048..2047. Without branches: a sign is as
// likely one way as the other, and a mispredicted jump per coefficient costs more than the rest.
inline int Signed(int magnitude, bool negative) {
  const int n = negative;
  const int m = magnitude < 2047 + n ? magnitude : 2047 + n;
  return (m ^ -n) + n;
}
inline int Saturate(int v) { return v < -2048 ? -2048 : (v > 2047 ? 2047 : v); }
}  // namespace

void CMpegVideoDecoderCore::DecodeIntraBlockMpeg1(int b, CSliceState& s) {
  std::int16_t* block = m_blocks[b];
  const int component = kComponentOfBlock[b];
  s.dcPredictor[component] += ReadDcDifference(component != 0);
  if (m_fault) return;
  block[0] = static_cast<std::int16_t>(Saturate(s.dcPredictor[component] * 8));
  if (m_pictureCodingType == kPictureD) return;
  const int scale = m_quantiserScale;
  const std::int32_t* matrix = m_intraMatrix;
  DecodeCoefficients(1, *m_codes->dctZero, *m_codes->dctZero, mpegvideo::kZigZagScan,
                     [&](int j, int magnitude, bool negative) {
                       int v = (magnitude * scale * matrix[j]) >> 3;
                       if (v != 0) v = (v - 1) | 1;
                       block[j] = static_cast<std::int16_t>(Signed(v, negative));
                     });
}

void CMpegVideoDecoderCore::DecodeInterBlockMpeg1(int b) {
  std::int16_t* block = m_blocks[b];
  const int scale = m_quantiserScale;
  const std::int32_t* matrix = m_nonIntraMatrix;
  DecodeCoefficients(0, *m_codes->dctZeroFirst, *m_codes->dctZero, mpegvideo::kZigZagScan,
                     [&](int j, int magnitude, bool negative) {
                       int v = ((2 * magnitude + 1) * scale * matrix[j]) >> 4;
                       if (v != 0) v = (v - 1) | 1;
                       block[j] = static_cast<std::int16_t>(Signed(v, negative));
                     });
}

void CMpegVideoDecoderCore::ScaleMatrices() {
  const std::int32_t* matrices[4] = {m_intraMatrix, m_nonIntraMatrix, m_chromaIntraMatrix, m_chromaNonIntraMatrix};
  for (int m = 0; m < 4; ++m)
    for (int i = 0; i < 64; ++i) m_scaledMatrices[m][i] = matrices[m][i] * m_quantiserScale;
  m_scaledFor = m_quantiserScale;
}

// MPEG-2 coefficients are saturated to -2048..2047 and the block gets the standard's mismatch
// control: when the sum of its coefficients is even, the last coefficient's lowest bit flips.
void CMpegVideoDecoderCore::DecodeIntraBlockMpeg2(int b, CSliceState& s) {
  std::int16_t* block = m_blocks[b];
  const int component = kComponentOfBlock[b];
  s.dcPredictor[component] += ReadDcDifference(component != 0);
  if (m_fault) return;
  // The predictor counts from 0 instead of 2^(7 + precision): the block comes out 128 low, and the
  // 128 is added back when the block is stored. The offset is even, so the mismatch sum keeps its
  // parity.
  int sum = Saturate(s.dcPredictor[component] * (1 << (3 - m_intraDcPrecision)));
  block[0] = static_cast<std::int16_t>(sum);
  if (m_pictureCodingType == kPictureD) return;
  const std::uint8_t* scan = m_alternateScan ? mpegvideo::kAlternateScan : mpegvideo::kZigZagScan;
  if (m_scaledFor != m_quantiserScale) ScaleMatrices();
  const std::int32_t* matrix = m_scaledMatrices[2 * ((b >= 4) & (m_chromaFormat != kChroma420))];
  const CDctTable& table = m_intraVlcFormat ? *m_codes->dctOne : *m_codes->dctZero;
  const bool complete = DecodeCoefficients(1, table, table, scan, [&](int j, int magnitude, bool negative) {
    const int v = Signed((magnitude * matrix[j]) >> 4, negative);
    block[j] = static_cast<std::int16_t>(v);
    sum += v;
  });
  if (complete && (sum & 1) == 0) block[63] ^= 1;
}

void CMpegVideoDecoderCore::DecodeInterBlockMpeg2(int b) {
  std::int16_t* block = m_blocks[b];
  const std::uint8_t* scan = m_alternateScan ? mpegvideo::kAlternateScan : mpegvideo::kZigZagScan;
  if (m_scaledFor != m_quantiserScale) ScaleMatrices();
  const std::int32_t* matrix = m_scaledMatrices[1 + 2 * ((b >= 4) & (m_chromaFormat != kChroma420))];
  int sum = 0;
  const bool complete = DecodeCoefficients(0, *m_codes->dctZeroFirst, *m_codes->dctZero, scan,
                                           [&](int j, int magnitude, bool negative) {
                                             const int v = Signed(((2 * magnitude + 1) * matrix[j]) >> 5, negative);
                                             block[j] = static_cast<std::int16_t>(v);
                                             sum += v;
                                           });
  if (complete && (sum & 1) == 0) block[63] ^= 1;
}

bool CMpegVideoDecoderCore::FillFlatBlock(std::int16_t* block) {
  const unsigned dc = static_cast<unsigned>(block[0] + 2048);
  const unsigned mismatch = static_cast<unsigned short>(block[63]);
  if (dc >= 4096 || mismatch > 1) return false;
  std::int16_t& flat = m_flatDc[mismatch][dc];
  if (flat == kFlatUnknown) {
    alignas(16) std::int16_t probe[64] = {};
    probe[0] = block[0];
    probe[63] = block[63];
    m_idct(probe);
    flat = std::all_of(probe, probe + 64, [&](std::int16_t v) { return v == probe[0]; }) && probe[0] > kNotFlat
               ? probe[0]
               : kNotFlat;
  }
  if (flat == kNotFlat) return false;
  const __m128i value = _mm_set1_epi16(flat);
  auto* rows = reinterpret_cast<__m128i*>(block);
  for (int r = 0; r < 8; ++r) _mm_store_si128(rows + r, value);
  return true;
}
