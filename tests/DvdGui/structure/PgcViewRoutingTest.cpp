// How the panes of the PGC view and the domain view reach each other on the test discs: a row of
// one pane selects in the others without the selection coming back, track rows choose what the
// preview plays, a hidden strip pane decodes nothing, and the whole view comes back after an edit.
#include "DvdGui/structure/PgcView.h"

#include <QApplication>
#include <QDockWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/framework/DockPaneFrame.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/CommandListCtrl.h"
#include "DvdGui/structure/DomainView.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListItem.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/mediaviews/StripTestSupport.h"
#include "tests/DvdGui/structure/DetailsPaneTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

using mediatest::ReadyThumbnails;
using mediatest::SelectedBlocks;
using mediatest::WaitForThumbnails;

// A PGC view that counts the selection notices its panes send it, by pane.
class CountingPgcView : public CPgcView {
public:
  std::intptr_t OnNotify(std::uintptr_t id, NMHDR* header) override {
    if (header && header->code == TLN_SELCHANGED) ++selections[id];
    return CPgcView::OnNotify(id, header);
  }
  std::map<std::uintptr_t, int> selections;
};

int SelectedData(const CTreeListCtrl* list) {
  const CTreeListItem* row = list ? list->GetFirstSelectedItem() : nullptr;
  return row ? static_cast<int>(row->m_data) : -1;
}

// The tab of a frame's tab bars whose text is caption is made current.
bool ShowTab(QMainWindow* frame, const QString& caption) {
  for (QTabBar* tabs : frame->findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isVisible() && tabs->tabText(i) == caption) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        return true;
      }
  return false;
}

TEST(PgcViewRoutingTest, ProgramsAndStripSelectEachOtherWithoutAnEcho) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  testsupport::SettingsSandbox settings;
  std::unique_ptr<CDvd> dvd = mediatest::ImportDisc("pal_menus");
  ASSERT_TRUE(dvd);
  CPgc* pgc = dvd->GetVts(0)->GetPgcs().GetPgc(0);
  ASSERT_GE(pgc->GetBlockCount(), 3u);
  QWidget host;
  host.resize(1000, 700);
  auto* frame = new CDockPaneFrame("ROUTING");
  ASSERT_TRUE(frame->Create(&host));
  frame->setGeometry(host.rect());
  CountingPgcView view;
  ASSERT_TRUE(view.Create("", 0x50000000, QRect(0, 0, 600, 400), frame, 3225, frame));
  frame->SetContentWindow(&view);
  ASSERT_TRUE(frame->LoadLayout());
  host.show();
  view.SetNode(pgc, nullptr);
  CAngleBlockListExView* strip = view.GetStrip();
  CTreeListCtrl* programs = view.GetProgramsView()->GetList();
  CCellView* cells = view.GetBlockView()->GetCellView();

  // A Programs row: the strip selects that block and the block view shows it, one notice in all.
  view.selections.clear();
  programs->SelectItem(programs->FindItemByData(2, nullptr), 0, false, false);
  EXPECT_EQ(view.selections, (std::map<std::uintptr_t, int>{{1282, 1}}));
  EXPECT_EQ(SelectedBlocks(*strip), std::set<int>{2});
  EXPECT_EQ(strip->GetFocus(), 2);
  EXPECT_EQ(view.GetViewState().blockIndex, 2);
  EXPECT_EQ(cells->GetCell(), pgc->GetBlock(2)->GetAngleBlock()->GetCell(0));

  // A strip click: Programs selects the row and the picture opens at the strip's VOBU.
  ASSERT_TRUE(WaitForThumbnails(*strip));
  view.selections.clear();
  QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, strip->PictureRect(1).center());
  EXPECT_EQ(view.selections, (std::map<std::uintptr_t, int>{{1285, 1}}));
  EXPECT_EQ(SelectedData(programs), 1);
  EXPECT_EQ(view.GetViewState().blockIndex, 1);
  EXPECT_EQ(cells->GetCell(), pgc->GetBlock(1)->GetAngleBlock()->GetCell(0));
  EXPECT_EQ(cells->GetViewState().vobu, strip->GetRecord(1)->vobu.load());

  // A restored state brings the block, both panes' selections and the strip's frame back.
  const CPgcViewState state = view.GetViewState();
  view.SetNode(nullptr, nullptr);
  view.SetNode(pgc, &state);
  EXPECT_TRUE(view.IsSameViewState(view.GetViewState(), state));
  EXPECT_EQ(SelectedData(programs), 1);
  EXPECT_EQ(strip->GetFocus(), 1);
  view.SetNode(nullptr, nullptr);
}

