// The main frame's bars, themes, saved state, projects tab bar, Window menu and Help links.
#include "DvdGui/app/MainFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "DvdGui/app/ChildFrame.h"
#include "DvdGui/app/DvdDoc.h"
#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/ProjectsTabWnd.h"
#include "DvdGui/app/UiThemeStyle.h"
#include "DvdGui/app/WindowsListDlg.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "controls/AutoHidePanes.h"
#include "controls/SkinStyle.h"
#include "DvdGui/framework/DockingState.h"
#include "platform/qt/Profile.h"
#include "tests/DvdGui/ServicesTestSupport.h"
#include "tests/DvdGui/app/ShellTestSupport.h"

namespace {

// Each test runs a whole program instance on sandboxed settings. The helpers are declared before
// app, so C++ destroys them after it, and the program never outlives the settings, message box
// answers or models it was started with. The frame pointer does not own the window; Start()
// fetches it again for each new instance.
class MainFrameBarsTest : public ::testing::Test {
protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    // The program goes first and the queued Qt deletions run next, while the sandbox and the other
    // helpers still exist. Objects released with deleteLater() would otherwise still be waiting
    // when the next test starts.
    app.reset();
    testsupport::ProcessDeferredDeletes();
  }
  void Start() {
    app = std::make_unique<CDvdGuiApp>();
    ASSERT_TRUE(app->InitInstance({"quillmoor"}));
    frame = app->GetMainWnd();
  }
  // Closes the window as the user does, then starts the program again on the same settings.
  void Restart() {
    // The order matters: close() makes the frame write its settings, the old instance and its
    // queued deletions then go, and only after that does a new one read what was saved. Widget
    // pointers fetched before this call belong to the destroyed window, so callers must fetch them
    // again from frame.
    frame->close();
    app.reset();
    testsupport::ProcessDeferredDeletes();
    Start();
  }
  CDvdDoc* NewProject() { return dynamic_cast<CDvdDoc*>(app->GetDocTemplate()->OpenDocumentFile("")); }
  QMenu* TopMenu(const char* name) {
    // Matches on the object name, not on the visible text, and gives null when no top-level menu
    // has that name, so callers assert the result first.
    for (QAction* action : frame->menuBar()->actions())
      if (action->menu() && action->menu()->objectName() == name) return action->menu();
    return nullptr;
  }
  // The menu as it shows: its update handlers and preparation run first.
  std::vector<std::string> ShownTexts(QMenu* menu) {
    // Emitting the signal by hand runs everything connected to it without opening a popup, which
    // would need mouse or keyboard input to close again.
    emit menu->aboutToShow();
    std::vector<std::string> texts;
    for (QAction* action : menu->actions())
      texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return texts;
  }
  // Asks the frame for a command's state without running the command. The flags in the returned
  // copy are those of this moment, so a test calls it again after each change.
  CCmdUI Update(std::uint32_t id) {
    CCmdUI ui(id);
    frame->UpdateCommand(ui);
    return ui;
  }

  testsupport::SettingsSandbox settings;
  testsupport::MessageBoxAnswers boxes;
  testsupport::FakeModels models;
  std::unique_ptr<CDvdGuiApp> app;
  CMainFrame* frame = nullptr;
};

