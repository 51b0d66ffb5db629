// Edits refused in a project window of the running program: whichever view refuses, the problems
// box gives the refusal's reason after its summary, no step is made, and the Log pane shows the
// reason under a header of its own, the one the log file has, not under the import's.
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/structure/PasteAttributesDlg.h"
#include "DvdGui/structure/PgcProgramsView.h"
#include "DvdGui/structure/PgcView.h"
#include "DvdGui/structure/VtsTitlesView.h"
#include "DvdGui/app/HistoryTreeCtrl.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "Shared/LogCtrl.h"
#include "controls/TreeListCtrl.h"
#include "controls/TreeListItem.h"
#include "platform/qt/Profile.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/MediaViewTestSupport.h"
#include "tests/DvdGui/structure/TitlesViewTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// The running program with a disc imported into its one project window, the main window active.
struct Program {
  explicit Program(const char* disc) {
    if (!app.InitInstance({"quillmoor"})) return;
    doc = testsupport::ImportScanned(app, testsupport::DiscDir(disc).string());
    if (!doc) return;
    view = doc->GetDvdView();
    view->OnUpdate(nullptr, 0);
    app.GetMainWnd()->activateWindow();
    if (!QTest::qWaitForWindowActive(app.GetMainWnd())) view = nullptr;
  }
  CDvd& Disc() const { return testsupport::DiscOf(doc); }
  CPgc& TitlePgc(std::uint32_t index) const { return *Disc().GetVts(0)->GetPgcs().GetPgc(index); }
  // A key where the application delivers it: to the focused window inside the main window, active.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    app.GetMainWnd()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.GetMainWnd()));
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : app.GetMainWnd(), key, modifiers);
  }
  // The disc tree's pop-up on the node, the entry chosen.
  void ChooseInTree(const CDvdNode& node, std::uint32_t id) {
    CTreeListItem* row = view->GetTreeView().SelectNode(&node);
    ASSERT_NE(row, nullptr);
    mediatest::Choose(static_cast<int>(id));
    view->GetTreeView().ShowContextMenu(row, 10, 10);
  }
  std::vector<std::string> Revisions() const {
    std::vector<std::string> names;
    for (int i = 0; i < doc->GetRevisionCount(); ++i) names.push_back(doc->GetRevision(i).description);
    return names;
  }
  // The History pane's rows: text and colour.
  std::vector<std::pair<std::string, ColorRef>> HistoryRows() const {
    std::vector<std::pair<std::string, ColorRef>> rows;
    const CHistoryTreeCtrl* history = app.GetMainWnd()->GetHistoryTree();
    for (CTreeListItem* item = history->GetFirstItem(); item; item = history->GetNextItem(item))
      rows.emplace_back(item->GetText(0), item->GetTextColor(0));
    return rows;
  }

  CDvdGuiApp app;
  CDvdDoc* doc = nullptr;
  CDvdView* view = nullptr;
};

// Gives the group that many empty commands.
void GiveCommands(CCommandGroup& group, std::uint32_t count) {
  group.RemoveAll();
  for (std::uint32_t k = 0; k < count; ++k) group.Add(CCommandBytes{});
}

// The copied PGC (title PGC 1) brings 73 cell commands to title PGC 2 of 3 pre and 71 post commands:
// "Paste attributes..." of the cell commands would leave 147, which the edit's end refuses.
void PrepareRefusedPaste(Program& program) {
  CPgc& source = program.TitlePgc(0);
  GiveCommands(source.GetCellCommands(), 73);
  CopyPgc(source);
  CPgc& target = program.TitlePgc(1);
  GiveCommands(target.GetPreCommands(), 3);
  GiveCommands(target.GetPostCommands(), 71);
  GiveCommands(target.GetCellCommands(), 0);
  program.view->OnUpdate(nullptr, 0);
}

