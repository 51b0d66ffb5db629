// The "SubPicture Tracks" and "Audio Tracks" panes of a domain view on the test discs: streams and
// sizes while the scans run and after the exact search, the edits of the attribute records with the
// control entries of the PGCs, and the stream-attribute clipboard.
#include "DvdGui/structure/TracksView.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/structure/AudioTracksView.h"
#include "DvdGui/structure/SubpictureTracksView.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// Each row as "name|size|info", children indented by two spaces.
std::vector<std::string> Rows(const CTracksView& view) {
  std::vector<std::string> rows;
  for (CTreeListItem* track = view.GetList()->GetFirstItem(); track; track = track->GetNextSibling()) {
    rows.push_back(std::string(track->GetText(0)) + "|" + track->GetText(1) + "|" + track->GetText(2));
    for (CTreeListItem* s = track->GetFirstChild(); s; s = s->GetNextSibling())
      rows.push_back("  " + std::string(s->GetText(0)) + "|" + s->GetText(1) + "|" + s->GetText(2));
  }
  return rows;
}

bool AnyEstimate(const CTracksView& view) {
  for (const std::string& row : Rows(view))
    if (row.find("(est)") != std::string::npos) return true;
  return false;
}

std::map<std::string, bool> MenuItems(CTracksView& view, CTreeListItem* current) {
  std::unique_ptr<QMenu> menu = view.BuildContextMenu(current);
  std::map<std::string, bool> items;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) items[action->text().section('\t', 0, 0).toStdString()] = action->isEnabled();
  return items;
}

class Labels : public CCallback<CDvdChange*> {
public:
  std::int64_t Invoke(CDvdChange* change) override {
    if (change->kind == CHANGE_BEGIN) texts.push_back(change->label);
    return 0;
  }
  std::vector<std::string> texts;
};

TEST(TracksViewScanTest, EstimatesUntilTheScansCountedEveryStream) {
  // A disc no other test here opens, imported while its scans wait for the end of a hold.
  if (!testsupport::DiscPresent("ntsc_menus")) GTEST_SKIP() << "ntsc_menus was not built";
  CVobData::CreateStockMaterial();
  QWidget host;
  CSubpictureTracksView subpictures;
  CAudioTracksView audio;
  ASSERT_TRUE(subpictures.Create("SubPicture Tracks", 1072, &host, nullptr));
  ASSERT_TRUE(audio.Create("Audio Tracks", 1071, &host, nullptr));
  auto Track = [](CTracksView& view, std::uint32_t t) { return view.GetList()->FindItemByData(t, nullptr); };
  CDvd held;
  std::unique_ptr<CVobDataScheduler::CHold> hold = std::make_unique<CVobDataScheduler::CHold>();
  CMessageSink sink;
  ASSERT_TRUE(held.ImportFolder(sink, testsupport::DiscDir("ntsc_menus").string(), nullptr));
  CAngleBlockList* blocks = &held.GetVts(0)->GetTitleBlocks();
  ASSERT_EQ(blocks->GetStreamSet().GetAudioCount(), 2u);
  ASSERT_EQ(blocks->GetStreamSet().GetSubpictureCount(), 2u);
  ASSERT_FALSE(blocks->IsPreliminaryScanDone());
  subpictures.SetBlocks(blocks, nullptr);
  audio.SetBlocks(blocks, nullptr);
  const std::vector<std::string> rows = Rows(subpictures);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, rows[0].find('|')), " Track 0 ");
  EXPECT_EQ(rows[1].substr(0, rows[1].find('|')), "   Stream 0 ");
  EXPECT_NE(rows[1].find("|     0xBD:0x20"), std::string::npos) << rows[1];
  // During the preliminary scan: estimates, the spinning mark, the 200 ms refresh, the search item
  // telling that the scan runs.
  EXPECT_TRUE(AnyEstimate(subpictures)) << rows[1];
  EXPECT_TRUE(AnyEstimate(audio));
  EXPECT_TRUE(subpictures.IsRefreshTimerActive());
  EXPECT_NE(Track(subpictures, 0)->GetState() & TLIS_SHOWIMAGE, 0u);
  std::map<std::string, bool> items = MenuItems(subpictures, nullptr);
  ASSERT_EQ(items.count("&Preliminary search"), 1u);
  EXPECT_FALSE(items["&Preliminary search"]);

  // The scans run: the sizes become exact, the pane falls back to its watch timer.
  hold.reset();
  EXPECT_TRUE(QTest::qWaitFor([&] { return subpictures.IsWatchTimerActive() && audio.IsWatchTimerActive(); }, 120000));
  EXPECT_FALSE(AnyEstimate(subpictures));
  EXPECT_FALSE(AnyEstimate(audio));
  EXPECT_EQ(Track(subpictures, 0)->GetState() & TLIS_SHOWIMAGE, 0u);

  // The exact search counts every VOBU; once every size is exact the scans are stopped.
  subpictures.OnCommand(CSubpictureTracksView::ID_DISABLE + CTracksView::kSearch);
  // (The scan thread takes the command in its own time; each refresh stops a scan with nothing left.)
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        subpictures.RefreshSizes();
        return !blocks->IsExactScanRunning();
      },
      120000));
  EXPECT_FALSE(AnyEstimate(subpictures));
  items = MenuItems(subpictures, nullptr);
  ASSERT_EQ(items.count("&Find exact stream sizes"), 1u);
  EXPECT_FALSE(items["&Find exact stream sizes"]) << "nothing left to find";
  subpictures.SetBlocks(nullptr, nullptr);
  audio.SetBlocks(nullptr, nullptr);
  EXPECT_TRUE(cmdedittest::WaitForDiscScans(held));
}

class TracksViewTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
    CMessageSink sink;
    ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
    ASSERT_TRUE(cmdedittest::WaitForDiscScans(dvd));
    titles = &dvd.GetVts(0)->GetTitleBlocks();
    dvd.SetChangeListener(&labels);
    ASSERT_TRUE(subpictures.Create("SubPicture Tracks", 1072, &host, nullptr));
    ASSERT_TRUE(audio.Create("Audio Tracks", 1071, &host, nullptr));
  }
  void TearDown() override {
    subpictures.SetBlocks(nullptr, nullptr);
    audio.SetBlocks(nullptr, nullptr);
  }
  CTreeListItem* Track(CTracksView& view, std::uint32_t t) {
    return view.GetList()->FindItemByData(t, nullptr);
  }

  // The track dialogs keep their places in the settings: a sandbox of the test's own, not the user's.
  testsupport::SettingsSandbox settings;
  CDvd dvd;
  CAngleBlockList* titles = nullptr;
  Labels labels;
  QWidget host;
  CSubpictureTracksView subpictures;
  CAudioTracksView audio;
};

TEST_F(TracksViewTest, ADomainWithoutBlocks) {
  CAngleBlockList& menus = dvd.GetVts(1)->GetMenuBlocks();
  ASSERT_EQ(menus.GetBlockCount(), 0u);
  menus.GetStreamSet().SetSubpictureCount(1, true);
  subpictures.SetBlocks(&menus, nullptr);
  EXPECT_EQ(Rows(subpictures), (std::vector<std::string>{" Track 0 |0.00 Mb|"}));
  EXPECT_TRUE(subpictures.IsWatchTimerActive());
  EXPECT_FALSE(subpictures.IsRefreshTimerActive());
  EXPECT_FALSE(MenuItems(subpictures, nullptr)["&Find exact stream sizes"]);
  EXPECT_EQ(Track(subpictures, 0)->GetState() & TLIS_SHOWIMAGE, 0u) << "no busy mark";
}

