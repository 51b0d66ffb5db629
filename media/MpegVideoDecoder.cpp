#include "media/MpegVideoDecoder.h"

#include <climits>
#include <cstring>

#include "Shared/CritSec.h"
#include "Shared/MpegProgramStream.h"

namespace {
constexpr std::uint32_t kSequenceHeaderWindow = mpegps::StartCodeWord(mpegps::kSequenceHeaderCode);
constexpr std::uint32_t kSequenceEndWindow = mpegps::StartCodeWord(mpegps::kSequenceEndCode);
constexpr std::int32_t kNoSubstream = -1;
}  // namespace

CMpegVideoDecoder::CMpegVideoDecoder() { Reset(); }

CMpegVideoDecoder::~CMpegVideoDecoder() { Reset(); }

double CMpegVideoDecoder::FrameRateOf(int frameRateCode) {
  static const double kRates[9] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
  return frameRateCode >= 1 && frameRateCode <= 8 ? kRates[frameRateCode] : 0;
}

void CMpegVideoDecoder::ReleaseFrames() {
  if (m_carried) m_carried->Release();
  if (m_pendingFrame) m_pendingFrame->Release();
  m_carried = m_pendingFrame = nullptr;
}

void CMpegVideoDecoder::PrepareSlot(int index) {
  CImageBuffer*& frame = m_referenceFrames[index];
  if (frame && frame->GetRefCount() == 1) return;
  if (frame) frame->Release();
  frame = m_pool->AcquireWarmFrame();
}

CImageBuffer* CMpegVideoDecoder::Share(CImageBuffer* frame) {
  frame->AddRef();
  return frame;
}

CImageBuffer* CMpegVideoDecoder::CopyOf(const CImageBuffer& frame) {
  CImageBuffer* copy = m_pool->AcquireWarmFrame();
  copy->ConvertFrom(frame);
  copy->SetPresentationTime(frame.GetPresentationTime());
  copy->SetDuration(frame.GetDuration());
  return copy;
}

CImageBuffer* CMpegVideoDecoder::PairFields(CImageBuffer* decoded) {
  CImageBuffer* carried = m_carried;
  m_carried = nullptr;
  if (!carried || carried == decoded) {
    if (carried) carried->Release();
    return Share(decoded);
  }
  // The carried frame is ours alone once no slot refers to it and the caller gave it back: its
  // bottom field is replaced in place. Otherwise both fields go into a free frame.
  if (carried->GetRefCount() == 1) {
    carried->CopyField(*decoded, false);
    return carried;
  }
  CImageBuffer* frame = m_pool->AcquireWarmFrame();
  frame->CopyField(*carried, true);
  frame->CopyField(*decoded, false);
  carried->Release();
  return frame;
}

void CMpegVideoDecoder::Reset() {
  std::lock_guard<std::recursive_mutex> lock(m_subpictureLock);
  ResetState();
  ReleaseFrames();
  for (auto& frame : m_referenceFrames) {
    if (frame) frame->Release();
    frame = nullptr;
  }
  m_pool.reset();
  for (int i = 0; i < 3; ++i) {
    m_holdsPicture[i] = false;
    m_heldPosition[i] = 0;
    m_heldIntra[i] = false;
  }
  m_forwardIndex = 0;
  m_backwardIndex = 1;
  m_lastReferenceShown = true;
  m_headerPending = false;
  m_runningTime = 0;
  m_picturePosition = m_pictureStart = m_outputFrom = 0;
  m_seekMode = m_fromPosition = m_timing125 = m_started = false;
  m_packet = CPesPacket{};
  m_packetPosition = m_previousPacketPosition = 0;
  m_frameWidth = m_frameHeight = 0;
  m_frameRate = m_framePeriod = 0;
  m_subpictures.RemoveAllUnits();
  m_subpictureStreamId = mpegps::kPrivateStream1;
  m_substreamId = kNoSubstream;
}

