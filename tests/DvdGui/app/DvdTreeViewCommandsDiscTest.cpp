// The disc tree's commands through the program on a test disc with menus: the keys of the tree in a
// project window, an export after each step, and independent readers of the exported disc.
#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/mediaviews/AngleSelectDlg.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "DvdGui/structure/PasteAttributesDlg.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "controls/FolderTabBar.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/TestDiscs.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ProjectBytes;

// Per cell of the title PGCs of title set 1: its playback time in whole seconds and its sectors.
struct Cell {
  int seconds;
  std::uint32_t sectors;
};
std::vector<Cell> TitleCells(const fs::path& disc) {
  std::vector<Cell> cells;
  testsupport::ReadIfo(disc, 1, [&](const ifo_handle_t& ifo) {
    for (int i = 0; ifo.vts_pgcit && i < ifo.vts_pgcit->nr_of_pgci_srp; ++i) {
      const pgc_t* pgc = ifo.vts_pgcit->pgci_srp[i].pgc;
      for (int c = 0; pgc && c < pgc->nr_of_cells; ++c) {
        const cell_playback_t& cell = pgc->cell_playback[c];
        const dvd_time_t& t = cell.playback_time;
        const int seconds = ((t.hour >> 4) * 10 + (t.hour & 15)) * 3600 + ((t.minute >> 4) * 10 + (t.minute & 15)) * 60 +
                            (t.second >> 4) * 10 + (t.second & 15);
        cells.push_back({seconds, cell.last_sector - cell.first_sector + 1});
      }
    }
  });
  return cells;
}

// The number of menu PGCs of title set 1's first language unit.
int MenuPgcCount(const fs::path& disc) {
  int count = -1;
  testsupport::ReadIfo(disc, 1, [&](const ifo_handle_t& ifo) {
    if (ifo.pgci_ut && ifo.pgci_ut->nr_of_lus > 0) count = ifo.pgci_ut->lu[0].pgcit->nr_of_pgci_srp;
  });
  return count;
}

// The cells a walk entered, each once. The disc's First Play draws a random number, which libdvdnav
// seeds anew at every open, so two walks may take the branches in another order.
std::set<std::string> CellsOf(const std::vector<std::string>& path) {
  std::set<std::string> cells;
  for (const std::string& line : path)
    if (line.rfind("CELL ", 0) == 0) cells.insert(line);
  return cells;
}