void RefusePaste(Program& program) {
  mediatest::Answer("Select attributes to paste", [](QDialog& dialog) {
    static_cast<CPasteAttributesDlg&>(dialog).GetBox(17634)->setChecked(true);  // the cell commands
    dialog.accept();
  });
  program.ChooseInTree(program.TitlePgc(1), CDvdTreeView::ID_PASTE_ATTRIBUTES);
  mediatest::Drain();
}

TEST(RefusedEditsTest, TheBoxGivesTheReasonWhicheverViewRefuses) {
  if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "pal_simple was not built";
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  {
    CDvdGuiApp app;
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir("pal_simple").string());
    ASSERT_NE(doc, nullptr);
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    view->OnUpdate(nullptr, 0);
    CMainFrame* frame = app.GetMainWnd();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
    ASSERT_EQ(vts.GetTitles().GetCount(), 1u);
    CPgc& pgc = *vts.GetPgcs().GetPgc(vts.GetTitles().GetTitle(0)->GetChapter(0).pgc);

    struct Case {
      const char* name;
      std::function<void()> refuse;  // the user's steps
      std::string reason;
    };
    const Case cases[] = {
        {"Del of every cell of a title PGC (Programs pane, keys)",
         [&] {
           ASSERT_NE(view->GetTreeView().SelectNode(&pgc), nullptr);
           CPgcProgramsView* pane = view->GetNodeView().GetPgcView().GetProgramsView();
           ASSERT_NE(pane, nullptr);
           pane->GetList()->setFocus();
           QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
         },
         FormatText("A title PGC needs at least one cell: the blocks of PGC %d were not deleted. Delete the PGC or "
                    "the title instead.",
                    vts.GetPgcs().IndexOfChild(&pgc) + 1)},
        {"Delete title with PGCs of a title set's last title (Titles pane, pop-up)",
         [&] {
           CVtsTitlesView* shown = testsupport::ShowFirstTitle(*view, vts);
           ASSERT_NE(shown, nullptr);
           CVtsTitlesView& titles = *shown;
           // The pop-up offers it; the view runs what the pop-up gives back.
           std::unique_ptr<QMenu> menu = titles.BuildContextMenu();
           bool offered = false;
           for (QAction* action : menu->actions())
             offered |= GetMenuCommandId(action) == CVtsTitlesView::ID_DELETE_TITLE_WITH_PGCS &&
                        action->isEnabled();
           ASSERT_TRUE(offered);
           titles.RunCommand(CVtsTitlesView::ID_DELETE_TITLE_WITH_PGCS);
         },
         "The last title of a title set can't be deleted: delete the title set instead."},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::size_t shown = boxes.Texts().size();
      const int revisions = doc->GetRevisionCount();
      c.refuse();
      EXPECT_EQ(doc->GetRevisionCount(), revisions);
      const std::vector<std::string> texts = boxes.Texts();
      ASSERT_EQ(texts.size(), shown + 1);
      EXPECT_EQ(texts.back(), std::string(CLogCtrl::kProblemsText) + "\n\n" + c.reason);
      const CLogPane& log = *frame->GetLogPane();
      EXPECT_EQ(testsupport::PaneHeaderOf(log, c.reason), testsupport::FileHeaderOf(log, c.reason));
      EXPECT_NE(testsupport::PaneHeaderOf(log, c.reason), "Importing DVD...");
    }
    EXPECT_EQ(vts.GetTitles().GetCount(), 1u);
  }
  testsupport::ProcessDeferredDeletes();
}

