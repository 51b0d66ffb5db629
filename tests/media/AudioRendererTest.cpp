// The audio renderer lays a program stream's audio frames on the stream's clock: tested on streams
// built pack by pack from real AC-3 and MPEG frames (gapless play, a missing frame, a clock jump,
// the end of the stream, layer I spacing) and on the test discs' cells against direct decoding.
#include "media/AudioRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "media/AudioFileDecoder.h"
#include "media/MemoryByteStream.h"
#include "media/MpegAudioFrameDecoder.h"
#include "tests/media/AudioTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using audiotest::CAudioPack;
using audiotest::CScratchFolder;

// Real frames of an encoder, split at their fixed size.
std::vector<std::vector<std::uint8_t>> EncodeFrames(const std::string& codec, const std::string& format, int frameBytes,
                                                    const std::string& channels = "2") {
  CScratchFolder folder;
  const std::string path = folder.File("frames.bin");
  if (!audiotest::RunFfmpeg("-f lavfi -i \"aevalsrc=0.3*sin(2*PI*440*t)+0.1*sin(2*PI*2500*t):s=48000:d=3\" -ac " +
                            channels + " " + codec + " -f " + format + " " + path))
    return {};
  const std::vector<std::uint8_t> bytes = audiotest::ReadBytes(path);
  std::vector<std::vector<std::uint8_t>> frames;
  for (std::size_t i = 0; i + std::size_t(frameBytes) <= bytes.size(); i += std::size_t(frameBytes))
    frames.emplace_back(bytes.begin() + std::ptrdiff_t(i), bytes.begin() + std::ptrdiff_t(i + std::size_t(frameBytes)));
  return frames;
}

// Everything the renderer plays of the stream, at 48 kHz.
std::vector<std::int16_t> Render(const std::vector<std::uint8_t>& stream, std::uint8_t streamId, std::uint8_t substreamId,
                                 bool* ended = nullptr) {
  CMemoryByteStream source(stream.data(), stream.size());
  CAudioRenderer renderer;
  EXPECT_TRUE(renderer.Open(&source, false));
  CAudioPlaybackSettings settings;
  settings.streamId = streamId;
  settings.substreamId = substreamId;
  // The playback thread seeks the reader before it starts the renderer.
  renderer.GetReader().Seek(0);
  EXPECT_TRUE(renderer.Start(48000, CAudioRenderer::kStartDecode | CAudioRenderer::kStartReapply, &settings));
  std::vector<std::int16_t> pcm;
  std::int16_t* block = nullptr;
  bool more = true;
  for (int i = 0; i < 2000 && (more = renderer.Read(&block, 8192)); ++i) pcm.insert(pcm.end(), block, block + 2 * 8192);
  if (ended) *ended = !more;
  return pcm;
}

// Frames decoded one after another, as a player without a clock would.
std::vector<std::int16_t> DecodeDirectly(const std::vector<std::vector<std::uint8_t>>& frames, bool ac3) {
  std::vector<std::int16_t> pcm;
  CAc3FrameDecoder a52;
  CMpegAudioFrameDecoder mpeg;
  a52.Open();
  mpeg.Open();
  std::int16_t buffer[2 * 1536];
  for (const auto& f : frames) {
    std::fill(buffer, buffer + 2 * 1536, std::int16_t(0));
    const int samples = ac3 ? (a52.Decode(f.data(), int(f.size()), buffer), 1536) : mpeg.Decode(f.data(), int(f.size()), buffer);
    pcm.insert(pcm.end(), buffer, buffer + 2 * samples);
  }
  return pcm;
}

// Where the reference starts in ours, when all of it follows there sample for sample; -1 otherwise.
long FindExactly(const std::vector<std::int16_t>& ours, const std::vector<std::int16_t>& reference) {
  if (reference.empty() || ours.size() < reference.size()) return -1;
  for (std::size_t start = 0; start + reference.size() <= ours.size(); start += 2)
    if (std::equal(reference.begin(), reference.end(), ours.begin() + std::ptrdiff_t(start))) return long(start);
  return -1;
}

// The longest run of zero stereo samples between the first and the last sound: its length and
// where it starts (in stereo samples).
struct CSilence {
  long length = 0;
  long start = -1;
};
CSilence LongestInnerSilence(const std::vector<std::int16_t>& pcm) {
  std::size_t first = 0, last = pcm.size();
  while (first < pcm.size() && pcm[first] == 0) ++first;
  while (last > first && pcm[last - 1] == 0) --last;
  CSilence longest;
  long run = 0;
  for (std::size_t i = first & ~std::size_t(1); i + 1 < last; i += 2) {
    run = pcm[i] == 0 && pcm[i + 1] == 0 ? run + 1 : 0;
    if (run > longest.length) longest = {run, long(i / 2) - run + 1};
  }
  return longest;
}

