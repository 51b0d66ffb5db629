// Programs deleted and inserted in the "Programs" pane of a project window, as the exported disc
// shows them to libdvdread: the program map changes, the cells and the playback time stay, every
// chapter names a program that exists; undo gives back the project as it was.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/structure/PgcProgramsView.h"
#include "DvdGui/structure/PgcView.h"
#include "Shared/DataStream.h"
#include "Shared/LogCtrl.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/GeneratedDisc.h"
#include "tests/support/TestDiscs.h"

namespace {

// Title 1's PGC as libdvdread reads it: its program map (first cells), its cells' sectors, its
// playback time, and the program each chapter names.
struct TitlePgc {
  std::vector<int> programMap;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
  std::vector<std::uint8_t> time;
  std::vector<int> chapterPrograms;
  int programCount = 0;
};

TitlePgc ReadTitlePgc(const std::filesystem::path& disc) {
  TitlePgc out;
  const testsupport::DvdReadDisc dvd(disc);
  if (!dvd) return out;
  if (const testsupport::IfoHandle ifo = dvd.Open(1)) {
    if (ifo->vts_pgcit && ifo->vts_pgcit->nr_of_pgci_srp > 0) {
      const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[0].pgc;
      out.programCount = pgc->nr_of_programs;
      for (int p = 0; p < pgc->nr_of_programs; ++p) out.programMap.push_back(pgc->program_map[p]);
      for (int c = 0; c < pgc->nr_of_cells; ++c)
        out.cells.emplace_back(std::uint32_t{pgc->cell_playback[c].first_sector},
                               std::uint32_t{pgc->cell_playback[c].last_sector});
      out.time = {pgc->playback_time.hour, pgc->playback_time.minute, pgc->playback_time.second,
                  pgc->playback_time.frame_u};
    }
    if (ifo->vts_ptt_srpt && ifo->vts_ptt_srpt->nr_of_srpts > 0)
      for (int k = 0; k < ifo->vts_ptt_srpt->title[0].nr_of_ptts; ++k)
        out.chapterPrograms.push_back(ifo->vts_ptt_srpt->title[0].ptt[k].pgn);
  }
  return out;
}

std::string ProjectBytes(CDvdDoc* doc) {
  CMessageSink sink;
  CMemoryOutStream out;
  EXPECT_TRUE(doc->GetModel()->Save(&sink, &out, nullptr));
  return out.GetBytes();
}

TitlePgc Export(CDvdDoc* doc, const testsupport::TempDir& folder) {
  std::unique_ptr<CProjectModel> copy = doc->GetModel()->Copy();
  CMessageSink sink;
  std::filesystem::create_directories(folder / "VIDEO_TS");
  EXPECT_TRUE(
      dynamic_cast<CDvd*>(copy->GetRoot())->ExportFolder(sink, (folder / "VIDEO_TS").string(), false, nullptr, true));
  return ReadTitlePgc(folder.Path());
}

TEST(PgcProgramsDiscTest, ADeletedAndAnInsertedProgramReachTheExport) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "pal_simple was not built";
  const TitlePgc source = ReadTitlePgc(testsupport::DiscDir("pal_simple"));
  ASSERT_EQ(source.programMap, (std::vector<int>{1, 2, 3}));

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  {
    CDvdGuiApp app;
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir("pal_simple").string());
    ASSERT_NE(doc, nullptr);
    const std::string original = ProjectBytes(doc);
    CPgc& pgc = *testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0);

    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
    ASSERT_NE(view->GetTreeView().SelectNode(&pgc), nullptr);
    CPgcView& pgcView = view->GetNodeView().GetPgcView();
    ASSERT_EQ(pgcView.GetNode(), &pgc);
    CPgcProgramsView* pane = pgcView.GetProgramsView();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->GetNode(), &pgc);
    CTreeListCtrl* list = pane->GetList();

    // Ctrl+Del on the second program's row.
    list->SelectItem(list->FindItemByData(1, nullptr), 0, false, false);
    QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(doc->GetRevision(doc->GetRevisionCount() - 1).description, "delete selected programs");
    testsupport::TempDir first;
    const TitlePgc deleted = Export(doc, first);
    EXPECT_EQ(deleted.programMap, (std::vector<int>{1, 3}));
    EXPECT_EQ(deleted.cells, source.cells);
    EXPECT_EQ(deleted.time, source.time);
    ASSERT_FALSE(deleted.chapterPrograms.empty());
    for (int program : deleted.chapterPrograms) {
      EXPECT_GE(program, 1);
      EXPECT_LE(program, deleted.programCount);
    }

    // Ctrl+Ins on that row makes it a program again.
    list = pane->GetList();
    list->SelectItem(list->FindItemByData(1, nullptr), 0, false, false);
    QTest::keyClick(list, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(doc->GetRevision(doc->GetRevisionCount() - 1).description, "assign program to selected blocks");
    testsupport::TempDir second;
    const TitlePgc inserted = Export(doc, second);
    EXPECT_EQ(inserted.programMap, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(inserted.cells, source.cells);

    doc->OnUndo();
    doc->OnUndo();
    EXPECT_EQ(ProjectBytes(doc), original);
  }
  testsupport::ProcessDeferredDeletes();
}