// A title domain filled to 65,535 blocks, whose fourth block of title 1's PGC is played by title 2's
// PGC too, as are the two before it, with buttons naming cell 4 and chapter 2: a block or a program
// deleted before it, or a chapter inserted before chapter 2, would give it a private copy. Each is
// refused with the limit in the box, from the Programs pane's keys and the Titles view's Ins, with
// no step.
TEST(RefusedEditsTest, EditsThatWouldCopyPastAFullDomainSayWhyInTheBox) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  {
    CDvdGuiApp app;
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir("pal_menus").string());
    ASSERT_NE(doc, nullptr);
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
    CTitle& title = *vts.GetTitles().GetTitle(0);
    CPgc& first = *vts.GetPgcs().GetPgc(title.GetChapter(0).pgc);
    CPgc& second = *vts.GetPgcs().GetPgc(vts.GetTitles().GetTitle(1)->GetChapter(0).pgc);
    ASSERT_NE(&first, &second);
    ASSERT_EQ(first.GetBlockCount(), 4u);
    CAngleBlock& named = *first.GetBlock(3)->GetAngleBlock();
    pgctest::AddButton(&named, cmdtest::Link(INSTR_LINK_CELL, 4));
    CButtonSet& set = *named.GetCell(0)->GetButtonSets()[0];
    auto* chapter = new CMenuButton(&set);
    set.AddButton(chapter);
    chapter->SetCommand(0, cmdtest::Link(INSTR_LINK_CHAPTER, 2));
    set.SetVobuCount(static_cast<std::int32_t>(named.GetCell(0)->GetVobuCount()));
    for (std::uint32_t b : {3u, 1u, 0u}) ASSERT_GE(second.InsertBlock(0, true, first.GetBlock(b)->GetAngleBlock(), false), 0);
    CAngleBlockList& blocks = vts.GetTitleBlocks();
    while (blocks.GetBlockCount() < kMaxBlocksInDomain)
      blocks.AddBlock(new CVobCell(*CVobData::GetStockCell(0), nullptr), nullptr);
    view->OnUpdate(nullptr, 0);
    CMainFrame* frame = app.GetMainWnd();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));

    auto programsKey = [&](Qt::KeyboardModifiers modifiers) {
      ASSERT_NE(view->GetTreeView().SelectNode(&first), nullptr);
      CPgcProgramsView* pane = view->GetNodeView().GetPgcView().GetProgramsView();
      ASSERT_NE(pane, nullptr);
      pane->GetList()->setFocus();
      pane->SelectBlock(0, true);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, modifiers);
    };
    struct Case {
      const char* name;
      std::function<void()> refuse;  // the user's steps
    };
    const Case cases[] = {
        {"Del of the first block (Programs pane)", [&] { programsKey(Qt::NoModifier); }},
        {"Ctrl+Shift+Del of the first program (Programs pane)",
         [&] { programsKey(Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Ins before chapter 2 (Titles view)",
         [&] {
           ASSERT_NE(view->GetTreeView().SelectNode(&vts.GetTitles()), nullptr);
           CVtsTitlesView& titles = view->GetNodeView().GetVtsTitlesView();
           CTreeListCtrl* list = titles.GetListCtrl();
           CTreeListItem* titleRow = list->FindItemByData(0, nullptr);
           ASSERT_NE(titleRow, nullptr);
           list->Expand(titleRow, 0);
           CTreeListItem* row = list->FindItemByData(1, titleRow);
           ASSERT_NE(row, nullptr);
           list->SelectItem(row, 0, false, false);
           list->setFocus();
           // The programs picker opens with chapter 1's next program chosen: OK takes it.
           titlestest::AnswerDialog([](QDialog& dialog) { titlestest::ClickOk(dialog); });
           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
         }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::size_t shown = boxes.Texts().size();
      const int revisions = doc->GetRevisionCount();
      const std::uint32_t chapters = title.GetChapterCount();
      c.refuse();
      mediatest::Drain();
      EXPECT_EQ(doc->GetRevisionCount(), revisions);
      EXPECT_EQ(blocks.GetBlockCount(), kMaxBlocksInDomain);
      EXPECT_EQ(first.GetBlockCount(), 4u);
      EXPECT_EQ(title.GetChapterCount(), chapters);
      ASSERT_EQ(boxes.Texts().size(), shown + 1);
      EXPECT_EQ(boxes.Texts().back().rfind(std::string(CLogCtrl::kProblemsText) + "\n\nA domain holds at most 65535 blocks",
                                           0),
                0u)
          << boxes.Texts().back();
    }
  }
  testsupport::ProcessDeferredDeletes();
}

// The menu domain of a title set filled to 65,535 blocks (of blocks no PGC plays): on a language unit
// "Hide menu transitions" and "Convert menus to still" of the tree's pop-up would give each block
// they hide a private copy. Each is refused with the limit in the box, no step and no block more.
TEST(RefusedEditsTest, MenuEditsOfALanguageUnitInAFullDomainSayWhy) {
  if (!testsupport::DiscPresent("pal_languages")) GTEST_SKIP() << "pal_languages was not built";
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  {
    CDvdGuiApp app;
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir("pal_languages").string());
    ASSERT_NE(doc, nullptr);
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    CVts& vts = *testsupport::DiscOf(doc).GetVts(0);
    CAngleBlockList& menus = vts.GetMenuBlocks();
    while (menus.GetBlockCount() < kMaxBlocksInDomain)
      menus.AddBlock(new CVobCell(*CVobData::GetStockCell(0), nullptr), nullptr);
    view->OnUpdate(nullptr, 0);
    CDvdTreeView& tree = view->GetTreeView();
    CTreeListItem* unit = tree.SelectNode(vts.GetLanguageUnits().GetUnit(0));
    ASSERT_NE(unit, nullptr);
    for (std::uint32_t id : {CDvdTreeView::ID_HIDE_TRANSITIONS, CDvdTreeView::ID_CONVERT_MENUS_TO_STILL}) {
      SCOPED_TRACE(id);
      const std::size_t shown = boxes.Texts().size();
      const int revisions = doc->GetRevisionCount();
      mediatest::Choose(static_cast<int>(id));
      tree.ShowContextMenu(unit, 10, 10);
      mediatest::Drain();
      EXPECT_EQ(doc->GetRevisionCount(), revisions);
      EXPECT_EQ(menus.GetBlockCount(), kMaxBlocksInDomain);
      ASSERT_EQ(boxes.Texts().size(), shown + 1);
      EXPECT_NE(boxes.Texts().back().find("A domain holds at most 65535 blocks"), std::string::npos)
          << boxes.Texts().back();
    }
  }
  testsupport::ProcessDeferredDeletes();
}

