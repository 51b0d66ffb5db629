// The preview player on real material, without a window and with a sound device that takes the
// sound at once: a test disc's cell plays to its end with one event per frame, and a stream of
// white flashes with beeps at the same instants (made by ffmpeg) shows each flash at the time its
// beep is heard, playing from the start and from a sought position.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "media/MemoryByteStream.h"
#include "media/PreviewPlayer.h"
#include "tests/media/PlayerTestSupport.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace {

using playertest::CRecordedEvent;
using playertest::CRecordingSink;
using playertest::CRecordingWaveOutput;

// ffprobe's count of the video frames of a file.
int FfprobeFrameCount(const std::filesystem::path& file) {
  std::string output;
  const std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '" + file.string() + "'";
  if (testsupport::RunCommand(command, &output) != 0) return -1;
  return std::atoi(output.c_str());
}

TEST(PreviewPlayerDisc, CellPlaysToItsEndWithOneEventPerFrame) {
  const std::optional<testsupport::DiscDomain> domain = testsupport::FindDomain("pal_simple", 1, false);
  if (!domain) GTEST_SKIP() << "no test discs";
  testsupport::DomainTables tables;
  ASSERT_TRUE(testsupport::ReadTables(*domain, domain->videoTs, tables));
  ASSERT_GE(tables.cells.GetCount(), 2u);
  // The first cell's sectors, as the cell view hands them to the player.
  const CCellAddress& cell = *tables.cells[0];
  const std::vector<std::uint8_t> all = domain->VobBytes();
  ASSERT_LE((std::size_t(cell.m_lastSector) + 1) * 2048, all.size());
  const std::vector<std::uint8_t> bytes(all.begin() + std::size_t(cell.m_firstSector) * 2048,
                                        all.begin() + (std::size_t(cell.m_lastSector) + 1) * 2048);
  testsupport::TempDir temp;
  testsupport::WriteFileBytes(temp / "cell.vob", bytes);
  const int frames = FfprobeFrameCount(temp / "cell.vob");
  ASSERT_GT(frames, 10);

  CRecordingWaveOutput wave;
  CPreviewPlayer player;
  CMemoryByteStream source(bytes);
  CRecordingSink sink;
  const std::uint8_t palette[64] = {};
  ASSERT_TRUE(player.Open(&source, false, palette, &sink));
  EXPECT_EQ(player.GetFrameWidth(), 720u);
  EXPECT_EQ(player.GetFrameHeight(), 576u);
  player.SelectAudioStream(0xBD, 0x80);
  player.Play();
  ASSERT_TRUE(sink.WaitForCode(kPlayerEventStopped));
  std::vector<std::int32_t> expected{kPlayerEventAudioChanged, kPlayerEventStarted};
  expected.insert(expected.end(), frames, kPlayerEventFrame);
  expected.push_back(kPlayerEventEndOfStream);
  expected.push_back(kPlayerEventStopped);
  EXPECT_EQ(sink.Codes(), expected);
  EXPECT_FALSE(wave.Samples().empty()) << "the AC-3 track was played";
  player.Close();
  EXPECT_EQ(sink.Codes().back(), kPlayerEventClosed);
}

// Where the flashes (a white frame) and the beeps begin, in ticks of 0.1 ms on the playback clock.
std::vector<std::int64_t> FlashTimes(const std::vector<CRecordedEvent>& events) {
  std::vector<std::int64_t> times;
  bool white = false;
  for (const CRecordedEvent& e : events) {
    if (e.code != kPlayerEventFrame) continue;
    const bool now = e.meanLuma > 128;
    if (now && !white) times.push_back(static_cast<std::int64_t>(e.frameTime / 2700));
    white = now;
  }
  return times;
}

std::vector<std::int64_t> BeepTimes(const std::vector<std::int16_t>& stereo) {
  std::vector<std::int64_t> times;
  std::size_t quietSince = 0;
  bool sounding = false;
  for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
    const bool loud = std::abs(int(stereo[2 * i])) > 8000;
    if (loud && !sounding) times.push_back(static_cast<std::int64_t>(i * 10000 / 48000));
    if (loud) {
      sounding = true;
      quietSince = i;
    } else if (sounding && i - quietSince > 48 * 20) {
      sounding = false;  // 20 ms of quiet end a beep
    }
  }
  return times;
}

TEST(PreviewPlayerDisc, FlashesAreShownWhenTheirBeepsAreHeard) {
  testsupport::TempDir temp;
  const std::filesystem::path file = temp / "flash.mpg";
  // White frames at 1.00 s and 2.20 s, 40 ms beeps of 1 kHz at the same instants (352 x 288, a
  // DVD size that decodes fast).
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i \"color=c=black:s=352x288:r=25:d=3,"
      "drawbox=x=0:y=0:w=iw:h=ih:c=white:t=fill:enable='between(t,0.99,1.01)+between(t,2.19,2.21)'\" "
      "-f lavfi -i \"aevalsrc='0.8*sin(2*PI*1000*t)*(between(t,1,1.04)+between(t,2.2,2.24))':s=48000:d=3\" "
      "-target pal-dvd -s 352x288 -aspect 4:3 -b:v 1000k -g 12 -bf 2 -sc_threshold 1000000000 "
      "-flags +cgop+bitexact -fflags +bitexact -threads 1 -c:a ac3 -b:a 192k -ac 2 -ar 48000 '" +
      file.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(command), 0) << command;
  const std::vector<std::uint8_t> bytes = testsupport::ReadFileBytes(file);

  struct Case {
    const char* name;
    double seekFraction;  // of the file, 0: play from the start
    std::size_t flashes;  // flashes after that point
  };
  const Case cases[] = {
      {"from the start", 0, 2},
      {"from a position sought between the flashes", 0.55, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingWaveOutput wave;
    CPreviewPlayer player;
    CMemoryByteStream source(bytes);
    CRecordingSink sink;
    const std::uint8_t palette[64] = {};
    ASSERT_TRUE(player.Open(&source, false, palette, &sink));
    player.SelectAudioStream(0xBD, 0x80);
    if (c.seekFraction > 0) {
      player.Seek(static_cast<std::int64_t>(double(bytes.size()) * c.seekFraction) / 2048 * 2048);
      ASSERT_TRUE(sink.WaitForCode(kPlayerEventFrame));
    }
    wave.ClearSamples();
    sink.Clear();
    player.Play();
    ASSERT_TRUE(sink.WaitForCode(kPlayerEventStopped));
    player.Close();
    const std::vector<std::int64_t> flashes = FlashTimes(sink.Events());
    const std::vector<std::int64_t> beeps = BeepTimes(wave.Samples());
    ASSERT_EQ(flashes.size(), c.flashes);
    ASSERT_EQ(beeps.size(), c.flashes);
    for (std::size_t i = 0; i < flashes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(double(flashes[i]), double(beeps[i]), 400) << "within 40 ms";
    }
  }
}

}  // namespace
