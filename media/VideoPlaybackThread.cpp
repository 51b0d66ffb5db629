/*
 * Serves commands and decodes frames on one thread. The public methods send or post commands; Run
 * takes at most one per pass, sets m_state from it and, when showing or playing, fetches one
 * frame, paces it and hands it to the event target. Publish copies what the decoder reports into
 * atomics, which is how the getters answer other threads without touching the decoder.
 */
#include "media/VideoPlaybackThread.h"

#include "media/MpegVideoDecoder.h"

namespace {
// 27 MHz presentation times to ticks of 0.1 ms.
constexpr std::uint64_t kTimeUnitsPerTick = 2700;
}  // namespace

CVideoPlaybackThread::CVideoPlaybackThread(std::unique_ptr<CPlaybackVideoDecoder> decoder)
    : m_decoder(decoder ? std::move(decoder) : std::make_unique<CMpegVideoDecoder>()) {
  Start();
}

// The thread must end here: by the time the base destructor runs, m_decoder and the atomics that
// Run uses are already destroyed.
CVideoPlaybackThread::~CVideoPlaybackThread() { StopThread(); }

bool CVideoPlaybackThread::IsPlayStateCommand(const CWorkerCommand& command) {
  switch (command.type) {
    case kVideoCommandShowAt:
    case kVideoCommandShowFirst:
    case kVideoCommandPlay:
    case kVideoCommandHalt:
      return true;
    default:
      return false;
  }
}

bool CVideoPlaybackThread::Open(const CVideoDecoderParams* params, bool timing125) {
  if (!m_clock) return false;
  Close();
  // The command carries only the address of this local, so it has to be sent and waited for;
  // posted, it would outlive the request.
  COpenRequest request{params, timing125};
  return SendCommand(kVideoCommandOpen, reinterpret_cast<std::intptr_t>(&request)) != 0;
}

bool CVideoPlaybackThread::Close() {
  Halt();
  SendCommand(kVideoCommandClose, 0);
  // The player's relay does not pass this one on; the player reports the close itself.
  Raise(kPlayerEventClosed);
  return true;
}

void CVideoPlaybackThread::Halt() {
  // Clearing comes first, or a play or show already queued would still run before the halt.
  ClearCommands(IsPlayStateCommand);
  SendCommand(kVideoCommandHalt, 0);
}

void CVideoPlaybackThread::SelectSubpictureStream(std::uint8_t substreamId) {
  PostCommand(kVideoCommandSelectSubpicture, substreamId);
}

std::int64_t CVideoPlaybackThread::FindPackStart(std::int64_t position) {
  const std::int64_t pack = m_decoder->FindPackStart(position);
  return pack < 0 ? 0 : pack;
}

bool CVideoPlaybackThread::OpenDecoder(const COpenRequest& request) {
  m_decoder->Close();
  const bool opened = m_decoder->Init(request.params);
  if (opened) {
    // The first picture is decoded once so that the decoder knows where pictures begin.
    CVideoStartParams start;
    start.timing125 = request.timing125;
    m_decoder->Start(start);
    m_decoder->Stop();
    m_timing125 = request.timing125;
  }
  Publish();
  return opened;
}

void CVideoPlaybackThread::Publish() {
  m_frameWidth = m_decoder->GetFrameWidth();
  m_frameHeight = m_decoder->GetFrameHeight();
  m_picturePosition = m_decoder->GetOutputPosition();
  m_substreamId = m_decoder->GetSubpictureSubstreamId();
}

void CVideoPlaybackThread::Raise(std::int32_t code, std::int64_t value, std::int32_t flag) {
  if (!m_eventTarget) return;
  CPlayerEvent event{code, value, flag};
  m_eventTarget->Invoke(&event);
}

void CVideoPlaybackThread::EndShowing() {
  if (m_state == kVideoHalted) return;
  m_decoder->Stop();
  m_state = kVideoHalted;
  Raise(kPlayerEventStopped);
}

