// The preview player and its two threads with a decoder, a renderer and a clock of the test's own:
// which events each operation gives the sink and in which order, how frames are paced and flagged
// late, and that stream selections survive a pause. Last, random operations from the interface
// thread against the running threads (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "media/FramePool.h"
#include "media/MemoryByteStream.h"
#include "media/PreviewPlayer.h"
#include "tests/media/PlayerTestSupport.h"

namespace {

using playertest::CRecordedEvent;
using playertest::CRecordingSink;
using playertest::CRecordingWaveOutput;

// Ticks of 0.1 ms; only sleeping moves the counter, so the clock runs free and exact.
class CVirtualTimeSource final : public CPlaybackTimeSource {
public:
  bool QueryFrequency(std::int64_t* frequency) override {
    *frequency = CPlaybackClock::kTicksPerSecond;
    return true;
  }
  std::int64_t ReadCounter() override { return m_counter.load(); }
  void SleepMilliseconds(std::int64_t milliseconds) override {
    m_counter += milliseconds * 10;
    std::lock_guard<std::mutex> lock(m_lock);
    m_sleeps.push_back(milliseconds);
  }
  std::vector<std::int64_t> Sleeps() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_sleeps;
  }
  void ClearSleeps() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_sleeps.clear();
  }

private:
  std::atomic<std::int64_t> m_counter{1000000};
  std::mutex m_lock;
  std::vector<std::int64_t> m_sleeps;
};

// Holds the threads that pass it while it is closed, but for the passes it allows.
class CGate {
public:
  void Pass() {
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_inside;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return !m_closed || m_tickets > 0; });
    if (m_closed) --m_tickets;
    --m_inside;
  }
  void Close() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    m_tickets = 0;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_closed = false;
    }
    m_changed.notify_all();
  }
  void Allow(int passes) {
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_tickets += passes;
    }
    m_changed.notify_all();
  }
  // Returns once a thread waits at the closed gate.
  void WaitInside() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_inside > 0 && m_tickets == 0; });
  }

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_closed = false;
  int m_tickets = 0;
  int m_inside = 0;
};

struct CFakeFrame {
  std::uint64_t time = 0;       // 27 MHz
  std::uint32_t duration = 0;   // ticks
  std::int64_t position = 0;    // where its picture begins
  std::int64_t clockAt = -1;    // when not -1, the clock reads this when the frame is decoded
};

// Hands out the listed frames from the first one whose position is at or after the start.
class CFakeDecoder final : public CPlaybackVideoDecoder {
public:
  explicit CFakeDecoder(std::vector<CFakeFrame> frames) : m_frames(std::move(frames)) {}

  bool Init(const CVideoDecoderParams* params) override {
    if (!initSucceeds || !params || !params->source) return false;
    m_hasSource = true;
    m_substream = params->subpictureSubstreamId;
    return true;
  }
  void Close() override { m_hasSource = false; }
  bool HasSource() const override { return m_hasSource; }
  bool SetSubpictureStream(std::int32_t substreamId) override {
    m_substream = substreamId;
    return true;
  }
  int Start(const CVideoStartParams& params) override {
    if (!m_hasSource) return 0;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_starts.push_back(params.bytePosition);
    }
    m_next = 0;
    while (m_next < m_frames.size() && m_frames[m_next].position < params.bytePosition) ++m_next;
    return 1;
  }
  bool GetFrame(CImageBuffer** out) override {
    gate.Pass();
    // Decoding takes a little real time, so that playing lasts while a test acts on it.
    if (decodeMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(decodeMilliseconds));
    if (m_next >= m_frames.size()) return false;
    const CFakeFrame& f = m_frames[m_next++];
    if (f.clockAt >= 0 && clock) clock->SetTime(f.clockAt);
    CImageBuffer* frame = m_pool.AcquireFrame();
    frame->SetPresentationTime(f.time);
    frame->SetDuration(f.duration);
    m_output = f.position;
    *out = frame;
    return true;
  }
  int Stop() override { return 0; }
  std::int64_t FindPackStart(std::int64_t position) override { return position / 2048 * 2048; }
  std::uint32_t GetFrameWidth() const override { return 16; }
  std::uint32_t GetFrameHeight() const override { return 16; }
  std::int64_t GetOutputPosition() const override { return m_output; }
  std::int32_t GetSubpictureSubstreamId() const override { return m_substream; }

  std::vector<std::int64_t> Starts() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_starts;
  }
  CGate gate;  // GetFrame passes it
  int decodeMilliseconds = 0;
  bool initSucceeds = true;
  CPlaybackClock* clock = nullptr;