// "Paste attributes..." with the cell commands of a copied PGC of 73 onto a PGC of 3 pre and 71 post
// commands would leave 147, more than a PGC holds. No count of the paste foresees it: the check every
// edit passes where its step closes takes it back. The box gives the reason, no step is made, and the
// PGC the window shows keeps its commands.
TEST(RefusedEditsTest, APasteThatLeavesTooManyCommandsIsTakenBack) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  {
    CDvdGuiApp app;
    ASSERT_TRUE(app.InitInstance({"quillmoor"}));
    CDvdDoc* doc = testsupport::ImportScanned(app, testsupport::DiscDir("pal_menus").string());
    ASSERT_NE(doc, nullptr);
    CDvdView* view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    CPgcList& pgcs = testsupport::DiscOf(doc).GetVts(0)->GetPgcs();
    ASSERT_GE(pgcs.GetCount(), 2u);
    auto give = [](CCommandGroup& group, std::uint32_t count) {
      group.RemoveAll();
      for (std::uint32_t k = 0; k < count; ++k) group.Add(CCommandBytes{});
    };
    CPgc& source = *pgcs.GetPgc(0);
    give(source.GetCellCommands(), 73);
    CopyPgc(source);
    CPgc& target = *pgcs.GetPgc(1);
    give(target.GetPreCommands(), 3);
    give(target.GetPostCommands(), 71);
    give(target.GetCellCommands(), 0);
    view->OnUpdate(nullptr, 0);
    CDvdTreeView& tree = view->GetTreeView();
    CTreeListItem* row = tree.SelectNode(&target);
    ASSERT_NE(row, nullptr);
    const int revisions = doc->GetRevisionCount();
    const std::size_t shown = boxes.Texts().size();
    mediatest::Answer("Select attributes to paste", [](QDialog& dialog) {
      static_cast<CPasteAttributesDlg&>(dialog).GetBox(17634)->setChecked(true);  // the cell commands
      dialog.accept();
    });
    mediatest::Choose(static_cast<int>(CDvdTreeView::ID_PASTE_ATTRIBUTES));
    tree.ShowContextMenu(row, 10, 10);
    mediatest::Drain();
    EXPECT_EQ(doc->GetRevisionCount(), revisions);
    const CPgc& shownPgc = *testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(1);
    EXPECT_EQ(shownPgc.GetCellCommands().GetCount(), 0u);
    EXPECT_EQ(shownPgc.GetPreCommands().GetCount() + shownPgc.GetPostCommands().GetCount(), 74u);
    ASSERT_EQ(boxes.Texts().size(), shown + 1);
    EXPECT_EQ(boxes.Texts().back(), std::string(CLogCtrl::kProblemsText) + "\n\n" + shownPgc.GetPath() +
                                        " would hold 147 commands; a PGC holds at most 128 commands. The edit was "
                                        "refused: nothing was changed.");
  }
  ClearCopiedPgcs();
  testsupport::ProcessDeferredDeletes();
}