// Works in ticks of 0.1 ms: at 25 frames a second d is 400, and a presentation time of 27,000,000
// gives t = 10,000. That frame counts as late from a clock time of 11,200, which is 3 * 400
// behind; at 11,199 it does not.
bool CVideoPlaybackThread::Pace(const CImageBuffer& frame) {
  const std::int64_t d = frame.GetDuration();
  const std::int64_t t = static_cast<std::int64_t>(frame.GetPresentationTime() / kTimeUnitsPerTick);
  const std::int64_t now = m_clock->GetTime();
  if (t == 0) {
    // The first frame after a start.
    m_clock->SleepTicks(d, d);
    return false;
  }
  if (now <= t) {
    // There is one wait only: a frame 5,000 ticks ahead with d at 400 waits at most 1,600 and is
    // then reported ahead of its time.
    m_clock->SleepTicks(t - now, 4 * d);
    return false;
  }
  return now - t >= 3 * d;
}

void CVideoPlaybackThread::Report(CImageBuffer* frame, bool late) {
  // Publishing first lets a target that reads the getters during the event see the position that
  // belongs to this frame.
  Publish();
  Raise(kPlayerEventFrame, reinterpret_cast<std::intptr_t>(frame), late ? 1 : 0);
  frame->Release();
}

int CVideoPlaybackThread::Run() {
  m_state = kVideoHalted;
  for (;;) {
    CWorkerCommand command;
    const bool took = GetCommand(command);
    if (took) {
      if (command.type == kVideoCommandOpen) {
        EndShowing();
        ReplyCommand(command, OpenDecoder(*reinterpret_cast<const COpenRequest*>(command.argument)) ? 1 : 0);
        continue;
      }
      if (command.type == kVideoCommandClose) {
        EndShowing();
        m_decoder->Close();
        Publish();
        ReplyCommand(command, 0);
        continue;
      }
      if (!m_decoder->HasSource()) {
        ReplyCommand(command, 0);
        if (command.type == kVideoCommandQuit) return 0;
        continue;
      }
      if (command.type == kVideoCommandGetPosition) {
        ReplyCommand(command, m_decoder->GetOutputPosition());
        continue;
      }
      if (command.type == kVideoCommandSelectSubpicture) {
        m_decoder->SetSubpictureStream(static_cast<std::int32_t>(command.argument & 0xFF));
        Publish();
        Raise(kPlayerEventSubpictureChanged);
        ReplyCommand(command, 0);
        continue;
      }
      // Position queries and stream selections were answered above, so playing goes on through
      // them. Whatever gets here ends it first: a play during play raises stopped, then started.
      EndShowing();
      std::int64_t start = 0;
      switch (command.type) {
        case kVideoCommandQuit:
          ReplyCommand(command, 0);
          return 0;
        case kVideoCommandShowAt:
          start = command.argument;
          m_state = kVideoShowingOneFrame;
          break;
        case kVideoCommandShowFirst:
          m_state = kVideoShowingOneFrame;
          break;
        case kVideoCommandPlay:
          start = FindPackStart(m_decoder->GetOutputPosition());
          m_state = kVideoPlaying;
          Raise(kPlayerEventStarted);
          break;
        default:  // 6 and unknown commands leave the thread halted
          break;
      }
      // The answer comes after m_state has changed, so whoever sent a halt finds the thread
      // halted, and before Start, so that no sender waits for the decoder to seek and start.
      ReplyCommand(command, 0);
      if (m_state != kVideoHalted) {
        CVideoStartParams params;
        params.timing125 = m_timing125;
        params.seek = true;
        params.bytePosition = start;
        params.fromPosition = true;
        m_decoder->Start(params);
      }
    }
    const std::int32_t state = m_state;
    if (state == kVideoHalted) {
      if (!took) WaitForWork();
      continue;
    }
    CImageBuffer* frame = nullptr;
    const bool got = m_decoder->GetFrame(&frame) && frame;
    if (state == kVideoShowingOneFrame) {
      if (!got) Raise(kPlayerEventEndOfStream);
      if (got) Report(frame, false);
      m_decoder->Stop();
      // Set directly rather than through EndShowing, so a finished single frame raises no
      // kPlayerEventStopped.
      m_state = kVideoHalted;
      continue;
    }
    if (!got) {
      // Ends playing here rather than through a halt command of its own: commands already queued
      // (a seek sent just now) keep their turn.
      Raise(kPlayerEventEndOfStream);
      EndShowing();
      continue;
    }
    // Pace runs as the argument, so the wait is over before Report publishes the position and
    // releases the frame.
    Report(frame, Pace(*frame));
  }
}
