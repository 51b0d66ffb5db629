// The location pane shows a state as its command, its cell or its notes, and prepares the preview
// with the audio and sub-picture streams the registers choose (sub-picture tracks 16 to 31 included).
#include "DvdGui/debugger/PlaybackLocationDlg.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/CommandListCtrl.h"
#include "navplayer/NavPlayer.h"
#include "tests/DvdGui/debugger/DebuggerTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"

namespace {

// These values go into SetAudio and again into the expected stream ids, so both sides of the
// comparison use the same coding.
constexpr std::uint8_t kAc3 = 0;
constexpr std::uint8_t kMpeg = 2;

// Writes the attribute bytes directly. The coding takes the top three bits of byte 0 and clears
// the lower five, so kMpeg (2) is stored as 0x40. GetAudio's result is dereferenced unchecked, so
// the stream count must be set before this is called.
void SetAudio(CStreamSet& streams, std::uint32_t i, std::uint8_t coding, const char* language, std::uint8_t ext) {
  CAudioAttr& audio = *streams.GetAudio(i);
  audio.m_bytes[0] = static_cast<std::uint8_t>(coding << 5);
  audio.m_bytes[2] = static_cast<std::uint8_t>(language[0]);
  audio.m_bytes[3] = static_cast<std::uint8_t>(language[1]);
  audio.m_bytes[5] = ext;
}

}  // namespace