// Every block of title 1's PGC selected with Ctrl+A in the "Programs" pane, then Delete and
// Ctrl+Shift+Delete sent as the application delivers keys, on every test disc: both are refused,
// the log and the problems box say why, no step is made, and the export of the project is read
// by libdvdread and listed by lsdvd.
TEST(PgcProgramsDiscTest, ATitlePgcKeepsItsLastCellAndTheDiscStaysReadable) {
  testsupport::SettingsSandbox settings;
  for (const char* disc : testsupport::kTestDiscs) {
    if (!testsupport::DiscPresent(disc)) continue;
    SCOPED_TRACE(disc);
    testsupport::MessageBoxAnswers boxes;
    {
      CDvdGuiApp app;
      ASSERT_TRUE(app.InitInstance({"quillmoor"}));
      CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir(disc).string());
      ASSERT_NE(doc, nullptr);
      CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
      CPgc& pgc = *vts.GetPgcs().GetPgc(vts.GetTitles().GetTitle(0)->GetChapter(0).pgc);
      const std::uint32_t blocks = pgc.GetBlockCount();

      CDvdView* view = doc->GetDvdView();
      ASSERT_NE(view, nullptr);
      view->OnUpdate(nullptr, 0);
      ASSERT_NE(view->GetTreeView().SelectNode(&pgc), nullptr);
      CPgcProgramsView* pane = view->GetNodeView().GetPgcView().GetProgramsView();
      ASSERT_NE(pane, nullptr);
      CMainFrame* frame = app.GetMainWnd();
      frame->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
      pane->GetList()->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      std::uint32_t selected = 0;
      for (CTreeListItem* row = pane->GetList()->GetFirstSelectedItem(); row;
           row = pane->GetList()->GetNextSelectedItem(row))
        ++selected;
      ASSERT_EQ(selected, blocks);
      const int revisions = doc->GetRevisionCount();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
      EXPECT_EQ(doc->GetRevisionCount(), revisions);
      EXPECT_EQ(pgc.GetBlockCount(), blocks);
      EXPECT_EQ(frame->GetLogPane()->toPlainText().count("A title PGC needs at least one cell"), 2);
      // Each box gives the refusal's reason after the summary.
      const std::string why = FormatText("A title PGC needs at least one cell: the blocks of PGC %d were not "
                                         "deleted. Delete the PGC or the title instead.",
                                         vts.GetPgcs().IndexOfChild(&pgc) + 1);
      EXPECT_EQ(boxes.Texts(), (std::vector<std::string>(2, std::string(CLogCtrl::kProblemsText) + "\n\n" + why)));

      testsupport::TempDir folder;
      Export(doc, folder);
      const testsupport::DvdReadDisc read(folder.Path());
      ASSERT_TRUE(read);
      for (int n = 0; n <= static_cast<int>(testsupport::DiscOf(doc).GetVtsCount()); ++n)
        EXPECT_NE(read.Open(n), nullptr) << "IFO " << n;
      EXPECT_NE(testsupport::LsdvdReport(folder.Path()).find("Title: 01"), std::string::npos);
    }
    testsupport::ProcessDeferredDeletes();
  }
}