// A test disc imported into a project window that shows its tree.
class DvdTreeViewCommandsDiscTest : public ::testing::Test {
protected:
  void Open(const char* name) {
    source = testsupport::DiscDir(name).parent_path();
    app.emplace();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    doc = testsupport::ImportScanned(*app, testsupport::DiscDir(name).string());
    ASSERT_NE(doc, nullptr);
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
    treeView = &view->GetTreeView();
  }
  // Open, in a main window shown and active, where keys reach the project.
  void OpenShown(const char* name) {
    ASSERT_NO_FATAL_FAILURE(Open(name));
    CMainFrame* frame = app->GetMainWnd();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  void TearDown() override {
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
  // The current revision written out as a disc (the folder holding VIDEO_TS).
  fs::path Export(const char* name) { return testsupport::ExportRevision(doc, scratch / name); }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::TempDir scratch;
  fs::path source;
  std::optional<CDvdGuiApp> app;
  CDvdDoc* doc = nullptr;
  CDvdTreeView* treeView = nullptr;
};

TEST_F(DvdTreeViewCommandsDiscTest, HideRestoreAndDeleteThroughTheTreeReachTheExport) {
  const char* name = "ntsc_menus";
  if (!testsupport::DiscPresent(name)) GTEST_SKIP() << "no test disc";
  ASSERT_NO_FATAL_FAILURE(Open(name));
  CDvd& disc = testsupport::DiscOf(doc);
  const std::string original = ProjectBytes(doc);
  CDvdTreeView& tree = *treeView;
  tree.SetMode(1);
  QWidget* list = tree.GetTreeCtrl();
  CVts& vts = *disc.GetVts(0);

  // Ctrl+H on the title set: every title cell plays a short blank cell, through the same cells.
  ASSERT_NE(tree.SelectNode(&vts), nullptr);
  QTest::keyClick(list, Qt::Key_H, Qt::ControlModifier);
  ASSERT_EQ(doc->GetRevisionCount(), 2);
  EXPECT_EQ(doc->GetRevision(1).description, "hide all blocks");
  const fs::path hidden = Export("hidden");
  const std::vector<Cell> sourceCells = TitleCells(source);
  const std::vector<Cell> hiddenCells = TitleCells(hidden);
  ASSERT_EQ(hiddenCells.size(), sourceCells.size());
  for (std::size_t i = 0; i < hiddenCells.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hiddenCells[i].seconds, 0);
    EXPECT_LT(hiddenCells[i].sectors, sourceCells[i].sectors);
  }
  EXPECT_EQ(CellsOf(testsupport::NavigationPath(hidden, true, 0, 400)),
            CellsOf(testsupport::NavigationPath(source, true, 0, 400)));

  // Ctrl+Shift+Z brings the material back: lsdvd reads the source's titles, chapters and cells.
  ASSERT_NE(tree.SelectNode(&vts), nullptr);
  QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(doc->GetRevisionCount(), 3);
  EXPECT_EQ(doc->GetRevision(2).description, "restore all blocks");
  const fs::path restored = Export("restored");
  EXPECT_EQ(testsupport::LsdvdReport(restored), testsupport::LsdvdReport(source));

  // Delete on the audio menu, which nothing links to: one menu PGC fewer, the same walks.
  CPgc* audioMenu = vts.GetLanguageUnits().GetUnit(0)->GetPgc(1);
  ASSERT_NE(audioMenu, nullptr);
  ASSERT_EQ(audioMenu->GetMenuType(), MENU_AUDIO);
  ASSERT_NE(tree.SelectNode(audioMenu), nullptr);
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(doc->GetRevisionCount(), 4);
  EXPECT_EQ(doc->GetRevision(3).description, "delete pgc");
  // The PGC now at its place is selected.
  const CLanguageUnit& unit = *vts.GetLanguageUnits().GetUnit(0);
  EXPECT_EQ(tree.NodeOfItem(tree.GetTreeCtrl()->GetCaretItem()),
            unit.GetPgc(1) ? unit.GetPgc(1) : unit.GetPgc(unit.GetCount() - 1));
  const fs::path deleted = Export("deleted");
  EXPECT_EQ(MenuPgcCount(deleted), MenuPgcCount(source) - 1);
  for (bool cyclic : {false, true}) {
    SCOPED_TRACE(cyclic ? "cyclic" : "button 1");
    EXPECT_EQ(CellsOf(testsupport::NavigationPath(deleted, cyclic, 0, 400)),
              CellsOf(testsupport::NavigationPath(source, cyclic, 0, 400)));
  }

  // Undo gives back the project as it was imported.
  doc->OnUndo();
  doc->OnUndo();
  doc->OnUndo();
  EXPECT_EQ(ProjectBytes(doc), original);
}

// Strip angles on the multi-angle disc, keeping angle 2 in the "Select angle" pop-up: lsdvd reads one
// angle, and libdvdnav plays what was angle 2.
TEST_F(DvdTreeViewCommandsDiscTest, StripAnglesKeepsTheChosenAngle) {
  const char* name = "multiangle";
  if (!testsupport::DiscPresent(name)) GTEST_SKIP() << "no test disc";
  ASSERT_NO_FATAL_FAILURE(Open(name));
  CDvd& disc = testsupport::DiscOf(doc);
  CDvdTreeView& tree = *treeView;
  CVts& vts = *disc.GetVts(0);
  ASSERT_GE(vts.GetMinMultiAngleCount(), 2);

  // Cancel changes nothing; "Keep this" on the second tab strips to angle 2.
  for (bool keep : {false, true}) {
    bool answered = false;
    mediatest::WhenUp<CAngleSelectDlg>([&](CAngleSelectDlg& dialog) {
      answered = true;
      dialog.GetTabs()->SelectTab(1);
      if (keep)
        dialog.OnOK();
      else
        dialog.OnCancel();
    });
    std::unique_ptr<QMenu> menu = tree.BuildPopupMenu(tree.SelectNode(&vts));
    ASSERT_TRUE(tree.OnCmdMsg(CDvdTreeView::ID_STRIP_ANGLES, nullptr));
    EXPECT_TRUE(answered);
    EXPECT_EQ(doc->GetRevisionCount(), keep ? 2 : 1);
  }
  EXPECT_EQ(doc->GetRevision(1).description, "strip angles");
  EXPECT_EQ(vts.GetTitleAngleCount(0), 1);

  const fs::path stripped = Export("stripped");
  const std::string report = testsupport::LsdvdReport(stripped);
  EXPECT_NE(report.find("Number of Angles: 1"), std::string::npos) << report;
  const std::vector<std::uint8_t> angle2 = testsupport::TitleVideo(source, 1, 2);
  ASSERT_FALSE(angle2.empty());
  ASSERT_NE(testsupport::TitleVideo(source, 1, 1), angle2);
  EXPECT_EQ(testsupport::TitleVideo(stripped, 1, 1), angle2);
}

// Bulk replace of the second title set from the first one's title pool, block by block: one undo
// step on the title set, placed at its title blocks; Cancel in the picker changes nothing.
TEST_F(DvdTreeViewCommandsDiscTest, BulkReplaceTakesTheBlocksOfTheChosenPool) {
  const char* name = "pal_menus";
  if (!testsupport::DiscPresent(name)) GTEST_SKIP() << "no test disc";
  ASSERT_NO_FATAL_FAILURE(Open(name));
  CDvd& disc = testsupport::DiscOf(doc);
  CDvdTreeView& tree = *treeView;
  CVts& target = *disc.GetVts(1);
  CVobData* pool = disc.GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0)->GetVobData();
  const std::string before = ProjectBytes(doc);
  for (bool ok : {false, true}) {
    bool answered = false;
    mediatest::WhenUp<CDataPoolView>([&](CDataPoolView& picker) {
      answered = true;
      EXPECT_EQ(picker.windowTitle().toStdString(), "Select pool ( PAL )");
      ASSERT_TRUE(picker.SelectPoolRow(picker.FindPoolRow(pool)));
      if (ok)
        picker.OnOK();
      else
        picker.OnCancel();
    });
    std::unique_ptr<QMenu> menu = tree.BuildPopupMenu(tree.SelectNode(&target));
    ASSERT_TRUE(tree.OnCmdMsg(CDvdTreeView::ID_BULK_REPLACE, nullptr));
    EXPECT_TRUE(answered);
    EXPECT_EQ(doc->GetRevisionCount(), ok ? 2 : 1);
  }
  EXPECT_EQ(doc->GetRevision(1).description, "bulk replace");
  EXPECT_EQ(doc->GetRevision(1).place, target.GetTitleBlocks().GetPath());
  EXPECT_EQ(target.GetTitleBlocks().GetBlock(0)->GetCell(0)->GetVobData(), pool);
  doc->OnUndo();
  EXPECT_EQ(ProjectBytes(doc), before);
}