TEST_F(TracksViewTest, WideStreamsOfTheModesTheVideoPermits) {
  CDvd wide;
  CMessageSink sink;
  if (!testsupport::DiscPresent("pal_wide")) GTEST_SKIP();
  ASSERT_TRUE(wide.ImportFolder(sink, testsupport::DiscDir("pal_wide").string(), nullptr));
  CAngleBlockList& blocks = wide.GetVts(0)->GetTitleBlocks();
  auto streamsOf = [&] {
    std::vector<std::string> names;
    for (const std::string& row : Rows(subpictures))
      if (row.rfind("  ", 0) == 0) names.push_back(row.substr(2, row.find('|') - 2));
    return names;
  };
  subpictures.SetBlocks(&blocks, nullptr);
  EXPECT_EQ(streamsOf(), (std::vector<std::string>{" Stream 0 ", " Stream 1 ", " Stream 2 "}));
  blocks.GetStreamSet().m_video.m_bytes[0] |= 0x01;  // letterbox not permitted
  subpictures.SetBlocks(&blocks, nullptr);
  EXPECT_EQ(streamsOf(), (std::vector<std::string>{" Stream 0 ", " Stream 2 "}));
  subpictures.SetBlocks(nullptr, nullptr);
}

// The owner's side of the selection notices.
class Owner : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    const auto* notice = reinterpret_cast<const CTracksViewNotify*>(header);
    if (header->code == TLN_SELCHANGED) values.emplace_back(notice->first, notice->second);
    return 0;
  }
  std::vector<std::pair<int, int>> values;
};

TEST_F(TracksViewTest, OnlyStreamRowsArePreviewed) {
  Owner owner;
  CSubpictureTracksView sp;
  CAudioTracksView au;
  ASSERT_TRUE(sp.Create("SubPicture Tracks", 1072, &owner, &owner));
  ASSERT_TRUE(au.Create("Audio Tracks", 1071, &owner, &owner));
  sp.SetBlocks(titles, nullptr);
  au.SetBlocks(titles, nullptr);
  for (CTracksView* view : {static_cast<CTracksView*>(&sp), static_cast<CTracksView*>(&au)}) {
    CTreeListItem* track = Track(*view, 0);
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->GetFirstChild(), nullptr);
    view->GetList()->SelectItem(track->GetFirstChild(), 0, false, false);
    view->GetList()->SelectItem(track, 0, false, false);
  }
  // Sub-picture: track, then stream; audio: the ids of an AC-3 stream 0 (0xBD, 0x80), then track.
  const int stream = static_cast<int>(Track(sp, 0)->GetFirstChild()->m_data);
  EXPECT_EQ(owner.values, (std::vector<std::pair<int, int>>{{0, stream}, {0xBD | (0x80 << 8), 0}}));
  sp.SetBlocks(nullptr, nullptr);
  au.SetBlocks(nullptr, nullptr);
}