// The locks are taken reader first, sub-pictures second, everywhere: GetFrame and Start hold the
// reader while they reach the sub-pictures.
void CMpegVideoDecoder::Close() {
  CCritSecLock readerLock(m_reader.GetLock());
  std::lock_guard<std::recursive_mutex> lock(m_subpictureLock);
  Reset();
  m_reader.SetSource(nullptr);
  m_source = nullptr;
  m_sourceSize = 0;
}

bool CMpegVideoDecoder::Init(const CVideoDecoderParams* params) {
  CCritSecLock readerLock(m_reader.GetLock());
  std::lock_guard<std::recursive_mutex> lock(m_subpictureLock);
  Reset();
  m_source = nullptr;
  auto fail = [&](const char* why) {
    m_lastError = why;
    m_reader.SetSource(nullptr);
    m_source = nullptr;
    m_frameWidth = m_frameHeight = 0;
    return false;
  };
  if (!params || !params->source || !m_reader.SetSource(params->source)) return fail("no source");
  m_source = params->source;
  m_videoStreamId = params->videoStreamId;
  m_secondId = params->secondId;
  m_substreamId = params->subpictureSubstreamId;
  std::memcpy(m_palette, params->palette, sizeof(m_palette));

  InitBitReader();
  while (PeekBits(32) != kSequenceHeaderWindow) {
    if (EndOfInput() || PeekBits(32) == kSequenceEndWindow) return fail("no sequence header");
    FlushBits(8);
  }
  if (GetHeader() != 1) return fail("no picture after the sequence header");
  if (ChromaFormat() != kChroma420) return fail("only 4:2:0 video is supported");
  m_frameRate = FrameRateOf(FrameRateCode());
  if (m_frameRate == 0) return fail("unknown frame rate");
  m_framePeriod = 1.0 / m_frameRate;
  if (HorizontalSize() == 0 || VerticalSize() == 0) return fail("empty picture size");
  // DVD pictures are at most 720 x 576; larger sizes than high definition are damage, and would
  // cost six frames of their size.
  if (HorizontalSize() > kMaxWidth || VerticalSize() > kMaxHeight) return fail("picture size too large");

  const bool progressive = !IsMpeg2() || ProgressiveSequence();
  const int macroblockWidth = (HorizontalSize() + 15) / 16;
  const int macroblockHeight = progressive ? (VerticalSize() + 15) / 16 : 2 * ((VerticalSize() + 31) / 32);
  m_frameWidth = static_cast<std::uint32_t>(16 * macroblockWidth);
  m_frameHeight = static_cast<std::uint32_t>(16 * macroblockHeight);
  SetGeometry(macroblockWidth, macroblockHeight, static_cast<int>(m_frameWidth), static_cast<int>(m_frameWidth / 2),
              static_cast<int>(m_frameHeight));
  m_pool = std::make_unique<CFramePool>(m_frameWidth, m_frameHeight, kFormatYuv420, kPoolFrames);
  for (auto& frame : m_referenceFrames) frame = m_pool->AcquireWarmFrame();

  m_reader.Seek(0);
  m_reader.ResetTimeline();
  m_packet = CPesPacket{};
  InitBitReader();
  m_sourceSize = m_reader.GetSize();
  m_lastError = "";
  return true;
}

bool CMpegVideoDecoder::SetSubpictureStream(std::int32_t substreamId) {
  std::lock_guard<std::recursive_mutex> lock(m_subpictureLock);
  if (m_substreamId != kNoSubstream) m_subpictures.RemoveAllUnits();
  m_substreamId = substreamId;
  if (substreamId != kNoSubstream) m_subpictures.SetPalette(m_palette);
  return true;
}

