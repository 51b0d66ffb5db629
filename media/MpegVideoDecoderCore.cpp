/*
 * Reads an MPEG-1/2 video stream bit by bit and turns its headers into the state that picture
 * decoding works from. Bytes arrive in pieces through ReadInput, pass through a 64-bit cache and
 * are examined through m_window. GetHeader moves from start code to start code, lets the header
 * readers fill the members, and stops after a picture header or at a sequence end. Extensions are
 * read with the header they follow, because they overwrite or extend its values. InitBitReader
 * must run before any parsing; ResetState clears the stream's state but not the reader's.
 */
#include "media/MpegVideoDecoderCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Shared/MpegProgramStream.h"
#include "media/IdctList.h"

namespace {

// Start codes as whole 32-bit words, prefix included, so that they compare directly with m_window
// and GetBits32; a picture start code, bytes 00 00 01 00, is 0x00000100.
constexpr std::uint32_t kPictureCode = mpegps::StartCodeWord(mpegps::kPictureStartCode);
constexpr std::uint32_t kUserDataCode = mpegps::StartCodeWord(mpegps::kUserDataStartCode);
constexpr std::uint32_t kSequenceHeaderCode = mpegps::StartCodeWord(mpegps::kSequenceHeaderCode);
constexpr std::uint32_t kExtensionCode = mpegps::StartCodeWord(mpegps::kExtensionStartCode);
constexpr std::uint32_t kSequenceEndCode = mpegps::StartCodeWord(mpegps::kSequenceEndCode);
constexpr std::uint32_t kGroupCode = mpegps::StartCodeWord(mpegps::kGroupStartCode);

}  // namespace

CMpegVideoDecoderCore::CMpegVideoDecoderCore() {
  // Every decoder uses the transform the program installed at start-up; when none is installed yet
  // (tools and tests), the fastest by measurement.
  SelectIdct();
  m_idct = g_idctTransform;
  m_kernels = &CMpegVideoKernels::Selected();
  // The two combined transform-and-store routines belong to this one transform, so they are
  // installed only when it is the one selected; otherwise the entries are left as they were.
  if (m_idct == Fast_SSE2_iDCT) {
    m_transformAndStore[0] = Fast_SSE2_iDCT_Put;
    m_transformAndStore[1] = Fast_SSE2_iDCT_Add;
  }
  m_codes = &mpegvideo::CodeTables();
  std::fill(&m_flatDc[0][0], &m_flatDc[0][0] + 2 * 4096, kFlatUnknown);
  // Fills the buffer with back-to-back sequence end codes. Its size must be a multiple of 4, both
  // for this loop and so that the pattern runs on unbroken when FillBuffer starts it again.
  for (std::size_t i = 0; i < sizeof(m_endCodes); i += 4) {
    m_endCodes[i] = 0;
    m_endCodes[i + 1] = 0;
    m_endCodes[i + 2] = 1;
    m_endCodes[i + 3] = mpegps::kSequenceEndCode;
  }
  ResetState();
}

// Returns the header values, matrices and picture records to their state before any stream. The
// geometry and the bit reader are left alone; SetGeometry and InitBitReader set those.
void CMpegVideoDecoderCore::ResetState() {
  m_sequenceSeen = false;
  m_mpeg2 = false;
  m_horizontalSize = m_verticalSize = m_aspectRatio = m_frameRateCode = 0;
  m_scalableMode = 0;
  m_closedGop = false;
  m_chromaFormat = kChroma420;
  m_progressiveSequence = 0;
  for (int i = 0; i < 64; ++i) {
    m_intraMatrix[i] = m_chromaIntraMatrix[i] = mpegvideo::kDefaultIntraMatrix[i];
    m_nonIntraMatrix[i] = m_chromaNonIntraMatrix[i] = 16;
  }
  m_pictureCodingType = m_temporalReference = 0;
  m_fullPelForward = m_forwardFCode = m_fullPelBackward = m_backwardFCode = 0;
  std::memset(m_fCode, 0, sizeof(m_fCode));
  m_intraDcPrecision = 0;
  m_pictureStructure = kFramePicture;
  m_topFieldFirst = m_framePredFrameDct = m_concealmentMotionVectors = 0;
  m_qScaleType = m_intraVlcFormat = m_alternateScan = m_repeatFirstField = 0;
  m_progressiveFrame = 0;
  m_quantiserScale = m_intraSlice = 0;
  // -1 is stored wherever the matrices change, so that nothing scaled from the old ones is taken
  // for current.
  m_scaledFor = -1;
  m_fault = false;
  m_lastDecoded = m_previousReference = m_currentReference = CPictureInfo{};
  m_secondField = false;
  std::memset(m_blocks, 0, sizeof(m_blocks));
}