// A refused edit changes no revision: after Ctrl+H on a PGC and Ctrl+Z, the redo step stays (the
// History pane shows it as before, Ctrl+Y redoes it); at the number of old revisions kept, the oldest
// one stays (Ctrl+Z still goes back to it).
TEST(RefusedEditsTest, ARefusedEditLeavesTheRevisionsAsTheyWere) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  struct Case {
    const char* name;
    int kept;         // old revisions kept (REV)
    bool undoFirst;   // Ctrl+Z after Ctrl+H
  };
  const Case cases[] = {
      {"the redo step after Ctrl+H and Ctrl+Z", 10, true},
      {"the oldest step at the number kept", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::SettingsSandbox settings;
    platform::WriteProfileInt(kOptionsSection, "REV", c.kept);
    testsupport::MessageBoxAnswers boxes;
    {
      Program program("pal_menus");
      ASSERT_NE(program.view, nullptr);
      PrepareRefusedPaste(program);
      ASSERT_NE(program.view->GetTreeView().SelectNode(&program.TitlePgc(1)), nullptr);
      program.view->GetTreeView().GetTreeCtrl()->setFocus();
      program.Press(Qt::Key_H, Qt::ControlModifier);
      ASSERT_EQ(program.doc->GetRevisionCount(), 2);
      const std::string hide = program.doc->GetRevision(1).description;
      if (c.undoFirst) program.Press(Qt::Key_Z, Qt::ControlModifier);
      const int current = program.doc->GetCurrentRevision();
      ASSERT_EQ(current, c.undoFirst ? 0 : 1);
      // The History pane greys the undone hide.
      const auto rows = program.HistoryRows();
      const auto hideRow = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.first.starts_with(hide); });
      ASSERT_NE(hideRow, rows.end());
      EXPECT_EQ(hideRow->second == CHistoryTreeCtrl::kUndoneColor, c.undoFirst);

      RefusePaste(program);
      ASSERT_EQ(boxes.Texts().size(), 1u);
      EXPECT_NE(boxes.Texts().back().find("The edit was refused: nothing was changed."), std::string::npos);
      EXPECT_EQ(program.Revisions(), (std::vector<std::string>{"created", hide}));
      EXPECT_EQ(program.doc->GetCurrentRevision(), current);
      EXPECT_EQ(program.HistoryRows(), rows);
      EXPECT_EQ(program.TitlePgc(1).GetCellCommands().GetCount(), 0u);

      // Ctrl+Y redoes the hide; Ctrl+Z goes back to the revision before it.
      program.view->GetTreeView().GetTreeCtrl()->setFocus();
      program.Press(c.undoFirst ? Qt::Key_Y : Qt::Key_Z, Qt::ControlModifier);
      EXPECT_EQ(program.doc->GetCurrentRevision(), c.undoFirst ? 1 : 0);
    }
    ClearCopiedPgcs();
    testsupport::ProcessDeferredDeletes();
  }
}