// The program with a disc of the shape generated, imported (its scans done) and shown in its
// active window; doc stays null, with a test failure, when that cannot be made.
struct GeneratedDiscInTheProgram {
  explicit GeneratedDiscInTheProgram(const testsupport::GeneratedDiscShape& shape) {
    if (!testsupport::MakeGeneratedDisc(scratch.Path(), shape) || !app.InitInstance({"quillmoor"})) {
      ADD_FAILURE() << "no disc or no program";
      return;
    }
    CDvdDoc* imported = testsupport::ImportScanned(app, (scratch.Path() / "VIDEO_TS").string());
    view = imported ? imported->GetDvdView() : nullptr;
    if (!view) {
      ADD_FAILURE() << "no project window";
      return;
    }
    view->OnUpdate(nullptr, 0);
    frame = app.GetMainWnd();
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame)) {
      ADD_FAILURE() << "the window is not active";
      return;
    }
    doc = imported;
  }

  testsupport::TempDir scratch;
  CDvdGuiApp app;
  CDvdDoc* doc = nullptr;
  CDvdView* view = nullptr;
  CMainFrame* frame = nullptr;
};

}  // namespace

// A PGC of 255 cells in the project window: "Add block" (B), "Insert block" (Ins) and "Add program"
// (P), sent as the application delivers keys, are each refused with a line in the log that names
// the limit and the problems box, and make no step. The PGC beside it, of 45 cells, takes the block;
// the export is read by libdvdread with the new cell.
TEST(PgcProgramsDiscTest, AFullPgcTakesNoFurtherCellFromTheKeys) {
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = 300;
  shape.cellsPerPgc = 255;
  {
    GeneratedDiscInTheProgram program(shape);
    CDvdDoc* doc = program.doc;
    ASSERT_NE(doc, nullptr);
    CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
    CPgc& full = *vts.GetPgcs().GetPgc(0);
    ASSERT_EQ(full.GetCellCount(), 255u);
    CDvdView* view = program.view;
    CMainFrame* frame = program.frame;
    auto showPrograms = [&](CPgc& pgc) {
      EXPECT_NE(view->GetTreeView().SelectNode(&pgc), nullptr);
      CPgcProgramsView* pane = view->GetNodeView().GetPgcView().GetProgramsView();
      EXPECT_NE(pane, nullptr);
      if (!pane) return;
      CTreeListCtrl* list = pane->GetList();
      list->SelectItem(list->FindItemByData(0, nullptr), 0, false, false);
      list->setFocus();
    };

    showPrograms(full);
    const int revisions = doc->GetRevisionCount();
    for (Qt::Key key : {Qt::Key_B, Qt::Key_Insert, Qt::Key_P}) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(doc->GetRevisionCount(), revisions);
    EXPECT_EQ(full.GetCellCount(), 255u);
    EXPECT_EQ(frame->GetLogPane()->toPlainText().count("A PGC holds at most 255 cells; VTS 1/PGC 1 has 255"), 3);
    EXPECT_EQ(boxes.Texts().size(), 3u);

    CPgc& other = *vts.GetPgcs().GetPgc(1);
    showPrograms(other);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
    ASSERT_EQ(doc->GetRevisionCount(), revisions + 1);
    EXPECT_EQ(doc->GetRevision(doc->GetRevisionCount() - 1).description, "add cell");
    EXPECT_EQ(testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(1)->GetCellCount(), 46u);

    testsupport::TempDir folder;
    testsupport::ExportRevision(doc, folder.Path());
    const testsupport::DvdReadDisc read(folder.Path());
    const testsupport::IfoHandle ifo = read.Open(1);
    ASSERT_TRUE(ifo && ifo->vts_pgcit && ifo->vts_pgcit->nr_of_pgci_srp == 2);
    EXPECT_EQ(ifo->vts_pgcit->pgci_srp[0].pgc->nr_of_cells, 255);
    EXPECT_EQ(ifo->vts_pgcit->pgci_srp[1].pgc->nr_of_cells, 46);
  }
  testsupport::ProcessDeferredDeletes();
}