class PaneRoutingTest : public structuretest::DetailsPaneTest {
protected:
  CCellViewState PgcCell() { return pane.GetPgcView().GetBlockView()->GetCellView()->GetViewState(); }
  CCellViewState DomainCell() { return pane.GetDomainView().GetBlockView()->GetCellView()->GetViewState(); }
};

// The audio tracks of pal_menus' title domain: AC-3 (track 0) and MPEG (track 1).
TEST_F(PaneRoutingTest, TrackRowsChooseWhatThePreviewPlays) {
  Open("pal_menus");
  CPgc* pgc = dvd->GetVts(0)->GetPgcs().GetPgc(0);
  pane.ShowNode(pgc, nullptr);
  CPgcView& view = pane.GetPgcView();
  CTreeListCtrl* audio = view.GetAudioView()->GetList();
  audio->SelectItem(audio->FindItemByData(1, nullptr), 0, false, false);
  EXPECT_EQ(PgcCell().audioTrack, 1);
  EXPECT_EQ(PgcCell().audioStreamId, 0xC0 + pgc->Fields().audio[1].stream);
  CTreeListCtrl* subpictures = view.GetSubpictureView()->GetList();
  subpictures->SelectItem(subpictures->FindItemByData(0, nullptr), 0, false, false);
  EXPECT_EQ(PgcCell().subpictureTrack, 0);
  EXPECT_EQ(PgcCell().subpictureStream, pgc->Fields().subpictures[0].streams[0]);

  // The domain's panes name a stream row's ids; a track row names none and changes nothing.
  pane.ShowNode(dvd->GetVts(0), nullptr);
  CDomainView& domain = pane.GetDomainView();
  CTreeListCtrl* domainAudio = domain.GetAudioView()->GetList();
  CTreeListItem* mpeg = domainAudio->FindItemByData(1, nullptr);
  ASSERT_NE(mpeg, nullptr);
  ASSERT_NE(mpeg->GetFirstChild(), nullptr);
  const CCellViewState before = DomainCell();
  domainAudio->SelectItem(mpeg, 0, false, false);
  EXPECT_TRUE(ViewStatesEqual(before, DomainCell()));
  domainAudio->SelectItem(mpeg->GetFirstChild(), 0, false, false);
  EXPECT_EQ(DomainCell().audioTrack, 1);
  EXPECT_EQ(DomainCell().audioStreamId, 0xC0 + mpeg->GetFirstChild()->m_data);
  CTreeListCtrl* domainSubpictures = domain.GetSubpictureView()->GetList();
  CTreeListItem* track = domainSubpictures->FindItemByData(0, nullptr);
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track->GetFirstChild(), nullptr);
  domainSubpictures->SelectItem(track->GetFirstChild(), 0, false, false);
  EXPECT_EQ(DomainCell().subpictureTrack, 0);
  EXPECT_EQ(DomainCell().subpictureStream, static_cast<std::int32_t>(track->GetFirstChild()->m_data));
}