bool CMpegVideoDecoder::ReadInput(const std::uint8_t** data, std::uint32_t* size) {
  CCritSecLock readerLock(m_reader.GetLock());
  std::lock_guard<std::recursive_mutex> lock(m_subpictureLock);
  for (;;) {
    std::uint8_t* payload = nullptr;
    if (!m_reader.ReadStreamPacket(&payload, &m_packet)) return false;
    if (m_packet.streamId == static_cast<std::uint32_t>(m_subpictureStreamId) && m_substreamId != kNoSubstream &&
        m_packet.substreamId == static_cast<std::uint32_t>(m_substreamId)) {
      const std::int64_t presentationTime = OnTimeLine(m_packet.presentationTime);
      // A unit that starts within the first millisecond of the time line still has a time.
      m_subpictures.AddPacket(payload, m_packet.payloadSize, m_packet.presentationTime != 0,
                              static_cast<std::uint32_t>(presentationTime > 0 ? presentationTime / 27000 : 0));
      continue;
    }
    if (m_packet.streamId != static_cast<std::uint32_t>(m_videoStreamId) || m_packet.payloadSize == 0) continue;
    m_previousPacketPosition = m_packetPosition;
    // The packet's pack, not where the reader stood: a navigation pack or padding passed over
    // before the packet must not place the picture in front of the VOBU it begins.
    m_packetPosition = m_packet.packPosition;
    m_packetTimeTaken = false;
    *data = payload;
    *size = m_packet.payloadSize;
    return true;
  }
}

void CMpegVideoDecoder::OnPictureStart(bool inCurrentPacket, std::uint64_t* presentationTime,
                                       std::uint64_t* systemClock) {
  m_pictureStart = inCurrentPacket ? m_packetPosition : m_previousPacketPosition;
  if (inCurrentPacket && !m_packetTimeTaken) {
    *presentationTime = m_packet.presentationTime;
    *systemClock = m_packet.systemClock;
    m_packetTimeTaken = true;
  }
}

CMpegVideoDecoder::CFieldHeader CMpegVideoDecoder::CurrentField() const {
  if (PictureStructure() == kFramePicture) return CFieldHeader{};
  return CFieldHeader{PictureStructure(), TemporalReference(), PictureCodingType() == kPictureB};
}

bool CMpegVideoDecoder::PairsWith(const CFieldHeader& first) const {
  // The other field of the same frame: the other parity, the same temporal reference, and both
  // fields B or neither. A field that does not pair begins a frame of its own.
  const CFieldHeader field = CurrentField();
  return first.structure != 0 && field.structure != 0 && field.structure != first.structure &&
         field.temporalReference == first.temporalReference && field.isB == first.isB;
}

CPlaneSet CMpegVideoDecoder::PlanesOf(int index) {
  const CImagePlanes planes = m_referenceFrames[index]->GetPlanes();
  return CPlaneSet{planes.y, planes.u, planes.v};
}

void CMpegVideoDecoder::SetPlanes(int forward, int backward, int target, bool bottomField) {
  m_forward = PlanesOf(forward);
  m_backward = PlanesOf(backward);
  m_current = PlanesOf(target);
  if (bottomField) {
    m_current.y += m_frameWidth;
    m_current.cb += m_frameWidth / 2;
    m_current.cr += m_frameWidth / 2;
  }
}

void CMpegVideoDecoder::RestartInput(std::int64_t position) {
  m_reader.Seek(position);
  m_reader.ResetTimeline();
  m_packet = CPesPacket{};
  m_packetPosition = m_previousPacketPosition = position;
  for (int i = 0; i < 3; ++i) m_holdsPicture[i] = false;
  m_lastReferenceShown = true;
  m_headerPending = false;
  m_secondField = false;
  InitBitReader();
}

bool CMpegVideoDecoder::LeadsInFromBeforeStart() const {
  // Only until the first frame is shown; a closed group's leading B pictures predict backwards only.
  if (!m_fromPosition || m_outputFrom == INT64_MIN || ClosedGop()) return false;
  return m_heldIntra[m_backwardIndex] && m_heldPosition[m_backwardIndex] >= m_outputFrom &&
         m_holdsPicture[m_forwardIndex] && m_heldPosition[m_forwardIndex] < m_outputFrom;
}

