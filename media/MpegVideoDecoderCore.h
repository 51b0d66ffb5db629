#pragma once
// The syntax decoder of MPEG-1 (ISO/IEC 11172-2) and MPEG-2 (ISO/IEC 13818-2) video elementary
// streams, the base of CMpegVideoDecoder: the bit reader, the headers and their extensions
// (MpegVideoDecoderCore.cpp), slices, macroblocks and coefficients (MpegVideoSlices.cpp), motion
// compensated prediction and block reconstruction (MpegVideoPrediction.cpp).
//
// The decoder reads only through its bit reader, whose input is the virtual ReadInput. At the end of
// the input the reader supplies sequence end codes from a buffer of its own, so every loop over the
// syntax ends at a sequence end. Damaged data never stops decoding: a slice with a code that the
// tables do not hold is abandoned and decoding resumes at the next slice start code; macroblocks no
// slice reached keep what the picture held. Every prediction read stays inside the reference planes:
// samples outside them are taken from the nearest edge sample.
#include <climits>
#include <cstdint>

#include "Shared/ByteOrder.h"
#include "media/MpegVideoKernels.h"
#include "media/MpegVideoTables.h"

// The timing record of one coded picture.
struct CPictureInfo {
  std::uint64_t presentationTime = 0;  // 27 MHz units, 0 = none
  std::uint64_t systemClock = 0;       // of the packet the picture started in
  std::int32_t pictureCodingType = 0;  // 1 I, 2 P, 3 B
  std::int32_t progressiveFrame = 0;
  std::int32_t repeatFirstField = 0;
  std::int32_t pictureStructure = 0;   // 1 top field, 2 bottom field, 3 frame
  std::int32_t topFieldFirst = 0;
};

// Y, Cb and Cr base pointers of one picture.
struct CPlaneSet {
  std::uint8_t* y = nullptr;
  std::uint8_t* cb = nullptr;
  std::uint8_t* cr = nullptr;
};

class CMpegVideoDecoderCore {
public:
  static constexpr int kPictureI = 1;
  static constexpr int kPictureP = 2;
  static constexpr int kPictureB = 3;
  static constexpr int kPictureD = 4;
  static constexpr int kTopField = 1;
  static constexpr int kBottomField = 2;
  static constexpr int kFramePicture = 3;
  static constexpr int kChroma420 = 1;

  CMpegVideoDecoderCore();
  virtual ~CMpegVideoDecoderCore() = default;
  CMpegVideoDecoderCore(const CMpegVideoDecoderCore&) = delete;
  CMpegVideoDecoderCore& operator=(const CMpegVideoDecoderCore&) = delete;

  // Start codes and headers up to the next picture header: 1 at a picture (the window then stands at
  // what follows the picture's extensions), 0 at a sequence end.
  int GetHeader();
  // Decodes every slice of the current picture or field into the current planes.
  void DecodePicture();

  // Sequence values.
  bool IsMpeg2() const { return m_mpeg2; }
  bool SequenceSeen() const { return m_sequenceSeen; }
  int HorizontalSize() const { return m_horizontalSize; }
  int VerticalSize() const { return m_verticalSize; }
  int FrameRateCode() const { return m_frameRateCode; }
  int ChromaFormat() const { return m_chromaFormat; }
  int ProgressiveSequence() const { return m_progressiveSequence; }
  bool ClosedGop() const { return m_closedGop; }
  // Picture values.
  int PictureCodingType() const { return m_pictureCodingType; }
  // The two fields of a frame carry the same temporal reference.
  int TemporalReference() const { return m_temporalReference; }
  int PictureStructure() const { return m_pictureStructure; }

protected:
  // The next piece of the elementary stream; false when there is none.
  virtual bool ReadInput(const std::uint8_t** data, std::uint32_t* size) = 0;
  // Called at every picture start code. inCurrentPacket: the code's last byte came from the piece
  // ReadInput returned last; the picture then takes that packet's presentation time and clock
  // (cleared, so no later picture of the packet takes them again), else it gets none (0).
  virtual void OnPictureStart(bool inCurrentPacket, std::uint64_t* presentationTime,
                              std::uint64_t* systemClock) = 0;
  // Writes the picture records for the picture header read last (GetHeader does so itself unless
  // m_secondField is set).
  void UpdatePictureRecords();

  // Bit reader.
  void InitBitReader();
  // Drops n bits (at most 32) from the window and moves the next bits of the input into it.
  void FlushBits(int n) {
    m_cache <<= n;
    m_cacheBits -= n;
    if (m_cacheBits <= 32) Refill();
    m_window = static_cast<std::uint32_t>(m_cache >> 32);
  }
  std::uint32_t GetBits(int n) {
    const std::uint32_t v = PeekBits(n);
    FlushBits(n);
    return v;
  }
  std::uint32_t PeekBits(int n) const { return n == 0 ? 0 : m_window >> (32 - n); }
  std::uint32_t GetBits32();
  bool EndOfInput() const { return m_endOfInput; }
  // Bytes of the current input piece consumed, counting the bytes still in the window as unread.
  std::int64_t GetConsumedBytes() const;
  void NextStartCode();