private:
  std::vector<CFakeFrame> m_frames;
  CFramePool m_pool{16, 16, kFormatYuv420, 3};
  std::size_t m_next = 0;
  bool m_hasSource = false;
  std::int32_t m_substream = -1;
  std::int64_t m_output = 0;
  std::mutex m_lock;
  std::vector<std::int64_t> m_starts;
};

constexpr int kEndless = -1;

// Gives blocks of silence (blocksPerStart of them, or without end) for the stream pair it was
// started with; with no pair selected Start fails.
class CFakeRenderer final : public CPlaybackAudioRenderer {
public:
  explicit CFakeRenderer(int blocksPerStart) : m_blocksPerStart(blocksPerStart) {}

  bool Open(CByteStream* source, bool) override { return source != nullptr; }
  void SeekSource(std::int64_t position) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_seeks.push_back(position);
  }
  bool Start(int, int, const CAudioPlaybackSettings* settings) override {
    if (!settings || settings->streamId == 0) return false;
    m_left = m_blocksPerStart;
    return true;
  }
  void Stop() override {}
  bool Read(std::int16_t** block, int frames) override {
    gate.Pass();
    if (m_blocksPerStart != kEndless && m_left-- <= 0) return false;
    m_buffer.assign(std::size_t(frames) * 2, 0);
    *block = m_buffer.data();
    return true;
  }
  void SelectStream(std::uint8_t, std::uint8_t) override {}

  std::vector<std::int64_t> Seeks() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seeks;
  }

  CGate gate;

private:
  int m_blocksPerStart;
  int m_left = 0;
  std::vector<std::int16_t> m_buffer;
  std::mutex m_lock;
  std::vector<std::int64_t> m_seeks;
};

// 29.97 frames per second: 900900 units of 27 MHz, 333 ticks.
constexpr std::uint64_t kNtscPeriod = 900900;
constexpr std::uint32_t kNtscDuration = 333;

std::vector<CFakeFrame> NtscFrames(int count) {
  std::vector<CFakeFrame> frames;
  for (int i = 0; i < count; ++i) frames.push_back({kNtscPeriod * i, kNtscDuration, 2048 * (i + 1), -1});
  return frames;
}

// A player with the fakes; the test keeps pointers to them (the player owns them).
struct CFakePlayer {
  CFakePlayer(std::vector<CFakeFrame> frames, int audioBlocks)
      : decoderOwned(std::make_unique<CFakeDecoder>(std::move(frames))),
        rendererOwned(std::make_unique<CFakeRenderer>(audioBlocks)),
        decoder(decoderOwned.get()),
        renderer(rendererOwned.get()),
        player(std::make_unique<CPreviewPlayer>(std::move(decoderOwned), std::move(rendererOwned), time)) {
    decoder->clock = &player->GetClock();
  }
  bool Open() { return player->Open(&source, false, palette, &sink); }

  CRecordingWaveOutput wave{false};
  CVirtualTimeSource time;
  CMemoryByteStream source{std::vector<std::uint8_t>(64 * 2048, 0)};
  std::uint8_t palette[64] = {};
  CRecordingSink sink;
  std::unique_ptr<CFakeDecoder> decoderOwned;
  std::unique_ptr<CFakeRenderer> rendererOwned;
  CFakeDecoder* decoder;
  CFakeRenderer* renderer;
  std::unique_ptr<CPreviewPlayer> player;
};

// Spins until the condition holds (20 s at most).
bool WaitUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

bool EndsWith(const std::vector<std::int32_t>& codes, const std::vector<std::int32_t>& tail) {
  return codes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), codes.end() - tail.size());
}

