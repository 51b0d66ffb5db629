/*
 * Drives the main frame with real commands, key strokes and window closes, and checks how it
 * routes them to the active project. Each test starts a program on sandboxed settings, opens
 * projects through the document template and reaches their windows through the view. Message box
 * answers are queued before the action that asks, and deferred deletions are run after a close
 * before its results are checked. Several tests also read or write the stored CF_ values, which
 * decide the size and state of the next project window.
 */
#include "DvdGui/app/MainFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "DvdGui/app/ChildFrame.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/app/ShellTestSupport.h"

namespace {


class MainFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = std::make_unique<CDvdGuiApp>();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    frame = app->GetMainWnd();
  }
  void TearDown() override {
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
  CDvdDoc* NewProject() { return dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile("")); }
  // Needs a project that still has its view inside a child window; neither pointer is checked on
  // the way.
  static CMDIChildWnd* FrameOf(CDvdDoc* doc) { return doc->GetDvdView()->GetParentFrame(); }
  static void Edit(CDvdDoc* doc) { testsupport::EditDisc(doc, "edit"); }
  // Compares addresses only and never follows the pointer, so it may be asked about a document
  // that has already been deleted.
  bool Contains(CDvdDoc* doc) {
    auto docs = app->GetDocuments();
    return std::find(docs.begin(), docs.end(), doc) != docs.end();
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  std::unique_ptr<CDvdGuiApp> app;
  CMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, UnhandledCommandsAreDisabledAndNeverRun) {
  // No project is open, so commands that act on one have nothing to handle them. The explicit
  // casts give the list a single element type, which the loop over a braced list requires.
  for (std::uint32_t id : {std::uint32_t{ID_EXPORT_DVD}, std::uint32_t{ID_EDIT_UNDO}, std::uint32_t{ID_DEBUG_STEP}, 40000u}) {
    SCOPED_TRACE(id);
    CCmdUI ui(id);
    frame->UpdateCommand(ui);
    EXPECT_FALSE(ui.m_enabled);
    EXPECT_FALSE(frame->ExecuteCommand(id));
  }
  // File New works without a project, which shows that the frame does not simply disable
  // everything.
  CCmdUI ui(ID_FILE_NEW);
  frame->UpdateCommand(ui);
  EXPECT_TRUE(ui.m_enabled);
}

TEST_F(MainFrameTest, ProjectWindowBringsTheProjectMenuAndTitle) {
  EXPECT_EQ(frame->GetMenuResourceId(), IDR_MAINFRAME);
  CDvdDoc* doc = NewProject();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(frame->GetMenuResourceId(), IDR_PROJECT);
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quillmoor Pro - [project1]");  // maximised
  EXPECT_EQ(FrameOf(doc)->windowTitle().toStdString(), "project1");
  // The answer is queued beforehand because a question raised by close() is answered inside that
  // call.
  boxes.Push(MessageBoxAnswer::No);
  FrameOf(doc)->close();
  testsupport::ProcessDeferredDeletes();
  EXPECT_EQ(frame->GetMenuResourceId(), IDR_MAINFRAME);
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quillmoor Pro");
}

TEST_F(MainFrameTest, CtrlZUndoesOnlyTheActiveProject) {
  CDvdDoc* first = NewProject();
  Edit(first);
  CDvdDoc* second = NewProject();
  Edit(second);
  frame->activateWindow();
  // Qt delivers shortcuts only in the active window, so the key strokes below would be lost if the
  // test ran on before activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  FrameOf(second)->ActivateFrame();

  // Each project had one edit, putting both at revision 1. The key is sent to the main frame, and
  // only the project whose window is active goes back to 0.
  QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(second->GetCurrentRevision(), 0);
  EXPECT_EQ(first->GetCurrentRevision(), 1);

  // Nothing left to undo: the key does nothing.
  QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(second->GetCurrentRevision(), 0);
  EXPECT_EQ(first->GetCurrentRevision(), 1);

  // Ctrl+Y takes it back; while the debugger runs on the project, Ctrl+Z is disabled.
  QTest::keyClick(frame, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(second->GetCurrentRevision(), 1);
  testsupport::TestDbgFrames debuggers;
  second->StartDebug(false);
  // Starting the debugger can move the activation to its own window. The project is activated
  // again so that the key press is aimed at it and is refused because of the running debugger, not
  // because another window is in front.
  FrameOf(second)->ActivateFrame();
  QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(second->GetCurrentRevision(), 1);
  second->StopDebug();
}

TEST_F(MainFrameTest, ClosingAModifiedProjectAsksAndCancelKeepsIt) {
  CDvdDoc* doc = NewProject();
  Edit(doc);
  ASSERT_TRUE(doc->IsModified());
  boxes.Push(MessageBoxAnswer::Cancel);
  FrameOf(doc)->close();
  testsupport::ProcessDeferredDeletes();
  // Cancel must leave the document open. This is an assert because the lines below use doc again.
  ASSERT_TRUE(Contains(doc));
  auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].request.text, "Save changes to project1?");
  EXPECT_EQ(shown[0].request.buttons, MessageBoxButtons::YesNoCancel);

  boxes.Push(MessageBoxAnswer::No);
  FrameOf(doc)->close();
  testsupport::ProcessDeferredDeletes();
  EXPECT_FALSE(Contains(doc));
  // The list of boxes keeps growing, so 2 means the first question and one more for the second
  // close.
  EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(MainFrameTest, FirstProjectWindowOpensMaximisedOnlyWhenTheLastClosedOneWas) {
  struct Step {
    const char* name;
    bool leaveMaximized;
    int storedAfterClose;
  };
  // Each close sets what the next window does. The first opens maximised by default and is closed
  // restored, storing 0; the second therefore opens restored and is closed maximised, storing 1;
  // the last one, after the loop, opens maximised again.
  const Step steps[] = {{"restored before closing", false, 0}, {"maximised before closing", true, 1}};
  bool expectMaximized = true;  // first start: CF_M defaults to 1
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    CDvdDoc* doc = NewProject();
    CMDIChildWnd* child = FrameOf(doc);
    EXPECT_EQ(child->isMaximized(), expectMaximized);
    if (s.leaveMaximized)
      child->showMaximized();
    else
      child->showNormal();
    child->close();
    testsupport::ProcessDeferredDeletes();
    EXPECT_EQ(platform::GetProfileInt("Settings", "CF_M", -1), s.storedAfterClose);
    expectMaximized = s.storedAfterClose == 1;
  }
  CDvdDoc* doc = NewProject();
  EXPECT_TRUE(FrameOf(doc)->isMaximized());
}

}  // namespace