  // Clears every header, picture and macroblock value (the MPEG-2 flag and the matrices included).
  void ResetState();
  // Geometry for the slice layer: set by the decoder object when it opens a stream.
  void SetGeometry(int macroblockWidth, int macroblockHeight, int lumaStride, int chromaStride,
                   int lumaHeight);

  // The picture records.
  CPictureInfo m_lastDecoded;
  CPictureInfo m_previousReference;
  CPictureInfo m_currentReference;

  // Planes set by the decoder object before each picture. For a bottom field every current pointer
  // already points one line down.
  CPlaneSet m_forward;
  CPlaneSet m_backward;
  CPlaneSet m_current;
  bool m_secondField = false;  // the picture being decoded is the second field of a frame

  int m_progressiveFrame = 0;
  int m_topFieldFirst = 0;
  int m_repeatFirstField = 0;
  int m_framePredFrameDct = 0;
  int m_chromaFormat = 0;
  int m_progressiveSequence = 0;

private:
  // Headers.
  void ReadSequenceHeader();
  void ReadGroupHeader();
  void ReadPictureHeader();
  int ReadSliceHeader();
  void ReadExtensionsAndUserData();
  void ReadSequenceExtension();
  void ReadSequenceDisplayExtension();
  void ReadQuantMatrixExtension();
  void ReadSequenceScalableExtension();
  void ReadPictureDisplayExtension();
  void ReadPictureCodingExtension();
  void ReadSpatialScalableExtension();
  void ReadCopyrightExtension();
  int SkipExtraInformation();
  void ReadMatrix(std::int32_t* matrix);
  std::uint64_t m_pictureTime = 0;
  std::uint64_t m_pictureClock = 0;
  int QuantiserScale(int code) const;
  void FillBuffer();
  void Refill() {
    if (m_endPointer - m_readPointer >= 4) {
      m_cache |= std::uint64_t(GetBigEndian32(m_readPointer)) << (32 - m_cacheBits);
      m_readPointer += 4;
      m_cacheBits += 32;
    } else {
      RefillAtPieceEnd();
    }
  }
  void RefillAtPieceEnd();
  // The same for a reader held in locals: takes its state and gives back the state after the refill.
  struct CBitState {
    std::uint64_t cache;
    int bits;
    const std::uint8_t* read;
    const std::uint8_t* end = nullptr;
  };
  [[gnu::noinline]] CBitState RefillAtPieceEnd(CBitState state);

  // Slices and macroblocks: what a slice carries from one macroblock to the next.
  struct CSliceState {
    int dcPredictor[3] = {};
    int pmv[2][2][2] = {};        // [vector][direction][component], half samples
    int fieldSelect[2][2] = {};   // [vector][direction]
    int dualPrimeDelta[2] = {};
    int type = 0;                 // kMacroblock... flags
    int pattern = 0;              // coded blocks, the first block in the highest bit
    int motionType = 0;
    int dctType = 0;
  };
  int DecodeSlice(int limit);
  int DecodeMacroblock(CSliceState& s);
  int ReadAddressIncrement();
  int ReadMacroblockType();
  int ReadCodedBlockPattern();
  int ReadMotionCode();
  int ReadDualPrimeDelta();
  int ReadDcDifference(bool chroma);
  // Reads the coefficient codes of a block from scan position i on (the first code by firstTable,
  // the others by table) up to its end of block, handing each to store(natural position, |level|,
  // negative). False with the fault flag set on a code the table does not hold, a forbidden escape
  // level or a position beyond the block.
  template <class Store>
  bool DecodeCoefficients(int i, const CDctTable& firstTable, const CDctTable& table, const std::uint8_t* scan,
                          Store store);
  template <bool kFar, class Store>
  bool DecodeCoefficientsIn(int i, const CDctTable& firstTable, const CDctTable& table, const std::uint8_t* scan,
                            Store store);
  // Bytes a block's codes can never reach: 64 codes of at most 24 bits and an eight-byte load.
  static constexpr std::ptrdiff_t kFarMargin = 64 * 3 + 8 + 8;
  void DecodeIntraBlockMpeg1(int b, CSliceState& s);
  void DecodeInterBlockMpeg1(int b);
  void DecodeIntraBlockMpeg2(int b, CSliceState& s);
  void DecodeInterBlockMpeg2(int b);
  void ReadMotionVectors(CSliceState& s, int direction, int count, bool fieldFormat, bool dualPrime,
                         bool verticalScaling);
  void ReadMotionVector(CSliceState& s, int* pmv, int direction, bool dualPrime, bool verticalScaling,
                        bool fullPel);
  static int UpdateVectorComponent(int predictor, int rSize, int code, int residual, bool fullPel);