constexpr std::int64_t kLead = 9000;  // presentation 100 ms after the pack's clock (90 kHz)

struct CLayoutCase {
  const char* name;
  bool ac3;
  int missingFrame;         // -1 none
  bool missingNextHasTime;  // the frame after the missing one carries its time
  std::int64_t jumpAfter;   // frame after which every clock and time jumps by 5 s; -1 none
};

std::vector<std::uint8_t> BuildStream(const std::vector<std::vector<std::uint8_t>>& frames, const CLayoutCase& c,
                                      int frameTicks) {
  std::vector<std::uint8_t> stream;
  std::int64_t jump = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (int(i) == c.missingFrame) continue;
    if (c.jumpAfter >= 0 && std::int64_t(i) == c.jumpAfter + 1) jump = 5 * 90000;
    CAudioPack p;
    p.streamId = c.ac3 ? 0xBD : 0xC0;
    p.clock = 100 + std::int64_t(i) * frameTicks + jump;
    p.presentationTime = p.clock + kLead;
    p.hasTime = !(c.missingFrame >= 0 && int(i) == c.missingFrame + 1 && !c.missingNextHasTime);
    p.payload = frames[i];
    const std::vector<std::uint8_t> pack = audiotest::MakeAudioPack(p);
    stream.insert(stream.end(), pack.begin(), pack.end());
  }
  return stream;
}

TEST(AudioRendererTest, FramesAreLaidOutOnTheClock) {
  const auto ac3 = EncodeFrames("-c:a ac3 -b:a 96k", "ac3", 384);
  const auto mp2 = EncodeFrames("-c:a mp2 -b:a 192k", "mp2", 576);
  ASSERT_GT(ac3.size(), 80u);
  ASSERT_GT(mp2.size(), 100u);
  const CLayoutCase cases[] = {
      {"AC-3 with a time on every frame plays gapless", true, -1, true, -1},
      {"MPEG with a time on every frame plays gapless", false, -1, true, -1},
      {"a forward clock jump of 5 s is closed up", true, -1, true, 40},
  };
  for (const CLayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& frames = c.ac3 ? ac3 : mp2;
    const int samples = c.ac3 ? 1536 : 1152;
    const std::vector<std::uint8_t> stream = BuildStream(frames, c, samples * 90000 / 48000);
    bool ended = false;
    const std::vector<std::int16_t> ours = Render(stream, c.ac3 ? 0xBD : 0xC0, c.ac3 ? 0x80 : 0, &ended);
    const std::vector<std::int16_t> direct = DecodeDirectly(frames, c.ac3);
    EXPECT_TRUE(ended);
    // Every frame, the last ones included, follows the one before without a gap.
    const long start = FindExactly(ours, direct);
    EXPECT_GE(start, 0);
    // The first frame is presented 100 ms after the first pack.
    EXPECT_EQ(start, 2 * 4800);
  }
}

TEST(AudioRendererTest, AMissingFrameLeavesItsLengthOfSilenceWhenTheNextOneHasATime) {
  const auto ac3 = EncodeFrames("-c:a ac3 -b:a 96k", "ac3", 384);
  const auto mp2 = EncodeFrames("-c:a mp2 -b:a 192k", "mp2", 576);
  ASSERT_GT(ac3.size(), 80u);
  // A frame without a time follows on directly; the next frame with a time then goes to its place.
  struct Case {
    CLayoutCase layout;
    long silence;
    long silenceAfterFrames;
  } cases[] = {
      {{"AC-3 frame 30 missing", true, 30, true, -1}, 1536, 30},
      {{"MPEG frame 30 missing", false, 30, true, -1}, 1152, 30},
      {{"AC-3 frame 30 missing, frame 31 without a time", true, 30, false, -1}, 1536, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout.name);
    const auto& frames = c.layout.ac3 ? ac3 : mp2;
    const int samples = c.layout.ac3 ? 1536 : 1152;
    const std::vector<std::uint8_t> stream = BuildStream(frames, c.layout, samples * 90000 / 48000);
    const std::vector<std::int16_t> ours = Render(stream, c.layout.ac3 ? 0xBD : 0xC0, c.layout.ac3 ? 0x80 : 0);
    const CSilence silence = LongestInnerSilence(ours);
    EXPECT_EQ(silence.length, c.silence);
    EXPECT_EQ(silence.start, 4800 + c.silenceAfterFrames * samples);
    // Everything up to the missing frame plays as decoded directly.
    const std::vector<std::vector<std::uint8_t>> before(frames.begin(), frames.begin() + 30);
    EXPECT_EQ(FindExactly(ours, DecodeDirectly(before, c.layout.ac3)), 2 * 4800);
  }
}

