// The command list pane on a title PGC of a test disc: its rows, its edits with their undo steps and
// renumbered goto targets, its menu, its keys, and its marks.
#include "DvdGui/structure/CommandListCtrl.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/CmdEditDlg.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// A goto-line command (kind 0, instruction goto line).
CCommandBytes Goto(std::uint16_t line) { return CCommandBytes::MakeInstruction(NAV_KIND_SPECIAL, INSTR_GOTO_LINE, line); }

// "R[register] = value": a command without a target, told apart by its value.
CCommandBytes SetValue(std::uint16_t value, std::uint8_t reg = 1) {
  return CCommandBytes::MakeSet(reg, SET_ASSIGN, value, true);
}

CCommandBytes Break() { return CCommandBytes::MakeInstruction(NAV_KIND_SPECIAL, INSTR_BREAK); }

// Lines 1..n: "R[1] = line".
std::vector<CCommandBytes> Numbered(int n) {
  std::vector<CCommandBytes> commands;
  for (int i = 1; i <= n; ++i) commands.push_back(SetValue(static_cast<std::uint16_t>(i)));
  return commands;
}

// Records the change notices of the disc.
class Notices : public CCallback<CDvdChange*> {
public:
  // An edit with an undo step leaves the pair "begin <label>", "end", while a change outside undo
  // leaves a lone "changed". Comparing the whole vector therefore checks the number and order of
  // the notices as well as the label. Other kinds of change are not recorded.
  std::int64_t Invoke(CDvdChange* change) override {
    if (change->kind == CHANGE_BEGIN) texts.push_back("begin " + change->label);
    if (change->kind == CHANGE_END) texts.push_back("end");
    if (change->kind == CHANGE_WITHOUT_UNDO) texts.push_back("changed");
    return 0;
  }
  std::vector<std::string> texts;
};

// Answers the "Command Edit" dialog: with OK after the edit, or Cancel.
class DialogAnswers {
public:
  // The runner takes the place of the modal dialog loop, so no window waits for a user. Its lambda
  // captures this to count the runs, so the object must outlive every edit that may open the
  // dialog.
  explicit DialogAnswers(std::function<bool(CCmdEditDlg&)> answer)
      : m_runner(&CAppServices::editDialogRunner, [this, answer](CCmdEditDlg& dialog) {
          // Counted before the answer is asked for, so a cancelled dialog counts as a run too.
          ++runs;
          if (!answer(dialog)) return int(QDialog::Rejected);
          // accept() goes through the dialog's own checks, and result() is read only afterwards,
          // so a dialog that declines to close does not report Accepted here.
          dialog.accept();
          return dialog.result();
        }) {}
  int runs = 0;

private:
  testsupport::ServiceValue<CAppServices::EditDialogRunner> m_runner;
};

