// The "Programs" pane on a title PGC of a test disc: its rows, its edits with their undo steps, the
// keys that share the pop-up's conditions, the limit of 99 programs and the block attributes dialog.
#include "DvdGui/structure/PgcProgramsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/node/DvdChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/structure/PgcCellAttributesDlg.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

using Ids = CPgcProgramsView;

// Records the change notices of the disc: "begin <label> <node>", "end <node>", "changed".
class Notices : public CCallback<CDvdChange*> {
public:
  // Tells changes apart by node address: edits that touch only the PGC arrive as "pgc", edits
  // recorded on the owner of its blocks as "domain". Anything else becomes "other", so a notice on
  // an unexpected node fails the comparison. The label is recorded at the begin notice alone.
  std::int64_t Invoke(CDvdChange* change) override {
    const std::string node = change->node == pgc ? "pgc" : change->node == owner ? "domain" : "other";
    if (change->kind == CHANGE_BEGIN) texts.push_back("begin " + change->label + " " + node);
    if (change->kind == CHANGE_END) texts.push_back("end " + node);
    if (change->kind == CHANGE_WITHOUT_UNDO) texts.push_back("changed");
    return 0;
  }
  std::vector<std::string> texts;
  // Compared by address and not dereferenced here. SetUp fills both pointers before it installs
  // the listener.
  const CDvdNode* pgc = nullptr;
  const CDvdNode* owner = nullptr;
};

// The owner's side: the block indexes the pane reported.
class Owner : public QWidget, public CNotifyReceiver {
public:
  std::intptr_t OnNotify(std::uintptr_t, NMHDR* header) override {
    // The cast is valid only for the notice whose code was just tested, so the test has to come
    // first.
    if (header->code == TLN_SELCHANGED) reported.push_back(reinterpret_cast<CPgcPaneNotify*>(header)->value);
    return 0;
  }
  std::vector<int> reported;
};

// Takes the place of the application's log sink, so a test can read the warnings and see that the
// log operation was ended.
class Warnings : public CMessageSink {
public:
  void Warning(const char* text, const char*) override { texts.push_back(text); }
  void Reset() override { ++resets; }
  std::vector<std::string> texts;
  int resets = 0;
};

// Answers the block attributes dialog once it runs: the callback works the dialog, OK follows.
void AnswerAttributes(std::function<void(CPgcCellAttributesDlg&)> work) {
  // The dialog runs modally inside the key press or command that opens it, so this has to be
  // called before that step. The timer then fires in the dialog's own event loop. The callback is
  // captured by value because this function has returned by then.
  QTimer::singleShot(0, [work] {
    auto* dialog = dynamic_cast<CPgcCellAttributesDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    work(*dialog);
    dialog->accept();
  });
}