// A title domain of 65,535 blocks whose first PGC has 255 cells, after a note of no edit (a thumbnail's)
// opened a header of its own in the log: Ins in the Programs pane and "Add PGC" of the disc tree's
// pop-up are refused before their edits begin, and the Log pane and the log file show each refusal
// under a header named after its edit (its undo step's name), not under the note's.
TEST(PgcProgramsDiscTest, ARefusalBeforeItsEditGoesUnderTheEditsHeader) {
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = kMaxBlocksInDomain;
  shape.cellsPerPgc = 255;
  {
    GeneratedDiscInTheProgram program(shape);
    CDvdDoc* doc = program.doc;
    ASSERT_NE(doc, nullptr);
    CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
    CPgc& full = *vts.GetPgcs().GetPgc(0);
    ASSERT_EQ(full.GetCellCount(), 255u);
    ASSERT_EQ(vts.GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);
    CDvdView* view = program.view;
    CLogPane& log = *program.frame->GetLogPane();
    struct Case {
      const char* name;
      std::function<void()> refuse;  // the user's steps
      const char* edit;
      const char* reason;  // how the refusal's line starts
    };
    const Case cases[] = {
        {"Ins in the Programs pane",
         [&] {
           ASSERT_NE(view->GetTreeView().SelectNode(&full), nullptr);
           CPgcProgramsView* pane = view->GetNodeView().GetPgcView().GetProgramsView();
           ASSERT_NE(pane, nullptr);
           CTreeListCtrl* list = pane->GetList();
           list->SelectItem(list->FindItemByData(0, nullptr), 0, false, false);
           list->setFocus();
           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
         },
         "insert block", "A PGC holds at most 255 cells; VTS 1/PGC 1 has 255"},
        {"Add PGC of the title PGCs (disc tree)",
         [&] {
           CTreeListItem* row = view->GetTreeView().SelectNode(&vts.GetPgcs());
           ASSERT_NE(row, nullptr);
           mediatest::Choose(static_cast<int>(CDvdTreeView::ID_ADD_PGC));
           view->GetTreeView().ShowContextMenu(row, 10, 10);
         },
         "add pgc", "A domain holds at most 65535 blocks; VTS 1/movie blocks has 65535"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::size_t shown = boxes.Texts().size();
      const int revisions = doc->GetRevisionCount();
      log.Info("A thumbnail of another block does not decode.", nullptr);
      ASSERT_EQ(testsupport::PaneHeaderOf(log, "A thumbnail of another block"), "Messages");
      c.refuse();
      mediatest::Drain();
      EXPECT_EQ(doc->GetRevisionCount(), revisions);
      ASSERT_EQ(boxes.Texts().size(), shown + 1);
      EXPECT_NE(boxes.Texts().back().find(c.reason), std::string::npos) << boxes.Texts().back();
      EXPECT_EQ(testsupport::PaneHeaderOf(log, c.reason), c.edit);
      EXPECT_EQ(testsupport::FileHeaderOf(log, c.reason), c.edit);
    }
    EXPECT_EQ(full.GetCellCount(), 255u);
    EXPECT_EQ(vts.GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);
  }
  testsupport::ProcessDeferredDeletes();
}

// A domain of 65,535 blocks whose last PGC plays the first PGC's first block too: Ctrl+H on the
// first PGC in the disc tree, and on that block in the programs pane, would give the domain a hidden
// block more than it holds. Each is refused with its reason in the box and no undo step; Ctrl+H on
// a block only its PGC plays is made. Ctrl+Del of a program whose renumbering would need a private
// copy of the shared block is refused the same way.
TEST(PgcProgramsDiscTest, AHideThatPassesTheBlockLimitIsRefusedFromTheKeys) {
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::GeneratedDiscShape shape;
  shape.cellsPerSet = kMaxBlocksInDomain;
  shape.cellsPerPgc = 200;
  {
    GeneratedDiscInTheProgram program(shape);
    CDvdDoc* doc = program.doc;
    ASSERT_NE(doc, nullptr);
    CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
    CPgcList& pgcs = vts.GetPgcs();
    CPgc& first = *pgcs.GetPgc(0);
    CPgc& last = *pgcs.GetPgc(pgcs.GetCount() - 1);
    ASSERT_LT(last.GetCellCount(), kMaxPgcCells);
    ASSERT_GE(last.InsertBlock(0, true, first.GetBlock(0)->GetAngleBlock(), false), 0);
    ASSERT_EQ(vts.GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);
    CDvdView* view = program.view;
    view->OnUpdate(nullptr, 0);  // the block the last PGC plays now
    const int revisions = doc->GetRevisionCount();
    auto hideFrom = [&](QWidget* widget) {
      widget->setFocus();
      const std::size_t shown = boxes.Texts().size();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
      EXPECT_EQ(boxes.Texts().size(), shown + 1);
      return boxes.Texts().size() > shown ? boxes.Texts().back() : std::string();
    };

    ASSERT_NE(view->GetTreeView().SelectNode(&first), nullptr);
    const std::string fromTree = hideFrom(view->GetTreeView().GetTreeCtrl());
    EXPECT_NE(fromTree.find("The blocks were not hidden: every cell of VTS 1/PGC 1 would get a hidden block of its "
                            "own, 65536 blocks in all, and a domain holds at most 65535."),
              std::string::npos)
        << fromTree;
    EXPECT_EQ(doc->GetRevisionCount(), revisions);
    EXPECT_FALSE(pgcs.HasHiddenBlocks());

    CPgcProgramsView* pane = view->GetNodeView().GetPgcView().GetProgramsView();
    ASSERT_NE(pane, nullptr);
    CTreeListCtrl* list = pane->GetList();
    list->SelectItem(list->FindItemByData(0, nullptr), 0, false, false);
    const std::string fromPane = hideFrom(list);
    EXPECT_NE(fromPane.find("A domain holds at most 65535 blocks; VTS 1/movie blocks has 65535"), std::string::npos)
        << fromPane;
    EXPECT_EQ(doc->GetRevisionCount(), revisions);
    EXPECT_FALSE(pgcs.HasHiddenBlocks());

    // The second block is the first PGC's alone: its hidden copy takes its place.
    list->SelectItem(list->FindItemByData(0, nullptr), 0, false, false);
    QTest::keyClick(list, Qt::Key_Down);
    list->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(doc->GetRevisionCount(), revisions + 1);
    EXPECT_EQ(doc->GetRevision(doc->GetRevisionCount() - 1).description, "hide selected block(s)");
    EXPECT_EQ(testsupport::DiscOf(doc).GetVts(0)->GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);

    // A button of the shared block names program 3: Ctrl+Del on the second block deletes program 2
    // of the first PGC alone, and the last PGC would need a private copy of the block, which does
    // not fit either.
    CAngleBlock& shared = *first.GetBlock(0)->GetAngleBlock();
    shared.GetCell(0)->GetButtonSets().Clear();
    pgctest::AddButton(&shared, cmdtest::Link(INSTR_LINK_PROGRAM, 3));
    shared.GetCell(0)->GetButtonSets()[0]->SetVobuCount(static_cast<std::int32_t>(shared.GetCell(0)->GetVobuCount()));
    const std::uint32_t programs = first.GetProgramCount();
    const int hidden = doc->GetRevisionCount();
    list->SelectItem(list->FindItemByData(0, nullptr), 0, false, false);
    QTest::keyClick(list, Qt::Key_Down);
    list->setFocus();
    const std::size_t shown = boxes.Texts().size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.Texts().size(), shown + 1);
    EXPECT_NE(boxes.Texts().back().find("A domain holds at most 65535 blocks; VTS 1/movie blocks has 65535"),
              std::string::npos)
        << boxes.Texts().back();
    EXPECT_EQ(doc->GetRevisionCount(), hidden);
    EXPECT_EQ(first.GetProgramCount(), programs);
    EXPECT_EQ(last.GetBlock(0)->GetAngleBlock(), &shared);
  }
  testsupport::ProcessDeferredDeletes();
}
