// Keys and commands in the running program, on an imported test disc: the application's commands
// follow the active project whichever pane has the focus, right after the import too, and a focused
// view's own keys win over the main window's shortcuts of the same keys while the others stay the
// main window's. Keys go where the application delivers them: to the focused widget, through the
// shortcut map first.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <optional>

#include "DVD/edit/Clipboard.h"
#include "DVD/tree/Pgc.h"
#include "DvdGui/app/DvdTreeView.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/HistoryTreeCtrl.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/MainFrame.h"
#include "DvdGui/app/NodeDetailsView.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/structure/PgcView.h"
#include "DvdGui/structure/VtsTitlesView.h"
#include "controls/TreeListCtrl.h"
#include "tests/DvdGui/app/ShellTestSupport.h"
#include "tests/DvdGui/mediaviews/StripTestSupport.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

class KeyRoutingTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
    app.emplace();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    frame = app->GetMainWnd();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    doc = testsupport::ImportScanned(*app, testsupport::DiscDir("pal_menus").string() + "/");
    ASSERT_NE(doc, nullptr);
    view = doc->GetDvdView();
    ASSERT_NE(view, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  void TearDown() override {
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }

  // Gives the widget the focus as a click would and waits until it has it.
  static void Focus(QWidget* widget) {
    widget->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }));
  }
  // A key pressed and released where the application delivers it.
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
  }
  bool Enabled(std::uint32_t id) {
    CCmdUI ui(id);
    frame->UpdateCommand(ui);
    return ui.m_enabled;
  }
  // The PGC view of the title's first PGC, shown through the disc tree.
  CPgcView& ShowPgc() {
    CPgc* pgc = testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0);
    view->GetTreeView().SelectNode(pgc);
    QApplication::processEvents();
    return view->GetNodeView().GetPgcView();
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  std::optional<CDvdGuiApp> app;
  CMainFrame* frame = nullptr;
  CDvdDoc* doc = nullptr;
  CDvdView* view = nullptr;
};

// The import minimises the main window while it works; the project it opens is the one the File
// and Debug commands act on at once, and still while the History or Log pane has the focus.
TEST_F(KeyRoutingTest, CommandsFollowTheProjectRightAfterTheImportAndFromEveryPane) {
  const std::uint32_t commands[] = {ID_EXPORT_DVD,  ID_EXPORT_TEST_DVD, ID_FILE_CLOSE,
                                    ID_FILE_SAVE,   ID_FILE_SAVE_AS,    ID_DEBUG_GO};
  QAction* goButton = nullptr;
  for (QAction* action : frame->GetToolBar()->actions())
    if (action->property("quillmoorCommandId").toUInt() == ID_DEBUG_GO) goButton = action;
  ASSERT_NE(goButton, nullptr);

  frame->ShowBar(frame->GetHistoryBar(), true);
  frame->ShowBar(frame->GetLogBar(), true);
  struct Place {
    const char* name;
    QWidget* focus;  // null: as the import left it
  };
  const Place places[] = {
      {"right after the import", nullptr},
      {"History pane", frame->GetHistoryTree()},
      {"Log pane", frame->GetLogPane()},
      {"disc tree", view->GetTreeView().GetTreeCtrl()},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    if (place.focus) Focus(place.focus);
    EXPECT_EQ(frame->MDIGetActive(), view->GetParentFrame());
    EXPECT_EQ(frame->GetMenuResourceId(), IDR_PROJECT);
    for (std::uint32_t id : commands) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(QTest::qWaitFor([&] { return goButton->isEnabled(); }));
  }

  // Ctrl+Z from the Log pane undoes the project's last edit.
  testsupport::EditDisc(doc, "edit");
  ASSERT_EQ(doc->GetCurrentRevision(), 1);
  Focus(frame->GetLogPane());
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc->GetCurrentRevision(), 0);
}

// Ctrl+C in the disc tree copies the PGC or title set under the caret, as the pop-up says.
TEST_F(KeyRoutingTest, CtrlCInTheDiscTreeCopiesThePgc) {
  CPgc* pgc = testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0);
  CDvdTreeView& tree = view->GetTreeView();
  ClearCopiedPgcs();
  ClearCopiedTitleSets();
  tree.SelectNode(pgc);
  Focus(tree.GetTreeCtrl());
  Key(Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(GetCopiedPgcCount(), 1u);
  EXPECT_EQ(GetCopiedPgc(0)->GetBlockCount(), pgc->GetBlockCount());
  // With Shift the PGC is added to the copied ones.
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(GetCopiedPgcCount(), 2u);

  tree.SelectNode(testsupport::DiscOf(doc).GetVts(0));
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(GetCopiedTitleSetCount(), 1u);
  ClearCopiedPgcs();
  ClearCopiedTitleSets();
}