std::vector<std::int32_t> WithoutFrames(const std::vector<std::int32_t>& codes) {
  std::vector<std::int32_t> out;
  for (std::int32_t c : codes)
    if (c != kPlayerEventFrame) out.push_back(c);
  return out;
}

TEST(PreviewPlayer, PlayToTheEndGivesStartedEveryFrameThenEndAndStopped) {
  struct Case {
    const char* name;
    bool sound;        // an audio stream is selected
    int audioBlocks;   // blocks of sound the renderer has
  };
  const Case cases[] = {
      {"silent: no audio stream", false, 0},
      {"sound ends at once", true, 1},
      {"sound ends before the pictures", true, 3},
      {"sound goes on after the pictures", true, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakePlayer p(NtscFrames(20), c.audioBlocks);
    ASSERT_TRUE(p.Open());
    if (c.sound) p.player->SelectAudioStream(0xBD, 0x80);
    p.player->Play();
    // The sound may still play when the pictures end; the one stopped event comes when it ends.
    ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventStopped));
    p.player->Pause();
    std::vector<std::int32_t> expected;
    if (c.sound) expected.push_back(kPlayerEventAudioChanged);
    expected.push_back(kPlayerEventStarted);
    expected.insert(expected.end(), 20, kPlayerEventFrame);
    expected.push_back(kPlayerEventEndOfStream);
    expected.push_back(kPlayerEventStopped);
    EXPECT_EQ(p.sink.Codes(), expected);
    EXPECT_EQ(p.player->GetVideoState(), kVideoHalted);
    EXPECT_EQ(p.player->GetAudioState(), kAudioIdle);
  }
}

TEST(PreviewPlayer, ThreeHundredNtscFramesTakeTenSecondsOnTheFreeClock) {
  CFakePlayer p(NtscFrames(300), 0);
  ASSERT_TRUE(p.Open());
  const std::int64_t start = p.time.ReadCounter();
  p.player->Play();
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventEndOfStream));
  // The last frame is shown at its time; it lasts one more frame duration.
  const double seconds = double(p.time.ReadCounter() - start + kNtscDuration) / CPlaybackClock::kTicksPerSecond;
  EXPECT_NEAR(seconds, 10.0, 0.2);
  EXPECT_EQ(p.sink.Count(kPlayerEventFrame), 300);
  for (const CRecordedEvent& e : p.sink.Events()) EXPECT_EQ(e.flag, 0) << "no frame is late on a free clock";
}

TEST(PreviewPlayer, FramesArePacedOnTheClockAndFlaggedLate) {
  constexpr std::int64_t d = 400;  // ticks
  struct Case {
    const char* name;
    std::uint64_t timeTicks;  // the frame's presentation time
    std::int64_t clockAt;     // the clock when the frame is decoded
    std::int64_t sleptMs;     // how long the thread sleeps before showing it
    bool late;
  };
  const Case cases[] = {
      {"first frame after a start (time 0): one duration, whatever the clock", 0, 90000, d / 10, false},
      {"exactly on time", 5000, 5000, 0, false},
      {"early: waits until its time", 5000, 4000, 100, false},
      {"far in the future: at most four durations", 900000, 1000, 4 * d / 10, false},
      {"3 x d - 1 late: not late", 5000, 5000 + 3 * d - 1, -1, false},
      {"3 x d late: late", 5000, 5000 + 3 * d, -1, true},
      {"far behind: late, still shown", 5000, 500000, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakePlayer p({{c.timeTicks * 2700, d, 2048, c.clockAt}}, 0);
    ASSERT_TRUE(p.Open());
    p.time.ClearSleeps();
    p.player->Play();
    ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventStopped));
    const std::vector<CRecordedEvent> events = p.sink.Events();
    const auto frame = std::find_if(events.begin(), events.end(),
                                    [](const CRecordedEvent& e) { return e.code == kPlayerEventFrame; });
    ASSERT_NE(frame, events.end());
    EXPECT_EQ(frame->flag, c.late ? 1 : 0);
    const std::vector<std::int64_t> sleeps = p.time.Sleeps();
    if (c.sleptMs < 0) {
      EXPECT_TRUE(sleeps.empty());
    } else {
      ASSERT_EQ(sleeps.size(), 1u);
      EXPECT_EQ(sleeps[0], c.sleptMs);
    }
  }
}