// The members are public because the edit lambdas of the case table reach them through a
// CommandListCtrlTest reference, which protected access would not allow from the derived test
// class.
class CommandListCtrlTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }

  void SetUp() override {
    // A skip here leaves pgc null. GoogleTest then does not run the test body, but it still calls
    // TearDown, which therefore must not touch the disc.
    if (!testsupport::DiscPresent("pal_simple")) GTEST_SKIP() << "pal_simple was not built";
    ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_simple").string(), nullptr));
    ASSERT_TRUE(cmdedittest::WaitForDiscScans(dvd));
    pgc = dvd.GetVts(0)->GetPgcs().GetPgc(0);
    ASSERT_NE(pgc, nullptr);
    // Set after the import and the wait for the scans, so that notices from loading the disc do
    // not end up in the list.
    dvd.SetChangeListener(&notices);
    host.resize(500, 400);
    ASSERT_TRUE(pane.Create("Pre commands", &host, nullptr, 1188));
    pane.resize(500, 400);
    // The copied commands live outside the fixture and would carry over from test to test.
    // Clearing them both here and in TearDown keeps the paste items independent of the order in
    // which tests run.
    ClearCopiedCommands();
  }
  void TearDown() override { ClearCopiedCommands(); }

  // The group holds exactly these commands (no notices), shown in the pane.
  void Fill(CCommandGroup& group, const std::vector<CCommandBytes>& commands) {
    // The group is changed directly, behind the pane's back, so SetCommands must follow to rebuild
    // the rows. It also makes this group the one the pane shows, hence the last Fill decides where
    // keys and menu commands act. The notices are cleared last, so a test starts counting from
    // here.
    group.RemoveAll();
    for (const CCommandBytes& c : commands) group.Add(c);
    pane.SetCommands(&group, nullptr);
    notices.texts.clear();
  }
  std::vector<CCommandBytes> Commands(const CCommandGroup& group) const {
    std::vector<CCommandBytes> commands;
    for (std::uint32_t i = 0; i < group.GetCount(); ++i) commands.push_back(group.GetCommand(i));
    return commands;
  }
  // Selects the lines (0-based), the first as a plain click, the others with Ctrl.
  void Select(std::initializer_list<int> lines) {
    bool first = true;
    for (int line : lines) {
      // Rows carry their 0-based line in m_data, which is what the lookup uses; the number shown
      // in the first column is one higher.
      CTreeListItem* row = pane.GetList()->FindItemByData(static_cast<std::uintptr_t>(line), nullptr);
      ASSERT_NE(row, nullptr) << line;
      pane.GetList()->SelectItem(row, 0, !first, false);
      first = false;
    }
  }
  // With several lines selected this is the first of them, and -1 means that nothing is selected.
  int SelectedLine() const {
    CTreeListItem* row = pane.GetList()->GetFirstSelectedItem();
    return row ? static_cast<int>(row->m_data) : -1;
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Press and release are both sent, so a key works whichever of the two the pane acts on.
    QTest::keyPress(pane.GetList(), static_cast<Qt::Key>(key), modifiers);
    QTest::keyRelease(pane.GetList(), static_cast<Qt::Key>(key), modifiers);
  }
  // Whether each menu item (by command id) is there and enabled.
  std::map<int, bool> MenuItems() {
    // A lookup with [] of an id that is not in the map adds it as false, so EXPECT_FALSE on an
    // item holds when it is disabled and also when it is absent.
    std::unique_ptr<QMenu> menu = pane.BuildContextMenu();
    std::map<int, bool> items;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) items[GetMenuCommandId(action)] = action->isEnabled();
    return items;
  }
  std::string SaveProject() {
    CMemoryOutStream out;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(dvd.Save(sink, out, nullptr));
    return out.GetBytes();
  }

  CMessageSink sink;
  CDvd dvd;
  CPgc* pgc = nullptr;
  Notices notices;
  QWidget host;
  // Created with false for the editing mode; true gives the debugger's pane. It is declared after
  // host, its parent widget, and so destroyed before it. The other way round, the parent would
  // delete a child that is not on the heap.
  CCommandListCtrl pane{false};
};

TEST_F(CommandListCtrlTest, RowsShowLineNumberMarkAndText) {
  CCommandGroup& group = pgc->GetPreCommands();
  Fill(group, {SetValue(5), Goto(1), Break()});
  // Set on the group itself, which does not redraw the pane; RefreshBreakpoints has to fetch the
  // mark. Index 1 is the line shown as 2.
  group.SetBreakpoint(1, 1);
  pane.RefreshBreakpoints();
  EXPECT_EQ(pane.objectName().toStdString(), "Pre commands");
  EXPECT_EQ(pane.GetList()->GetColumnCaption(0), "Line  ");
  EXPECT_EQ(pane.GetList()->GetColumnCaption(1), "Command");
  std::vector<std::string> lines, texts;
  std::vector<int> marks;
  for (CTreeListItem* row = pane.GetList()->GetFirstItem(); row; row = row->GetNextSibling()) {
    lines.push_back(row->GetText(0));
    texts.push_back(row->GetText(1));
    marks.push_back(row->GetImage(0));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{" 1  ", " 2  ", " 3  "}));
  EXPECT_GE(pane.GetList()->GetColumnWidth(0), pane.GetList()->GetTextWidth(" 3  ", pane.GetList()->GetFont()))
      << "the Line column is fitted to its numbers";
  // The expected texts come from CNavCommand in the group's domain, so the test checks that the
  // pane passes them on and does not depend on their wording.
  EXPECT_EQ(texts[0], CNavCommand(group.GetCommandDomain(), SetValue(5)).GetText());
  EXPECT_EQ(texts[1], CNavCommand(group.GetCommandDomain(), Goto(1)).GetText());
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 0}));
  // Without a saved view state, SetCommands selects the first line. Other tests rely on this
  // start.
  EXPECT_EQ(SelectedLine(), 0);
  pane.SetCommands(nullptr, nullptr);
  EXPECT_EQ(pane.GetList()->GetItemCount(), 0);
}