  // Prediction and reconstruction.
  void PredictMacroblock(int x, int y, const CSliceState& s);
  void PredictPlanes(const CPlaneSet& source, int sourceField, const CPlaneSet& destination,
                     int destinationField, int lx, int lx2, int w, int h, int x, int y, int dx, int dy,
                     bool average, int fieldLines);
  void PredictPlane(const std::uint8_t* source, std::uint8_t* destination, int lx, int lx2, int w, int h,
                    int x, int y, int dx, int dy, bool average, int planeWidth, int planeLines);
  // The same for regions that reach past the plane's edge or that no kernel is made for.
  [[gnu::noinline]] void PredictPlaneSlowly(const std::uint8_t* source, std::uint8_t* destination, int lx, int lx2,
                                           int w, int h, int x, int y, int dx, int dy, bool average, int planeWidth,
                                           int planeLines);
  void DeriveDualPrimeVectors(int vectors[2][2], const int deltas[2], int mvx, int mvy) const;
  // Where the blocks of the macroblock at (x, y) go, and their line steps.
  void BlockDestinations(int x, int y, int dctType, std::uint8_t* destination[6], int step[6]) const;

  // Bit reader state. The cache holds the next m_cacheBits bits of the stream from its top bit on;
  // the window is its top 32 bits. Within a piece of input the cache is refilled four bytes at a
  // time; the last bytes of a piece go in one at a time, and the next piece is asked for only when
  // no more than 24 unread bits are left, so pictures are matched to their packets as if the
  // reader held just the window.
  const std::uint8_t* m_bufferStart = nullptr;
  const std::uint8_t* m_readPointer = nullptr;
  const std::uint8_t* m_endPointer = nullptr;
  std::uint64_t m_cache = 0;
  int m_cacheBits = 0;
  std::uint32_t m_window = 0;
  bool m_endOfInput = false;
  // What the reader supplies once the input has ended: sequence end codes.
  std::uint8_t m_endCodes[64];

  // The code tables of the slice layer.
  const mpegvideo::CCodeTables* m_codes;
  // The installed inverse transform (g_idctTransform), taken when the decoder is made.
  void (*m_idct)(std::int16_t* block);
  // The sample loops for the processor (CMpegVideoKernels::Selected()).
  const CMpegVideoKernels* m_kernels;
  // The installed transform and the storing of its result in one pass, where the transform has
  // such a form ([0] intra, [1] non-intra); null otherwise.
  using TransformAndStoreFn = void (*)(const std::int16_t* block, std::uint8_t* destination, int stride);
  TransformAndStoreFn m_transformAndStore[2] = {nullptr, nullptr};

  // Sequence.
  bool m_sequenceSeen = false;
  bool m_mpeg2 = false;
  int m_horizontalSize = 0;
  int m_verticalSize = 0;
  int m_aspectRatio = 0;
  int m_frameRateCode = 0;
  int m_scalableMode = 0;
  bool m_closedGop = false;
  // Quantiser matrices, natural order: intra, non-intra, chroma intra, chroma non-intra.
  std::int32_t m_intraMatrix[64];
  std::int32_t m_nonIntraMatrix[64];
  std::int32_t m_chromaIntraMatrix[64];
  std::int32_t m_chromaNonIntraMatrix[64];
  // The four matrices times the quantiser scale m_scaledFor (-1: to be computed again).
  void ScaleMatrices();
  std::int32_t m_scaledMatrices[4][64];
  int m_scaledFor = -1;
  // Picture.
  int m_pictureCodingType = 0;
  int m_temporalReference = 0;
  int m_fullPelForward = 0;
  int m_forwardFCode = 0;
  int m_fullPelBackward = 0;
  int m_backwardFCode = 0;
  int m_fCode[2][2] = {};
  int m_intraDcPrecision = 0;
  int m_pictureStructure = kFramePicture;
  int m_concealmentMotionVectors = 0;
  int m_qScaleType = 0;
  int m_intraVlcFormat = 0;
  int m_alternateScan = 0;
  // Slice and macroblock.
  int m_quantiserScale = 0;
  int m_intraSlice = 0;
  bool m_fault = false;
  int m_macroblockWidth = 0;
  int m_macroblockHeight = 0;
  int m_blockCount = 6;
  int m_lumaStride = 0;    // bytes of a frame line
  int m_chromaStride = 0;
  int m_lumaHeight = 0;    // lines of a frame
  alignas(16) std::int16_t m_blocks[12][64];
  // Per block: no coefficient but the DC was coded (the mismatch bit aside).
  bool m_dcOnly[12] = {};
  // The scan position after the last coefficient the last block's codes stored (1 when they
  // stored none but the DC).
  int m_scanEnd = 1;

  // A block holding only a DC value (and the mismatch bit in its last coefficient, 0 or 1) comes
  // out of most transforms as one value everywhere. What the installed transform gives is learnt
  // once per DC value: the flat value, or kNotFlat. Such a block is then filled instead of
  // transformed, with the transform's own samples.
  static constexpr std::int16_t kFlatUnknown = INT16_MIN;
  static constexpr std::int16_t kNotFlat = INT16_MIN + 1;
  std::int16_t m_flatDc[2][4096];
  bool FillFlatBlock(std::int16_t* block);
};
