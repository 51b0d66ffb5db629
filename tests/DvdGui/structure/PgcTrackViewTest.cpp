// The "SubPicture Tracks" and "Audio Tracks" panes of a PGC view on the test discs: which rows they
// show and how, what a disabled or edited track does to the domain, and which pane a location
// selects in.
#include "DvdGui/structure/PgcTrackView.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/structure/PgcAudioView.h"
#include "DvdGui/structure/PgcSSSelDlg.h"
#include "DvdGui/structure/PgcSubpictureView.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// One row as the pane displays it: the texts of its three columns, the two colour flags and the
// tooltip. The defaulted comparison lets a test check a whole row in one expectation.
struct Row {
  std::string track, streams, info;
  bool grey = false, red = false;
  std::string tip;
  bool operator==(const Row&) const = default;
};

// Used by the test framework to print a row that does not match. The two flags are written side by
// side as digits, so a grey row shows 10 and a red one 01.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "[" << r.track << "|" << r.streams << "|" << r.info << "|" << r.grey << r.red << "|" << r.tip << "]";
}

// Walks the siblings from the first item, so child items are not collected. Colour and tip are
// read from column 0 alone and stand for the whole row.
std::vector<Row> Rows(const CPgcTrackView& view) {
  std::vector<Row> rows;
  for (CTreeListItem* item = view.GetList()->GetFirstItem(); item; item = item->GetNextSibling())
    rows.push_back({item->GetText(0), item->GetText(1), item->GetText(2), item->GetTextColor(0) == 0x808080u,
                    item->GetTextColor(0) == 0x0000C8u, item->GetTip(0)});
  return rows;
}

// Change listener that keeps the label of each change as it begins and ignores the other notices,
// so one user command that opens one change adds one entry to texts.
class Labels : public CCallback<CDvdChange*> {
public:
  std::int64_t Invoke(CDvdChange* change) override {
    if (change->kind == CHANGE_BEGIN) texts.push_back(change->label);
    return 0;
  }
  std::vector<std::string> texts;
};

// Returns null both when the disc is absent and when its import fails; the tests check for null
// before they touch the tree.
std::unique_ptr<CDvd> Import(const char* disc) {
  auto dvd = std::make_unique<CDvd>();
  CMessageSink sink;
  if (!testsupport::DiscPresent(disc) || !dvd->ImportFolder(sink, testsupport::DiscDir(disc).string(), nullptr))
    return nullptr;
  return dvd;
}

TEST(PgcTrackViewTest, RowsOfDefinedUnusedAndUndefinedTracks) {
  auto dvd = Import("pal_menus");
  if (!dvd) GTEST_SKIP() << "pal_menus was not built";
  CPgc* pgc = dvd->GetVts(0)->GetPgcs().GetPgc(0);
  // The expected rows and the number in the tip below rest on the domain defining exactly two
  // sub-picture tracks.
  ASSERT_EQ(pgc->GetDomainBlocks()->GetStreamSet().GetSubpictureCount(), 2u);
  QWidget host;
  CPgcSubpictureView subpictures;
  CPgcAudioView audio;
  ASSERT_TRUE(subpictures.Create("SubPicture Tracks", 1284, &host, nullptr));
  ASSERT_TRUE(audio.Create("Audio Tracks", 1283, &host, nullptr));

  // Track 1 unused, track 5 enabled though the domain defines two.
  pgc->SetSubpictureControl(0, CSubpictureControl{{1, 0, 0, 0}, 1});
  // A default control is a disabled one. Track 1 keeps a row because it is below the domain's
  // count of two, while track 5 gets one only because it is enabled, so the three rows are tracks
  // 0, 1 and 5.
  pgc->SetSubpictureControl(1, CSubpictureControl{});
  pgc->SetSubpictureControl(5, CSubpictureControl{{0, 0, 0, 0}, 1});
  subpictures.SetNode(pgc, nullptr);
  const std::vector<Row> rows = Rows(subpictures);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].track, "0 ");
  EXPECT_EQ(rows[0].streams, "1");
  // The info text is taken from the row itself, so this line checks the other columns, the colour
  // and the empty tip.
  EXPECT_EQ(rows[1], (Row{"1 ", " not used ", rows[1].info, true, false, ""}));
  EXPECT_EQ(rows[2], (Row{"5 ", "0", " n/a", false, true, "There are only 2 sub-picture tracks defined in this domain"}));

  const CStreamSet& streams = pgc->GetDomainBlocks()->GetStreamSet();
  pgc->SetAudioControl(1, CAudioControl{});
  audio.SetNode(pgc, nullptr);
  const std::vector<Row> audioRows = Rows(audio);
  // The disabled track 1 still counts: the pane has a row for each audio track the domain defines.
  ASSERT_EQ(audioRows.size(), streams.GetAudioCount());
  EXPECT_EQ(audioRows[0].streams, " " + std::to_string(pgc->Fields().audio[0].stream) + " ");
  EXPECT_EQ(audioRows[0].info, " English,  AC3 2-ch");
  EXPECT_EQ(audioRows[1].streams, " not used");
  EXPECT_TRUE(audioRows[1].grey);

  // A location of sub-picture track 5 selects its row there, and nothing in the audio pane.
  audio.SetViewState(CListViewState{});
  subpictures.SelectLocation(CFieldRef::OfPgc(pgc, PGC_FIELD_SUBPICTURE, 5));
  audio.SelectLocation(CFieldRef::OfPgc(pgc, PGC_FIELD_SUBPICTURE, 5));
  ASSERT_NE(subpictures.GetList()->GetFirstSelectedItem(), nullptr);
  // The item data is the track number and not the row position: track 5 stands in the third row.
  EXPECT_EQ(subpictures.GetList()->GetFirstSelectedItem()->m_data, 5u);
  EXPECT_EQ(audio.GetList()->GetFirstSelectedItem(), nullptr);
  // The same pane does react to a reference that names an audio field, so the empty selection
  // above comes from the field and not from a pane that ignores locations.
  audio.SelectLocation(CFieldRef::OfPgc(pgc, PGC_FIELD_AUDIO, 1));
  ASSERT_NE(audio.GetList()->GetFirstSelectedItem(), nullptr);
  EXPECT_EQ(audio.GetList()->GetFirstSelectedItem()->m_data, 1u);
}

