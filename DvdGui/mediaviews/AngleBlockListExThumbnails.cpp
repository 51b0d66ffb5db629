// The thumbnail worker of the block strip: one thread per strip decodes a representative frame of
// each block's first cell near the view, the blocks in view first, passing over nearly blank frames
// by stepping through the first VOBUs when the option asks for it.
#include <QMetaObject>

#include <cmath>
#include <memory>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/BlockDataStream.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockStripLayout.h"
#include "media/LetterboxFilter.h"
#include "media/MpegVideoDecoder.h"
#include "platform/qt/ThreadCall.h"

// What the thread body keeps from step to step.
class CAngleBlockListExView::CThumbnailPass {
public:
  ~CThumbnailPass() { ReleaseFrames(); }

  void ReleaseFrames() {
    if (current) current->Release();
    if (previous) previous->Release();
    current = previous = nullptr;
  }
  // Drops the block being worked on.
  void Forget() {
    ReleaseFrames();
    record = -1;
    limit = 0;
    decoder.Stop();
  }

  CBlockDataStream stream;
  CMpegVideoDecoder decoder;
  CLetterboxFilter scaler;
  CImageBuffer thumb;
  CImageBuffer* current = nullptr;
  CImageBuffer* previous = nullptr;
  int record = -1;
  int saved = 0;
  int limit = 0;
  std::uint64_t generation = 0;
};

int CAngleBlockListExView::ThumbnailVobuStep(int v) {
  if (v <= 3) return 1;
  if (v <= 10) return 3;
  if (v <= 20) return 5;
  return 6;
}

void CAngleBlockListExView::LogThumbnailFailure(const char* text) {
  std::lock_guard<std::mutex> lock(m_failureLock);
  if (m_failuresLogged.insert(text).second) AppServices().LogError(text);
}

void CAngleBlockListExView::StartThumbnailThread() { SendCommand(kCommandStart, 0); }

void CAngleBlockListExView::StopThumbnailThread() { SendCommand(kCommandStop, 0); }

bool CAngleBlockListExView::DetectFrameSize() {
  const CAngleBlock* first = GetBlock(0);
  const CAngleBlockList* list = first ? first->GetList() : nullptr;
  m_wide = list && list->GetStreamSet().m_video.IsWide() ? 1 : 0;
  CBlockDataStream stream;
  CMpegVideoDecoder decoder;
  // The probe runs on the interface thread: after a few blocks that do not decode, the rest of a
  // list of undecodable material would not either, and trying them all would freeze the window.
  int failures = 0;
  for (int i = 0; i < GetBlockCount() && (m_frameWidth == 0 || m_frameHeight == 0) && failures < kFrameSizeProbes; ++i) {
    const CVobCell* cell = GetBlock(i) ? GetBlock(i)->GetCell(0) : nullptr;
    if (!cell) continue;
    stream.Open(cell, false);
    CVideoDecoderParams params;
    params.source = &stream;
    params.subpictureSubstreamId = SubpictureSubstreamId(0);
    if (!decoder.Init(&params)) {
      ++failures;
      continue;
    }
    m_frameWidth = static_cast<std::int32_t>(decoder.GetFrameWidth());
    m_frameHeight = static_cast<std::int32_t>(decoder.GetFrameHeight());
    decoder.Close();
  }
  return m_frameWidth > 0 && m_frameHeight > 0;
}

int CAngleBlockListExView::Run() {
  CThumbnailPass pass;
  auto postTimer = [this](bool start) {
    platform::PostToThread(this, [this, start] { start ? m_passTimer.start() : m_passTimer.stop(); });
  };
  for (;;) {
    CWorkerCommand command;
    if (GetCommand(command)) {
      switch (command.type) {
        case kCommandQuit:
          pass.Forget();
          ReplyCommand(command, 0);
          return 0;
        case kCommandStop:
          if (m_passActive.load()) {
            pass.Forget();
            m_passActive = false;
            postTimer(false);
          }
          break;
        case kCommandStart: {
          pass.Forget();
          pass.saved = 0;
          pass.generation = m_generation.load();
          int w = 373;  // 280 x 4 / 3
          if (m_frameWidth > 0 && m_frameHeight > 0) w = m_frameWidth * kThumbnailHeight / m_frameHeight;
          if (m_wide) w = w * 4 / 3;
          w &= ~1;
          pass.thumb.SetFormat(static_cast<std::uint32_t>(w), kThumbnailHeight, kFormatYuv420, 0);
          CLetterboxParams params;
          params.targetWidth = w;
          params.targetHeight = kThumbnailHeight;
          params.letterbox = false;
          params.aspect1 = 0.0;
          params.aspect2 = 1.0;
          pass.scaler.Setup(params);
          postTimer(true);
          m_passActive = true;
          break;
        }
        default: break;
      }
      ReplyCommand(command, 0);
      continue;
    }
    if (!m_passActive.load()) {
      WaitForWork();
      continue;
    }
    if (pass.record < 0) {
      // The blocks in view first, then those kept around them; far ones wait until the view comes.
      // A record not yet prepared waits too: the interface thread prepares the records near the view
      // before it starts the next pass.
      const int chosen = NextThumbnail(GetThumbnailWindow(), [this](int i) {
        const BlockThumbnail& record = *m_records[static_cast<std::uint32_t>(i)];
        return record.ready.load(std::memory_order_acquire) != 0 ||
               record.prepared.load(std::memory_order_acquire) == 0;
      });
      if (chosen < 0) {
        m_passActive = false;
        const std::uint64_t generation = pass.generation;
        platform::PostToThread(this, [this, generation] { OnPassDone(generation); });
        continue;
      }
      if (!OpenThumbnailRecord(pass, chosen)) continue;
    }
    ThumbnailStep(pass);
  }
}