void CMpegVideoDecoderCore::SetGeometry(int macroblockWidth, int macroblockHeight, int lumaStride,
                                        int chromaStride, int lumaHeight) {
  m_macroblockWidth = macroblockWidth;
  m_macroblockHeight = macroblockHeight;
  m_lumaStride = lumaStride;
  m_chromaStride = chromaStride;
  m_lumaHeight = lumaHeight;
  // Four luma and two chroma blocks, the 4:2:0 macroblock; m_chromaFormat is not consulted here.
  m_blockCount = 6;
}

// ---- Bit reader -------------------------------------------------------------------------------

void CMpegVideoDecoderCore::InitBitReader() {
  // With no piece and no cached bits, the first refill goes straight to FillBuffer, so the source
  // behind ReadInput must be in position before this is called.
  m_bufferStart = m_readPointer = m_endPointer = nullptr;
  m_cache = 0;
  m_cacheBits = 0;
  m_window = 0;
  m_endOfInput = false;
  // Consumes nothing, but loads the cache and the window, which NextStartCode tests without
  // reading first.
  FlushBits(0);
}

void CMpegVideoDecoderCore::FillBuffer() {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  // A piece of size 0 counts as the end, just like a false return. Once m_endOfInput is set,
  // ReadInput is not called again until InitBitReader clears the flag.
  if (!m_endOfInput && ReadInput(&data, &size) && size > 0) {
    // The piece is read in place, not copied, so its memory must stay valid until the next
    // ReadInput call.
    m_bufferStart = m_readPointer = data;
    m_endPointer = data + size;
    return;
  }
  // The input has ended: from now on the reader reads sequence end codes of its own, so header
  // parsing stops at a sequence end and the caller's buffers are never written.
  m_endOfInput = true;
  m_bufferStart = m_readPointer = m_endCodes;
  m_endPointer = m_endCodes + sizeof(m_endCodes);
}

void CMpegVideoDecoderCore::RefillAtPieceEnd() {
  // Goes byte by byte because a piece may end between any two bytes. Each byte lands just below
  // the bits already held: with 8 cached, the shift is 48. The loop leaves at least 25 bits, and a
  // full 32 when the reader is on a byte boundary.
  while (m_cacheBits <= 24) {
    if (m_readPointer >= m_endPointer) FillBuffer();
    m_cache |= std::uint64_t(*m_readPointer++) << (56 - m_cacheBits);
    m_cacheBits += 8;
  }
}

std::uint32_t CMpegVideoDecoderCore::GetBits32() {
  // All 32 bits are sure to be loaded only on a byte boundary, so callers align with NextStartCode
  // first.
  const std::uint32_t v = m_window;
  FlushBits(16);
  FlushBits(16);
  return v;
}

std::int64_t CMpegVideoDecoderCore::GetConsumedBytes() const {
  // Bytes taken from the current piece less those still wholly or partly in the cache. It is zero
  // or negative while the cache still holds bytes of the previous piece: 2 bytes loaded with 32
  // bits cached gives -2.
  return (m_readPointer - m_bufferStart) - (m_cacheBits + 7) / 8;
}

