// The command list edits: each is one undo step of the command group with the name the history
// shows; pasted goto targets are counted from where the copies land. A refused edit makes no step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/CommandOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/edit/FreshDiscTest.h"
#include "tests/support/TestDiscs.h"

namespace {

using Step = dvdtest::ChangeRecorder::Step;

// Lines are counted from 1, so the command at index i is line i + 1; target 0 leads nowhere.
CCommandBytes Goto(std::uint16_t line) { return CCommandBytes::MakeInstruction(NAV_KIND_SPECIAL, INSTR_GOTO_LINE, line); }
CCommandBytes Nop() { return CCommandBytes(); }

class CommandOperationsTest : public dvdtest::FreshDiscTest {
protected:
  // The copied commands are held outside the fixture and outlive a test, so they are emptied
  // before another suite runs.
  static void TearDownTestSuite() { ClearCopiedCommands(); }

  void SetUp() override {
    ImportFresh("pal_simple");
    // Without an imported disc there is no group to fill, and the lines below would go through a
    // null pointer.
    if (!dvd) return;
    group = &dvd->GetVts(0)->GetPgcs().GetPgc(0)->GetPostCommands();
    group->RemoveAll();
    for (const CCommandBytes& command : {Nop(), Goto(3), Nop(), Nop()}) group->Add(command);
  }

  std::vector<CCommandBytes> Commands() const {
    std::vector<CCommandBytes> commands;
    for (std::uint32_t i = 0; i < group->GetCount(); ++i) commands.push_back(group->GetCommand(i));
    return commands;
  }
  std::vector<Step> One(const char* name) const { return {{name, group, group->GetPath()}}; }

  CCommandGroup* group = nullptr;
};

TEST_F(CommandOperationsTest, EditsAreStepsOfTheGroupAndGotoTargetsFollowTheLines) {
  dvdtest::ChangeRecorder recorder(*dvd);
  // An insert before line 2 moves the target of the goto (now line 3) from 3 to 4.
  ASSERT_TRUE(InsertCommand(*group, 1, Nop()));
  EXPECT_EQ(recorder.Steps(), One("insert command"));
  EXPECT_EQ(Commands(), (std::vector<CCommandBytes>{Nop(), Nop(), Goto(4), Nop(), Nop()}));

  // The recorder keeps adding to its list, so it is emptied before an edit that is to be compared
  // alone.
  recorder.changes.clear();
  EXPECT_EQ(DeleteCommands(*group, {0, 1}), 0);
  EXPECT_EQ(recorder.Steps(), One("delete command"));
  EXPECT_EQ(Commands(), (std::vector<CCommandBytes>{Goto(2), Nop(), Nop()}));

  // Copied alone, goto 1 leads to the pasted line itself and goto 2 to nowhere.
  ClearCopiedCommands();
  AddCopiedCommand(CNavCommand(DOMAIN_TT, Goto(1)));
  recorder.changes.clear();
  ASSERT_TRUE(PasteCommand(*group, 2));
  EXPECT_EQ(recorder.Steps(), One("paste command"));
  EXPECT_EQ(group->GetCommand(2), Goto(3));
  ClearCopiedCommands();
  AddCopiedCommand(CNavCommand(DOMAIN_TT, Goto(2)));
  ASSERT_TRUE(PasteCommand(*group, 2));
  // Target 2 lies past the single copy, so it becomes 0 and not 2 + 2 = 4.
  EXPECT_EQ(group->GetCommand(2), Goto(0));

  // Two copies where the second leads to the first: after the last line, and before line 1.
  ClearCopiedCommands();
  AddCopiedCommand(CNavCommand(DOMAIN_TT, Nop()));
  AddCopiedCommand(CNavCommand(DOMAIN_TT, Goto(1)));
  recorder.changes.clear();
  ASSERT_TRUE(AddCopiedCommands(*group));
  EXPECT_EQ(recorder.Steps(), One("add commands from clipboard"));
  EXPECT_EQ(group->GetCommand(4), Goto(4));
  recorder.changes.clear();
  ASSERT_TRUE(InsertCopiedCommands(*group, 0));
  EXPECT_EQ(recorder.Steps(), One("insert commands from clipboard"));
  // No line precedes the copies here, so the target stays 1.
  EXPECT_EQ(group->GetCommand(1), Goto(1));
  EXPECT_EQ(group->GetCommand(2), Goto(4)) << "the first line's goto 2 moved with its target";

  recorder.changes.clear();
  const int added = AddCommand(*group, Nop());
  EXPECT_EQ(added, static_cast<int>(group->GetCount()) - 1);
  ASSERT_TRUE(EditCommand(*group, 0, Goto(2)));
  EXPECT_EQ(recorder.Steps(), (std::vector<Step>{One("add command")[0], One("edit command")[0]}));
}

TEST_F(CommandOperationsTest, RefusedEditsMakeNoStepAndChangeNothing) {
  const std::vector<CCommandBytes> before = Commands();
  dvdtest::ChangeRecorder recorder(*dvd);
  // The four commands have indices 0 to 3, so 4 is the first one out of range.
  EXPECT_FALSE(EditCommand(*group, 4, Nop()));
  EXPECT_FALSE(InsertCommand(*group, 9, Nop()));
  EXPECT_EQ(DeleteCommands(*group, {}), -1);
  ClearCopiedCommands();
  EXPECT_FALSE(PasteCommand(*group, 0));
  EXPECT_FALSE(AddCopiedCommands(*group));
  // With a command to paste, the refusals below can only come from the disc not being editable.
  AddCopiedCommand(CNavCommand(DOMAIN_TT, Nop()));
  dvd->SetEditable(false);
  EXPECT_EQ(AddCommand(*group, Nop()), -1);
  // Each call runs only if those before it returned false, so a false result means that all three
  // were refused.
  EXPECT_FALSE(PasteCommand(*group, 0) || InsertCopiedCommands(*group, 0) || EditCommand(*group, 0, Goto(1)));
  // The recorder was never emptied in this test, so this one check covers every refusal above.
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_EQ(Commands(), before);
}

}  // namespace