std::int64_t CMpegVideoDecoder::FindIPictureBefore(std::int64_t position) {
  // Reads only the headers, from ever further back. The B pictures of an open GOP also predict from
  // the reference before their I picture, so the decode starts at the I picture before the last
  // one that begins before the position (or at the start of the data).
  for (std::int64_t back = std::int64_t(1) << 20;; back *= 4) {
    const std::int64_t from = m_reader.FindPackStart(position > back ? position - back : 0);
    RestartInput(from < 0 ? 0 : from);
    std::int64_t last = -1, beforeLast = -1;
    CFieldHeader firstField;
    while (GetHeader() == 1 && m_pictureStart < position) {
      // The second field of a frame begins no frame.
      if (PairsWith(firstField)) {
        firstField = CFieldHeader{};
        continue;
      }
      firstField = CurrentField();
      if (PictureCodingType() == kPictureI && m_pictureStart != last) {
        beforeLast = last;
        last = m_pictureStart;
      }
    }
    if (beforeLast >= 0) return beforeLast;
    if (from <= 0) return 0;
  }
}

bool CMpegVideoDecoder::DecodeNextPicture(int* display, CPictureInfo* info, std::int64_t* position) {
  for (;;) {
    if (!m_headerPending) {
      m_secondField = false;
      if (GetHeader() != 1) {
        // The end of the data: the last reference picture is still to be shown.
        if (!m_lastReferenceShown && m_holdsPicture[m_backwardIndex]) {
          m_lastReferenceShown = true;
          *display = m_backwardIndex;
          *info = m_currentReference;
          *position = m_heldPosition[m_backwardIndex];
          return true;
        }
        return false;
      }
    }
    m_headerPending = false;
    const int type = PictureCodingType();
    if (type != kPictureI && type != kPictureP && type != kPictureB) continue;  // D pictures are not shown
    const int structure = PictureStructure();
    const CFieldHeader first = CurrentField();
    const std::int64_t start = m_pictureStart;
    int target;
    bool decode = true;
    if (type == kPictureB) {
      // A B picture is decoded only with its references; at the start of an open GOP the forward
      // one is missing and the picture is dropped.
      target = kBIndex;
      decode = m_holdsPicture[m_backwardIndex] && (m_holdsPicture[m_forwardIndex] || ClosedGop());
    } else {
      std::swap(m_forwardIndex, m_backwardIndex);
      target = m_backwardIndex;
    }
    PrepareSlot(target);
    SetPlanes(m_forwardIndex, m_backwardIndex, target, structure == kBottomField);
    if (decode) DecodePicture();
    if (structure != kFramePicture) {
      // The second field of the pair goes into the same frame; a picture that does not pair with
      // the first field is kept for the next round.
      m_secondField = true;
      if (GetHeader() == 1) {
        if (PairsWith(first)) {
          SetPlanes(m_forwardIndex, m_backwardIndex, target, PictureStructure() == kBottomField);
          if (decode) DecodePicture();
        } else {
          m_secondField = false;
          UpdatePictureRecords();
          m_headerPending = true;
        }
      }
      m_secondField = false;
    }
    m_picturePosition = start;
    if (type == kPictureB) {
      if (!decode) continue;
      *display = kBIndex;
      *info = m_lastDecoded;
      *position = start;
      return true;
    }
    m_holdsPicture[target] = true;
    m_heldPosition[target] = start;
    m_heldIntra[target] = type == kPictureI;
    const bool previousWaiting = !m_lastReferenceShown;
    m_lastReferenceShown = false;
    if (previousWaiting) {
      *display = m_forwardIndex;
      *info = m_previousReference;
      *position = m_heldPosition[m_forwardIndex];
      return true;
    }
  }
}

