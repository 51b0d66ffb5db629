/*
 * Checks how a project keeps its edit history: which revisions exist after edits, undo, redo and
 * trimming, and how the exported revision's index follows them. The fixture stores the number of
 * revisions to keep, starts an application on it and makes projects through the document template.
 * Edits then go through the change mechanism of the disc model, while undo and redo mostly go
 * through the main window's commands, as from the menu. Further cases cover an edit that throws,
 * one refused for passing a limit, and the lock held while the debugger is open.
 */
#include "DvdGui/app/DvdDoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "DVD/commands/CommandGroup.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/app/ShellTestSupport.h"

namespace {

using testsupport::DiscEdits;

class DvdDocTest : public ::testing::Test {
protected:
  // The number to keep has to be stored before InitInstance, as the application takes its options
  // from the settings at start. An ASSERT that fails here leaves only this helper; the calling
  // test goes on.
  void Start(int revisionsToKeep) {
    platform::WriteProfileInt(kOptionsSection, "REV", revisionsToKeep);
    app = std::make_unique<CDvdGuiApp>();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
  }
  // An empty path asks the template for a new project. The cast gives null if the result is no
  // CDvdDoc.
  CDvdDoc* NewProject() { return dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile("")); }
  // The numbering starts at 1 in every call, so a second call on the same document repeats the
  // description "edit 1".
  static void Edits(CDvdDoc* doc, int n) {
    for (int i = 0; i < n; ++i) testsupport::EditDisc(doc, ("edit " + std::to_string(i + 1)).c_str());
  }
  // Asks the main window for the command's state, the way a menu would, so the answer depends on
  // which child window is active.
  bool Enabled(std::uint32_t id) {
    CCmdUI ui(id);
    app->GetMainWnd()->UpdateCommand(ui);
    return ui.m_enabled;
  }
  // Tests that loop call this themselves after each round and the framework calls it once more at
  // the end, so it must work with no application left. The application goes first, then the
  // deletions it left for the event loop.
  void TearDown() override {
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }

  // Declared before the application and so destroyed after it: whatever the application stores or
  // asks while closing still meets the sandbox and the prepared answers.
  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  std::unique_ptr<CDvdGuiApp> app;
};

TEST_F(DvdDocTest, NewProjectHasOneCreatedRevisionAndNothingToUndo) {
  Start(10);
  CDvdDoc* doc = NewProject();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "project1");
  ASSERT_EQ(doc->GetRevisionCount(), 1);
  EXPECT_EQ(doc->GetRevision(0).description, "created");
  EXPECT_EQ(doc->GetRevision(0).place, "");
  EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
  EXPECT_FALSE(Enabled(ID_EDIT_REDO));
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(NewProject()->GetTitle(), "project2");
}

// The revisions kept after a run of edits, with the REV the user stored.
TEST_F(DvdDocTest, EditsAddRevisionsUpToTheNumberKept) {
  struct Case {
    const char* name;
    int stored;
    int edits;
    int revisions;
  };
  // The count is the smaller of the edits and REV, with a negative REV taken as 0, plus one for
  // the current state: 11 edits with REV 10 give 10 + 1 = 11, and 4 edits with REV 1 give 2.
  const Case cases[] = {
      {"REV 10, ten edits: all kept", 10, 10, 11},
      {"REV 10, eleventh edit trims the oldest", 10, 11, 11},
      {"REV 0 keeps none", 0, 3, 1},
      {"REV -5 acts as 0", -5, 3, 1},
      {"REV 1", 1, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.stored);
    CDvdDoc* doc = NewProject();
    Edits(doc, c.edits);
    EXPECT_EQ(doc->GetRevisionCount(), c.revisions);
    EXPECT_EQ(doc->GetCurrentRevision(), c.revisions - 1);
    EXPECT_EQ(DiscEdits(doc), static_cast<std::uint32_t>(c.edits));  // the views go on editing the same disc
    // Trimming takes from the old end, so the last entry is the newest edit even when no old
    // revision is kept.
    EXPECT_EQ(doc->GetRevision(c.revisions - 1).description, "edit " + std::to_string(c.edits));
    EXPECT_EQ(Enabled(ID_EDIT_UNDO), c.revisions > 1);
    EXPECT_TRUE(doc->IsModified());
    // Without this, the next Start would construct a second application while the first still
    // exists, since make_unique runs before the assignment lets go of the old one.
    TearDown();
  }
}