// Imports the disc afresh for each test and shows the first PGC of the first title set in a real
// pane. Tests change the PGC directly to prepare a state, call Show() to reload the rows and
// forget the notices so far, and then drive the pane through keys or commands.
class PgcProgramsViewTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }

  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
    ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
    // The import's scans have to be finished before the PGC is fetched and edited, so that no scan
    // runs alongside a test.
    ASSERT_TRUE(cmdedittest::WaitForDiscScans(dvd));
    pgc = dvd.GetVts(0)->GetPgcs().GetPgc(0);
    ASSERT_NE(pgc, nullptr);
    notices.pgc = pgc;
    notices.owner = pgc->GetDomainOwner();
    // Installed after the import, so the import's own changes are not recorded.
    dvd.SetChangeListener(&notices);
    owner.resize(600, 400);
    ASSERT_TRUE(pane.Create("Programs", 1282, &owner, &owner));
    pane.resize(600, 400);
    Show();
  }
  // The copied PGCs are kept outside the fixture and would outlive the test; the append test
  // expects to start with none.
  void TearDown() override { ClearCopiedPgcs(); }

  void Show() {
    // With no view state given, block 0 becomes the selected row. The lists are cleared after this
    // call, so nothing it reports counts towards a test's expectations.
    pane.SetNode(pgc, nullptr);
    notices.texts.clear();
    owner.reported.clear();
  }
  // Column c of every row.
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> texts;
    for (CTreeListItem* row = pane.GetList()->GetFirstItem(); row; row = row->GetNextSibling())
      texts.push_back(row->GetText(c));
    return texts;
  }
  // The entries are zero-based block indexes, not cell numbers: {0, 2, 3} means that program 1
  // plays blocks 0 and 1, program 2 block 2 and program 3 block 3 onwards. They are widened to int
  // so that a failure prints numbers instead of characters.
  std::vector<int> Map() const {
    std::vector<int> map;
    for (std::uint8_t start : pgc->GetProgramMap()) map.push_back(start);
    return map;
  }
  // Selects the blocks' rows, the first as a plain click, the others with Ctrl.
  void Select(std::initializer_list<int> blocks) {
    bool first = true;
    for (int b : blocks) {
      CTreeListItem* row = pane.GetList()->FindItemByData(static_cast<std::uintptr_t>(b), nullptr);
      ASSERT_NE(row, nullptr) << b;
      // The third argument adds to the selection. It is false for the first row, which drops
      // whatever was selected before.
      pane.GetList()->SelectItem(row, 0, !first, false);
      first = false;
    }
  }
  // Gives the block index of the first selected row, or -1 when there is none. Further selected
  // rows go unnoticed.
  int Selected() const {
    CTreeListItem* row = pane.GetList()->GetFirstSelectedItem();
    return row ? static_cast<int>(row->m_data) : -1;
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Sent straight to the list, so these tests do not depend on which widget has the focus or on
    // an active window.
    QTest::keyPress(pane.GetList(), static_cast<Qt::Key>(key), modifiers);
    QTest::keyRelease(pane.GetList(), static_cast<Qt::Key>(key), modifiers);
  }
  // Builds the pop-up without showing it and notes whether each command is enabled. Looking up a
  // command that is not in the menu with [] gives false as well, so a missing item and a disabled
  // one read the same.
  std::map<int, bool> MenuItems() {
    std::unique_ptr<QMenu> menu = pane.BuildContextMenu();
    std::map<int, bool> items;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) items[GetMenuCommandId(action)] = action->isEnabled();
    return items;
  }
  // Blocks until there are n (new blank ones appended, without notices).
  void GrowTo(std::uint32_t n) {
    while (pgc->GetBlockCount() < n) pgc->AddBlock();
    // The blocks were added behind the pane's back, so its rows have to be loaded again. A PGC
    // that already has n blocks or more is left as it is.
    Show();
  }
  // The addresses identify the blocks before and after an edit. They are only compared, so an
  // entry may belong to a block that the edit removed.
  std::vector<const CAngleBlock*> Played() const {
    std::vector<const CAngleBlock*> blocks;
    for (std::uint32_t b = 0; b < pgc->GetBlockCount(); ++b) blocks.push_back(pgc->GetBlock(b)->GetAngleBlock());
    return blocks;
  }

  // Declared first, so it is in place before the pane is built and goes after the pane is gone.
  testsupport::SettingsSandbox settings;
  CMessageSink sink;
  CDvd dvd;
  CPgc* pgc = nullptr;
  Notices notices;
  Owner owner;
  // Declared after its owner and so destroyed before it; a Qt parent deletes the children it still
  // has.
  CPgcProgramsView pane;
};