int CMpegVideoDecoder::Start(const CVideoStartParams& params) {
  CCritSecLock lock(m_reader.GetLock());
  if (!m_source) return 0;
  ReleaseFrames();
  m_started = false;
  m_runningTime = 0;
  m_timing125 = params.timing125 && (FrameRateCode() == 4 || FrameRateCode() == 5);
  m_lastDecoded = m_previousReference = m_currentReference = CPictureInfo{};
  std::int64_t position = params.bytePosition;
  if (position < 0) position = 0;
  if (position > m_sourceSize) position = m_sourceSize;
  m_seekMode = params.seek;
  m_fromPosition = params.fromPosition;
  const std::int64_t from = position > 0 ? FindIPictureBefore(position) : 0;
  const std::int64_t pack = m_reader.FindPackStart(from);
  RestartInput(pack < 0 ? 0 : pack);
  m_outputFrom = position;
  FindTimeOrigin(pack < 0 ? 0 : pack, position);
  m_lastDecoded = m_previousReference = m_currentReference = CPictureInfo{};
  std::lock_guard<std::recursive_mutex> subpictureLock(m_subpictureLock);
  if (m_substreamId != kNoSubstream) m_subpictures.SetPalette(m_palette);
  return 1;
}

bool CMpegVideoDecoder::GetFrame(CImageBuffer** out) {
  CCritSecLock lock(m_reader.GetLock());
  *out = nullptr;
  if (!m_source || !m_pool) return false;
  const FrameTiming timing = GetFrameTiming();
  const std::int64_t frameTicks = timing.frameTicks;
  const std::int64_t pictureTicks = timing.pictureTicks;

  CImageBuffer* frame = nullptr;
  if (m_pendingFrame) {
    frame = m_pendingFrame;
    m_pendingFrame = nullptr;
    m_outputPosition = m_pendingPosition;
  } else {
    int display = 0;
    CPictureInfo info;
    std::int64_t position = 0;
    bool before = false;
    do {
      if (!DecodeNextPicture(&display, &info, &position)) return false;
      // A picture before the start is not shown, but the time runs on through it, so that the
      // first pictures shown without a time of their own get the one a decode from the start
      // would give them.
      before = position < m_outputFrom || (display == kBIndex && LeadsInFromBeforeStart());
      if (before) SkipPictureTime(info, timing);
    } while (before);
    // From the first frame shown on, the frames follow in display order as a decode from the
    // start would give them.
    m_outputFrom = INT64_MIN;
    m_outputPosition = m_pendingPosition = position;
    CImageBuffer* decoded = m_referenceFrames[display];
    const bool hasTime = info.presentationTime != 0;
    const std::int64_t presentation = OnTimeLine(info.presentationTime);
    auto resync = [&] {
      if (hasTime) m_runningTime = presentation;
    };
    std::uint32_t kind = kFrameInterlaced;
    std::uint32_t duration = timing.frameDuration;
    if (!IsMpeg2() || ProgressiveSequence()) {
      ReleaseFrames();
      frame = Share(decoded);
      resync();
      frame->SetPresentationTime(FrameTime(m_runningTime));
      m_runningTime += pictureTicks;
      kind = kFrameProgressive;
    } else if (info.progressiveFrame && m_timing125) {
      ReleaseFrames();
      frame = Share(decoded);
      resync();
      frame->SetPresentationTime(FrameTime(m_runningTime));
      m_runningTime += pictureTicks;
      kind = kFrameProgressive;
      duration = timing.pulledDownDuration;
    } else if (info.topFieldFirst) {
      ReleaseFrames();
      frame = Share(decoded);
      resync();
      frame->SetPresentationTime(FrameTime(m_runningTime));
      m_runningTime += info.progressiveFrame ? frameTicks : pictureTicks;
      // A repeated top field is carried into the next frame.
      if (info.progressiveFrame && info.repeatFirstField) m_carried = Share(decoded);
    } else {
      frame = PairFields(decoded);
      if (hasTime) m_runningTime = presentation - frameTicks / 2;
      frame->SetPresentationTime(FrameTime(m_runningTime));
      m_runningTime += pictureTicks;
      if (info.progressiveFrame && info.repeatFirstField) {
        // The repeated bottom field completes a second frame of this picture alone.
        m_pendingFrame = frame == decoded ? CopyOf(*decoded) : Share(decoded);
        m_pendingFrame->SetPresentationTime(FrameTime(hasTime ? presentation + frameTicks / 2 : m_runningTime));
        m_pendingFrame->SetDuration(timing.frameDuration);
        m_pendingFrame->SetKind(kFrameInterlaced);
        m_runningTime += pictureTicks;
      } else {
        // Its top field goes into the next frame.
        m_carried = Share(decoded);
      }
    }
    frame->SetDuration(duration);
    frame->SetKind(kind);
  }

  std::lock_guard<std::recursive_mutex> subpictureLock(m_subpictureLock);
  if (m_substreamId != kNoSubstream) {
    // Sub-pictures are drawn on a frame of the caller's own, never on a picture the decoder still
    // predicts from or carries a field of.
    if (frame->GetRefCount() > 1) {
      CImageBuffer* copy = CopyOf(*frame);
      frame->Release();
      frame = copy;
    }
    m_subpictures.OverlayUnits(*frame, static_cast<std::uint32_t>(frame->GetPresentationTime() / 27000));
  }
  *out = frame;
  return true;
}