TEST_F(DvdDocTest, UndoRedoMoveTheCurrentRevisionAndANewEditDropsTheTail) {
  Start(10);
  CDvdDoc* doc = NewProject();
  Edits(doc, 3);
  ASSERT_EQ(doc->GetRevisionCount(), 4);
  EXPECT_EQ(doc->GetRevision(0).description, "created");
  EXPECT_EQ(doc->GetRevision(1).description, "edit 1");
  EXPECT_EQ(doc->GetRevision(1).place, doc->GetRevision(3).place);
  // Index 3 is the newest revision here. It lies in the tail that the edit after the two undos
  // drops, which is why the exported revision ends as -1.
  doc->SetExportedRevision(3);

  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_EDIT_UNDO));
  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_EDIT_UNDO));
  EXPECT_EQ(doc->GetCurrentRevision(), 1);
  EXPECT_EQ(DiscEdits(doc), 1u);  // the disc as it was after the first edit
  EXPECT_TRUE(Enabled(ID_EDIT_REDO));

  // The current revision is 1, so revisions 2 and 3 go and the new one takes index 2, which leaves
  // three.
  testsupport::EditDisc(doc, "other");
  EXPECT_EQ(doc->GetRevisionCount(), 3);
  EXPECT_EQ(doc->GetCurrentRevision(), 2);
  EXPECT_EQ(doc->GetRevision(2).description, "other");
  EXPECT_EQ(doc->GetExportedRevision(), -1);
  EXPECT_FALSE(Enabled(ID_EDIT_REDO));
}

TEST_F(DvdDocTest, TrimmingLowersTheExportedRevisionWithTheCurrentOne) {
  Start(2);
  CDvdDoc* doc = NewProject();
  Edits(doc, 2);
  doc->SetExportedRevision(2);
  // REV 2 allows three revisions. The third edit pushes out index 0, and the exported state moves
  // from index 2 to 1; the next two edits take it to 0 and then out of the list.
  testsupport::EditDisc(doc, "third");
  EXPECT_EQ(doc->GetRevisionCount(), 3);
  EXPECT_EQ(doc->GetExportedRevision(), 1);
  Edits(doc, 2);
  // Trimmed away, it stays the last export: every revision kept came after it, also once an undo and
  // a new edit drop a redo tail that did not hold it.
  EXPECT_EQ(doc->GetExportedRevision(), CDvdDoc::kExportTrimmed);
  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_EDIT_UNDO));
  Edits(doc, 1);
  EXPECT_EQ(doc->GetExportedRevision(), CDvdDoc::kExportTrimmed);
}