TEST(AudioRendererTest, LayerOneFramesTakeTheirOwnLength) {
  audiotest::CLayerOneFrameMaker maker(7);
  std::vector<std::vector<std::uint8_t>> frames;
  for (int i = 0; i < 200; ++i) frames.push_back(maker.Make(0, 0));
  const CLayoutCase layout = {"layer I", false, -1, true, -1};
  const std::vector<std::uint8_t> stream = BuildStream(frames, layout, 384 * 90000 / 48000);
  const std::vector<std::int16_t> ours = Render(stream, 0xC0, 0);
  const std::vector<std::int16_t> direct = DecodeDirectly(frames, false);
  ASSERT_EQ(direct.size(), 200u * 384 * 2);
  EXPECT_EQ(FindExactly(ours, direct), 2 * 4800);
}

TEST(AudioRendererTest, OnlyAc3AndMpegAudioStart) {
  struct Case {
    const char* name;
    std::uint8_t streamId, substreamId;
    bool starts;
  } cases[] = {
      {"AC-3 0x80", 0xBD, 0x80, true},   {"AC-3 0x87", 0xBD, 0x87, true}, {"DTS 0x88", 0xBD, 0x88, false},
      {"LPCM 0xA0", 0xBD, 0xA0, false},  {"MPEG 0xC0", 0xC0, 0, true},    {"MPEG 0xDF", 0xDF, 0, true},
      {"sub-picture 0x20", 0xBD, 0x20, false}, {"video", 0xE0, 0, false},
  };
  const std::vector<std::uint8_t> stream = audiotest::MakeAudioPack(CAudioPack{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMemoryByteStream source(stream.data(), stream.size());
    CAudioRenderer renderer;
    ASSERT_TRUE(renderer.Open(&source, false));
    CAudioPlaybackSettings settings;
    settings.streamId = c.streamId;
    settings.substreamId = c.substreamId;
    EXPECT_EQ(renderer.Start(48000, CAudioRenderer::kStartDecode, &settings), c.starts);
    EXPECT_FALSE(renderer.Start(48000, CAudioRenderer::kStartReapply, &settings));
  }
  CAudioRenderer renderer;
  EXPECT_FALSE(renderer.Open(nullptr, false));
}

// The test discs' audio through the renderer equals the elementary stream decoded frame by frame.
struct CDiscCase {
  const char* name;
  const char* vob;        // under the fixtures folder, or empty for one ffmpeg makes
  const char* makeVob;    // ffmpeg arguments for a VOB of audio only
  const char* extract;    // ffmpeg output format of the elementary stream
  std::uint8_t streamId, substreamId;
};

TEST(AudioRendererTest, CellsPlayLikeTheirElementaryStreams) {
  const CDiscCase cases[] = {
      {"pal_simple title, AC-3 stereo", "pal_simple/VIDEO_TS/VTS_01_1.VOB", "", "ac3", 0xBD, 0x80},
      {"pal_menus title 3, MP2 only", "pal_menus/VIDEO_TS/VTS_02_1.VOB", "", "mp2", 0xC0, 0},
      {"AC-3 mono", "", "-ac 1 -c:a ac3 -b:a 64k", "ac3", 0xBD, 0x80},
      {"AC-3 5.1", "", "-ac 6 -c:a ac3 -b:a 448k", "ac3", 0xBD, 0x80},
  };
  for (const CDiscCase& c : cases) {
    SCOPED_TRACE(c.name);
    CScratchFolder folder;
    std::string vob = folder.File("audio.vob");
    if (*c.vob) {
      vob = (testsupport::FixturesDir() / c.vob).string();
    } else {
      ASSERT_TRUE(audiotest::RunFfmpeg("-f lavfi -i \"aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*660*t)|0.2*sin(2*PI*880*t)|"
                                       "0.1*sin(2*PI*110*t)|0.2*sin(2*PI*990*t)|0.2*sin(2*PI*1320*t):s=48000:d=3\" " +
                                       std::string(c.makeVob) + " -f vob " + vob));
    }
    const std::string elementary = folder.File("audio.es");
    ASSERT_TRUE(audiotest::RunFfmpeg("-i " + vob + " -map 0:a:0 -c copy -f " + c.extract + " " + elementary));
    const std::vector<std::uint8_t> es = audiotest::ReadBytes(elementary);
    CDecodedAudio direct;
    ASSERT_TRUE(DecodeAudioData(es.data(), es.size(), direct));
    const std::vector<std::int16_t> reference =
        direct.channels == 2 ? direct.samples : std::vector<std::int16_t>();  // the MP2 tracks are stereo
    ASSERT_FALSE(reference.empty());
    const std::vector<std::int16_t> ours = Render(audiotest::ReadBytes(vob), c.streamId, c.substreamId);
    EXPECT_GE(FindExactly(ours, reference), 0);
  }
}

}  // namespace