// A held F6 hides the cell view's overlay and the strip's labels; the release shows them again.
TEST_F(KeyRoutingTest, HeldF6HidesTheOverlayOfTheFocusedView) {
  CPgcView& pgcView = ShowPgc();
  CCellView* cells = pgcView.GetBlockView()->GetCellView();
  CAngleBlockListExView* strip = pgcView.GetStrip();
  struct Case {
    const char* name;
    QWidget* view;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {"cell view", cells, [&] { return cells->IsOverlayVisible(); }},
      {"block strip", strip, [&] { return strip->IsInfoShown(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Focus(c.view);
    ASSERT_TRUE(c.shown());
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_FALSE(c.shown());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_TRUE(c.shown());
  }
}

// The strip's own edit keys act on its blocks; Ctrl+Z with the focus still in the strip undoes the
// edit, and Ctrl+Y brings it back.
TEST_F(KeyRoutingTest, CtrlZAfterAStripEditUndoesIt) {
  CPgcView& pgcView = ShowPgc();
  CAngleBlockListExView* strip = pgcView.GetStrip();
  ASSERT_GT(strip->GetBlockCount(), 1);
  CPgc* pgc = testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0);
  Focus(strip);
  Key(Qt::Key_Home);
  const int before = doc->GetCurrentRevision();
  Key(Qt::Key_H, Qt::ControlModifier);
  ASSERT_EQ(doc->GetCurrentRevision(), before + 1);
  EXPECT_TRUE(pgc->GetBlock(0)->GetAngleBlock()->CanRestore());
  ASSERT_EQ(QApplication::focusWidget(), strip);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(doc->GetCurrentRevision(), before);
  pgc = testsupport::DiscOf(doc).GetVts(0)->GetPgcs().GetPgc(0);
  EXPECT_FALSE(pgc->GetBlock(0)->GetAngleBlock()->CanRestore());
  Focus(pgcView.GetStrip());
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(doc->GetCurrentRevision(), before + 1);
}

// A key with Ctrl or Alt that a view's keys do not name goes to the menus and their shortcuts, from
// every view: Ctrl+Shift+E in the disc tree (which expands on Shift+E) is Export All; Alt+T in a title
// set's Titles view (which adds a title on T) and in the disc tree opens the Tools menu.
TEST_F(KeyRoutingTest, KeysWithCtrlOrAltThatAViewDoesNotNameGoToTheMenus) {
  ASSERT_NE(testsupport::ImportScanned(*app, testsupport::DiscDir("pal_menus").string() + "/"), nullptr);
  view->GetParentFrame()->ActivateFrame();
  QApplication::processEvents();
  std::vector<std::string> asked;  // the folder questions and the dialogs that opened
  testsupport::ServiceValue<CAppServices::FolderPicker> picker(&CAppServices::folderPicker,
                                                               [&](const std::string& title, const std::string&) {
                                                                 asked.push_back(title);
                                                                 return std::string();
                                                               });
  QTimer dialogs;
  QObject::connect(&dialogs, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      asked.push_back(modal->windowTitle().toStdString());
      modal->close();
    }
  });
  dialogs.start(10);
  // The title of the menu the key opened, closed again with the main window active as before; empty
  // when none opened.
  auto openedMenu = [this] {
    (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 1000);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    const std::string title = menu ? menu->title().toStdString() : std::string();
    if (menu) menu->close();
    frame->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
    return title;
  };

  CDvdTreeView& tree = view->GetTreeView();
  tree.SelectNode(testsupport::DiscOf(doc).GetVts(0));
  Focus(tree.GetTreeCtrl());
  Key(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::processEvents();
  ASSERT_EQ(asked.size(), 1u) << "Export All asks for its folder";
  Focus(tree.GetTreeCtrl());
  Key(Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(openedMenu(), "&Tools");

  tree.SelectNode(&testsupport::DiscOf(doc).GetVts(0)->GetTitles());
  QApplication::processEvents();
  CVtsTitlesView& titles = view->GetNodeView().GetVtsTitlesView();
  ASSERT_TRUE(titles.isVisible());
  Focus(titles.GetListCtrl());
  Key(Qt::Key_T, Qt::AltModifier);
  EXPECT_EQ(openedMenu(), "&Tools");
  QApplication::processEvents();
  EXPECT_EQ(asked.size(), 1u) << testing::PrintToString(asked);
}

}  // namespace