TEST_F(PgcProgramsViewTest, RowsShowProgramsCellsAndBlockFields) {
  // Title 1 of pal_menus: chapter 1 is one program of two cells.
  ASSERT_EQ(pgc->GetBlockCount(), 4u);
  ASSERT_EQ(Map(), (std::vector<int>{0, 2, 3}));
  std::vector<std::string> captions;
  for (int c = 0; c < pane.GetList()->GetColumnCount(); ++c) captions.push_back(pane.GetList()->GetColumnCaption(c));
  EXPECT_EQ(captions, (std::vector<std::string>{"Program", "Cells", "Still time", "Command id", "Seamless",
                                                "Restricted", ""}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "", "2", "3"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Column(4)[0], "no auto") << "the first block is never seamless";
  EXPECT_EQ(Selected(), 0) << "block 0 is selected when no state is given";

  // Stills, a cell command and multi-angle blocks.
  for (std::uint32_t b = 0; b < 4; ++b) pgc->GetBlock(b)->SetCommandNumber(0);
  // 255 is the endless still and shows as "inf". Block 2 gets 0 below, so that block 3 can lose
  // its seamless mark only through block 2's command.
  pgc->GetBlock(1)->SetStillTime(255);
  pgc->GetBlock(2)->SetStillTime(0);
  pgc->GetBlock(2)->SetCommandNumber(3);
  // Each angle takes a cell number of its own: block 1 with two angles gets 2 and 3, block 2 with
  // three gets 4 to 6, and block 3 moves on to 7.
  pgc->GetBlock(1)->GetAngles().Add(1);
  pgc->GetBlock(2)->GetAngles().Add(1);
  pgc->GetBlock(2)->GetAngles().Add(2);
  pgc->GetBlock(1)->SetFlags(pgc->GetBlock(1)->GetFlags() | NODE_FLAG_BREAKPOINT);
  Show();
  EXPECT_EQ(Column(1), (std::vector<std::string>{"1", "2, 3", "4, 5, 6", "7"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"0 sec", "inf", "0 sec", "0 sec"}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"0", "0", "3", "0"}));
  // Block 0 has neither a still time nor a command, so nothing before block 1 rules out a seamless
  // join.
  EXPECT_NE(Column(4)[1], "no auto");
  EXPECT_EQ(Column(4)[2], "no auto") << "after a block with a still time";
  EXPECT_EQ(Column(4)[3], "no auto") << "after a block with a cell command";
  EXPECT_EQ(pane.GetList()->FindItemByData(1, nullptr)->GetImage(0), 8) << "breakpoint mark";

  // Blocks before the first program, and a PGC without programs.
  pgc->GetProgramMap().RemoveAll();
  // The only program starts at block 1, which leaves block 0 in no program. Its row stays blank,
  // and so do rows 2 and 3, because a number stands only on a program's first block.
  pgc->GetProgramMap().Add(1);
  Show();
  EXPECT_EQ(Column(0), (std::vector<std::string>{"", "1", "", ""}));
  pgc->GetProgramMap().RemoveAll();
  Show();
  EXPECT_EQ(Column(0), (std::vector<std::string>(4, "")));
  EXPECT_FALSE(MenuItems()[Ids::ID_ADD_BLOCK]);
  EXPECT_FALSE(MenuItems()[Ids::ID_DELETE_PROGRAM_AND_BLOCKS]);
  // Calls the handler past the disabled menu item: the command itself has to refuse, too.
  pane.OnCommand(Ids::ID_DELETE_PROGRAM_AND_BLOCKS);
  EXPECT_TRUE(notices.texts.empty());
  pane.SetNode(nullptr, nullptr);
  EXPECT_EQ(pane.GetList()->GetItemCount(), 0);
}