namespace {

// After Cascade or Tile the windows close in their normal state; later ones must still open at a
// usable size, also after a restart.
TEST_F(MainFrameTest, ProjectWindowsOpenAtAUsableSizeAfterCascade) {
  CDvdDoc* first = NewProject();
  NewProject();
  ASSERT_TRUE(frame->ExecuteCommand(ID_WINDOW_CASCADE));
  // Cascade gives every window the size a first normal window gets, not its contents' smallest.
  const QSize usable = FrameOf(first)->sizeHint();
  // Guards the comparison below: without a lower limit, windows that were all equally tiny would
  // pass.
  EXPECT_GE(usable.width(), frame->GetMdiArea()->viewport()->width() / 2);
  for (QMdiSubWindow* window : frame->GetMdiArea()->subWindowList()) {
    EXPECT_EQ(window->size(), usable);
  }
  // This size is remembered when the window closes, and the next new project opens with it
  // although another project is still open.
  FrameOf(first)->resize(520, 380);
  boxes.Push(MessageBoxAnswer::No);
  FrameOf(first)->close();
  testsupport::ProcessDeferredDeletes();
  EXPECT_EQ(platform::GetProfileInt("Settings", "CF_M", -1), 0);

  CMDIChildWnd* next = FrameOf(NewProject());
  EXPECT_FALSE(next->isMaximized());
  EXPECT_EQ(next->size(), QSize(520, 380));

  // A saved size that does not fit (or a window left at its smallest) gives three quarters of the room.
  const QSize room = frame->GetMdiArea()->viewport()->size();
  for (QSize saved : {QSize(5000, 4000), QSize(200, 150)}) {
    SCOPED_TRACE(saved.width());
    // The stored size is changed directly, and each new window reads it on opening. No window is
    // closed inside the loop, since closing one stores its own size.
    platform::WriteProfileInt("Settings", "CF_W", saved.width());
    platform::WriteProfileInt("Settings", "CF_H", saved.height());
    CMDIChildWnd* child = FrameOf(NewProject());
    // Multiplies before dividing because these are integers: 3 / 4 alone would be 0, while a width
    // of 1001 gives 3003 / 4 = 750.
    EXPECT_EQ(child->size(), QSize(room.width() * 3 / 4, room.height() * 3 / 4));
  }
}

// The MDI window's own Close must not take Ctrl+W from New Window.
TEST_F(MainFrameTest, CtrlWOpensANewWindowOnTheActiveProject) {
  CDvdDoc* doc = NewProject();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  FrameOf(doc)->ActivateFrame();
  // Qt treats a key sequence shared by two enabled actions as ambiguous and triggers neither, so a
  // Close action on Ctrl+W would stop New Window from running.
  QTest::keyClick(frame, Qt::Key_W, Qt::ControlModifier);
  // Both windows show the same document: it has gained a view, and no second project was created.
  EXPECT_EQ(doc->GetViews().size(), 2u);
  EXPECT_EQ(frame->GetMdiArea()->subWindowList().size(), 2);
}

}  // namespace

namespace {

TEST_F(MainFrameTest, ProjectFileDialogsBelongToTheMainWindowAndStartInTheLastProjectFolder) {
  std::vector<CFilePrompt> prompts;
  // Stands in for the file dialog and only records each request, so parent, kind and starting
  // place can be checked without any window opening.
  app->GetServices().filePrompter = [&](const CFilePrompt& prompt) {
    prompts.push_back(prompt);
    return std::string();
  };
  testsupport::TempDir dir;
  // Only the folder of this recent entry matters; the file itself is never created. Open starts in
  // that folder, and Save As starts there with the project's name added.
  app->AddToRecentFileList((dir.Path() / "earlier.qvp").string());
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_OPEN));
  NewProject();
  ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE_AS));
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(prompts[0].open);
  EXPECT_EQ(prompts[0].parent, frame);
  EXPECT_EQ(prompts[0].start, dir.Path().string());
  EXPECT_FALSE(prompts[1].open);
  EXPECT_EQ(prompts[1].parent, frame);
  EXPECT_EQ(prompts[1].start, (dir.Path() / "project1").string());
}

}  // namespace