TEST_F(MainFrameBarsTest, FirstStartShowsTheBarsWithHistoryAndLogAutoHiddenOnTheRight) {
  EXPECT_EQ(frame->minimumSize(), QSize(640, 480));
  QToolBar* toolbar = frame->GetToolBar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->windowTitle().toStdString(), "Toolbar");
  EXPECT_TRUE(toolbar->isVisible());
  int buttons = 0;
  for (QAction* action : toolbar->actions()) {
    if (action->isSeparator()) continue;
    ++buttons;
    SCOPED_TRACE(action->toolTip().toStdString());
    // QIcon::pixmap() may return a smaller picture than asked for, and an empty one for an icon
    // without images. Comparing the size therefore fails for a button that has no full 16 by 15
    // picture.
    EXPECT_EQ(action->icon().pixmap(16, 15).size(), QSize(16, 15));
  }
  EXPECT_EQ(buttons, 20);
  EXPECT_TRUE(frame->statusBar()->isVisible());
  EXPECT_EQ(frame->statusBar()->currentMessage().toStdString(), "Ready");

  CAutoHidePanes* autoHide = frame->GetAutoHidePanes();
  for (QDockWidget* bar : {frame->GetHistoryBar(), frame->GetLogBar()}) {
    SCOPED_TRACE(bar->windowTitle().toStdString());
    EXPECT_TRUE(autoHide->IsAutoHidden(bar));
    EXPECT_EQ(autoHide->GetArea(bar), Qt::RightDockWidgetArea);
    ASSERT_NE(autoHide->GetButton(bar), nullptr);
    EXPECT_TRUE(autoHide->GetButton(bar)->isVisible());
    EXPECT_FALSE(bar->isVisible());
    // An auto-hidden bar still counts as shown for the View menu: the bar itself is invisible, yet
    // its command is checked. The mark goes only when the pane is really switched off, as the next
    // test does with the Log.
    EXPECT_TRUE(Update(bar == frame->GetLogBar() ? ID_VIEW_LOG : ID_VIEW_HISTORY).m_check);
  }
  EXPECT_EQ(AppServices().logSink, static_cast<CMessageSink*>(frame->GetLogPane()));
  EXPECT_EQ(CUiThemeStyle::GetInstalled(), 4);
  EXPECT_EQ(g_skinStyle, 2);
  EXPECT_EQ(frame->GetMenuAnimation(), 4);
  EXPECT_EQ(frame->GetDockingType(), 0);
  EXPECT_EQ(frame->GetProjectsTabs()->GetOrientation(), 1);
}