// "Open Destination" reaches the pane whose field a reference names; a Programs row it selects is
// routed on like a click. References to another PGC change nothing.
TEST_F(PaneRoutingTest, ALocationSelectsInThePaneItNames) {
  Open("pal_menus");
  CPgc* pgc = dvd->GetVts(0)->GetPgcs().GetPgc(0);
  CPgc* other = dvd->GetVts(0)->GetPgcs().GetPgc(1);
  ASSERT_GE(pgc->GetProgramCount(), 3u);
  pane.ShowNode(pgc, nullptr);
  CPgcView& view = pane.GetPgcView();
  struct Case {
    const char* name;
    CFieldRef where;
    CTreeListCtrl* list;
    int selected;  // the item data the list selects; -1: the selection stays
  };
  const int programBlock = static_cast<int>(pgc->GetProgramMap()[2]);
  const Case cases[] = {
      {"colour 9", CFieldRef::OfPgc(pgc, PGC_FIELD_CLUT, 9), view.GetClutView()->GetList(), 9},
      {"audio track 1", CFieldRef::OfPgc(pgc, PGC_FIELD_AUDIO, 1), view.GetAudioView()->GetList(), 1},
      {"sub-picture track 0", CFieldRef::OfPgc(pgc, PGC_FIELD_SUBPICTURE, 0), view.GetSubpictureView()->GetList(), 0},
      {"program 3", CFieldRef::OfPgc(pgc, PGC_FIELD_PROGRAM, 2), view.GetProgramsView()->GetList(), programBlock},
      {"another PGC's colour", CFieldRef::OfPgc(other, PGC_FIELD_CLUT, 3), view.GetClutView()->GetList(), -1},
      {"another PGC's program", CFieldRef::OfPgc(other, PGC_FIELD_PROGRAM, 0), view.GetProgramsView()->GetList(), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = SelectedData(c.list);
    view.SelectLocation(c.where);
    EXPECT_EQ(SelectedData(c.list), c.selected < 0 ? before : c.selected);
  }
  EXPECT_EQ(view.GetStrip()->GetFocus(), programBlock);
  EXPECT_EQ(view.GetViewState().blockIndex, programBlock);
}

// A strip whose pane is hidden decodes nothing; shown again it finishes its thumbnails.
TEST_F(PaneRoutingTest, AHiddenStripPaneDecodesNothing) {
  Open("pal_menus");
  const std::vector<CDockPaneFrame*> frames = pane.GetLayoutFrames();
  CPgc* pgc = dvd->GetVts(0)->GetPgcs().GetPgc(0);
  pane.ShowNode(pgc, nullptr);
  CAngleBlockListExView* strip = pane.GetPgcView().GetStrip();
  ASSERT_TRUE(ShowTab(frames[1], "Programs"));
  pane.ShowNode(nullptr, nullptr);
  pane.ShowNode(pgc, nullptr);
  QTest::qWait(300);
  EXPECT_FALSE(strip->IsPassActive());
  EXPECT_EQ(ReadyThumbnails(*strip), 0);
  ASSERT_TRUE(ShowTab(frames[1], "Blocks"));
  EXPECT_TRUE(WaitForThumbnails(*strip));

  pane.ShowNode(dvd->GetVts(0), nullptr);
  CAngleBlockListExView* content = pane.GetDomainView().GetStrip();
  auto* bar = qobject_cast<QDockWidget*>(content->parentWidget());
  ASSERT_NE(bar, nullptr);
  bar->hide();
  pane.ShowNode(nullptr, nullptr);
  pane.ShowNode(dvd->GetVts(0), nullptr);
  QTest::qWait(300);
  EXPECT_FALSE(content->IsPassActive());
  EXPECT_EQ(ReadyThumbnails(*content), 0);
  bar->show();
  EXPECT_TRUE(WaitForThumbnails(*content));
}

TEST_F(PaneRoutingTest, TheViewFontReachesEveryListPane) {
  Open("pal_menus");
  QFont font("DejaVu Sans", 15);
  pane.SetFont(&font);
  CPgcView& view = pane.GetPgcView();
  CDomainView& domain = pane.GetDomainView();
  const std::pair<const char*, CTreeListCtrl*> lists[] = {
      {"Programs", view.GetProgramsView()->GetList()},
      {"Extras", view.GetExtrasView()->GetList()},
      {"CLUT", view.GetClutView()->GetList()},
      {"PGC audio", view.GetAudioView()->GetList()},
      {"PGC sub-pictures", view.GetSubpictureView()->GetList()},
      {"domain audio", domain.GetAudioView()->GetList()},
      {"domain sub-pictures", domain.GetSubpictureView()->GetList()},
  };
  for (const auto& [name, list] : lists) {
    SCOPED_TRACE(name);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetFont().pointSize(), 15);
  }
}

}  // namespace