// The model a refused edit left is kept while the command that made the edit runs (its view may
// still hold nodes of it) and goes once the command has returned: twenty refusals on a title domain
// of 65,535 blocks leave no model behind.
TEST(RefusedEditsTest, ARefusedEditsModelGoesOnceItsCommandHasReturned) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  {
    Program program("pal_menus");
    ASSERT_NE(program.view, nullptr);
    CAngleBlockList& blocks = program.Disc().GetVts(0)->GetTitleBlocks();
    while (blocks.GetBlockCount() < kMaxBlocksInDomain)
      blocks.AddBlock(new CVobCell(*CVobData::GetStockCell(0), nullptr), nullptr);
    PrepareRefusedPaste(program);
    const int revisions = program.doc->GetRevisionCount();
    for (int n = 1; n <= 20; ++n) {
      SCOPED_TRACE(n);
      RefusePaste(program);
      ASSERT_EQ(boxes.Texts().size(), static_cast<std::size_t>(n));
      ASSERT_EQ(program.doc->GetRefusedModelCount(), 1);
      testsupport::ProcessDeferredDeletes();
      ASSERT_EQ(program.doc->GetRefusedModelCount(), 0);
    }
    EXPECT_EQ(program.doc->GetRevisionCount(), revisions);
    EXPECT_EQ(program.Disc().GetVts(0)->GetTitleBlocks().GetBlockCount(), kMaxBlocksInDomain);
  }
  ClearCopiedPgcs();
  testsupport::ProcessDeferredDeletes();
}