TEST(PreviewPlayer, SeekShowsOneFrameAndPlayContinuesFromIt) {
  CFakePlayer p(NtscFrames(10), 50);
  ASSERT_TRUE(p.Open());
  p.player->SelectAudioStream(0xBD, 0x80);
  EXPECT_EQ(p.player->Seek(5 * 2048 + 100), 0);
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventFrame));
  EXPECT_EQ(p.sink.Codes(), (std::vector<std::int32_t>{kPlayerEventAudioChanged, kPlayerEventFrame}))
      << "one frame, no stopped event";
  EXPECT_EQ(p.player->GetPicturePosition(), 6 * 2048);
  EXPECT_TRUE(WaitUntil([&] { return p.player->GetVideoState() == kVideoHalted; }));
  p.sink.Clear();
  p.player->Play();
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventStopped));
  // Both threads start at the pack of the picture shown.
  EXPECT_EQ(p.decoder->Starts().back(), 6 * 2048);
  EXPECT_EQ(p.renderer->Seeks().back(), 6 * 2048);
  EXPECT_EQ(p.sink.Count(kPlayerEventFrame), 5);
  EXPECT_EQ(WithoutFrames(p.sink.Codes()),
            (std::vector<std::int32_t>{kPlayerEventStarted, kPlayerEventEndOfStream, kPlayerEventStopped}));
}

TEST(PreviewPlayer, PauseAndSeekDuringPlayGiveOneStoppedEvent) {
  CFakePlayer p(NtscFrames(5000), kEndless);
  p.decoder->decodeMilliseconds = 2;
  ASSERT_TRUE(p.Open());
  p.player->SelectAudioStream(0xBD, 0x80);
  p.decoder->gate.Close();
  p.player->Play();
  p.decoder->gate.WaitInside();
  EXPECT_EQ(p.player->GetVideoState(), kVideoPlaying);
  EXPECT_EQ(p.player->GetAudioState(), kAudioPlaying);
  std::thread pause([&] { p.player->Pause(); });
  while (p.player->GetAudioState() == kAudioPlaying) std::this_thread::yield();
  EXPECT_EQ(p.sink.Count(kPlayerEventStopped), 0) << "the sound alone stopping is not reported";
  p.decoder->gate.Open();
  pause.join();
  EXPECT_EQ(WithoutFrames(p.sink.Codes()),
            (std::vector<std::int32_t>{kPlayerEventAudioChanged, kPlayerEventStarted, kPlayerEventStopped}));

  p.sink.Clear();
  p.player->Play();
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventFrame));
  p.player->Seek(0);
  // The seek is answered before its frame is shown.
  ASSERT_TRUE(p.sink.Wait([](const std::vector<CRecordedEvent>& events) {
    return events.size() >= 2 && events.back().code == kPlayerEventFrame &&
           events[events.size() - 2].code == kPlayerEventStopped;
  })) << "the sought frame comes after the stop";
  EXPECT_EQ(p.sink.Count(kPlayerEventStopped), 1);
  EXPECT_TRUE(WaitUntil([&] { return p.player->GetVideoState() == kVideoHalted; }));
}

// The threads alone, with the fakes: a relay that records what they raise.
struct CThreadFixture {
  CVirtualTimeSource time;
  CPlaybackClock clock{time};
  CRecordingSink events;
  CMemoryByteStream source{std::vector<std::uint8_t>(64 * 2048, 0)};
};

TEST(PlaybackThreads, PositionQueryWhilePlayingAnswersAndPlayingGoesOn) {
  CThreadFixture f;
  ASSERT_TRUE(f.clock.Init());
  auto owned = std::make_unique<CFakeDecoder>(NtscFrames(40));
  CFakeDecoder* decoder = owned.get();
  CVideoPlaybackThread video(std::move(owned));
  video.SetClock(&f.clock);
  video.SetEventTarget(&f.events);
  CVideoDecoderParams params;
  params.source = &f.source;
  ASSERT_TRUE(video.Open(&params, false));
  decoder->gate.Close();
  video.PostPlay();
  decoder->gate.WaitInside();
  // The thread waits inside GetFrame for its next frame; the query is answered when it returns,
  // and the thread goes on to the next frame.
  std::int64_t answer = -1;
  std::thread query([&] { answer = video.QueryPosition(); });
  while (video.GetQueuedCount() < 1) std::this_thread::yield();
  decoder->gate.Allow(1);
  query.join();
  EXPECT_EQ(answer, 2048) << "where the frame shown began";
  decoder->gate.WaitInside();
  EXPECT_EQ(video.GetState(), kVideoPlaying);
  decoder->gate.Open();
  video.Halt();
  EXPECT_EQ(video.GetState(), kVideoHalted);
}