void CMpegVideoDecoderCore::NextStartCode() {
  // Bytes enter the cache whole, so the count modulo 8 is what remains of the current byte. The
  // search that follows always ends, since after the input the reader meets its own end codes.
  FlushBits(m_cacheBits & 7);
  while ((m_window >> 8) != 1) FlushBits(8);
}

// ---- Headers ----------------------------------------------------------------------------------

int CMpegVideoDecoderCore::GetHeader() {
  // Each header reader stops in front of the next start code it does not handle, so the loop picks
  // up there. A result of 0 also comes from a sequence end code inside the stream, not just from
  // the end of the input.
  for (;;) {
    NextStartCode();
    const std::uint32_t code = GetBits32();
    switch (code) {
      case kPictureCode: ReadPictureHeader(); return 1;
      case kSequenceHeaderCode: ReadSequenceHeader(); break;
      case kGroupCode: ReadGroupHeader(); break;
      case kSequenceEndCode: return 0;
      default: break;  // slices, user data, extensions out of place, system codes
    }
  }
}

void CMpegVideoDecoderCore::ReadMatrix(std::int32_t* matrix) {
  // The 64 values come in zigzag order whatever scan the pictures use; m_alternateScan has no
  // bearing on them.
  for (int i = 0; i < 64; ++i) matrix[mpegvideo::kZigZagScan[i]] = static_cast<std::int32_t>(GetBits(8));
}

void CMpegVideoDecoderCore::ReadSequenceHeader() {
  m_sequenceSeen = true;
  m_horizontalSize = static_cast<int>(GetBits(12));
  m_verticalSize = static_cast<int>(GetBits(12));
  m_aspectRatio = static_cast<int>(GetBits(4));
  m_frameRateCode = static_cast<int>(GetBits(4));
  GetBits(18);  // bit_rate_value
  GetBits(1);   // marker
  GetBits(10);  // vbv_buffer_size_value
  GetBits(1);   // constrained_parameters_flag
  // A matrix that is not sent goes back to its default, so one loaded earlier by a quant matrix
  // extension does not outlive the next sequence header.
  if (GetBits(1)) {
    ReadMatrix(m_intraMatrix);
  } else {
    for (int i = 0; i < 64; ++i) m_intraMatrix[i] = mpegvideo::kDefaultIntraMatrix[i];
  }
  if (GetBits(1)) {
    ReadMatrix(m_nonIntraMatrix);
  } else {
    for (int i = 0; i < 64; ++i) m_nonIntraMatrix[i] = 16;
  }
  // Chroma follows luma until a quant matrix extension sends chroma matrices of its own.
  std::memcpy(m_chromaIntraMatrix, m_intraMatrix, sizeof(m_intraMatrix));
  std::memcpy(m_chromaNonIntraMatrix, m_nonIntraMatrix, sizeof(m_nonIntraMatrix));
  m_scaledFor = -1;
  ReadExtensionsAndUserData();
}

void CMpegVideoDecoderCore::ReadGroupHeader() {
  GetBits(1);   // drop_frame_flag
  GetBits(5);   // hours
  GetBits(6);   // minutes
  GetBits(1);   // marker
  GetBits(6);   // seconds
  GetBits(6);   // pictures
  // Holds for the pictures that follow, until the next group header or ResetState.
  m_closedGop = GetBits(1) != 0;
  GetBits(1);   // broken_link
  ReadExtensionsAndUserData();
}