// An edit refused where its step closes reports its refusal once: one box with the reason alone, the
// reason under the edit's own header, and nothing the command would say about the edit that did not
// happen (the stream differences of an append, what the checker finds in imported buttons), neither
// in the log nor in a box of its own.
TEST(RefusedEditsTest, ARefusedEditReportsItsRefusalOnce) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  testsupport::SettingsSandbox settings;
  const std::filesystem::path layout = settings.StateDir() / "nineteen.mbl";
  testsupport::MessageBoxAnswers boxes;
  {
    Program program("pal_menus");
    ASSERT_NE(program.view, nullptr);
    CMainFrame& frame = *program.app.GetMainWnd();
    struct Case {
      const char* name;
      const char* header;          // the edit's name
      std::function<void()> refuse;  // the user's steps
      std::string reason;
    };
    const std::string appendTarget = program.TitlePgc(1).GetPath();
    std::string buttonSet;
    const Case cases[] = {
        {"the tree's Append copied PGC past 128 commands, its streams differing", "append copied pgc",
         [&] {
           // The copy's 29 cell commands and 100 of the PGC's own; the copy plays another audio stream.
           CPgc& source = program.TitlePgc(0);
           GiveCommands(source.GetCellCommands(), 29);
           source.SetAudioControl(7, CAudioControl{7, 1});
           CopyPgc(source);
           CPgc& target = program.TitlePgc(1);
           GiveCommands(target.GetPreCommands(), 0);
           GiveCommands(target.GetPostCommands(), 100);
           GiveCommands(target.GetCellCommands(), 0);
           target.SetAudioControl(7, CAudioControl{});
           program.view->OnUpdate(nullptr, 0);
           program.ChooseInTree(target, CDvdTreeView::ID_APPEND_COPIED_PGC);
         },
         appendTarget + " would hold 129 commands; a PGC holds at most 128 commands. The edit was refused: nothing "
                        "was changed."},
        {"the cell view's Import buttons... of 19 buttons in 2 display groups", "import buttons",
         [&] {
           const CPgc* menu = nullptr;
           const CLanguageUnit& unit = *program.Disc().GetVmg().GetLanguageUnits().GetUnit(0);
           for (std::uint32_t p = 0; !menu && p < unit.GetCount(); ++p)
             if (const CPgc* pgc = unit.GetPgc(p); pgc->GetBlockCount() > 0 &&
                                                   pgc->GetBlock(0)->GetAngleBlock()->GetCell(0)->GetButtonSets().GetCount() > 0)
               menu = pgc;
           ASSERT_NE(menu, nullptr);
           ASSERT_NE(program.view->GetTreeView().SelectNode(menu), nullptr);
           mediatest::Drain();
           CCellView* cellView = program.view->GetNodeView().GetPgcView().GetBlockView()->GetCellView();
           ASSERT_NE(cellView, nullptr);
           CButtonSet* set = cellView->GetCurrentButtonSet();
           ASSERT_NE(set, nullptr);
           buttonSet = set->GetPath();
           COwningArray<CMenuButton> buttons;
           for (int i = 0; i < 19; ++i) {
             auto button = std::make_unique<CMenuButton>(*set->GetButton(0), set);
             button->SetGroupCount(2);
             for (int g = 0; g < 2; ++g) {
               CButtonGroup& group = button->GetGroup(g);
               group.groupId = static_cast<std::uint8_t>(g + 1);
               group.x1 = 10;
               group.y1 = 10 + i * 10;
               group.x2 = 60;
               group.y2 = 15 + i * 10;
               for (std::int32_t& link : group.links) link = i;
               // A jump the checker finds no title for.
               button->SetCommand(g, cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 99));
             }
             buttons.Add(std::move(button));
           }
           std::ofstream file(layout, std::ios::binary | std::ios::trunc);
           ASSERT_TRUE(WriteButtonLayout(buttons, file));
           file.close();
           mediatest::FileAnswer answer(layout.string());
           // A right click on the picture's corner, away from the buttons: the cell's pop-up.
           mediatest::Choose(CCellView::kImportButtonsId);
           const QPoint corner = cellView->GetPictureRect().topLeft() + QPoint(1, 1);
           QTest::mouseClick(cellView, Qt::RightButton, Qt::NoModifier, corner);
         },
         ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::size_t shown = boxes.Texts().size();
      const int revisions = program.doc->GetRevisionCount();
      const std::size_t lines = testsupport::PaneLines(*frame.GetLogPane()).size();
      c.refuse();
      mediatest::Drain();
      const std::string reason =
          c.reason.empty() ? buttonSet + " would hold 19 buttons; a button set of 2 display groups holds at most 18 "
                                         "buttons. The edit was refused: nothing was changed."
                           : c.reason;
      EXPECT_EQ(program.doc->GetRevisionCount(), revisions);
      const std::vector<std::string> texts = boxes.Texts();
      EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(shown), texts.end()),
                std::vector<std::string>{std::string(CLogCtrl::kProblemsText) + "\n\n" + reason});
      // The lines the command added to the Log pane: the edit's header and its refusal.
      const std::vector<std::string> pane = testsupport::PaneLines(*frame.GetLogPane());
      ASSERT_GE(pane.size(), lines);
      std::vector<std::string> added(pane.begin() + static_cast<std::ptrdiff_t>(lines), pane.end());
      ASSERT_FALSE(added.empty());
      added.back() = added.back().substr(0, reason.size());  // the place in the program that logged it
      EXPECT_EQ(added, (std::vector<std::string>{std::string("# ") + c.header, reason}));
      EXPECT_EQ(testsupport::FileHeaderOf(*frame.GetLogPane(), reason), c.header);
    }
  }
  ClearCopiedPgcs();
  testsupport::ProcessDeferredDeletes();
}

}  // namespace