TEST_F(DvdDocTest, TheWindowIsDisabledDuringAChangeAndEnabledAfterAnException) {
  Start(10);
  CDvdDoc* doc = NewProject();
  try {
    // The exception closes the change through its destructor. The step still counts as an edit:
    // its revision joins "created", which makes two.
    CScopedChange change(&testsupport::DiscOf(doc).GetVmg(), "failing edit");
    EXPECT_FALSE(app->GetMainWnd()->isEnabled());
    throw std::runtime_error("the operation failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(app->GetMainWnd()->isEnabled());
  EXPECT_EQ(doc->GetRevisionCount(), 2);
}

// An edit that leaves the disc past a limit (a PGC of 129 commands) is taken back where its step
// closes, whatever edit it was: the model from before is current again, no revision is added (with
// old revisions kept or none), the project stays as modified as it was, and the box gives the
// reason. The next edit is made as usual.
TEST_F(DvdDocTest, AnEditPastALimitIsTakenBackWithoutARevision) {
  for (int keep : {10, 0}) {
    SCOPED_TRACE(keep);
    Start(keep);
    CDvdDoc* doc = NewProject();
    Edits(doc, 1);
    // Cleared so that a refused edit which marked the project modified would show.
    doc->SetModifiedFlag(false);
    const int revisions = doc->GetRevisionCount();
    // The recorded boxes outlive a round of the loop, so the check below counts from here and not
    // from zero.
    const std::size_t shown = boxes.Texts().size();
    CPgcList& pgcs = testsupport::DiscOf(doc).GetVts(0)->GetPgcs();
    const std::uint32_t count = pgcs.GetCount();
    {
      // The inner block ends the change before the checks; the limit is tested at that point, not
      // at each added command.
      CScopedChange change(&pgcs, "add commands");
      auto pgc = std::make_unique<CPgc>(0, &pgcs);
      // The loop includes the limit itself, so it adds 128 + 1 = 129 commands, the smallest number
      // that is refused.
      for (std::uint32_t k = 0; k <= kMaxPgcCommands; ++k) pgc->GetPostCommands().Add(CCommandBytes{});
      pgcs.Add(std::move(pgc));
    }
    EXPECT_EQ(doc->GetRevisionCount(), revisions);
    EXPECT_EQ(doc->GetRevision(doc->GetCurrentRevision()).description, "edit 1");
    // Fetched again from the document instead of through pgcs, because that reference was taken
    // before the edit and the model may have been replaced since.
    EXPECT_EQ(testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetCount(), count);
    EXPECT_EQ(DiscEdits(doc), 1u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(app->GetMainWnd()->isEnabled());
    EXPECT_EQ(Enabled(ID_EDIT_UNDO), keep > 0);
    ASSERT_EQ(boxes.Texts().size(), shown + 1);
    EXPECT_NE(boxes.Texts().back().find(
                  " would hold 129 commands; a PGC holds at most 128 commands. The edit was refused: nothing was "
                  "changed."),
              std::string::npos)
        << boxes.Texts().back();

    testsupport::EditDisc(doc, "edit 2");
    EXPECT_EQ(DiscEdits(doc), 2u);
    // With 10 kept, the count goes from 2 to 3; with none kept, the new edit replaces the single
    // revision and it stays 1.
    EXPECT_EQ(doc->GetRevisionCount(), keep > 0 ? revisions + 1 : 1);
    EXPECT_TRUE(doc->IsModified());
    TearDown();
  }
}

TEST_F(DvdDocTest, AnOpenDebuggerLocksTheModelAndDisablesUndoAndRedo) {
  testsupport::TestDbgFrames frames;
  Start(10);
  CDvdDoc* doc = NewProject();
  Edits(doc, 2);
  // Puts the current revision in the middle, 1 of 0 to 2, so that undo and redo would both be
  // possible if the debugger were not open.
  doc->OnUndo();
  ASSERT_EQ(doc->GetCurrentRevision(), 1);

  doc->StartDebug(false);
  ASSERT_NE(doc->GetDebugFrame(), nullptr);
  EXPECT_FALSE(doc->GetModel()->IsEditable());
  // Brings the project's own window to the front, so that the commands are asked with the project
  // active and not the debugger.
  doc->GetDvdView()->GetParentFrame()->ActivateFrame();
  for (std::uint32_t id : {std::uint32_t{ID_EDIT_UNDO}, std::uint32_t{ID_EDIT_REDO}}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(Enabled(id));
    EXPECT_FALSE(app->GetMainWnd()->ExecuteCommand(id));
  }
  // Direct calls pass by the disabled commands and show that the document refuses by itself as
  // well.
  doc->OnUndo();
  doc->OnRedo();
  EXPECT_EQ(doc->GetCurrentRevision(), 1);
  EXPECT_TRUE(Enabled(ID_DEBUG_STOP));

  // A breakpoint toggle still marks the project modified.
  doc->SetModifiedFlag(false);
  CVmgTitles& titles = testsupport::DiscOf(doc).GetVmg().GetVmgTitles();
  // Set without a CScopedChange, while the model is not editable; the notification is what reaches
  // the document.
  titles.SetBreakpointAt(0, true);
  titles.NotifyChanged();
  EXPECT_TRUE(doc->IsModified());

  // The counter is static and may hold breaks from elsewhere, so only the difference is checked.
  int breaks = testsupport::CTestDbgFrame::s_breaks;
  ASSERT_TRUE(app->GetMainWnd()->ExecuteCommand(ID_DEBUG_STOP));
  EXPECT_EQ(testsupport::CTestDbgFrame::s_breaks, breaks + 1);
  EXPECT_EQ(doc->GetDebugFrame(), nullptr);
  EXPECT_TRUE(doc->GetModel()->IsEditable());
  EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
}

}  // namespace
