// The stream edits the views offer: the domain's attribute records (video, audio and sub-picture
// tracks) and a PGC's choice of streams per track. Each is one undo step with the name the history
// shows, on the node whose state the step keeps; a refused edit makes no step and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/edit/StreamOperations.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/edit/FreshDiscTest.h"
#include "tests/support/TestDiscs.h"

namespace {

using Step = dvdtest::ChangeRecorder::Step;

// Runs stream edits on a freshly imported disc and checks both the recorded undo steps and the
// state left in the tree. The accessors lead from the first title set to its title blocks, their
// stream set and the title PGCs, so a case can compare what the domain declares with what the PGCs
// play. The table tests import the disc again for every row, then start a recorder, run the edit
// and compare. Pointers into the tree hold only until the next import, so rows look up their nodes
// through the fixture.
class StreamOperationsTest : public dvdtest::FreshDiscTest {
public:
  // A fresh import of the disc: title set 1's titles have two audio and two sub-picture tracks.
  void SetUp() override {
    ImportFresh("pal_menus");
    // The accessors below dereference dvd, so the counts can be read only once an import has given
    // a disc.
    if (!dvd) return;
    ASSERT_EQ(Streams().GetAudioCount(), 2u);
    ASSERT_EQ(Streams().GetSubpictureCount(), 2u);
  }

  CAngleBlockList& Blocks() { return dvd->GetVts(0)->GetTitleBlocks(); }
  CStreamSet& Streams() { return Blocks().GetStreamSet(); }
  CPgcList& Pgcs() { return dvd->GetVts(0)->GetPgcs(); }
  CPgc& Title(std::uint32_t i) { return *Pgcs().GetPgc(i); }
  // Whether some title PGC plays the track.
  bool AudioPlayed(std::uint32_t track) {
    // Looks at the PGCs' own flags, not the domain's track count: a track can still exist in the
    // domain while no title plays it, which is what the "disable audio track" row expects.
    for (std::uint32_t p = 0; p < Pgcs().GetCount(); ++p)
      if (Title(p).Fields().audio[track].available) return true;
    return false;
  }

};

TEST_F(StreamOperationsTest, EachEditIsOneNamedStepOnItsNode) {
  struct Case {
    const char* name;
    // Edit, node and done are functions of the fixture because the table is built before the rows
    // import their discs; a node pointer stored here would belong to an earlier disc.
    std::function<bool(StreamOperationsTest&)> edit;
    std::function<CDvdNode*(StreamOperationsTest&)> node;
    std::function<bool(StreamOperationsTest&)> done;
  };
  auto streams = [](StreamOperationsTest& t) -> CDvdNode* { return &t.Streams(); };
  auto pgcs = [](StreamOperationsTest& t) -> CDvdNode* { return &t.Pgcs(); };
  auto title = [](StreamOperationsTest& t) -> CDvdNode* { return &t.Title(0); };
  const std::vector<Case> cases = {
      {"edit video attributes",
       [](auto& t) {
         std::uint8_t bytes[2] = {t.Streams().m_video.m_bytes[0], 0x40};
         return EditVideoAttributes(t.Streams(), bytes);
       },
       streams, [](auto& t) { return t.Streams().m_video.m_bytes[1] == 0x40 && t.Streams().IsModified(); }},
      // An NTSC record pasted into a PAL domain: the domain stays PAL.
      {"paste video attributes",
       [](auto& t) {
         // Starting from the domain's own record, only the standard and the second byte differ.
         // The row passes only if the paste succeeds and also reports the other standard;
         // afterwards the standard must still be 1 (PAL) while 0x48 has come across.
         CVideoAttr ntsc = t.Streams().m_video;
         ntsc.SetStandard(0);
         ntsc.m_bytes[1] = 0x48;
         bool otherStandard = false;
         return PasteVideoAttributes(t.Streams(), ntsc, otherStandard) && otherStandard;
       },
       streams,
       [](auto& t) { return t.Streams().m_video.GetStandard() == 1 && t.Streams().m_video.m_bytes[1] == 0x48; }},
      {"disable audio track", [](auto& t) { return DisableDomainTrack(t.Blocks(), TrackKind::kAudio, 1); }, pgcs,
       [](auto& t) { return !t.AudioPlayed(1) && t.Streams().GetAudioCount() == 2; }},
      {"delete audio track(s)", [](auto& t) { return DeleteDomainTracksFrom(t.Blocks(), TrackKind::kAudio, 0); }, pgcs,
       [](auto& t) { return t.Streams().GetAudioCount() == 0 && !t.AudioPlayed(0) && !t.AudioPlayed(1); }},
      {"delete subpictures track(s)",
       [](auto& t) { return DeleteDomainTracksFrom(t.Blocks(), TrackKind::kSubpicture, 1); }, pgcs,
       [](auto& t) { return t.Streams().GetSubpictureCount() == 1; }},
      {"add subpictures track",
       [](auto& t) {
         // The domain starts with two sub-picture tracks, so the new one is the third, at index 2,
         // and its language letters sit in bytes 2 and 3 of the record.
         return AddDomainTrack(t.Blocks(), TrackKind::kSubpicture, {1, 0, 'd', 'e', 0, 0});
       },
       streams,
       [](auto& t) {
         return t.Streams().GetSubpictureCount() == 3 && t.Streams().GetSubpicture(2)->m_bytes[2] == 'd';
       }},
      {"edit audio track",
       [](auto& t) {
         // The whole eight-byte record is copied first, so the edit changes nothing but the two
         // language letters.
         std::vector<std::uint8_t> record(t.Streams().GetAudio(0)->m_bytes, t.Streams().GetAudio(0)->m_bytes + 8);
         record[2] = 'f';
         record[3] = 'r';
         return EditDomainTrack(t.Blocks(), TrackKind::kAudio, 0, record);
       },
       streams, [](auto& t) { return t.Streams().GetAudio(0)->m_bytes[3] == 'r'; }},
      // One copied audio track into a domain of two: the PGCs no longer play the second.
      {"paste audio tracks info",
       [](auto& t) {
         // The count is cut on a copy, so the domain itself keeps two tracks until the paste. The
         // clipboard is global and keeps this audio record after the row ends.
         CStreamSet one(t.Streams());
         one.SetAudioCount(1, false);
         g_copiedStreams.CopyAudio(one);
         return PasteDomainTracks(t.Blocks(), TrackKind::kAudio);
       },
       streams, [](auto& t) { return t.Streams().GetAudioCount() == 1 && !t.AudioPlayed(1); }},
      {"disable audio track(s)", [](auto& t) { return DisablePgcAudioTracks(t.Title(0), {0, 1}); }, title,
       [](auto& t) {
         return !t.Title(0).Fields().audio[0].available && !t.Title(0).Fields().audio[1].available &&
                t.Title(0).IsModified();
       }},
      {"edit audio track", [](auto& t) { return EditPgcAudioTrack(t.Title(0), 1, {1, 1}); }, title,
       [](auto& t) { return t.Title(0).Fields().audio[1].stream == 1; }},
      {"disable subpictures track(s)", [](auto& t) { return DisablePgcSubpictureTracks(t.Title(0), {1}); }, title,
       [](auto& t) { return !t.Title(0).Fields().subpictures[1].available; }},
      {"edit subpicture track", [](auto& t) { return EditPgcSubpictureTrack(t.Title(0), 0, {{3, 3, 3, 3}, 1}); },
       title, [](auto& t) { return t.Title(0).Fields().subpictures[0].streams[0] == 3; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // An ASSERT that fails inside SetUp returns only from SetUp, so the row has to stop here
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    CDvdNode* node = c.node(*this);
    // Created after the import, so that only what the edit does is recorded.
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(c.edit(*this));
    // The whole list is compared, so a second step fails the row just as a wrong name, node or
    // place does. The path is read after the edit, which means the node must outlive it.
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{c.name, node, node->GetPath()}}));
    EXPECT_TRUE(c.done(*this));
  }
}