// Del on a title set in the disc tree of the shown program: the VMG titles that played it go in the
// same step, the Log pane says so, the export reads in libdvdread and lsdvd with the other title set's
// title alone, and Ctrl+Z gives back the disc as it was imported.
TEST_F(DvdTreeViewCommandsDiscTest, DeletingATitleSetDeletesItsVmgTitlesInOneStep) {
  const char* name = "pal_menus";
  if (!testsupport::DiscPresent(name)) GTEST_SKIP() << "no test disc";
  ASSERT_NO_FATAL_FAILURE(OpenShown(name));
  CMainFrame* frame = app->GetMainWnd();
  CDvd& disc = testsupport::DiscOf(doc);
  const std::string original = ProjectBytes(doc);
  // VMG titles 1 and 2 play the titles of VTS 1, VMG title 3 the title of VTS 2.
  ASSERT_EQ(disc.GetVmg().GetVmgTitles().GetCount(), 3u);
  CDvdTreeView& tree = *treeView;
  tree.SetMode(1);
  ASSERT_NE(tree.SelectNode(disc.GetVts(0)), nullptr);
  QWidget* list = tree.GetTreeCtrl();
  list->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }));

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  ASSERT_EQ(doc->GetRevisionCount(), 2);
  EXPECT_EQ(doc->GetRevision(1).description, "delete VTS");
  ASSERT_EQ(disc.GetVtsCount(), 1u);
  const CVmgTitles& titles = disc.GetVmg().GetVmgTitles();
  ASSERT_EQ(titles.GetCount(), 1u);
  EXPECT_EQ(titles.GetEntry(0), (CVmgTitleEntry{0, 0}));
  const std::string log = frame->GetLogPane()->toPlainText().toStdString();
  for (const char* note : {"VMG title 1 played VTS 1 and was deleted with it", "VMG title 2 played VTS 1"})
    EXPECT_NE(log.find(note), std::string::npos) << log;
  EXPECT_TRUE(boxes.Boxes().empty()) << "a note needs no box";

  const fs::path deleted = Export("deleted");
  testsupport::ReadIfo(deleted, 0, [](const ifo_handle_t& vmg) {
    ASSERT_EQ(vmg.tt_srpt->nr_of_srpts, 1);
    EXPECT_EQ(vmg.tt_srpt->title[0].title_set_nr, 1);
  });
  const std::string report = testsupport::LsdvdReport(deleted);
  EXPECT_NE(report.find("Title: 01, Length: 00:00:03.000 Chapters: 02, Cells: 02"), std::string::npos) << report;
  EXPECT_EQ(report.find("Title: 02"), std::string::npos) << report;

  // Ctrl+Z, where the application delivers it: the title set and its VMG titles are back.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc->GetCurrentRevision(), 0);
  EXPECT_EQ(testsupport::DiscOf(doc).GetVmg().GetVmgTitles().GetCount(), 3u);
  EXPECT_EQ(ProjectBytes(doc), original);
}