TEST(PlaybackThreads, SelectionQueuedBeforeAHaltOrStopIsKept) {
  CThreadFixture f;
  ASSERT_TRUE(f.clock.Init());
  {
    SCOPED_TRACE("video: sub-picture stream before a halt");
    auto owned = std::make_unique<CFakeDecoder>(NtscFrames(40));
    CFakeDecoder* decoder = owned.get();
    CVideoPlaybackThread video(std::move(owned));
    video.SetClock(&f.clock);
    video.SetEventTarget(&f.events);
    CVideoDecoderParams params;
    params.source = &f.source;
    ASSERT_TRUE(video.Open(&params, false));
    decoder->gate.Close();
    video.PostPlay();
    decoder->gate.WaitInside();
    video.SelectSubpictureStream(0x21);
    std::thread halt([&] { video.Halt(); });
    // The halt has cleared the queue and waits behind the selection.
    while (video.GetQueuedCount() < 2) std::this_thread::yield();
    decoder->gate.Open();
    halt.join();
    EXPECT_EQ(video.GetSubpictureSubstreamId(), 0x21);
    EXPECT_EQ(f.events.Count(kPlayerEventSubpictureChanged), 1);
  }
  {
    SCOPED_TRACE("audio: audio stream before a stop");
    CRecordingWaveOutput wave(false);
    auto owned = std::make_unique<CFakeRenderer>(kEndless);
    CFakeRenderer* renderer = owned.get();
    CAudioPlaybackThread audio(std::move(owned));
    audio.SetOwner(&f.clock, &f.events);
    audio.SelectStream(0xBD, 0x80);
    renderer->gate.Close();
    audio.Play();
    renderer->gate.WaitInside();
    audio.SelectStream(0xBD, 0x82);
    std::thread stop([&] { audio.Stop(); });
    while (audio.GetQueuedCount() < 2) std::this_thread::yield();
    renderer->gate.Open();
    stop.join();
    EXPECT_EQ(audio.GetSubstreamId(), 0x82);
    EXPECT_EQ(f.events.Count(kPlayerEventAudioChanged), 2);
    EXPECT_EQ(audio.GetState(), kAudioIdle);
  }
}

TEST(PreviewPlayer, StreamChangesWhileHaltedAndWhilePlaying) {
  CFakePlayer p(NtscFrames(5000), kEndless);
  p.decoder->decodeMilliseconds = 2;
  ASSERT_TRUE(p.Open());
  EXPECT_EQ(p.player->GetSubpictureSubstreamId(), 0x20) << "sub-picture stream 0 after Open";
  p.player->SelectSubpictureStream(0xFF);
  p.player->SelectAudioStream(0xC0, 0);
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventSubpictureChanged));
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventAudioChanged));
  EXPECT_EQ(p.sink.Count(kPlayerEventFrame), 0) << "no frame is shown for a change while halted";
  EXPECT_EQ(p.player->GetSubpictureSubstreamId(), 0xFF);
  EXPECT_EQ(p.player->GetAudioStreamId(), 0xC0);
  EXPECT_EQ(p.player->GetVideoState(), kVideoHalted);
  EXPECT_EQ(p.player->GetAudioState(), kAudioIdle);

  p.player->Play();
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventFrame, 2));
  p.sink.Clear();
  p.player->SelectAudioStream(0xBD, 0x81);
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventStarted));
  // Both threads restart: one stopped, the change, one started.
  EXPECT_EQ(WithoutFrames(p.sink.Codes()),
            (std::vector<std::int32_t>{kPlayerEventStopped, kPlayerEventAudioChanged, kPlayerEventStarted}));
  EXPECT_EQ(p.player->GetAudioSubstreamId(), 0x81);
  EXPECT_EQ(p.player->GetVideoState(), kVideoPlaying);
  p.player->Pause();
}