// A click on the strip's button shows the pane over the content; a click elsewhere hides it.
TEST_F(MainFrameBarsTest, AutoHiddenLogShowsOnClickAndHidesOnAClickElsewhere) {
  frame->activateWindow();
  CAutoHidePanes* autoHide = frame->GetAutoHidePanes();
  QDockWidget* log = frame->GetLogBar();
  QTest::mouseClick(autoHide->GetButton(log), Qt::LeftButton);
  EXPECT_EQ(autoHide->GetShownPane(), log);
  EXPECT_TRUE(log->isVisible());
  QRect content = frame->centralWidget()->geometry();
  EXPECT_EQ(log->geometry().right(), content.right());
  EXPECT_GE(log->width(), 100);

  // No project is open, so this point is bare MDI background. It lies near the top left corner,
  // away from the pane that slid out along the right edge.
  QTest::mouseClick(frame->GetMdiArea()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(autoHide->GetShownPane(), nullptr);
  EXPECT_FALSE(log->isVisible());

  // The pin button docks it again.
  autoHide->SetAutoHide(log, false);
  // Docking puts the pane in the area it was auto-hidden in; the test never names an area here.
  EXPECT_EQ(frame->dockWidgetArea(log), Qt::RightDockWidgetArea);
  EXPECT_TRUE(log->isVisible());
  // View > Log hides and shows it.
  EXPECT_TRUE(frame->ExecuteCommand(ID_VIEW_LOG));
  EXPECT_FALSE(log->isVisible());
  EXPECT_FALSE(Update(ID_VIEW_LOG).m_check);
  EXPECT_TRUE(frame->ExecuteCommand(ID_VIEW_LOG));
  EXPECT_TRUE(log->isVisible());
}

// After a restart on saved settings (and on settings of the older "name:area" form) the Log and
// History panes still slide out wide enough to read a line, not at the width Qt gave their bars
// before the window was shown.
TEST_F(MainFrameBarsTest, AutoHiddenPanesSlideOutAsWideAfterARestart) {
  struct Case {
    const char* name;
    bool olderForm;
  };
  for (const Case& c : {Case{"saved state", false}, Case{"older saved state", true}}) {
    SCOPED_TRACE(c.name);
    // Both passes need a restart so that the state is read from saved settings. The second pass
    // then stops the program once more to swap the saved text for the older form.
    Restart();
    if (c.olderForm) {
      // The window must be closed before the value is replaced, because closing writes the bar
      // state itself and would overwrite a value put there earlier.
      frame->close();
      app.reset();
      testsupport::ProcessDeferredDeletes();
      std::string ini = settings.IniText();
      // Makes sure the current form has a further field after the area, as in "History:2:" and
      // more. The text written next, "History:2|Log:2", has only name and area (2 is Qt's right
      // dock area), so the two passes really read different forms.
      ASSERT_NE(ini.find("History:2:"), std::string::npos) << ini;
      platform::WriteProfileString(std::string(kDockingProfilesKey) + kMainFrameProfile, "AutoHide", "History:2|Log:2");
      Start();
    }
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CAutoHidePanes* autoHide = frame->GetAutoHidePanes();
    for (QDockWidget* bar : {frame->GetHistoryBar(), frame->GetLogBar()}) {
      SCOPED_TRACE(bar->windowTitle().toStdString());
      ASSERT_TRUE(autoHide->IsAutoHidden(bar));
      autoHide->ShowPane(bar);
      EXPECT_GE(bar->width(), bar == frame->GetLogBar() ? 500 : 300);
      // Hides the pane again so that the next bar is measured from the same starting state.
      autoHide->HideShownPane();
    }
  }
}

TEST_F(MainFrameBarsTest, ClosingWritesTheWindowValuesAndTheBarState) {
  frame->close();
  // The log sink is detached by closing the window, while the application object still exists, so
  // later messages are not sent to a pane of a closed window.
  EXPECT_EQ(AppServices().logSink, nullptr);
  std::string ini = settings.IniText();
  // Entries ending in a line break check the whole value: "MF_PM=4" alone would also match 40.
  // Position and size depend on the screen and window system, so for those only the presence of
  // the key is checked.
  for (const char* line : {"MF_PM=4\n", "MF_PTV=1\n", "MF_PTO=1\n", "MF_MA=4\n", "MF_DT=0\n", "MF_MX=0\n",
                           "MF_RVER=3\n", "MF_X=", "MF_Y=", "MF_W=", "MF_H="})
    EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
  std::size_t group = ini.find("[Docking]");
  ASSERT_NE(group, std::string::npos) << ini;
  EXPECT_NE(ini.find("Profiles\\QuillmoorPro\\State=hex:", group), std::string::npos) << ini;
}

TEST_F(MainFrameBarsTest, ADockedBarComesBackWhereItWasAndAnOldVersionBringsTheDefault) {
  QDockWidget* log = frame->GetLogBar();
  frame->GetAutoHidePanes()->SetAutoHide(log, false);
  frame->addDockWidget(Qt::BottomDockWidgetArea, log);
  Restart();
  // The earlier pointer belonged to the window that Restart() destroyed, so the bar is fetched
  // again from the new frame.
  log = frame->GetLogBar();
  EXPECT_FALSE(frame->GetAutoHidePanes()->IsAutoHidden(log));
  EXPECT_EQ(frame->dockWidgetArea(log), Qt::BottomDockWidgetArea);
  EXPECT_TRUE(log->isVisible());
  EXPECT_TRUE(frame->GetAutoHidePanes()->IsAutoHidden(frame->GetHistoryBar()));

  // A saved state of another version is deleted at start-up: the default layout returns.
  frame->close();
  app.reset();
  testsupport::ProcessDeferredDeletes();
  // Written between two instances: closing the old window stores version 3, so an earlier write
  // would be lost, and a later one would miss the start-up check.
  platform::WriteProfileInt("Settings", "MF_RVER", 2);
  Start();
  EXPECT_TRUE(frame->GetAutoHidePanes()->IsAutoHidden(frame->GetLogBar()));
  EXPECT_EQ(frame->GetAutoHidePanes()->GetArea(frame->GetLogBar()), Qt::RightDockWidgetArea);
  // The window is still open here, so it was start-up and not closing that replaced the 2 with the
  // current version 3.
  EXPECT_EQ(platform::GetProfileInt("Settings", "MF_RVER", 0), 3);
}

TEST_F(MainFrameBarsTest, ThemesAnimationAndDockingTypeAreKept) {
  struct Case {
    std::uint32_t command;
    int theme;
    int skin;
  };
  // The skin is the theme number less one, but at most 2: themes 1, 2 and 3 give 0, 1 and 2, and
  // theme 4 shares skin 2 with theme 3.
  const Case cases[] = {{ID_THEME_OFFICE_2000, 1, 0}, {ID_THEME_OFFICE_XP, 2, 1}, {ID_THEME_OFFICE_2003, 3, 2},
                        {ID_THEME_STUDIO_2005, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    EXPECT_TRUE(frame->ExecuteCommand(c.command));
    EXPECT_EQ(frame->GetUiTheme(), c.theme);
    EXPECT_EQ(CUiThemeStyle::GetInstalled(), c.theme);
    EXPECT_EQ(g_skinStyle, c.skin);
    // The theme commands form a radio group: after each switch every entry is asked again, and
    // only the one just chosen may be checked.
    for (const Case& other : cases) {
      CCmdUI ui = Update(other.command);
      EXPECT_TRUE(ui.m_radio);
      EXPECT_EQ(ui.m_check != 0, other.theme == c.theme);
    }
  }
  // Another number changes nothing.
  frame->SetUiTheme(7, true);
  // The loop ended on theme 4 with skin 2, so these are the values that must survive the refused
  // number.
  EXPECT_EQ(frame->GetUiTheme(), 4);
  EXPECT_EQ(g_skinStyle, 2);

  struct Animation {
    int value;
    bool fade;
    bool animate;
  };
  for (Animation a : {Animation{0, false, false}, Animation{4, true, false}, Animation{9, false, true}}) {
    SCOPED_TRACE(a.value);
    // The command id carries the value as an offset from the first animation command. Of the two
    // Qt effects checked, 0 turns on neither, 4 only fading and 9 only sliding.
    EXPECT_TRUE(frame->ExecuteCommand(ID_MENU_ANIMATION_FIRST + a.value));
    EXPECT_EQ(frame->GetMenuAnimation(), a.value);
    EXPECT_EQ(QApplication::isEffectEnabled(Qt::UI_FadeMenu), a.fade);
    EXPECT_EQ(QApplication::isEffectEnabled(Qt::UI_AnimateMenu), a.animate);
    EXPECT_TRUE(Update(ID_MENU_ANIMATION_FIRST + a.value).m_check);
  }
  // Theme 3, animation 9 and docking type -1 all differ from the first-start values 4, 4 and 0.
  // Finding them after the restart proves that they were saved and read, not just defaulted.
  EXPECT_TRUE(frame->ExecuteCommand(ID_THEME_OFFICE_2003));
  EXPECT_TRUE(frame->ExecuteCommand(ID_DOCKING_BY_THEME));  // -1
  Restart();
  EXPECT_EQ(frame->GetUiTheme(), 3);
  EXPECT_EQ(frame->GetMenuAnimation(), 9);
  EXPECT_EQ(frame->GetDockingType(), -1);
  EXPECT_TRUE(Update(ID_DOCKING_BY_THEME).m_check);
}

TEST_F(MainFrameBarsTest, ProjectsTabBarShowsWithTwoProjects) {
  CProjectsTabWnd* tabs = frame->GetProjectsTabs();
  NewProject();
  // Called directly so that the tabs match the open windows at once. With one project the tab
  // exists, but the bar stays hidden until there is a second.
  tabs->Sync();
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_FALSE(tabs->isVisible());
  CDvdDoc* second = NewProject();
  tabs->Sync();
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_TRUE(tabs->isVisible());
  EXPECT_EQ(tabs->tabText(1).toStdString(), "project2");
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(frame->GetActiveDocument(), second);
  // A click on a tab activates its window.
  tabs->setCurrentIndex(0);
  EXPECT_NE(frame->GetActiveDocument(), second);

  struct Case {
    std::uint32_t command;
    bool shown;
    int orientation;
    QTabBar::Shape shape;
  };
  // The order is part of the test. Hide follows Right and must keep orientation 3 and the east
  // shape, so hiding does not forget the side. Bottom comes last, which shows the bar again and
  // leaves 1 and 1 to be saved on closing.
  const Case cases[] = {{ID_PROJECTS_BAR_TOP, true, 0, QTabBar::RoundedNorth},
                        {ID_PROJECTS_BAR_LEFT, true, 2, QTabBar::RoundedWest},
                        {ID_PROJECTS_BAR_RIGHT, true, 3, QTabBar::RoundedEast},
                        {ID_PROJECTS_BAR_HIDE, false, 3, QTabBar::RoundedEast},
                        {ID_PROJECTS_BAR_BOTTOM, true, 1, QTabBar::RoundedSouth}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_TRUE(frame->ExecuteCommand(c.command));
    EXPECT_EQ(tabs->isVisible(), c.shown);
    EXPECT_EQ(tabs->GetOrientation(), c.orientation);
    EXPECT_EQ(tabs->shape(), c.shape);
    EXPECT_TRUE(Update(c.command).m_check);
  }
  frame->close();
  EXPECT_EQ(platform::GetProfileInt("Settings", "MF_PTO", -1), 1);
  EXPECT_EQ(platform::GetProfileInt("Settings", "MF_PTV", -1), 1);
}

TEST_F(MainFrameBarsTest, WindowsItemFollowsTheWindowList) {
  NewProject();
  NewProject();
  QMenu* window = TopMenu("Window");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ShownTexts(window),
            (std::vector<std::string>{"&New Window\tCtrl+W", "&Cascade", "&Tile", "&Arrange Icons", "-",
                                      "&1 project1", "&2 project2", "-", "Windows..."}));
  // Shown again: the same, not twice.
  EXPECT_EQ(ShownTexts(window).size(), 9u);
  // Ten projects are now open, but the menu lists nine. Entries 0 to 3 are the fixed commands, 4
  // is the separator, 5 to 13 are the windows and 14 is "Windows...", which makes 15 with no
  // second separator.
  for (int i = 0; i < 8; ++i) NewProject();
  std::vector<std::string> texts = ShownTexts(window);
  ASSERT_EQ(texts.size(), 4u + 1 + 9 + 1);
  EXPECT_EQ(texts[13], "&9 project9");
  EXPECT_EQ(texts.back(), "Windows...");  // in place of "&More Windows..."
  EXPECT_TRUE(Update(ID_WINDOWS_LIST).m_enabled);

  QMenu* help = TopMenu("Help");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(ShownTexts(help).back(), "About Quillmoor Pro");
}

TEST_F(MainFrameBarsTest, HelpLinksOpenOnlyHttpsAddresses) {
  std::vector<std::string> opened;
  // Records the addresses that reach the opener instead of starting a browser. Returning true
  // reports success, so no message box is raised.
  testsupport::ServiceValue<CAppServices::UrlOpener> opener(&CAppServices::urlOpener, [&](const QUrl& url) {
    opened.push_back(url.toString().toStdString());
    return true;
  });
  struct Case {
    const char* entry;
    std::uint32_t command;
    const char* value;
    bool enabled;
  };
  const Case cases[] = {
      {"ManualUrl", ID_HELP_MANUAL, "https://example.org/manual", true},
      {"DownloadUrl", ID_HELP_DOWNLOAD, "", false},
      {"ForumUrl", ID_HELP_FORUM, "sh -c 'touch /tmp/x'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The entry is written while the window is already open, so the frame has to look the link up
    // when it updates or runs the command. A disabled link also makes ExecuteCommand return false,
    // and the opener is not called for it.
    platform::WriteProfileString(CMainFrame::kLinksSection, c.entry, c.value);
    EXPECT_EQ(Update(c.command).m_enabled, c.enabled);
    EXPECT_EQ(frame->ExecuteCommand(c.command), c.enabled);
  }
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/manual"});
}

}  // namespace

namespace {

TEST_F(MainFrameBarsTest, WindowsDialogListsTheWindowsAndOffersNoSave) {
  CDvdDoc* first = NewProject();
  NewProject();
  CWindowsListDlg dialog(frame->GetMdiArea(), frame);
  QListWidget* list = dialog.GetList();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text().toStdString(), "project1");
  EXPECT_TRUE(list->item(1)->isSelected());  // the active window
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) EXPECT_NE(button->text().toStdString(), "&Save");

  // Cleared first so that project1 is the only selected entry when OnActivate() runs; the list had
  // project2 selected because it was the active window.
  list->clearSelection();
  list->item(0)->setSelected(true);
  dialog.OnActivate();
  EXPECT_EQ(frame->GetActiveDocument(), first);
}

}  // namespace