// "Paste attributes..." with the cell commands of a PGC that has 2 onto one whose 4 blocks run
// commands 1 to 4: the paste stands, blocks 3 and 4 run none and the problems box says so. Ctrl+S
// then saves a project that a fresh document opens with the same tree.
TEST_F(DvdTreeViewCommandsDiscTest, PastedCellCommandsLeaveAProjectThatOpensAgain) {
  const char* name = "pal_menus";
  if (!testsupport::DiscPresent(name)) GTEST_SKIP() << "no test disc";
  ASSERT_NO_FATAL_FAILURE(OpenShown(name));
  CMainFrame* frame = app->GetMainWnd();
  const fs::path project = scratch / "disc.qvp";
  ASSERT_TRUE(doc->DoSave(project.string()));  // the file Ctrl+S writes
  CPgcList& pgcs = testsupport::DiscOf(doc).GetVts(0)->GetPgcs();
  auto numbers = [&] {
    std::vector<int> n;
    for (const CPgcBlock* block : pgcs.GetPgc(0)->GetBlocks().GetBlocks()) n.push_back(block->GetCommandNumber());
    return n;
  };
  ASSERT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(pgcs.GetPgc(1)->GetCellCommands().GetCount(), 2u);
  treeView->SetMode(1);
  QWidget* list = treeView->GetTreeCtrl();
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    list->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }));
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
  };

  ASSERT_NE(treeView->SelectNode(pgcs.GetPgc(1)), nullptr);
  key(Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(GetCopiedPgcCount(), 1u);
  CTreeListItem* row = treeView->SelectNode(pgcs.GetPgc(0));
  ASSERT_NE(row, nullptr);
  const int revisions = doc->GetRevisionCount();
  mediatest::Answer("Select attributes to paste", [](QDialog& dialog) {
    static_cast<CPasteAttributesDlg&>(dialog).GetBox(17634)->setChecked(true);  // the cell commands
    dialog.accept();
  });
  mediatest::Choose(static_cast<int>(CDvdTreeView::ID_PASTE_ATTRIBUTES));
  treeView->ShowContextMenu(row, 10, 10);
  mediatest::Drain();
  EXPECT_EQ(doc->GetRevisionCount(), revisions + 1);
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 0, 0}));
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts().back().find("these blocks ran a cell command past them and now run none: block 3 (cell "
                                      "command 3), block 4 (cell command 4)."),
            std::string::npos)
      << boxes.Texts().back();

  key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(doc->IsModified());
  const std::vector<std::uint8_t> saved = testsupport::ReadFileBytes(project);
  EXPECT_EQ(std::string(saved.begin(), saved.end()), ProjectBytes(doc));
  const fs::path copy = scratch / "copy.qvp";
  fs::copy_file(project, copy);
  auto* opened = dynamic_cast<CDvdDoc*>(app->OpenDocumentFile(copy.string()));
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(opened, doc);
  EXPECT_EQ(ProjectBytes(opened), ProjectBytes(doc));
  ClearCopiedPgcs();
}

}  // namespace