// A PGC that stops playing the last user of a stream changes what the domain's material carries:
// the blocks are marked modified; a track another PGC still plays leaves them alone.
TEST_F(StreamOperationsTest, DisablingTheLastUserOfAStreamMarksTheDomainModified) {
  // Both titles must play track 0 at the start; otherwise the first disable below could already
  // remove its last user.
  ASSERT_TRUE(Title(0).Fields().audio[0].available && Title(1).Fields().audio[0].available);
  // Clears any earlier mark, so that the flag read below comes from the disables alone.
  Blocks().ClearModified();
  // Title 1 still plays track 0 after this, so the blocks stay unmarked; the second disable leaves
  // it with no user.
  ASSERT_TRUE(DisablePgcAudioTracks(Title(0), {0}));
  EXPECT_FALSE(Blocks().IsModified());
  ASSERT_TRUE(DisablePgcAudioTracks(Title(1), {0}));
  EXPECT_TRUE(Blocks().IsModified());
}

TEST_F(StreamOperationsTest, RefusedEditsMakeNoStepAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<bool(StreamOperationsTest&)> edit;
  };
  const std::vector<Case> cases = {
      {"a track beyond the domain's",
       [](auto& t) {
         // Valid indexes are 0 and 1, so 2 is the first one past the end. With || the second call
         // runs only when the first was refused, and either one succeeding fails the row.
         return DeleteDomainTracksFrom(t.Blocks(), TrackKind::kAudio, 2) ||
                EditDomainTrack(t.Blocks(), TrackKind::kSubpicture, 5, {});
       }},
      {"an audio track beyond the eighth",
       [](auto& t) {
         // Raises the count on the stream set directly, from two up to the limit, so the add that
         // follows meets a full domain. This must leave the recorder empty too.
         for (std::uint32_t n = t.Streams().GetAudioCount(); n < kMaxAudioStreams; ++n)
           t.Streams().SetAudioCount(n + 1, false);
         t.dvd->ClearModified();
         return AddDomainTrack(t.Blocks(), TrackKind::kAudio, std::vector<std::uint8_t>(8));
       }},
      // No test here copies sub-picture records (the copy flags are never cleared).
      {"nothing copied", [](auto& t) { return PasteDomainTracks(t.Blocks(), TrackKind::kSubpicture); }},
      {"a disc in a debug run",
       [](auto& t) {
         // Set on this row's own disc; the next row's import replaces it.
         t.dvd->SetEditable(false);
         const std::uint8_t bytes[2] = {};
         return EditVideoAttributes(t.Streams(), bytes) || DisableDomainTrack(t.Blocks(), TrackKind::kAudio, 0) ||
                DisablePgcAudioTracks(t.Title(0), {0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // Values kept for comparison after the refusal. The audio count is not among them, since the
    // row for the audio limit raises it itself; instead, track 0 must still be played.
    const std::uint8_t video = Streams().m_video.m_bytes[1];
    const std::uint32_t subpictures = Streams().GetSubpictureCount();
    dvdtest::ChangeRecorder recorder(*dvd);
    EXPECT_FALSE(c.edit(*this));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(Streams().m_video.m_bytes[1], video);
    EXPECT_EQ(Streams().GetSubpictureCount(), subpictures);
    EXPECT_TRUE(AudioPlayed(0));
  }
}

}  // namespace