void CMpegVideoDecoderCore::ReadPictureHeader() {
  // The picture takes the time of its packet when the last byte of its start code came from the
  // packet being read; a start code that ended in an earlier packet gets none.
  m_pictureTime = m_pictureClock = 0;
  // Must come before any further bit is read, since a read may fetch the next piece and change the
  // count. Right after the start code, 5 bytes loaded with 32 bits cached gives 1: the code's last
  // byte is the first of this piece.
  if (!m_endOfInput) OnPictureStart(GetConsumedBytes() > 0, &m_pictureTime, &m_pictureClock);

  m_temporalReference = static_cast<int>(GetBits(10));
  m_pictureCodingType = static_cast<int>(GetBits(3));
  GetBits(16);  // vbv_delay
  if (m_pictureCodingType == kPictureP || m_pictureCodingType == kPictureB) {
    m_fullPelForward = static_cast<int>(GetBits(1));
    m_forwardFCode = static_cast<int>(GetBits(3));
  }
  if (m_pictureCodingType == kPictureB) {
    m_fullPelBackward = static_cast<int>(GetBits(1));
    m_backwardFCode = static_cast<int>(GetBits(3));
  }
  SkipExtraInformation();
  // These values otherwise come from the picture coding extension, which MPEG-1 lacks.
  if (!m_mpeg2) {
    // MPEG-1 pictures are progressive frames.
    m_pictureStructure = kFramePicture;
    m_progressiveFrame = 1;
    m_framePredFrameDct = 1;
    m_topFieldFirst = 0;
    m_repeatFirstField = 0;
  }
  ReadExtensionsAndUserData();

  // Runs after the extensions, which supply the structure and field flags. A second field belongs
  // to the frame its first field recorded; recording it again would push that frame into
  // m_previousReference as if it were an older one.
  if (!m_secondField) UpdatePictureRecords();
}

void CMpegVideoDecoderCore::UpdatePictureRecords() {
  CPictureInfo info;
  info.presentationTime = m_pictureTime;
  info.systemClock = m_pictureClock;
  info.pictureCodingType = m_pictureCodingType;
  info.progressiveFrame = m_progressiveFrame;
  info.repeatFirstField = m_repeatFirstField;
  info.pictureStructure = m_pictureStructure;
  // A field picture's top_field_first is always 0: the field order of its frame is the parity of
  // the first field.
  info.topFieldFirst = m_pictureStructure == kFramePicture ? m_topFieldFirst : m_pictureStructure == kTopField;
  if (m_pictureCodingType == kPictureI || m_pictureCodingType == kPictureP) {
    m_previousReference = m_currentReference;
    m_currentReference = info;
    m_lastDecoded = m_currentReference;
  } else if (m_pictureCodingType == kPictureB) {
    m_lastDecoded = info;
  }
}

int CMpegVideoDecoderCore::QuantiserScale(int code) const {
  // Code 10 gives 10 in MPEG-1 and 20 on the linear MPEG-2 scale; the non-linear scale looks it up
  // in the table.
  if (!m_mpeg2) return code;
  return m_qScaleType ? mpegvideo::kNonLinearQuantiserScale[code] : code * 2;
}

int CMpegVideoDecoderCore::ReadSliceHeader() {
  // Expects the slice start code to have been read already. The three extra bits are the high part
  // of the slice's row, present only in tall MPEG-2 pictures; they are returned because the start
  // code holds just the low part.
  const int extension = (m_mpeg2 && m_verticalSize > 2800) ? static_cast<int>(GetBits(3)) : 0;
  if (m_scalableMode == 1) GetBits(7);  // priority_breakpoint
  m_quantiserScale = QuantiserScale(static_cast<int>(GetBits(5)));
  // A 0 bit here also ends the extra information, so the other branch has nothing to skip. After a
  // 1, the three reads take 8 bits, the size of one extra information byte.
  if (GetBits(1)) {
    m_intraSlice = static_cast<int>(GetBits(1));
    GetBits(1);  // slice_picture_id_enable
    GetBits(6);  // slice_picture_id
    SkipExtraInformation();
  } else {
    m_intraSlice = 0;
  }
  return extension;
}