void CMpegVideoDecoder::FindTimeOrigin(std::int64_t restart, std::int64_t position) {
  // The clock of the origin pack on the time line that begins at the restart pack; the packets in
  // between are read once more after it, from the restart.
  m_timeOrigin = 0;
  m_timeOriginKnown = true;
  const std::int64_t origin = position > 0 ? m_reader.FindPackStart(position) : 0;
  if (origin <= restart) return;
  m_timeOriginKnown = false;
  std::uint8_t* payload = nullptr;
  CPesPacket packet;
  for (;;) {
    if (!m_reader.ReadStreamPacket(&payload, &packet)) break;
    if (packet.packPosition >= origin) {
      m_timeOrigin = packet.systemClock;
      m_timeOriginKnown = true;
      break;
    }
  }
  RestartInput(restart);
}

std::int64_t CMpegVideoDecoder::OnTimeLine(std::uint64_t time) const {
  // Pictures before the origin pack get times below 0; they are not shown.
  const auto t = static_cast<std::int64_t>(time);
  return m_timeOriginKnown ? t - static_cast<std::int64_t>(m_timeOrigin) : t;
}

std::uint64_t CMpegVideoDecoder::FrameTime(std::int64_t time) { return time > 0 ? static_cast<std::uint64_t>(time) : 0; }

CMpegVideoDecoder::FrameTiming CMpegVideoDecoder::GetFrameTiming() const {
  FrameTiming timing;
  timing.frameDuration = static_cast<std::uint32_t>(m_framePeriod * 10000);
  timing.pulledDownDuration = static_cast<std::uint32_t>(m_framePeriod * 12500);
  timing.frameTicks = static_cast<std::int64_t>(m_framePeriod * 27000000.0);
  timing.pictureTicks =
      m_timing125 ? static_cast<std::int64_t>(static_cast<double>(timing.frameTicks) * 1.25) : timing.frameTicks;
  return timing;
}

void CMpegVideoDecoder::SkipPictureTime(const CPictureInfo& info, const FrameTiming& timing) {
  const bool hasTime = info.presentationTime != 0;
  const std::int64_t presentation = OnTimeLine(info.presentationTime);
  if (!IsMpeg2() || ProgressiveSequence() || (info.progressiveFrame && m_timing125)) {
    if (hasTime) m_runningTime = presentation;
    m_runningTime += timing.pictureTicks;
  } else if (info.topFieldFirst) {
    if (hasTime) m_runningTime = presentation;
    m_runningTime += info.progressiveFrame ? timing.frameTicks : timing.pictureTicks;
  } else {
    // A bottom field first picture completes a frame that began half a frame period before its time.
    if (hasTime) m_runningTime = presentation - timing.frameTicks / 2;
    m_runningTime += timing.pictureTicks;
    if (info.progressiveFrame && info.repeatFirstField) m_runningTime += timing.pictureTicks;
  }
}

int CMpegVideoDecoder::Stop() {
  {
    CCritSecLock lock(m_reader.GetLock());
    ReleaseFrames();
  }
  std::lock_guard<std::recursive_mutex> subpictureLock(m_subpictureLock);
  m_subpictures.RemoveAllUnits();
  return 0;
}