// One PGC is shown three times while only the video attributes change in memory. Its sub-picture
// control stays as it is, so a different stream text can come only from the permitted display
// modes.
TEST(PgcTrackViewTest, StreamsOfTheDisplayModesTheVideoPermits) {
  auto dvd = Import("pal_wide");
  if (!dvd) GTEST_SKIP() << "pal_wide was not built";
  CPgc* pgc = dvd->GetVts(0)->GetPgcs().GetPgc(0);
  QWidget host;
  CPgcSubpictureView view;
  ASSERT_TRUE(view.Create("SubPicture Tracks", 1284, &host, nullptr));
  view.SetNode(pgc, nullptr);
  EXPECT_EQ(Rows(view).at(0).streams, "0, 1, 2") << "wide, letterbox, pan-scan";
  CStreamSet& streams = pgc->GetDomainBlocks()->GetStreamSet();
  // With this bit set the middle of the three streams drops out, and "0, 1, 2" becomes "0, 2".
  streams.m_video.m_bytes[0] |= 0x01;  // no letterbox
  view.SetNode(pgc, nullptr);
  EXPECT_EQ(Rows(view).at(0).streams, "0, 2");
  // Clearing the low four bits also removes the bit set above. A 4:3 picture has a single mode, so
  // the row names just entry 0 of the control's streams.
  streams.m_video.m_bytes[0] &= 0xF0;  // 4:3
  view.SetNode(pgc, nullptr);
  EXPECT_EQ(Rows(view).at(0).streams, std::to_string(pgc->Fields().subpictures[0].streams[0]));
}

// Stream 0 starts with two users, tracks 0 and 1 of the first PGC. Disabling track 1 leaves one
// user and must not mark the block list; disabling track 0 leaves none and must.
TEST(PgcTrackViewTest, TheDomainIsModifiedOnlyWhenAStreamLosesItsLastUser) {
  auto dvd = Import("pal_menus");
  if (!dvd) GTEST_SKIP() << "pal_menus was not built";
  CPgcList& pgcs = dvd->GetVts(0)->GetPgcs();
  CPgc* pgc = pgcs.GetPgc(0);
  CAngleBlockList* list = pgc->GetDomainBlocks();
  // Only PGC 1 of the domain uses sub-pictures: tracks 0 and 1 both play stream 0.
  for (std::uint32_t p = 0; p < pgcs.GetCount(); ++p)
    for (std::uint32_t t = 0; t < 32; ++t) pgcs.GetPgc(p)->SetSubpictureControl(t, CSubpictureControl{});
  pgc->SetSubpictureControl(0, CSubpictureControl{{0, 0, 0, 0}, 1});
  pgc->SetSubpictureControl(1, CSubpictureControl{{0, 0, 0, 0}, 1});
  list->InvalidateCache();
  Labels labels;
  // Attached after the setup, so the recorded labels come from the view's commands alone.
  dvd->SetChangeListener(&labels);
  QWidget host;
  CPgcSubpictureView view;
  ASSERT_TRUE(view.Create("SubPicture Tracks", 1284, &host, nullptr));
  view.SetNode(pgc, nullptr);

  // Cleared after the setup, so that a set flag further down can only stem from a disable command.
  list->SetFlags(list->GetFlags() & ~NODE_FLAG_MODIFIED);
  // The commands act on the selected row, so the selection has to come before the menu and the
  // handler.
  view.SelectLocation(CFieldRef::OfPgc(pgc, PGC_FIELD_SUBPICTURE, 1));
  view.BuildContextMenu();
  view.OnDisable();
  EXPECT_FALSE(list->GetFlags() & NODE_FLAG_MODIFIED) << "track 0 still plays stream 0";
  EXPECT_EQ(pgc->Fields().subpictures[1].available, 0);

  view.SelectLocation(CFieldRef::OfPgc(pgc, PGC_FIELD_SUBPICTURE, 0));
  view.BuildContextMenu();
  view.OnDisable();
  EXPECT_TRUE(list->GetFlags() & NODE_FLAG_MODIFIED);
  // Both commands open a change with the same label, whether or not the domain ends up modified.
  EXPECT_EQ(labels.texts, (std::vector<std::string>{"disable subpictures track(s)", "disable subpictures track(s)"}));

  // The stream choice is edited in its dialog.
  QTimer::singleShot(0, [] {
    // This runs inside the dialog's own event loop. OnEdit does not return while the dialog is
    // open, so the timer has to be started before that call.
    auto* dialog = dynamic_cast<CPgcSSSelDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Track 0 was disabled above, so one click ticks the box, and accepting the dialog makes the
    // track available again.
    cmdedittest::Control<QCheckBox>(dialog, CPgcSSSelDlg::kEnabled)->click();
    dialog->accept();
  });
  view.BuildContextMenu();
  view.OnEdit();
  EXPECT_EQ(labels.texts.back(), "edit subpicture track");
  EXPECT_EQ(pgc->Fields().subpictures[0].available, 1);
}

}  // namespace