int CMpegVideoDecoderCore::SkipExtraInformation() {
  int count = 0;
  while (GetBits(1)) {
    GetBits(8);
    ++count;
    // The data alone decides how long the loop runs, so it stops once the reader is on its own end
    // codes.
    if (m_endOfInput) break;
  }
  return count;
}

// Handles any run of extensions and user data and leaves the start code that ends it unread in the
// window for the caller. Unread payload needs no skipping, since the next search passes over it.
void CMpegVideoDecoderCore::ReadExtensionsAndUserData() {
  for (;;) {
    NextStartCode();
    if (m_window == kExtensionCode) {
      GetBits32();
      const int id = static_cast<int>(GetBits(4));
      switch (id) {
        case 1: ReadSequenceExtension(); break;
        case 2: ReadSequenceDisplayExtension(); break;
        case 3: ReadQuantMatrixExtension(); break;
        case 4: ReadCopyrightExtension(); break;
        case 5: ReadSequenceScalableExtension(); break;
        case 7: ReadPictureDisplayExtension(); break;
        case 8: ReadPictureCodingExtension(); break;
        case 9: ReadSpatialScalableExtension(); break;
        case 10: break;  // temporal scalable: skipped by the next start code search
        default: std::fprintf(stderr, "reserved extension start code ID %d\n", id); break;
      }
    } else if (m_window == kUserDataCode) {
      GetBits32();
    } else {
      return;
    }
  }
}

void CMpegVideoDecoderCore::ReadSequenceExtension() {
  // Switches picture and slice parsing to MPEG-2 rules; a later sequence header does not switch it
  // back, ResetState does.
  m_mpeg2 = true;
  m_scalableMode = 0;
  GetBits(8);  // profile_and_level_indication
  m_progressiveSequence = static_cast<int>(GetBits(1));
  m_chromaFormat = static_cast<int>(GetBits(2));
  // Adds the two high bits to the 12 from the sequence header: 720 with extension 1 becomes 4816.
  // The mask keeps a repeated extension from building on an earlier one.
  m_horizontalSize = (m_horizontalSize & 0x0FFF) | (static_cast<int>(GetBits(2)) << 12);
  m_verticalSize = (m_verticalSize & 0x0FFF) | (static_cast<int>(GetBits(2)) << 12);
  GetBits(12);  // bit_rate_extension
  GetBits(1);   // marker
  GetBits(8);   // vbv_buffer_size_extension
  GetBits(1);   // low_delay
  GetBits(2);   // frame_rate_extension_n
  GetBits(5);   // frame_rate_extension_d
}

void CMpegVideoDecoderCore::ReadSequenceDisplayExtension() {
  GetBits(3);  // video_format
  if (GetBits(1)) {
    GetBits(8);  // colour_primaries
    GetBits(8);  // transfer_characteristics
    GetBits(8);  // matrix_coefficients
  }
  GetBits(14);  // display_horizontal_size
  GetBits(1);   // marker
  GetBits(14);  // display_vertical_size
}

void CMpegVideoDecoderCore::ReadQuantMatrixExtension() {
  // Unlike in the sequence header, a matrix that is not sent keeps its values. The luma matrices
  // must come first, because each is copied over its chroma counterpart, which the last two flags
  // may then replace.
  if (GetBits(1)) {
    ReadMatrix(m_intraMatrix);
    std::memcpy(m_chromaIntraMatrix, m_intraMatrix, sizeof(m_intraMatrix));
  }
  if (GetBits(1)) {
    ReadMatrix(m_nonIntraMatrix);
    std::memcpy(m_chromaNonIntraMatrix, m_nonIntraMatrix, sizeof(m_nonIntraMatrix));
  }
  if (GetBits(1)) ReadMatrix(m_chromaIntraMatrix);
  if (GetBits(1)) ReadMatrix(m_chromaNonIntraMatrix);
  m_scaledFor = -1;
}