bool CAngleBlockListExView::OpenThumbnailRecord(CThumbnailPass& pass, int index) {
  BlockThumbnail& record = *m_records[static_cast<std::uint32_t>(index)];
  pass.record = index;
  pass.saved = record.vobu.load();
  pass.limit = static_cast<int>(record.vobuLimit);
  const CVobCell* cell = record.block ? record.block->GetCell(0) : nullptr;
  const char* failure = nullptr;
  if (!cell) {
    failure = "";
  } else {
    pass.stream.Open(cell, false);
    CVideoDecoderParams params;
    params.source = &pass.stream;
    params.videoStreamId = mpegps::kVideoStream;
    params.secondId = 0xFF;
    params.subpictureSubstreamId = SubpictureSubstreamId(0);
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 4; ++j) params.palette[i][j] = record.palette[i][j];
    const std::int64_t position = CellVobuPosition(pass.stream, *cell, pass.saved);
    if (!pass.decoder.Init(&params)) {
      failure = "videoDecoder.Init failed";
    } else if (!StartDecoderAt(pass.decoder, position)) {
      failure = "videoDecoder Start";
    } else {
      pass.decoder.Stop();
      if (!StartDecoderAt(pass.decoder, position)) failure = "videoDecoder Start 2";
    }
  }
  if (!failure) return true;
  if (*failure) LogThumbnailFailure(failure);
  // A block whose decoder cannot start is settled as one without frames, so the pass goes on.
  pass.Forget();
  record.thumbnail.SetFormat(0, 0, kFormatRgb32, 0);
  record.ready.store(1, std::memory_order_release);
  return false;
}

void CAngleBlockListExView::ThumbnailStep(CThumbnailPass& pass) {
  BlockThumbnail& record = *m_records[static_cast<std::uint32_t>(pass.record)];
  if (!AppServices().options.skipBlankFrames) {
    if (!pass.decoder.GetFrame(&pass.current)) pass.current = nullptr;
    FinishThumbnail(pass, record);
    return;
  }
  if (pass.previous) pass.previous->Release();
  pass.previous = pass.current;
  pass.current = nullptr;
  if (!pass.decoder.GetFrame(&pass.current)) pass.current = nullptr;
  const int v = record.vobu.load();
  const int next = v + ThumbnailVobuStep(v);
  if (pass.current && pass.current->GetLumaContrast() < kBlankContrast && next < pass.limit) {
    pass.saved = v;
    record.vobu = next;
    const CVobCell* cell = record.block->GetCell(0);
    pass.decoder.Stop();
    if (!cell || !StartDecoderAt(pass.decoder, CellVobuPosition(pass.stream, *cell, next))) {
      LogThumbnailFailure("videoDecoder Start 2");
      FinishThumbnail(pass, record);
    }
    return;
  }
  FinishThumbnail(pass, record);
}

void CAngleBlockListExView::FinishThumbnail(CThumbnailPass& pass, BlockThumbnail& record) {
  CImageBuffer* frame = pass.current;
  if (!frame) {
    record.vobu = pass.saved;
    frame = pass.previous;
  }
  if (frame && pass.scaler.Apply(*frame, pass.thumb)) {
    record.thumbnail.SetFormat(pass.thumb.GetWidth(), pass.thumb.GetHeight(), kFormatRgb32, 0);
    record.thumbnail.ConvertFrom(pass.thumb);
  } else {
    record.thumbnail.SetFormat(0, 0, kFormatRgb32, 0);
  }
  record.ready.store(1, std::memory_order_release);
  pass.Forget();
}