TEST(PreviewPlayer, OpenAndClose) {
  CFakePlayer p(NtscFrames(5), 0);
  // Before Open the threads answer and ignore every command.
  EXPECT_EQ(p.player->Seek(4096), 0);
  p.player->Play();
  p.player->Pause();
  EXPECT_TRUE(p.decoder->Starts().empty());
  EXPECT_TRUE(p.sink.Codes().empty());

  ASSERT_TRUE(p.Open());
  EXPECT_EQ(p.player->GetFrameWidth(), 16u);
  // Opening nothing on an open player closes it: event 1, false.
  EXPECT_FALSE(p.player->Open(nullptr, false, p.palette, &p.sink));
  EXPECT_EQ(p.sink.Codes(), (std::vector<std::int32_t>{kPlayerEventClosed}));
  EXPECT_EQ(p.player->Seek(0), 0);
  EXPECT_EQ(p.sink.Codes().size(), 1u) << "a closed player shows nothing";

  // Opening another cell on an open player: the old sink hears the close, the new one nothing.
  ASSERT_TRUE(p.Open());
  CRecordingSink second;
  ASSERT_TRUE(p.player->Open(&p.source, false, p.palette, &second));
  EXPECT_EQ(p.sink.Count(kPlayerEventClosed), 2);
  EXPECT_TRUE(second.Codes().empty());
  p.player->Close();
  EXPECT_EQ(second.Codes(), (std::vector<std::int32_t>{kPlayerEventClosed}));

  // A source the decoder cannot open: false, and no event.
  p.decoder->initSucceeds = false;
  CRecordingSink third;
  EXPECT_FALSE(p.player->Open(&p.source, false, p.palette, &third));
  EXPECT_TRUE(third.Codes().empty());
}

TEST(PreviewPlayer, CloseDuringPlayStopsAndReportsClosedLast) {
  CFakePlayer p(NtscFrames(400), kEndless);
  ASSERT_TRUE(p.Open());
  p.player->SelectAudioStream(0xBD, 0x80);
  p.player->Play();
  ASSERT_TRUE(p.sink.WaitForCode(kPlayerEventFrame, 3));
  p.player->Close();
  p.sink.MarkClosed(true);
  const std::vector<std::int32_t> codes = p.sink.Codes();
  EXPECT_TRUE(EndsWith(codes, {kPlayerEventStopped, kPlayerEventClosed}));
  EXPECT_EQ(p.sink.Count(kPlayerEventStopped), 1);
  p.player.reset();
  EXPECT_EQ(p.sink.LateEvents(), 0) << "nothing reaches the sink after Close";
}

// Random operations against the running threads: never a deadlock, never an event after Close.
TEST(PreviewPlayer, RandomOperationsNeverDeadlock) {
  std::mt19937 random(2718);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    CFakePlayer p(NtscFrames(60), round % 2 ? kEndless : 30);
    for (int step = 0; step < 150; ++step) {
      switch (random() % 9) {
        case 0: p.sink.MarkClosed(false); p.Open(); break;
        case 1:
          p.player->Close();
          p.sink.MarkClosed(true);
          break;
        case 2: p.player->Seek(std::int64_t(random() % 70) * 2048); break;
        case 3: p.player->Play(); break;
        case 4: p.player->Pause(); break;
        case 5: p.player->SelectAudioStream(random() % 2 ? 0xBD : 0, 0x80); break;
        case 6: p.player->SelectSubpictureStream(static_cast<std::uint8_t>(0x20 + random() % 3)); break;
        case 7:
          p.player->Open(nullptr, false, p.palette, &p.sink);
          p.sink.MarkClosed(true);
          break;
        default: std::this_thread::yield(); break;
      }
    }
    p.player->Close();
    p.sink.MarkClosed(true);
    p.player.reset();
    EXPECT_EQ(p.sink.LateEvents(), 0);
  }
}

}  // namespace