void CMpegVideoDecoderCore::ReadSequenceScalableExtension() {
  // Stored one higher than coded, so that 0 can mean no scalable extension: 1 is data
  // partitioning, 2 spatial, 3 SNR and 4 temporal.
  m_scalableMode = static_cast<int>(GetBits(2)) + 1;
  GetBits(4);  // layer_id
  if (m_scalableMode == 2) {
    GetBits(14);  // lower_layer_prediction_horizontal_size
    GetBits(1);
    GetBits(14);  // lower_layer_prediction_vertical_size
    GetBits(5);   // horizontal_subsampling_factor_m
    GetBits(5);
    GetBits(5);
    GetBits(5);
  }
  if (m_scalableMode == 4) {
    if (GetBits(1)) {  // picture_mux_enable
      GetBits(1);      // mux_to_progressive_sequence
    }
    GetBits(3);
    GetBits(3);
  }
}

void CMpegVideoDecoderCore::ReadPictureDisplayExtension() {
  int offsets;
  // One offset pair is sent for each frame or field the picture is displayed as, so the picture
  // coding extension must have been read before. In an interlaced sequence, a frame picture with a
  // repeated field has 3.
  if (m_progressiveSequence) {
    offsets = m_repeatFirstField ? (m_topFieldFirst ? 3 : 2) : 1;
  } else {
    offsets = m_pictureStructure != kFramePicture ? 1 : (m_repeatFirstField ? 3 : 2);
  }
  for (int i = 0; i < offsets; ++i) {
    GetBits(16);
    GetBits(1);
    GetBits(16);
    GetBits(1);
  }
}

void CMpegVideoDecoderCore::ReadPictureCodingExtension() {
  // First index: 0 forward, 1 backward; second: 0 horizontal, 1 vertical. These replace the
  // header's 3-bit codes, which serve MPEG-1.
  m_fCode[0][0] = static_cast<int>(GetBits(4));
  m_fCode[0][1] = static_cast<int>(GetBits(4));
  m_fCode[1][0] = static_cast<int>(GetBits(4));
  m_fCode[1][1] = static_cast<int>(GetBits(4));
  m_intraDcPrecision = static_cast<int>(GetBits(2));
  m_pictureStructure = static_cast<int>(GetBits(2));
  m_topFieldFirst = static_cast<int>(GetBits(1));
  m_framePredFrameDct = static_cast<int>(GetBits(1));
  m_concealmentMotionVectors = static_cast<int>(GetBits(1));
  m_qScaleType = static_cast<int>(GetBits(1));
  m_intraVlcFormat = static_cast<int>(GetBits(1));
  m_alternateScan = static_cast<int>(GetBits(1));
  m_repeatFirstField = static_cast<int>(GetBits(1));
  GetBits(1);  // chroma_420_type
  m_progressiveFrame = static_cast<int>(GetBits(1));
  if (GetBits(1)) GetBits(20);  // composite display information
}

void CMpegVideoDecoderCore::ReadSpatialScalableExtension() {
  GetBits(10);  // lower_layer_temporal_reference
  GetBits(1);
  GetBits(15);  // lower_layer_horizontal_offset
  GetBits(1);
  GetBits(15);  // lower_layer_vertical_offset
  GetBits(2);   // spatial_temporal_weight_code_table_index
  GetBits(1);   // lower_layer_progressive_frame
  GetBits(1);   // lower_layer_deinterlaced_field_select
}

// Read through without keeping anything. The single bits between the numbers are markers, which
// stop long runs of zeros from imitating a start code.
void CMpegVideoDecoderCore::ReadCopyrightExtension() {
  GetBits(1);   // copyright_flag
  GetBits(8);   // copyright_identifier
  GetBits(1);   // original_or_copy
  GetBits(7);   // reserved
  GetBits(1);
  GetBits(20);  // copyright_number_1
  GetBits(1);
  GetBits(22);  // copyright_number_2
  GetBits(1);
  GetBits(22);  // copyright_number_3
}