TEST(PlaybackLocationDlgTest, AudioStreamFromTheRegistersAmongTheAvailableStreams) {
  dbgtest::DebugDisc d;
  CPgc& pgc = *d.title;
  CStreamSet& streams = pgc.GetAngleBlockList()->GetStreamSet();
  streams.SetAudioCount(3, true);
  SetAudio(streams, 0, kAc3, "en", 1);
  SetAudio(streams, 1, kMpeg, "de", 1);
  SetAudio(streams, 2, kAc3, "de", 2);
  // Track i maps to stream i, so the stream numbers expected below can be read as track numbers
  // too.
  for (std::uint8_t i = 0; i < 3; ++i) pgc.Fields().audio[i] = CAudioControl{i, 1};
  struct Case {
    const char* name;
    std::uint16_t sprm1, sprm16, sprm17;
    bool secondAvailable;
    int stream;  // -1: none
    std::uint8_t coding;
  };
  // Register value 15 names no stream, so the language decides: "de" fits streams 1 and 2,
  // extension 2 selects stream 2, and extension 5 fits neither, which leaves the lower one. A
  // register that does name a stream gets no such fallback: 5, or 1 while unavailable, gives none.
  const Case cases[] = {
      {"register names stream 1", 1, 0, 0, true, 1, kMpeg},
      {"no stream chosen, unknown language", 15, 0xFFFF, 0, true, 0, kAc3},
      {"language and extension", 15, 'd' << 8 | 'e', 2, true, 2, kAc3},
      {"language only: the lowest", 15, 'd' << 8 | 'e', 5, true, 1, kMpeg},
      {"an unavailable stream is skipped", 15, 'd' << 8 | 'e', 5, false, 2, kAc3},
      {"register beyond the streams", 5, 0, 0, true, -1, 0},
      {"register names an unavailable stream", 1, 0, 0, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The PGC is shared by all rows, so the flag is set again each time; otherwise a row with
    // stream 1 unavailable would affect the next.
    pgc.Fields().audio[1].available = c.secondAvailable ? 1 : 0;
    CPlayerRegisters registers;
    registers.sprm[SPRM_AUDIO] = c.sprm1;
    registers.sprm[SPRM_AUDIO_LANGUAGE] = c.sprm16;
    registers.sprm[SPRM_AUDIO_EXTENSION] = c.sprm17;
    // The 0xEE fill shows that both outputs are really written as 0 when no stream is found, not
    // just left alone.
    std::uint8_t id = 0xEE, sub = 0xEE;
    CPlaybackLocationDlg::PickAudioStream(registers, pgc, id, sub);
    const auto n = static_cast<std::uint8_t>(c.stream);
    EXPECT_EQ(id, c.stream < 0 ? 0 : AudioPesStreamId(c.coding, n));
    EXPECT_EQ(sub, c.stream < 0 ? 0 : AudioSubstreamId(c.coding, n));
  }
}

// Bit 0x40 of the register turns display on and the low five bits give the track: 0x53 is 0x40 +
// 19. With only four bits, 0x50 would wrongly read as track 0. The first stream number of a
// control serves 4:3, the second wide; 255 means none, since 0 is a valid stream.
TEST(PlaybackLocationDlgTest, SubpictureStreamFromFiveBitsAndTheAspect) {
  dbgtest::DebugDisc d;
  CPgc& pgc = *d.title;
  pgc.GetAngleBlockList()->GetStreamSet().SetSubpictureCount(20, true);
  pgc.Fields().subpictures[1] = CSubpictureControl{{4, 5, 6, 7}, 1};
  pgc.Fields().subpictures[16] = CSubpictureControl{{0, 9, 0, 0}, 1};
  // The stream numbers are filled in although the track is unavailable, so ignoring the flag would
  // give 2 instead of 255.
  pgc.Fields().subpictures[17] = CSubpictureControl{{2, 2, 2, 2}, 0};
  pgc.Fields().subpictures[19] = CSubpictureControl{{3, 8, 0, 0}, 1};
  struct Case {
    const char* name;
    std::uint16_t sprm2;
    bool wide;
    int stream;
  };
  const Case cases[] = {
      {"62: no display flag", 62, false, 255},
      {"0x41: track 1, 4:3", 0x41, false, 4},
      {"0x41: track 1, wide", 0x41, true, 5},
      {"0x50: track 16", 0x50, false, 0},
      {"0x50: track 16, wide", 0x50, true, 9},
      {"0x53: track 19", 0x53, false, 3},
      {"0x51: track 17 not available", 0x51, false, 255},
      {"0x55: track 21 beyond the streams", 0x55, false, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlayerRegisters registers;
    registers.sprm[SPRM_SUBPICTURE] = c.sprm2;
    EXPECT_EQ(CPlaybackLocationDlg::PickSubpictureStream(registers, &pgc, c.wide), c.stream);
  }
  // Display is on here, so the 255 comes from the missing PGC alone.
  CPlayerRegisters shown;
  shown.sprm[SPRM_SUBPICTURE] = 0x41;
  EXPECT_EQ(CPlaybackLocationDlg::PickSubpictureStream(shown, nullptr, false), 255);
}

TEST(PlaybackLocationDlgTest, ShowsCommandsCellOrNotesOfAState) {
  dbgtest::DebugDisc d;
  mediatest::CFakePort port;
  CNavPlayer player;
  player.Start(d.disc.Dvd(), d.disc.settings);
  auto push = [&](std::unique_ptr<CNavPlayerState> state, std::uint16_t mark) {
    state->registers.gprm[0] = mark;
    player.PushState(std::move(state));
  };
  push(d.At(&d.firstPlay->GetPreCommands(), LOC_PRE), 1);
  auto cell = d.At(d.title->GetBlock(0), LOC_CELL);
  cell->registers.sprm[SPRM_ANGLE] = 0;  // read as angle 255: the first angle
  push(std::move(cell), 2);
  push(d.At(d.title, LOC_ENTER), 3);
  auto ended = d.At(nullptr, 0);
  ended->notes = {"Playback ended", "by a test"};
  push(std::move(ended), 4);
  // Start contributes state 0 and the pushes states 1 to 4; the step numbers below rely on this.
  ASSERT_EQ(player.GetStateCount(), 5);

  // The port and player are declared before the pane and so outlive it.
  CPlaybackLocationDlg pane(nullptr, &port);
  pane.ShowStep(1);  // no player yet: nothing
  EXPECT_EQ(pane.GetVisibleView(), static_cast<QWidget*>(pane.GetNotesLabel()));
  EXPECT_EQ(pane.GetNotesText(), "Playback started");
  pane.SetOwner(&player, nullptr);

  pane.ShowStep(1);
  EXPECT_EQ(pane.GetVisibleView(), static_cast<QWidget*>(pane.GetCommandList()));
  EXPECT_EQ(pane.GetCommandList()->GetGroup(), &d.firstPlay->GetPreCommands());
  EXPECT_EQ(pane.GetLocationText(), "  " + player.GetState(1)->location.GetText());
  EXPECT_FALSE(pane.IsPreviewShown());
  EXPECT_TRUE(pane.GetStepButton(LOCATION_FIRST_STEP)->isEnabled());

  pane.ShowStep(2);
  EXPECT_EQ(pane.GetVisibleView(), static_cast<QWidget*>(pane.GetCellView()));
  EXPECT_TRUE(pane.IsPreviewShown());
  EXPECT_EQ(pane.GetCellView()->GetCell(), d.title->GetBlock(0)->GetCell(0));

  // A PGC location changes only the location line.
  pane.ShowStep(3);
  // The cell view is still the one from step 2, so this check depends on the order of the steps.
  EXPECT_EQ(pane.GetVisibleView(), static_cast<QWidget*>(pane.GetCellView()));
  EXPECT_EQ(pane.GetLocationText(), "  " + d.title->GetPath());

  pane.ShowStep(4);
  EXPECT_EQ(pane.GetVisibleView(), static_cast<QWidget*>(pane.GetNotesLabel()));
  EXPECT_EQ(pane.GetNotesText(), "Playback ended\r\nby a test");
  EXPECT_EQ(pane.GetLocationText(), "  undefined");
  EXPECT_FALSE(pane.GetStepButton(LOCATION_NEXT_STEP)->isEnabled());
  EXPECT_FALSE(pane.GetStepButton(LOCATION_LAST_STEP)->isEnabled());
  EXPECT_TRUE(pane.GetStepButton(LOCATION_PREVIOUS_STEP)->isEnabled());

  // The buttons follow the step shown: Previous was enabled at step 4 and goes off here with no
  // call to the player in between.
  pane.ShowStep(0);
  EXPECT_FALSE(pane.GetStepButton(LOCATION_FIRST_STEP)->isEnabled());
  EXPECT_FALSE(pane.GetStepButton(LOCATION_PREVIOUS_STEP)->isEnabled());
  pane.ClosePreview();
  EXPECT_EQ(pane.GetCellView()->GetCell(), nullptr);
  // SetOwner was given a null second argument, so there is nobody to receive the command.
  EXPECT_EQ(pane.SendStepCommand(LOCATION_LAST_STEP), -1) << "no owner";
}