// Every case runs through the same loop: fill, edit through keys or a menu command, then compare
// notices, commands, row count and selection. The field selected is a 0-based line, while goto
// targets and the names of the cases count from 1.
TEST_F(CommandListCtrlTest, EachEditIsOneUndoStepWithItsLabelAndRenumbersGotoTargets) {
  struct Case {
    const char* name;
    std::vector<CCommandBytes> before;
    std::function<void(CommandListCtrlTest&)> edit;
    const char* label;
    std::vector<CCommandBytes> after;
    int selected;
  };
  // Builds the numbered lines and swaps some for other commands; the first half of a pair is the
  // 1-based line, hence the minus one.
  auto numbered = [](int n, std::vector<std::pair<int, CCommandBytes>> replace) {
    std::vector<CCommandBytes> commands = Numbered(n);
    for (auto& [line, command] : replace) commands[static_cast<std::size_t>(line - 1)] = command;
    return commands;
  };
  const Case cases[] = {
      {"delete lines 2 and 3 of 5", Numbered(5),
       [](CommandListCtrlTest& t) {
         t.Select({1, 2});
         t.Key(Qt::Key_Delete);
       },
       "delete command", {SetValue(1), SetValue(4), SetValue(5)}, 1},
      {"add copied lines 3 and 5 (5 = goto 3) to 10 lines", numbered(10, {{5, Goto(3)}}),
       [](CommandListCtrlTest& t) {
         t.Select({2, 4});
         t.Key(Qt::Key_C, Qt::ControlModifier);
         t.Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
       },
       "add commands from clipboard", [&] {
         std::vector<CCommandBytes> v = numbered(10, {{5, Goto(3)}});
         v.push_back(SetValue(3));
         v.push_back(Goto(11));
         return v;
       }(),
       10},
      {"paste a copied goto 1 over line 7", Numbered(8),
       [](CommandListCtrlTest& t) {
         CopyCommand(CNavCommand(DOMAIN_TT, Goto(1)));
         t.Select({6});
         t.Key(Qt::Key_V, Qt::ControlModifier);
       },
       "paste command", numbered(8, {{7, Goto(7)}}), 6},
      {"paste a copied goto 2 alone", Numbered(8),
       [](CommandListCtrlTest& t) {
         CopyCommand(CNavCommand(DOMAIN_TT, Goto(2)));
         t.Select({6});
         t.Key(Qt::Key_V, Qt::ControlModifier);
       },
       "paste command", numbered(8, {{7, Goto(0)}}), 6},
      {"insert copied lines 1 and 2 (2 = goto 1) at line 3", numbered(4, {{2, Goto(1)}, {4, Goto(2)}}),
       [](CommandListCtrlTest& t) {
         t.Select({0, 1});
         t.pane.RunCommand(CCommandListCtrl::ID_COPY);  // the menu's Copy
         t.Select({2});
         t.Key(Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
       },
       "insert commands from clipboard",
       {SetValue(1), Goto(1), SetValue(1), Goto(3), SetValue(3), Goto(2)}, 2},
      {"add a command", Numbered(2),
       [](CommandListCtrlTest& t) {
         DialogAnswers answers([](CCmdEditDlg& dialog) {
           EXPECT_TRUE(dialog.GetCommand().Encode().IsEmpty());
           return true;
         });
         t.Key(Qt::Key_C);
         EXPECT_EQ(answers.runs, 1);
       },
       "add command", {SetValue(1), SetValue(2), CCommandBytes()}, 2},
      {"insert a command before line 2 moves goto targets", {Goto(2), SetValue(9), Goto(3)},
       [](CommandListCtrlTest& t) {
         DialogAnswers answers([](CCmdEditDlg& dialog) { return true; });
         t.Select({1});
         t.Key(Qt::Key_Insert);
       },
       "insert command", {Goto(3), CCommandBytes(), SetValue(9), Goto(4)}, 1},
      {"edit a command with Space", Numbered(3),
       [](CommandListCtrlTest& t) {
         DialogAnswers answers([](CCmdEditDlg& dialog) {
           // The dialog hands out its command as const; the cast stands in for a user typing 42 as
           // the value.
           const_cast<CNavCommand&>(dialog.GetCommand()).SetOp().m_right = 42;
           return true;
         });
         t.Select({1});
         t.Key(Qt::Key_Space);
       },
       "edit command", {SetValue(1), SetValue(42), SetValue(3)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCommandGroup& group = pgc->GetPreCommands();
    // Rebuilds the group and clears the notices, so cases do not build on each other. Copied
    // commands do survive from case to case, which is why each pasting case copies its own first.
    Fill(group, c.before);
    c.edit(*this);
    EXPECT_EQ(notices.texts, (std::vector<std::string>{std::string("begin ") + c.label, "end"}));
    EXPECT_EQ(Commands(group), c.after);
    EXPECT_EQ(pane.GetList()->GetItemCount(), static_cast<int>(c.after.size()));
    EXPECT_EQ(SelectedLine(), c.selected);
  }
}

TEST_F(CommandListCtrlTest, CancelAndTheLimitOf128ChangeNothing) {
  CCommandGroup& pre = pgc->GetPreCommands();
  // The limit counts the commands of the whole PGC, not of one group: 27 here and 100 below leave
  // room for one more. The pre commands are filled second so that the pane shows them.
  Fill(pgc->GetPostCommands(), Numbered(27));
  Fill(pre, Numbered(100));  // 127 commands in the PGC
  Select({0, 1});
  pane.RunCommand(CCommandListCtrl::ID_COPY);
  std::map<int, bool> items = MenuItems();
  EXPECT_TRUE(items[CCommandListCtrl::ID_ADD_COMMAND]);
  EXPECT_FALSE(items[CCommandListCtrl::ID_ADD_COPIED]) << "two more would make 129";
  EXPECT_FALSE(items[CCommandListCtrl::ID_INSERT_COPIED]);
  // The shortcut must respect the limit by itself, as it does not pass through the disabled menu
  // item.
  Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(pre.GetCount(), 100u);
  {
    DialogAnswers cancel([](CCmdEditDlg&) { return false; });
    Key(Qt::Key_C);
    EXPECT_EQ(cancel.runs, 1);
  }
  EXPECT_EQ(pre.GetCount(), 100u);
  EXPECT_TRUE(notices.texts.empty());
  {
    DialogAnswers ok([](CCmdEditDlg&) { return true; });
    Key(Qt::Key_C);  // the 128th
    Key(Qt::Key_C);  // refused without a dialog
    EXPECT_EQ(ok.runs, 1);
  }
  EXPECT_EQ(pre.GetCount(), 101u);
  EXPECT_FALSE(MenuItems()[CCommandListCtrl::ID_ADD_COMMAND]);
}

TEST_F(CommandListCtrlTest, PasteNeedsOnlyTheFirstCopiedCommandAllowedWhereItGoes) {
  // Copied from the pre commands: a goto and a Break, which cell commands may not use.
  Fill(pgc->GetPreCommands(), {Goto(1), Break()});
  Select({0, 1});
  pane.RunCommand(CCommandListCtrl::ID_COPY);
  ASSERT_EQ(GetCopiedCommandCount(), 2);
  CCommandGroup& cell = pgc->GetCellCommands();
  const std::vector<CCommandBytes> cells = Commands(cell);
  Fill(cell, {SetValue(1), SetValue(2)});
  Select({1});
  // Paste takes just the first copied command, the goto, which cell commands may hold. Add and
  // insert would take both, and the Break among them rules them out.
  std::map<int, bool> items = MenuItems();
  EXPECT_TRUE(items[CCommandListCtrl::ID_PASTE]);
  EXPECT_FALSE(items[CCommandListCtrl::ID_ADD_COPIED]);
  EXPECT_FALSE(items[CCommandListCtrl::ID_INSERT_COPIED]);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Commands(cell), (std::vector<CCommandBytes>{SetValue(1), Goto(2)}));
  // A Break first: nothing to paste into cell commands.
  CopyCommand(CNavCommand(DOMAIN_TT, Break()));
  EXPECT_FALSE(MenuItems()[CCommandListCtrl::ID_PASTE]);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Commands(cell), (std::vector<CCommandBytes>{SetValue(1), Goto(2)}));
  Fill(cell, cells);
}

TEST_F(CommandListCtrlTest, GotoTargetsAreTealAndFaultsRed) {
  CCommandGroup& group = pgc->GetPreCommands();
  // Goto 4 has a target, row 3. Goto 9 points past the five lines and the link names PGC 99; these
  // two, rows 2 and 4, are the faults.
  Fill(group, {Goto(4), SetValue(2), Goto(9), SetValue(4), CCommandBytes::MakeInstruction(NAV_KIND_LINK, INSTR_LINK_PGC, 99)});
  auto row = [this](int line) { return pane.GetList()->FindItemByData(static_cast<std::uintptr_t>(line), nullptr); };

  Select({0});
  EXPECT_EQ(row(3)->GetBkColor(0), CCommandListCtrl::kTargetColor);
  EXPECT_EQ(row(3)->GetBkColor(1), kNoColor);
  // Moving the selection to a command without a target must take the old mark away again.
  Select({1});
  EXPECT_EQ(row(3)->GetBkColor(0), kNoColor);

  for (int line : {0, 1, 3}) {
    EXPECT_EQ(row(line)->GetTextColor(0), kNoColor) << line;
    EXPECT_EQ(row(line)->GetTip(1), "") << line;
  }
  for (int line : {2, 4}) {
    SCOPED_TRACE(line);
    std::string message;
    group.GetCommand(static_cast<std::uint32_t>(line)).ResolveTarget(group.MakeCommandRef(line), &message);
    // Without this check, an empty message would match an empty tip and the comparisons below
    // would prove nothing.
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(row(line)->GetTextColor(0), CCommandListCtrl::kProblemColor);
    EXPECT_EQ(row(line)->GetTextColor(1), CCommandListCtrl::kProblemColor);
    EXPECT_EQ(row(line)->GetTip(0), message);
    EXPECT_EQ(row(line)->GetTip(1), message);
  }
}

TEST_F(CommandListCtrlTest, ALockedModelTakesNoEditFromKeysOrMenu) {
  CCommandGroup& group = pgc->GetPreCommands();
  Fill(group, {Goto(2), SetValue(7), Break()});
  Select({1});
  // Copied before the lock, so that the paste items have something to paste and the lock is what
  // turns them off.
  pane.RunCommand(CCommandListCtrl::ID_COPY);
  dvd.SetEditable(false);
  // Saved after locking, so both snapshots are taken in the same state and a difference could come
  // only from an edit.
  const std::string before = SaveProject();
  DialogAnswers ok([](CCmdEditDlg&) { return true; });
  const std::pair<int, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_C, Qt::NoModifier},      {Qt::Key_Insert, Qt::NoModifier},
      {Qt::Key_Space, Qt::NoModifier},  {Qt::Key_V, Qt::ControlModifier},
      {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier},
      {Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier},
      {Qt::Key_Delete, Qt::NoModifier},
  };
  for (const auto& [key, modifiers] : keys) Key(key, modifiers);
  std::map<int, bool> items = MenuItems();
  for (int id : {1288, 1289, 1290, 1291, 1293, 1294, 1295}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(items[id]);
    // Runs the command although its menu item is disabled, to show that the command itself refuses
    // as well.
    pane.RunCommand(id);
  }
  EXPECT_EQ(ok.runs, 0);
  EXPECT_TRUE(notices.texts.empty());
  EXPECT_EQ(SaveProject(), before);
  EXPECT_TRUE(items[CCommandListCtrl::ID_COPY]);
}