namespace {

TEST_F(MainFrameBarsTest, TheStatusBarKeepsItsHiddenStateAndSaysReadyAfterATip) {
  QStatusBar* bar = frame->statusBar();
  // A status tip shown while the mouse is over a menu entry, then cleared when it leaves.
  bar->showMessage("Opens a project");
  bar->clearMessage();
  // In plain Qt clearMessage() leaves the message empty, so "Ready" shows that the program puts
  // its idle text back.
  EXPECT_EQ(bar->currentMessage().toStdString(), "Ready");

  ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_STATUS_BAR));
  // isHidden() tells whether the bar itself was switched off, whereas isVisible() would also be
  // false whenever the window around it is not shown.
  EXPECT_TRUE(bar->isHidden());
  Restart();
  EXPECT_TRUE(frame->statusBar()->isHidden());
  EXPECT_FALSE(Update(ID_VIEW_STATUS_BAR).m_check);
  ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_STATUS_BAR));
  Restart();
  EXPECT_FALSE(frame->statusBar()->isHidden());
}

TEST_F(MainFrameBarsTest, AHelpLinkThatCannotBeOpenedSaysSo) {
  testsupport::ServiceValue<CAppServices::UrlOpener> opener(&CAppServices::urlOpener, [](const QUrl&) { return false; });
  platform::WriteProfileString(CMainFrame::kLinksSection, "ForumUrl", "https://example.org/forum");
  // The command counts as handled even though the opener reports failure; the user learns of it
  // from a single message box that names the address.
  EXPECT_TRUE(frame->ExecuteCommand(ID_HELP_FORUM));
  auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].request.text.find("https://example.org/forum"), std::string::npos) << shown[0].request.text;
}

// The debugger's window opens maximised over the maximised project window; when it closes, the
// project window is maximised again and the title names it.
TEST_F(MainFrameBarsTest, TheTitleKeepsTheProjectAfterTheDebuggerCloses) {
  testsupport::TestDbgFrames debuggers;
  CDvdDoc* doc = NewProject();
  ASSERT_EQ(frame->windowTitle().toStdString(), "Quillmoor Pro - [project1]");
  doc->Go();
  doc->StopDebug();
  // Closed windows may still wait in Qt's deferred deletion queue. Running it first lets the
  // checks see the state after the debugger's window is gone.
  testsupport::ProcessDeferredDeletes();
  EXPECT_TRUE(doc->GetDvdView()->GetParentFrame()->isMaximized());
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quillmoor Pro - [project1]");
}

}  // namespace