TEST_F(TracksViewTest, RecordEditsAndTheControlEntriesOfThePgcs) {
  CStreamSet& streams = titles->GetStreamSet();
  CPgcList& pgcs = dvd.GetVts(0)->GetPgcs();
  // Five tracks, 2 to 4 enabled in every PGC.
  streams.SetSubpictureCount(5, false);
  for (std::uint32_t p = 0; p < pgcs.GetCount(); ++p)
    for (std::uint32_t t = 2; t < 5; ++t) pgcs.GetPgc(p)->SetSubpictureControl(t, CSubpictureControl{{1, 0, 0, 0}, 1});
  subpictures.SetBlocks(titles, nullptr);
  labels.texts.clear();

  // A track nobody uses has no streams and a size of nothing.
  streams.SetSubpictureCount(6, false);
  subpictures.SetBlocks(titles, nullptr);
  const std::string unused = Rows(subpictures).back();
  EXPECT_TRUE(unused == " Track 5 |0.00 Mb|" || unused == " Track 5 |0 Mb (est)|") << unused;
  streams.SetSubpictureCount(5, false);
  subpictures.SetBlocks(titles, nullptr);

  // Delete from track 2: tracks 2 to 4 go, with their entries in every PGC.
  subpictures.BuildContextMenu(Track(subpictures, 2));
  subpictures.OnCommand(CSubpictureTracksView::ID_DISABLE + CTracksView::kDelete);
  EXPECT_EQ(streams.GetSubpictureCount(), 2u);
  for (std::uint32_t p = 0; p < pgcs.GetCount(); ++p)
    for (std::uint32_t t = 2; t < 5; ++t) EXPECT_EQ(pgcs.GetPgc(p)->Fields().subpictures[t].available, 0) << p << t;
  EXPECT_EQ(labels.texts, (std::vector<std::string>{"delete subpictures track(s)"}));

  // "&Add track" up to 32 sub-picture and 8 audio tracks.
  struct Limit {
    CTracksView* view;
    std::uint32_t limit;
    std::function<void(std::uint32_t)> setCount;
    const char* dialog;
  };
  const Limit limits[] = {
      {&subpictures, 32, [&](std::uint32_t n) { streams.SetSubpictureCount(n, false); }, "Subpicture Track Attributes"},
      {&audio, 8, [&](std::uint32_t n) { streams.SetAudioCount(n, false); }, "Audio Track Attributes"},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.dialog);
    l.setCount(l.limit - 1);
    l.view->SetBlocks(titles, nullptr);
    EXPECT_EQ(l.view->GetTrackLimit(), l.limit);
    EXPECT_TRUE(MenuItems(*l.view, nullptr)["&Add track"]);
    const std::string title = l.dialog;
    QTimer::singleShot(0, [title] {
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle().toStdString(), title);
      static_cast<QDialog*>(dialog)->accept();
    });
    l.view->OnCommand(l.view == &audio ? CAudioTracksView::ID_DISABLE + CTracksView::kAdd
                                       : CSubpictureTracksView::ID_DISABLE + CTracksView::kAdd);
    EXPECT_EQ(l.view->GetList()->GetItemCount() >= static_cast<int>(l.limit), true);
    EXPECT_FALSE(MenuItems(*l.view, nullptr)["&Add track"]);
  }
  EXPECT_EQ(streams.GetSubpictureCount(), 32u);
  EXPECT_EQ(streams.GetAudioCount(), 8u);
  audio.SetBlocks(nullptr, nullptr);
}

TEST_F(TracksViewTest, CopyWhileLockedPasteRefusedThenPasteClearsEntriesBeyondTheNewCount) {
  CStreamSet& streams = titles->GetStreamSet();
  CPgcList& pgcs = dvd.GetVts(0)->GetPgcs();
  // Copy the one-record audio list of title set 2 while the disc is locked.
  CAngleBlockList& other = dvd.GetVts(1)->GetTitleBlocks();
  ASSERT_EQ(other.GetStreamSet().GetAudioCount(), 1u);
  other.GetStreamSet().m_multichannel[0] = 0x5A;
  dvd.SetEditable(false);
  audio.SetBlocks(&other, nullptr);
  EXPECT_TRUE(MenuItems(audio, nullptr)["&Copy tracks info"]);
  QTest::keyClick(audio.GetList(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(g_copiedStreams.HasAudio());
  audio.SetBlocks(titles, nullptr);
  EXPECT_FALSE(MenuItems(audio, nullptr)["&Paste tracks info"]);
  QTest::keyClick(audio.GetList(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(streams.GetAudioCount(), 2u) << "nothing pasted while locked";
  dvd.SetEditable(true);

  // Pasted: one audio record and the multichannel block; track 1's entries go in every PGC; the
  // sub-pictures stay.
  pgcs.GetPgc(0)->SetAudioControl(1, CAudioControl{1, 1});
  const std::uint32_t subpictureCount = streams.GetSubpictureCount();
  labels.texts.clear();
  QTest::keyClick(audio.GetList(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(labels.texts, (std::vector<std::string>{"paste audio tracks info"}));
  EXPECT_EQ(streams.GetAudioCount(), 1u);
  EXPECT_EQ(streams.m_multichannel[0], 0x5A);
  EXPECT_EQ(streams.GetSubpictureCount(), subpictureCount);
  for (std::uint32_t p = 0; p < pgcs.GetCount(); ++p) EXPECT_EQ(pgcs.GetPgc(p)->Fields().audio[1].available, 0) << p;
}

}  // namespace