TEST_F(CommandListCtrlTest, BreakpointsChangeWithoutAnUndoStep) {
  CCommandGroup& group = pgc->GetPreCommands();
  Fill(group, Numbered(3));
  Select({1, 2});
  // F9 toggles the mark of the first selected line, and with Ctrl and Shift it removes the marks.
  // Of the three key strokes, the last finds none left, so two notices remain.
  Key(Qt::Key_F9);
  EXPECT_EQ(group.GetBreakpoint(1), 1);
  EXPECT_EQ(group.GetBreakpoint(2), 0) << "only the first selected line";
  EXPECT_EQ(pane.GetList()->FindItemByData(1, nullptr)->GetImage(0), 1);
  Key(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(group.GetBreakpoint(1), 0);
  Key(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);  // none left: no notice
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"changed", "changed"}));
}

TEST_F(CommandListCtrlTest, DebuggerModeIsReadOnlyAndMarksTheExecutedLine) {
  CCommandListCtrl debug(true);
  ASSERT_TRUE(debug.Create("Cmds View", &host, nullptr, 1));
  CCommandGroup& group = pgc->GetPreCommands();
  Fill(group, Numbered(3));
  debug.SetCommands(&group, nullptr);
  DialogAnswers ok([](CCmdEditDlg&) { return true; });
  std::unique_ptr<QMenu> menu = debug.BuildContextMenu();
  std::vector<int> ids;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) ids.push_back(GetMenuCommandId(action));
  EXPECT_EQ(ids, (std::vector<int>{1292, 1302, 1303, 1301}));
  // Built by hand and sent as the list would send it, so the pane's double-click handling runs
  // without mouse coordinates. In this mode neither it nor Space may open the dialog.
  NMTREELIST doubleClick{{}, debug.GetList()->FindItemByData(1, nullptr), 0, 0, 0};
  doubleClick.hdr.code = TLN_DBLCLK;
  CNotifyReceiver::Send(debug.GetList(), &doubleClick.hdr);
  QTest::keyRelease(debug.GetList(), Qt::Key_Space);
  EXPECT_EQ(ok.runs, 0);

  debug.SelectLocation(group.MakeCommandRef(2), false);
  EXPECT_EQ(debug.GetList()->FindItemByData(2, nullptr)->GetBkColor(1), CCommandListCtrl::kExecutedColor);
  debug.SelectLocation(group.MakeCommandRef(0), false);
  EXPECT_EQ(debug.GetList()->FindItemByData(2, nullptr)->GetBkColor(1), kNoColor);
  EXPECT_EQ(debug.GetList()->FindItemByData(0, nullptr)->GetBkColor(0), CCommandListCtrl::kExecutedColor);

  // The player's location of a cell command names the block: its cell-command number picks the line
  // in the cell commands of the block's PGC, and the pre commands take no notice of it.
  ASSERT_GT(pgc->GetBlockCount(), 0u);
  CPgcBlock* block = pgc->GetBlock(0);
  const std::uint8_t number = block->GetCommandNumber();
  Fill(pgc->GetCellCommands(), Numbered(3));
  block->SetCommandNumber(2);
  debug.SetCommands(&pgc->GetCellCommands(), nullptr);
  debug.SelectLocation(CFieldRef::OfPgcBlock(block, PGC_BLOCK_FIELD_CELL_COMMAND, 0), false);
  EXPECT_EQ(debug.GetViewState().line, 1);
  pane.SetCommands(&group, nullptr);
  pane.SelectLocation(CFieldRef::OfPgcBlock(block, PGC_BLOCK_FIELD_CELL_COMMAND, 0), false);
  EXPECT_EQ(SelectedLine(), 0);
  block->SetCommandNumber(number);
  EXPECT_TRUE(notices.texts.empty());
}

TEST_F(CommandListCtrlTest, ViewStateKeepsTheLineAcrossARefill) {
  CCommandGroup& group = pgc->GetPreCommands();
  Fill(group, Numbered(60));
  const CCommandListState state{3, 40, false};
  pane.SetViewState(state);
  EXPECT_EQ(SelectedLine(), 40);
  const CCommandListState kept = pane.GetViewState();
  pane.SetCommands(&group, &kept);
  EXPECT_EQ(pane.GetViewState(), kept);
  EXPECT_EQ(pane.GetViewState().line, 40);
}

}  // namespace