TEST_F(PgcProgramsViewTest, EachEditIsOneChangeWithItsLabel) {
  // An empty notice list means the command is refused without an undo step. Edits of the program
  // map alone are announced on the PGC; those that add, remove or replace blocks are announced on
  // the domain.
  struct Case {
    const char* name;
    std::uint32_t blocks;  // grown to at least this many first
    std::vector<int> select;
    int command;
    std::vector<std::string> notices;
    std::vector<int> map;
    int selected;  // the row selected after the edit
  };
  // Starts from programs at {0, 2, 3}. A block inserted at 2 joins program 2 and pushes program 3
  // to 4. Deleting every program leaves the first, which then holds all blocks. Deleting programs
  // with rows 1 and 2 selected removes blocks 0 to 2, as row 1 belongs to program 1. Moving a
  // start is refused when it would land on a neighbour's: 3 cannot go up to 2, nor 2 down to 3.
  // Program 3 can move down to 4 only because that case has a fifth block.
  const Case cases[] = {
      {"hide selected", 4, {1, 3}, Ids::ID_HIDE_BLOCK, {"begin hide selected block(s) domain", "end domain"},
       {0, 2, 3}, 1},
      {"hide before block 0", 4, {0}, Ids::ID_HIDE_BEFORE, {}, {0, 2, 3}, 0},
      {"hide after the last", 4, {3}, Ids::ID_HIDE_AFTER, {}, {0, 2, 3}, 3},
      {"hide after", 4, {2}, Ids::ID_HIDE_AFTER, {"begin hide blocks after domain", "end domain"}, {0, 2, 3}, 2},
      {"restore with nothing to restore", 4, {1}, Ids::ID_RESTORE_BLOCK, {}, {0, 2, 3}, 1},
      {"insert block", 4, {2}, Ids::ID_INSERT_BLOCK, {"begin insert block domain", "end domain"}, {0, 2, 4}, 2},
      {"insert program", 4, {1}, Ids::ID_INSERT_PROGRAM,
       {"begin assign program to selected blocks pgc", "end pgc"}, {0, 1, 2, 3}, 1},
      {"delete program on every row", 4, {0, 1, 2, 3}, Ids::ID_DELETE_PROGRAM,
       {"begin delete selected programs pgc", "end pgc"}, {0}, 0},
      {"delete blocks 3 and 5", 7, {3, 5}, Ids::ID_DELETE_BLOCK,
       {"begin delete selected blocks domain", "end domain"}, {0, 2, 3}, 3},
      {"delete program and blocks", 4, {1, 2}, Ids::ID_DELETE_PROGRAM_AND_BLOCKS,
       {"begin delete selected programs and blocks domain", "end domain"}, {0}, 0},
      {"move program up refused", 4, {3}, Ids::ID_MOVE_PROGRAM_UP, {}, {0, 2, 3}, 3},
      {"move program down refused", 4, {2}, Ids::ID_MOVE_PROGRAM_DOWN, {}, {0, 2, 3}, 2},
      {"move program 2 up", 4, {2}, Ids::ID_MOVE_PROGRAM_UP, {"begin move program 2 up pgc", "end pgc"}, {0, 1, 3},
       1},
      {"move program 3 down", 5, {3}, Ids::ID_MOVE_PROGRAM_DOWN, {"begin move program 3 down pgc", "end pgc"},
       {0, 2, 4}, 4},
      {"add block", 4, {0}, Ids::ID_ADD_BLOCK, {"begin add cell domain", "end domain"}, {0, 2, 3}, 4},
      {"add program", 4, {0}, Ids::ID_ADD_PROGRAM, {"begin add program domain", "end domain"}, {0, 2, 3, 4}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    // Each case gets a newly imported disc within the one test. The listener is taken off first,
    // so the second import is not recorded; SetUp puts it back.
    dvd.SetChangeListener(nullptr);
    SetUp();
    GrowTo(c.blocks);
    const std::vector<const CAngleBlock*> before = Played();
    for (std::size_t i = 0; i < c.select.size(); ++i) {
      CTreeListItem* row = pane.GetList()->FindItemByData(static_cast<std::uintptr_t>(c.select[i]), nullptr);
      pane.GetList()->SelectItem(row, 0, i > 0, false);
    }
    // Goes past the menu's enabled state, so the refused cases test the handler's own conditions.
    pane.OnCommand(c.command);
    EXPECT_EQ(notices.texts, c.notices);
    EXPECT_EQ(Map(), c.map);
    EXPECT_EQ(Selected(), c.selected);
    if (std::string(c.name) == "delete blocks 3 and 5") {
      std::vector<const CAngleBlock*> expected = before;
      // The higher index goes first, so that 3 still names the same block. Erasing 3 first would
      // make index 5 the block that was 6, which is the slip this case is meant to catch in the
      // pane.
      expected.erase(expected.begin() + 5);
      expected.erase(expected.begin() + 3);
      EXPECT_EQ(Played(), expected) << "the blocks that were 3 and 5 before the edit";
    }
  }
}

TEST_F(PgcProgramsViewTest, KeysTestWhatThePopUpTests) {
  // Two rows: "Hide blocks before" wants exactly one.
  Select({2, 3});
  Key(Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier);
  // The shifted comma key can arrive as Key_Less or as Key_Comma, depending on the keyboard
  // layout, so both forms are tried.
  Key(Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
  Key(Qt::Key_Insert);
  EXPECT_TRUE(notices.texts.empty());
  EXPECT_FALSE(MenuItems()[Ids::ID_HIDE_BEFORE]);
  // One row: the shifted form of the comma key hides the blocks before it.
  Select({2});
  Key(Qt::Key_Less, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin hide blocks before domain", "end domain"}));
  notices.texts.clear();
  // Nothing is selected again in between: row 2 has to stay selected through the first edit for
  // this key to work.
  Key(Qt::Key_Period, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin hide blocks after domain", "end domain"}));

  // "B" and "P" add nothing to the First Play PGC.
  CPgc* firstPlay = dvd.GetVmg().GetFirstPlayPgc();
  ASSERT_NE(firstPlay, nullptr);
  // Show() would load the title PGC, so the node is set and the notices are cleared by hand.
  pane.SetNode(firstPlay, nullptr);
  notices.texts.clear();
  const std::uint32_t blocks = firstPlay->GetBlockCount();
  Key(Qt::Key_B);
  Key(Qt::Key_P);
  EXPECT_EQ(firstPlay->GetBlockCount(), blocks);
  EXPECT_TRUE(notices.texts.empty());

  // Breakpoints change without an undo step.
  Show();
  Select({1});
  Key(Qt::Key_F9);
  EXPECT_TRUE(pgc->GetBlock(1)->HasBreakpoint());
  EXPECT_EQ(pane.GetList()->FindItemByData(1, nullptr)->GetImage(0), 8);
  Key(Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(pgc->GetBlock(1)->HasBreakpoint());
  // Two single notices with no begin or end around them: one for setting the breakpoint and one
  // for clearing it.
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"changed", "changed"}));

  // Ctrl+A selects every row; the owner hears of the selection of a block row.
  owner.reported.clear();
  Key(Qt::Key_A, Qt::ControlModifier);
  // The saved selection holds two entries more than there are selected rows, here four.
  EXPECT_EQ(pane.GetViewState().selection.GetCount(), 2u + 4u);
  Select({3});
  // The reports were cleared before Ctrl+A, so a single entry also shows that selecting all rows
  // reported no block.
  EXPECT_EQ(owner.reported, (std::vector<int>{3}));
  pane.SelectBlock(2, false);
  EXPECT_EQ(owner.reported, (std::vector<int>{3})) << "a selection the owner asked for is not echoed";
}

TEST_F(PgcProgramsViewTest, InsertProgramStopsAt99WithAWarning) {
  GrowTo(110);
  // 97 programs: blocks 3..96 start programs of their own; blocks 96 onwards lie in the last one.
  for (std::uint32_t b = 4; pgc->GetProgramCount() < 97; ++b) pgc->InsertProgram(b);
  Show();
  // The disc's three programs and 94 inserted ones, which leaves two places below the limit.
  ASSERT_EQ(pgc->GetProgramCount(), 97u);
  // Four rows for two places: 97 + 2 = 99, and two rows are left over.
  Select({100, 101, 102, 103});
  Warnings warnings;
  {
    // The braces limit the replaced log sink to this one key press.
    testsupport::ServiceValue<CMessageSink*> log(&CAppServices::logSink, &warnings);
    Key(Qt::Key_Insert, Qt::ControlModifier);
  }
  EXPECT_EQ(pgc->GetProgramCount(), 99u);
  // One begin and one end: the part that fits is made as a single undo step instead of the whole
  // edit being refused.
  EXPECT_EQ(notices.texts.size(), 2u);
  // One warning covers both rows that were left over.
  ASSERT_EQ(warnings.texts.size(), 1u);
  EXPECT_EQ(warnings.texts[0], "Only 99 programs are allowed in a PGC. Some selected blocks were not made programs.");
  EXPECT_EQ(warnings.resets, 1) << "the log operation ends, so the problems box shows";
  Select({104});
  EXPECT_FALSE(MenuItems()[Ids::ID_INSERT_PROGRAM]);
}

TEST_F(PgcProgramsViewTest, BlockAttributesWriteOnlyWhatTheUserChanged) {
  // The three rows differ in command, restriction, seamless flag and still time, so a dialog that
  // wrote back all its fields would make them alike and fail the comparisons below.
  pgc->GetBlock(1)->SetCommandNumber(1);
  pgc->GetBlock(2)->SetRestricted(1);
  pgc->GetBlock(3)->SetSeamless(0);
  pgc->GetBlock(3)->SetStillTime(7);
  Show();
  struct Fields {
    int command, still, restricted, seamless;
    bool operator==(const Fields&) const = default;
  };
  auto fields = [&](std::uint32_t b) {
    const CPgcBlock* block = pgc->GetBlock(b);
    return Fields{block->GetCommandNumber(), block->GetStillTime(), block->GetRestricted(), block->GetSeamless()};
  };
  // Taken before the first edit; the later checks combine these values with the one field that was
  // changed.
  const Fields one = fields(1), two = fields(2), three = fields(3), zero = fields(0);

  // Space on rows 1 to 3, the still time changed: each row keeps its other fields.
  Select({1, 2, 3});
  AnswerAttributes([](CPgcCellAttributesDlg& dialog) {
    EXPECT_TRUE(cmdedittest::Choose(cmdedittest::Control<QComboBox>(&dialog, CPgcCellAttributesDlg::kStillCombo), 20));
  });
  Key(Qt::Key_Space);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin edit selected blocks attributes pgc", "end pgc"}));
  EXPECT_EQ(fields(1), (Fields{one.command, 20, one.restricted, one.seamless}));
  EXPECT_EQ(fields(2), (Fields{two.command, 20, two.restricted, two.seamless}));
  EXPECT_EQ(fields(3), (Fields{three.command, 20, three.restricted, three.seamless}));
  EXPECT_TRUE(pgc->GetBlock(3)->IsModified());

  // A double click edits the clicked row alone.
  Select({0, 1, 2});
  AnswerAttributes([](CPgcCellAttributesDlg& dialog) {
    cmdedittest::Control<QCheckBox>(&dialog, CPgcCellAttributesDlg::kRestrictedCheck)->setChecked(true);
  });
  // The notice is built by hand and passed to the pane as the list would send it. Rows 0 and 2 are
  // selected too, but the item names row 1.
  NMTREELIST click{};
  click.hdr.code = TLN_DBLCLK;
  click.item = pane.GetList()->FindItemByData(1, nullptr);
  pane.OnNotify(CPgcProgramsView::kListId, &click.hdr);
  // The 20 is left from the first edit; this one adds only the restriction.
  EXPECT_EQ(fields(1), (Fields{one.command, 20, 1, one.seamless}));
  EXPECT_EQ(fields(0), zero);
  EXPECT_EQ(fields(2).still, 20);

  // Cancel writes nothing.
  notices.texts.clear();
  Select({2});
  // Closing a dialog rejects it, unlike AnswerAttributes, which accepts. It has to be queued
  // before the key for the same reason.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  Key(Qt::Key_Space);
  EXPECT_TRUE(notices.texts.empty());
}

// The pane with its pickers answered by the test.
class PickingProgramsView : public CPgcProgramsView {
public:
  // Null stands for a picker closed without a choice.
  const CAngleBlock* replacement = nullptr;
  CAngleBlock* substitute = nullptr;
  // -1 shows that the picker has not been asked yet.
  int flags = -1;
  int offered = -1;

protected:
  const CAngleBlock* PickReplacement(std::uint8_t f) override {
    flags = f;
    return replacement;
  }
  CAngleBlock* PickSubstitute(const CDynArray<CAngleBlock*>& blocks) override {
    offered = static_cast<int>(blocks.GetCount());
    return substitute;
  }
};

TEST_F(PgcProgramsViewTest, ReplaceAndSubstituteBlocks) {
  if (!testsupport::DiscPresent("ntsc_menus")) GTEST_SKIP() << "ntsc_menus was not built";
  CDvd other;
  ASSERT_TRUE(other.ImportFolder(sink, testsupport::DiscDir("ntsc_menus").string(), nullptr));
  PickingProgramsView view;
  ASSERT_TRUE(view.Create("Programs", 1282, &owner, &owner));
  view.SetNode(pgc, nullptr);
  auto select = [&](int block) {
    view.GetList()->SelectItem(view.GetList()->FindItemByData(static_cast<std::uintptr_t>(block), nullptr), 0, false,
                               false);
  };
  Warnings warnings;
  // Declared after the sink it points to, so the log service is put back before that sink is
  // destroyed.
  testsupport::ServiceValue<CMessageSink*> log(&CAppServices::logSink, &warnings);

  // Nothing picked: nothing changes.
  select(1);
  view.OnCommand(Ids::ID_REPLACE_BLOCK);
  EXPECT_EQ(view.flags, 1) << "the domain's other blocks are PAL";
  EXPECT_TRUE(notices.texts.empty());

  // Material of another disc: a private copy plays its cells, with the warning about the streams.
  const CAngleBlock* picked = other.GetVts(0)->GetTitleBlocks().GetBlock(0);
  // Kept to show that the PGC does not play the other disc's block itself.
  view.replacement = picked;
  const CAngleBlock* before = pgc->GetBlock(1)->GetAngleBlock();
  view.OnCommand(Ids::ID_REPLACE_BLOCK);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin replace block domain", "end domain"}));
  const CAngleBlock* now = pgc->GetBlock(1)->GetAngleBlock();
  EXPECT_NE(now, before);
  EXPECT_NE(now, picked);
  ASSERT_NE(pgc->GetBlock(1)->GetCell(0), nullptr);
  // The block is a new one, but its cell refers to the same VOB data as the picked cell.
  EXPECT_EQ(pgc->GetBlock(1)->GetCell(0)->GetVobData(), picked->GetCells()[0]->GetVobData());
  EXPECT_EQ(warnings.texts, (std::vector<std::string>{"Replace block (PGC) >> different streams"}));

  // Substitute: block 2 plays block 0's angle block itself.
  notices.texts.clear();
  view.substitute = pgc->GetBlock(0)->GetAngleBlock();
  select(2);
  // Counted before the command, since the picker is offered the blocks as they are at that moment.
  const int domainBlocks = static_cast<int>(pgc->GetDomainBlocks()->GetBlockCount());
  view.OnCommand(Ids::ID_SUBSTITUTE_BLOCK);
  EXPECT_EQ(view.offered, domainBlocks) << "every block of the domain is offered";
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin substitute block domain", "end domain"}));
  // Unlike the replacement, this makes no copy: both entries now play one shared block, so the
  // addresses are equal.
  EXPECT_EQ(pgc->GetBlock(2)->GetAngleBlock(), pgc->GetBlock(0)->GetAngleBlock());
}

TEST_F(PgcProgramsViewTest, AppendCopiedPgcAddsItsBlocksAndPrograms) {
  EXPECT_FALSE(MenuItems()[Ids::ID_APPEND_PGC]);
  CopyPgc(*dvd.GetVts(0)->GetPgcs().GetPgc(1));
  // Both totals are worked out before the append, which changes the counts of the target PGC.
  const std::uint32_t blocks = pgc->GetBlockCount() + dvd.GetVts(0)->GetPgcs().GetPgc(1)->GetBlockCount();
  const std::uint32_t programs = pgc->GetProgramCount() + dvd.GetVts(0)->GetPgcs().GetPgc(1)->GetProgramCount();
  EXPECT_TRUE(MenuItems()[Ids::ID_APPEND_PGC]);
  pane.OnCommand(Ids::ID_APPEND_PGC);
  EXPECT_EQ(pgc->GetBlockCount(), blocks);
  EXPECT_EQ(pgc->GetProgramCount(), programs);
  EXPECT_EQ(notices.texts, (std::vector<std::string>{"begin append copied PGC domain", "end domain"}));
  // The pane has reloaded its rows by itself; Show() is not called after the edit.
  EXPECT_EQ(pane.GetList()->GetItemCount(), static_cast<int>(blocks));
}

}  // namespace

namespace {

// Columns whose width was never saved open as wide as their captions and rows ("Command id",
// "no auto"); a width the user saved comes back as it was.
TEST_F(PgcProgramsViewTest, FirstOpenShowsWholeCaptionsAndSavedWidthsComeBack) {
  CTreeListCtrl* list = pane.GetList();
  const char* captions[] = {"Program", "Cells", "Still time", "Command id", "Seamless", "Restricted"};
  // The seventh column has no caption and is left out.
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE(captions[c]);
    EXPECT_GE(list->GetColumnWidth(c), list->GetTextWidth(captions[c], list->GetFont()));
    EXPECT_GE(list->GetColumnWidth(c), 40);
    for (const std::string& text : Column(c)) EXPECT_GE(list->GetColumnWidth(c), list->GetTextWidth(text, list->GetFont()));
  }
  // Written before the new pane is created, since the width is taken up when the pane opens. The
  // key's final 3 is the column index, and 25 lies below the 40 required above, so a saved width
  // is not raised to that minimum.
  platform::WriteProfileInt("Settings", "PCV_B_CW3", 25);
  CPgcProgramsView reopened;
  ASSERT_TRUE(reopened.Create("Programs", 1283, &owner, &owner));
  reopened.SetNode(pgc, nullptr);
  EXPECT_EQ(reopened.GetList()->GetColumnWidth(3), 25);
}

}  // namespace
