/*
 * Builds the main window and carries commands between its menus, tool bar, shortcuts and the
 * objects that handle them. The constructor registers the command handlers, and LoadFrame then
 * creates the widgets those handlers use, so no command may run before it. User input ends in
 * ExecuteCommand, which asks for the command's state and then routes it to the active project
 * window, the frame and the application in turn. Menus refresh their items when they open, the
 * tool bar on a timer. Settings and the bar arrangement are read while the window is built and
 * written in closeEvent.
 */
#include "DvdGui/app/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "DvdGui/app/DvdView.h"
#include "DvdGui/app/HistoryTreeCtrl.h"
#include "DvdGui/app/LogPane.h"
#include "DvdGui/app/ProjectsTabWnd.h"
#include "DvdGui/app/UiThemeStyle.h"
#include "DvdGui/app/WindowsListDlg.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ProgressWndSink.h"
#include "DvdGui/common/SiteUrls.h"
#include "DvdGui/framework/CommandIds.h"
#include "DvdGui/framework/DocTemplate.h"
#include "DvdGui/framework/DockingState.h"
#include "DvdGui/framework/Document.h"
#include "DvdGui/framework/LayoutFile.h"
#include "DvdGui/framework/MDIChildWnd.h"
#include "DvdGui/framework/WinApp.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"
#include "controls/AutoHidePanes.h"
#include "controls/MessageBox.h"
#include "platform/qt/Profile.h"

namespace {
// These dynamic properties tie an action to the command it stands for and mark the items that are
// rebuilt when a menu opens, so that the previous set can be found and removed.
constexpr const char* kCommandIdProperty = "quillmoorCommandId";
constexpr const char* kRecentFileProperty = "quillmoorRecentFile";
constexpr const char* kWindowItemProperty = "quillmoorWindowItem";
constexpr const char* kToolBarImages = ":/toolbar/main.png";
constexpr const char* kToolBarImagesDoubled = ":/toolbar/main@2x.png";
constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 15;
constexpr int kDefaultBarSize = 200;
constexpr int kHistorySlideOutWidth = 320;
constexpr int kLogSlideOutWidth = 560;
// The bar state below the profile's key: Qt's arrangement, the window geometry, the auto-hidden
// panes, whether the status bar shows.
constexpr const char* kStateValue = "State";
constexpr const char* kGeometryValue = "Geometry";
constexpr const char* kAutoHideValue = "AutoHide";
constexpr const char* kStatusBarValue = "StatusBar";
constexpr const char* kReadyText = "Ready";
constexpr const char* kAboutText = "About Quillmoor Pro";
constexpr const char* kWindowsText = "Windows...";

std::string BarStateSection() { return std::string(kDockingProfilesKey) + kMainFrameProfile; }

// The theme commands in theme order 1-4.
constexpr std::uint32_t kThemeCommands[] = {ID_THEME_OFFICE_2000, ID_THEME_OFFICE_XP, ID_THEME_OFFICE_2003,
                                            ID_THEME_STUDIO_2005};
// The projects bar commands and the orientation each sets.
struct CTabPlace {
  std::uint32_t id;
  int orientation;
};
// The orientation numbers are those RecalcLayout reads: 0 top, 1 bottom, 2 left, 3 right. The
// order of the entries has no meaning.
constexpr CTabPlace kTabPlaces[] = {{ID_PROJECTS_BAR_BOTTOM, 1},
                                    {ID_PROJECTS_BAR_LEFT, 2},
                                    {ID_PROJECTS_BAR_RIGHT, 3},
                                    {ID_PROJECTS_BAR_TOP, 0}};

// Reduces a menu text to a plain name by dropping ampersands and stopping at the tab before the
// shortcut: "&Copy\tCtrl+C" gives "Copy". BuildMenu uses the result as the menu's object name.
std::string Stripped(const char* text) {
  std::string out;
  for (const char* p = text; *p && *p != '\t'; ++p)
    if (*p != '&') out += *p;
  return out;
}

}  // namespace

// Throws away a bar arrangement saved under another layout version. A profile without the entry
// counts as version 2. It has to run before LoadFrame, which reads the saved arrangement.
void CheckBarLayoutVersion() {
  if (platform::GetProfileInt(CMainFrame::kSettingsSection, "MF_RVER", 2) == CMainFrame::kBarStateVersion) return;
  DeleteProfUisState(kMainFrameProfile);
  platform::WriteProfileInt(CMainFrame::kSettingsSection, "MF_RVER", CMainFrame::kBarStateVersion);
}

CMainFrame::CMainFrame() {
  setWindowTitle(kTitle);
  setObjectName("mainFrame");
  // The log pane exists from the start: it opens this run's log file.
  m_logPane = new CLogPane(CLogPane::kMainFrameLineLimit, this);
  m_logPane->hide();
  // The last argument is false because nothing is on screen yet that would need repainting.
  SetUiTheme(platform::GetProfileInt(kSettingsSection, "MF_PM", CUiThemeStyle::kStudio2005), false);
  AddCommands();
}

// Runs from the constructor, when the MDI area, the tabs and the bars do not exist yet. The
// handlers therefore capture this and read the members when they are called.
void CMainFrame::AddCommands() {
  OnCommand(ID_WINDOW_CASCADE, [this] { m_mdiArea->cascadeSubWindows(); });
  OnCommand(ID_WINDOW_TILE_HORZ, [this] { m_mdiArea->tileSubWindows(); });
  OnCommand(ID_WINDOW_ARRANGE, [this] { m_mdiArea->tileSubWindows(); });
  // Opens a further window on the document of the active one, through the template that made it.
  // Without an active document or a template the command does nothing.
  OnCommand(ID_WINDOW_NEW, [this] {
    CMDIChildWnd* active = MDIGetActive();
    CDocument* document = active ? active->GetActiveDocument() : nullptr;
    if (!document || !document->GetDocTemplate()) return;
    CMDIChildWnd* frame = document->GetDocTemplate()->CreateNewFrame(document, active);
    document->GetDocTemplate()->InitialUpdateFrame(frame, document);
  });
  // Debugging is the project's business while a project window is active.
  for (std::uint32_t id : {ID_DEBUG_STEP, ID_DEBUG_STOP}) OnUpdate(id, [](CCmdUI* ui) { ui->Enable(false); });

  // The bars: shown or hidden, checked while shown.
  auto bar = [this](std::uint32_t id, std::function<QWidget*()> widget) {
    // The bar is fetched through a function at the time of the call, because its pointer is still
    // null when the command is registered. Dock bars go through ShowBar and IsBarVisible, since an
    // auto-hidden one counts as shown; the tool bar and status bar are simply toggled.
    OnCommand(id, [this, widget] {
      QWidget* w = widget();
      if (auto* dock = qobject_cast<QDockWidget*>(w))
        ShowBar(dock, !IsBarVisible(dock));
      else if (w)
        w->setVisible(!w->isVisible());
    });
    OnUpdate(id, [this, widget](CCmdUI* ui) {
      QWidget* w = widget();
      auto* dock = qobject_cast<QDockWidget*>(w);
      ui->SetCheck(dock ? IsBarVisible(dock) : w && w->isVisible());
    });
  };
  bar(kHistoryBarId, [this] { return m_historyBar; });
  bar(kLogBarId, [this] { return m_logBar; });
  bar(ID_VIEW_TOOLBAR, [this] { return m_toolBar; });
  bar(ID_VIEW_STATUS_BAR, [this] { return statusBar(); });

  // Themes count from 1 and the table from 0, hence the minus one. Choosing the theme already in
  // use does nothing.
  for (int theme = 1; theme <= 4; ++theme) {
    OnCommand(kThemeCommands[theme - 1], [this, theme] {
      if (theme != m_theme) SetUiTheme(theme, true);
    });
    OnUpdate(kThemeCommands[theme - 1], [this, theme](CCmdUI* ui) { ui->SetRadio(theme == m_theme); });
  }
  // The three commands are consecutive: type -1 belongs to ID_DOCKING_BY_THEME itself, type 0 to
  // the next id and type 1 to the one after.
  for (int type = -1; type <= 1; ++type) {
    OnCommand(ID_DOCKING_BY_THEME + 1 + type, [this, type] { m_dockingType = type; });
    OnUpdate(ID_DOCKING_BY_THEME + 1 + type, [this, type](CCmdUI* ui) { ui->SetRadio(type == m_dockingType); });
  }
  // The distance from the first id is the animation number, so the ids must stay consecutive and
  // in the order of the numbers SetMenuAnimation expects.
  OnCommandRange(ID_MENU_ANIMATION_FIRST, ID_MENU_ANIMATION_LAST,
                 [this](std::uint32_t id) { SetMenuAnimation(static_cast<int>(id - ID_MENU_ANIMATION_FIRST)); });
  OnUpdateRange(ID_MENU_ANIMATION_FIRST, ID_MENU_ANIMATION_LAST, [this](CCmdUI* ui) {
    ui->SetRadio(static_cast<int>(ui->m_id - ID_MENU_ANIMATION_FIRST) == m_menuAnimation);
  });

  OnCommand(ID_PROJECTS_BAR_HIDE, [this] {
    m_tabs->SetShown(false);
    RecalcLayout();
  });
  OnUpdate(ID_PROJECTS_BAR_HIDE, [this](CCmdUI* ui) { ui->SetCheck(!m_tabs->IsShown()); });
  for (const CTabPlace& place : kTabPlaces) {
    int orientation = place.orientation;
    // Choosing a side also brings back tabs that were hidden. RecalcLayout has to follow because
    // the side decides both the direction of the layout and the order of its widgets.
    OnCommand(place.id, [this, orientation] {
      m_tabs->SetShown(true);
      m_tabs->SetOrientation(orientation);
      RecalcLayout();
    });
    OnUpdate(place.id, [this, orientation](CCmdUI* ui) {
      ui->SetCheck(m_tabs->IsShown() && m_tabs->GetOrientation() == orientation);
    });
  }

  OnCommand(ID_LAYOUT_SAVE, [this] { OnLayoutSave(); });
  OnCommand(ID_LAYOUT_LOAD, [this] { OnLayoutLoad(); });
  struct CLink {
    std::uint32_t id;
    const char* entry;
  };
  for (CLink link : {CLink{ID_HELP_MANUAL, "ManualUrl"}, CLink{ID_HELP_DOWNLOAD, "DownloadUrl"},
                     CLink{ID_HELP_FORUM, "ForumUrl"}}) {
    OnCommand(link.id, [this, link] {
      if (OpenLink(link.entry)) return;
      // Without a browser (or one that refuses) the user still gets the address.
      const std::string address = MakeSiteUrl(platform::GetProfileString(kLinksSection, link.entry)).toString().toStdString();
      CMessageBox::Show("The page " + address + " could not be opened. Please open it in a web browser.",
                        CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Warning);
    });
    // An empty or unusable address disables its command.
    OnUpdate(link.id, [link](CCmdUI* ui) {
      ui->Enable(MakeSiteUrl(platform::GetProfileString(kLinksSection, link.entry)).isValid());
    });
  }
  OnCommand(ID_WINDOWS_LIST, [this] { OnWindowsList(); });
  OnCommandRange(ID_WINDOW_LIST_FIRST, ID_WINDOW_LIST_LAST, [this](std::uint32_t id) {
    QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    // The id gives a position among the windows that are not hidden: the first id plus 2 means the
    // third such window. FillWindowList numbers its items by the same creation order and the same
    // filter, and the two must stay alike or a menu item would activate another window.
    std::size_t index = id - ID_WINDOW_LIST_FIRST;
    std::size_t shown = 0;
    for (QMdiSubWindow* window : windows) {
      if (window->isHidden()) continue;
      if (shown++ == index) {
        m_mdiArea->setActiveSubWindow(window);
        return;
      }
    }
  });
  OnUpdateRange(ID_WINDOW_LIST_FIRST, ID_WINDOW_LIST_LAST, [](CCmdUI* ui) {});
}

CMainFrame::~CMainFrame() {
  // Taking the window down hides and deactivates the project windows; their notices must not reach
  // a frame that is half gone.
  if (m_mdiArea) disconnect(m_mdiArea, nullptr, this, nullptr);
  // The idle handler uses the tabs and the tool bar actions, so it must not fire while they are
  // being destroyed.
  if (m_idleTimer) m_idleTimer->stop();
  if (AppServices().logSink == m_logPane) AppServices().logSink = nullptr;
}

// Builds everything inside the frame, in an order that matters: tabs and MDI area before
// RecalcLayout, the tool bar and dock bars before LoadBarState, and the idle timer last because
// its handler uses them.
bool CMainFrame::LoadFrame(std::uint32_t resourceId) {
  m_content = new QWidget(this);
  m_content->setObjectName("content");
  m_mdiArea = new QMdiArea(m_content);
  m_mdiArea->setObjectName("mdiArea");
  m_tabs = new CProjectsTabWnd(m_mdiArea, m_content);
  m_tabs->SetShown(platform::GetProfileInt(kSettingsSection, "MF_PTV", 1) != 0);
  m_tabs->SetOrientation(platform::GetProfileInt(kSettingsSection, "MF_PTO", 1));
  setCentralWidget(m_content);
  RecalcLayout();
  connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    // The focus left the area for a pane beside it: the project window stays the active one.
    if (!window && MDIGetActive()) return;
    OnUpdateFrameMenu();
    OnUpdateFrameTitle();
    m_tabs->Sync();
    RefreshHistory();
  });
  // No menu has the id 0, so the call below cannot take its early return and builds the first menu
  // bar.
  m_menuId = 0;
  OnUpdateFrameMenu();
  for (const CAccelerator& accelerator : GetAcceleratorTable()) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(accelerator.keys)), this);
    shortcut->setContext(Qt::WindowShortcut);
    std::uint32_t id = accelerator.id;
    // Shortcuts take the same way as menu items, so a command that is disabled at that moment does
    // nothing.
    connect(shortcut, &QShortcut::activated, this, [this, id] { ExecuteCommand(id); });
  }
  CreateToolBar();
  statusBar()->setObjectName("statusBar");
  statusBar()->showMessage(kReadyText);
  // A menu or button the mouse leaves clears its status tip: the bar says "Ready" again.
  connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
    if (message.isEmpty()) statusBar()->showMessage(kReadyText);
  });
  SetMenuAnimation(platform::GetProfileInt(kSettingsSection, "MF_MA", 4));
  m_dockingType = platform::GetProfileInt(kSettingsSection, "MF_DT", 0);
  CreateBars();
  // From here on, text sent to the program's log sink reaches the pane. The destructor and
  // closeEvent take it out again.
  AppServices().logSink = m_logPane;
  // Qt's restoreState finds tool bars and dock widgets by object name, so all of them must exist
  // and be named before this call.
  LoadBarState();

  m_idleTimer = new QTimer(this);
  m_idleTimer->setInterval(kIdleUpdateMs);
  // Tool bar buttons have no moment of opening at which they could be refreshed, as menus have, so
  // their state is polled.
  connect(m_idleTimer, &QTimer::timeout, this, [this] { OnIdleUpdate(); });
  m_idleTimer->start();
  setMinimumSize(640, 480);
  return resourceId == IDR_MAINFRAME;
}

void CMainFrame::CreateToolBar() {
  m_toolBar = addToolBar("Toolbar");
  m_toolBar->setObjectName("Toolbar");
  m_toolBar->setIconSize(QSize(kButtonWidth, kButtonHeight));
  QPixmap strip(kToolBarImages);
  // The same images at twice the size, for a scale factor of 2: each button carries both.
  QPixmap doubled(kToolBarImagesDoubled);
  for (const CToolBarButton& button : GetToolBarResource()) {
    // An entry with id 0 stands for a separator.
    if (button.id == 0) {
      m_toolBar->addSeparator();
      continue;
    }
    CMenuItem item{button.tooltip, button.id, {}};
    QAction* action = MakeAction(item, m_toolBar);
    if (!strip.isNull()) {
      // The strip holds the images side by side: image 3 starts at x = 48 and is 16 by 15 pixels.
      // In the doubled strip it starts at x = 96 and is 32 by 30.
      QIcon icon(strip.copy(button.image * kButtonWidth, 0, kButtonWidth, kButtonHeight));
      if (!doubled.isNull()) {
        QPixmap large = doubled.copy(button.image * kButtonWidth * 2, 0, kButtonWidth * 2, kButtonHeight * 2);
        // The ratio tells Qt that the 32 by 30 pixels cover the same 16 by 15 units as the small
        // image. Without it the picture would count as a larger icon.
        large.setDevicePixelRatio(2.0);
        icon.addPixmap(large);
      }
      action->setIcon(icon);
    }
    action->setToolTip(button.tooltip);
    action->setStatusTip(QString::fromStdString(GetStatusText(button.id)));
    m_toolBar->addAction(action);
    // Registers the button for the idle update; an action left out would keep its first enabled
    // and checked state.
    AddBarAction(action);
  }
}

QDockWidget* CMainFrame::CreateDockBar(const char* caption, std::uint32_t id, QWidget* content) {
  auto* dock = new QDockWidget(caption, this);
  // Qt saves and restores a dock widget's place under its object name, so changing a caption loses
  // the place users have saved for that bar.
  dock->setObjectName(caption);
  dock->setProperty(kCommandIdProperty, id);
  // The closable feature is left out, so the title bar has no close button; the view commands show
  // and hide the bar.
  dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  dock->setWidget(content);
  // The log pane was hidden explicitly in the constructor, and Qt does not show such a widget
  // along with its parent. Without this call the Log bar would be empty.
  content->show();
  m_autoHide->Manage(dock);
  addDockWidget(Qt::RightDockWidgetArea, dock);
  return dock;
}

void CMainFrame::RefreshHistory() {
  if (m_historyTree) m_historyTree->Refill();
}

void CMainFrame::CreateBars() {
  // CreateDockBar hands each new bar to this object, so it has to exist first.
  m_autoHide = new CAutoHidePanes(this, nullptr);
  m_historyTree = new CHistoryTreeCtrl(this);
  m_historyTree->OnCreate(this);
  m_historyTree->setObjectName("historyPane");
  m_historyBar = CreateDockBar("History", kHistoryBarId, m_historyTree);
  m_logBar = CreateDockBar("Log", kLogBarId, m_logPane);
  // Slid out, the panes are wide enough to read a line, also when a saved state auto-hides them.
  m_historyBar->setProperty("autoHideSize", kHistorySlideOutWidth);
  m_logBar->setProperty("autoHideSize", kLogSlideOutWidth);
}

// The saved arrangement of the bars, or the default one when there is none or it does not load.
void CMainFrame::LoadBarState() {
  std::vector<std::uint8_t> state;
  std::vector<std::uint8_t> geometry;
  const std::string section = BarStateSection();
  // restoreState also fails when the state was saved under another version number, and then the
  // default layout below applies.
  if (platform::GetProfileBinary(section, kStateValue, &state) &&
      restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size())),
                   kBarStateVersion)) {
    if (platform::GetProfileBinary(section, kGeometryValue, &geometry))
      restoreGeometry(QByteArray(reinterpret_cast<const char*>(geometry.data()), static_cast<qsizetype>(geometry.size())));
    // The names are joined with "|" in SaveBarState. Empty parts are skipped, so an empty entry
    // gives an empty list, not a list with one nameless pane.
    QString hidden = QString::fromStdString(platform::GetProfileString(section, kAutoHideValue));
    m_autoHide->RestoreState(hidden.split('|', Qt::SkipEmptyParts));
    statusBar()->setVisible(platform::GetProfileInt(section, kStatusBarValue, 1) != 0);
    return;
  }
  DefaultBarLayout();
}

void CMainFrame::DefaultBarLayout() {
  resize(1024, 720);
  addToolBar(Qt::TopToolBarArea, m_toolBar);
  for (QDockWidget* dock : {m_historyBar, m_logBar}) {
    addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->resize(kDefaultBarSize, kDefaultBarSize);
    dock->show();
  }
  // Sets the docked width while both bars are still docked; the loop below then auto-hides them.
  resizeDocks({m_historyBar, m_logBar}, {kDefaultBarSize, kDefaultBarSize}, Qt::Horizontal);
  // Slid out, the panes are wide enough to read a line (a log line names whole paths); docked they
  // keep the bar size.
  for (QDockWidget* dock : {m_historyBar, m_logBar}) m_autoHide->SetAutoHide(dock, true);
  m_historyBar->setProperty("autoHideSize", kHistorySlideOutWidth);
  m_logBar->setProperty("autoHideSize", kLogSlideOutWidth);
}

void CMainFrame::SaveBarState() {
  // The version has to be the one LoadBarState passes to restoreState, or the saved state is
  // refused.
  QByteArray state = saveState(kBarStateVersion);
  QByteArray geometry = saveGeometry();
  const std::string section = BarStateSection();
  platform::WriteProfileBinary(section, kStateValue, std::vector<std::uint8_t>(state.begin(), state.end()));
  platform::WriteProfileBinary(section, kGeometryValue, std::vector<std::uint8_t>(geometry.begin(), geometry.end()));
  platform::WriteProfileString(section, kAutoHideValue, m_autoHide->SaveState().join('|').toStdString());
  // isHidden reports whether the bar itself was hidden. isVisible would also be false while the
  // main window is not shown, and would then save the bar as switched off.
  platform::WriteProfileInt(section, kStatusBarValue, statusBar()->isHidden() ? 0 : 1);
}

// An auto-hidden bar counts as visible even while it is slid in, so its command is checked and the
// next use of the command hides it.
bool CMainFrame::IsBarVisible(QDockWidget* bar) const {
  return bar && (m_autoHide->IsAutoHidden(bar) || bar->isVisible());
}

void CMainFrame::ShowBar(QDockWidget* bar, bool show) {
  if (!bar) return;
  if (show) {
    bar->show();
    return;
  }
  // Auto-hiding has to end first. Otherwise IsBarVisible would go on reporting the hidden bar as
  // shown, and its command would stay checked.
  if (m_autoHide->IsAutoHidden(bar)) m_autoHide->SetAutoHide(bar, false);
  bar->hide();
}

void CMainFrame::RecalcLayout() {
  if (!m_content) return;
  // A widget holds one layout at a time, so the old one must go before the new one can be set.
  // Deleting a layout does not delete its widgets; the tabs and the area remain children of
  // m_content.
  delete m_content->layout();
  const int orientation = m_tabs->GetOrientation();
  // Orientations 2 and 3 place the tabs beside the area, 0 and 1 above or below it. Orientation 3,
  // for example, runs left to right with the area first and the tabs after it.
  auto* layout = new QBoxLayout(orientation >= 2 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, m_content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Top and left put the tabs before the area, bottom and right after it.
  if (orientation == 0 || orientation == 2) layout->addWidget(m_tabs);
  layout->addWidget(m_mdiArea, 1);
  if (orientation == 1 || orientation == 3) layout->addWidget(m_tabs);
  m_tabs->Sync();
}

void CMainFrame::SetUiTheme(int theme, bool redraw) {
  // If the style cannot be installed, m_theme keeps its old value, so the menu's radio mark and
  // the saved setting still name the theme in use.
  if (!CUiThemeStyle::Install(theme)) return;
  m_theme = theme;
  if (redraw) {
    // Every widget takes the new style and palette and paints at once.
    for (QWidget* widget : findChildren<QWidget*>()) widget->update();
    repaint();
  }
}

// 0 turns menu effects off, 4 fades, and any other value uses Qt's single animated effect. The
// general switch is turned on when needed but not off again for 0, since it governs other effects
// as well.
void CMainFrame::SetMenuAnimation(int animation) {
  m_menuAnimation = animation;
  // Menu effects only play while the general switch is on.
  if (animation != 0) QApplication::setEffectEnabled(Qt::UI_General, true);
  QApplication::setEffectEnabled(Qt::UI_FadeMenu, animation == 4);
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, animation != 0 && animation != 4);
}

void CMainFrame::AddChild(CMDIChildWnd* child) {
  m_mdiArea->addSubWindow(child);
  if (m_tabs) m_tabs->Sync();
}

// Finds the project window that commands apply to, or null when none is left. Destroyed windows
// are passed over because the area can still list them.
CMDIChildWnd* CMainFrame::MDIGetActive() const {
  if (!m_mdiArea) return nullptr;
  auto* child = dynamic_cast<CMDIChildWnd*>(m_mdiArea->currentSubWindow());
  if (child && !child->IsDestroyed()) return child;
  // The area has no active window while the focus is in a pane outside it (History, Log) or after
  // the main window was minimised during a long operation; the window activated last is still the
  // one the user works on, and the commands follow it.
  const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    child = dynamic_cast<CMDIChildWnd*>(*it);
    if (child && !child->IsDestroyed() && !child->isHidden()) return child;
  }
  return nullptr;
}

CDocument* CMainFrame::GetActiveDocument() const {
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveDocument() : nullptr;
}

// Offers a command to the active project window, then the frame, then the application, and stops
// at the first that handles it. With ui set the call asks for the command's state, with null it
// carries the command out. A project window can thus override the frame's handler, as it may for
// the debug commands the frame disables.
bool CMainFrame::RouteCommand(std::uint32_t id, CCmdUI* ui) {
  if (CMDIChildWnd* child = MDIGetActive())
    if (child->OnCmdMsg(id, ui)) return true;
  if (CCmdTarget::OnCmdMsg(id, ui)) return true;
  return m_app && m_app->OnCmdMsg(id, ui);
}

void CMainFrame::UpdateCommand(CCmdUI& ui) {
  RouteCommand(ui.m_id, &ui);
  // A command nobody answers for is greyed out.
  if (!ui.m_handled) ui.Enable(false);
}

// Asks for the state afresh before running, because a shortcut or a button may be used before the
// last refresh caught up. Returns false when the command is disabled or nobody handles it.
bool CMainFrame::ExecuteCommand(std::uint32_t id) {
  CCmdUI ui(id);
  UpdateCommand(ui);
  if (!ui.m_enabled) return false;
  return RouteCommand(id, nullptr);
}

void CMainFrame::OnUpdateFrameMenu() {
  std::uint32_t id = MDIGetActive() ? IDR_PROJECT : IDR_MAINFRAME;
  // This runs on each change of window, but the menu bar is rebuilt only when the first project
  // window appears or the last one goes.
  if (id == m_menuId) return;
  m_menuId = id;
  QMenuBar* bar = menuBar();
  bar->clear();
  for (const CMenuItem& item : GetMenuResource(id)) {
    QMenu* menu = bar->addMenu(QString::fromStdString(item.text));
    menu->setObjectName(QString::fromStdString(Stripped(item.text.c_str())));
    BuildMenu(menu, item.items);
  }
}

// The MDI area adds the active project's title ("Quillmoor Pro - [project1]") while it is
// maximised, and the project windows carry their titles otherwise.
void CMainFrame::OnUpdateFrameTitle() {
  if (!MDIGetActive()) setWindowTitle(kTitle);
}

QAction* CMainFrame::MakeAction(const CMenuItem& item, QObject* parent) {
  auto* action = new QAction(QString::fromStdString(item.text), parent);
  action->setProperty(kCommandIdProperty, item.id);
  std::string status = GetStatusText(item.id);
  if (!status.empty()) action->setStatusTip(QString::fromStdString(status));
  // The id is copied for the handler because callers pass temporary items that are gone when the
  // action is triggered.
  std::uint32_t id = item.id;
  connect(action, &QAction::triggered, this, [this, id, action] {
    // Read when triggered, not when connected, since UpdateRecentFiles sets the property after
    // this method has returned.
    QVariant recent = action->property(kRecentFileProperty);
    ExecuteCommand(recent.isValid() ? recent.toUInt() : id);
  });
  return action;
}

void CMainFrame::BuildMenu(QMenu* menu, const std::vector<CMenuItem>& items) {
  for (const CMenuItem& item : items) {
    if (item.IsSeparator()) {
      menu->addSeparator();
    } else if (!item.items.empty()) {
      QMenu* sub = menu->addMenu(QString::fromStdString(item.text));
      sub->setObjectName(QString::fromStdString(Stripped(item.text.c_str())));
      BuildMenu(sub, item.items);
    } else if (item.id == ID_FILE_MRU_FIRST) {
      // The object name lets UpdateRecentFiles find this item again. It stays in the menu as the
      // anchor for the file items.
      QAction* placeholder = MakeAction(item, menu);
      placeholder->setObjectName("recentFiles");
      menu->addAction(placeholder);
    } else {
      menu->addAction(MakeAction(item, menu));
    }
  }
  // The order matters: the recent files, the window list and the "Windows..." item change the set
  // of actions, and UpdateActions then works on the finished set. OnPrepareMenu needs the window
  // items that FillWindowList has just added.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    UpdateRecentFiles(menu);
    if (menu->objectName() == "Window") FillWindowList(menu);
    OnPrepareMenu(menu);
    UpdateActions(menu->actions());
  });
}

// The recent files take the place of the "Recent File" item: "&1 path" ... as commands
// 57616 to 57619; with none the item stays, disabled.
void CMainFrame::UpdateRecentFiles(QMenu* menu) {
  QAction* placeholder = nullptr;
  // actions() returns a copy of the list, so removing entries inside the loop does not disturb it.
  for (QAction* action : menu->actions()) {
    if (action->objectName() == "recentFiles") placeholder = action;
    if (action->property(kRecentFileProperty).isValid()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  }
  if (!placeholder || !m_app) return;
  const auto& files = m_app->GetRecentFiles();
  // Hidden, the placeholder still marks the position. Inserting each file before it keeps them in
  // order, the first as "&1", the second as "&2".
  placeholder->setVisible(files.empty());
  for (std::size_t i = 0; i < files.size(); ++i) {
    CMenuItem item{FormatText("&%zu %s", i + 1, files[i].c_str()), static_cast<std::uint32_t>(ID_FILE_MRU_FIRST + i), {}};
    QAction* action = MakeAction(item, menu);
    action->setProperty(kRecentFileProperty, item.id);
    menu->insertAction(placeholder, action);
  }
}

void CMainFrame::UpdateActions(const QList<QAction*>& actions) {
  for (QAction* action : actions) {
    QVariant id = action->property(kCommandIdProperty);
    // Separators, submenus and actions without a command id have no state to ask for.
    if (!id.isValid() || action->isSeparator() || action->menu()) continue;
    CCmdUI ui(action->property(kRecentFileProperty).isValid() ? action->property(kRecentFileProperty).toUInt()
                                                               : id.toUInt());
    UpdateCommand(ui);
    action->setEnabled(ui.m_enabled);
    // Checkable has to come first, because Qt ignores setChecked on an action that is not
    // checkable. A radio item stays checkable even while it is not the chosen one.
    action->setCheckable(ui.m_check != 0 || ui.m_radio);
    action->setChecked(ui.m_check != 0);
    if (ui.m_text) action->setText(QString::fromStdString(*ui.m_text));
  }
}

void CMainFrame::AddBarAction(QAction* action) { m_barActions.push_back(action); }

// Refreshes the actions collected by AddBarAction and brings the tabs in line with the windows,
// which may have changed without an activation.
void CMainFrame::OnIdleUpdate() {
  UpdateActions(QList<QAction*>(m_barActions.begin(), m_barActions.end()));
  m_tabs->Sync();
}

void CMainFrame::FillWindowList(QMenu* menu) {
  // Removes the items of the last opening, including the separator and the "Windows..." item,
  // which carry the same property. Without this the list would grow each time the menu opens.
  for (QAction* action : menu->actions())
    if (action->property(kWindowItemProperty).toBool()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  std::vector<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
    if (!window->isHidden()) windows.push_back(window);
  if (windows.empty()) return;
  menu->addSeparator()->setProperty(kWindowItemProperty, true);
  // The id range limits how many windows can have their own item, because a further one would take
  // an id that belongs to another command.
  const std::size_t listed = std::min<std::size_t>(windows.size(), ID_WINDOW_LIST_LAST - ID_WINDOW_LIST_FIRST + 1);
  for (std::size_t i = 0; i < listed; ++i) {
    CMenuItem item{FormatText("&%zu %s", i + 1, windows[i]->windowTitle().toStdString().c_str()),
                   static_cast<std::uint32_t>(ID_WINDOW_LIST_FIRST + i), {}};
    QAction* action = MakeAction(item, menu);
    action->setProperty(kWindowItemProperty, true);
    action->setCheckable(true);
    action->setChecked(windows[i] == m_mdiArea->activeSubWindow());
    menu->addAction(action);
  }
  // The windows beyond the range are reached through this item, which OnPrepareMenu replaces with
  // "Windows..." before the menu is shown.
  if (windows.size() > listed) {
    QAction* more = MakeAction({"&More Windows...", ID_WINDOW_LIST_MORE, {}}, menu);
    more->setProperty(kWindowItemProperty, true);
    menu->addAction(more);
  }
}

// Puts "Windows..." behind the window list, and sets the text of the About item wherever it
// occurs. It works from the command ids of the actions, so it can be called for all menus; one
// without window items returns early.
void CMainFrame::OnPrepareMenu(QMenu* menu) {
  QAction* more = nullptr;
  QAction* lastWindow = nullptr;
  for (QAction* action : menu->actions()) {
    // An action without the property gives 0 here, which matches none of the ids below.
    std::uint32_t id = action->property(kCommandIdProperty).toUInt();
    if (id == ID_APP_ABOUT) action->setText(kAboutText);
    if (action->property("quillmoorWindowsList").toBool()) {
      // Left from the last time the menu was shown.
      menu->removeAction(action);
      action->deleteLater();
      continue;
    }
    if (id == ID_WINDOW_LIST_MORE) more = action;
    if (id >= ID_WINDOW_LIST_FIRST && id <= ID_WINDOW_LIST_LAST) lastWindow = action;
  }
  QAction* before = nullptr;  // "Windows..." goes before this action (null: at the end)
  if (more) {
    QList<QAction*> actions = menu->actions();
    qsizetype at = actions.indexOf(more);
    // The following action is noted before "More Windows..." is removed, so the replacement lands
    // in the same place. If there is none, the null pointer makes insertAction append at the end.
    before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
    menu->removeAction(more);
    more->deleteLater();
  } else if (lastWindow) {
    QList<QAction*> actions = menu->actions();
    qsizetype at = actions.indexOf(lastWindow);
    before = at + 1 < actions.size() ? actions[at + 1] : nullptr;
    // With a short list there is no item to replace, so "Windows..." follows the last window after
    // a separator. Both are marked, so the next opening removes them.
    QAction* separator = new QAction(menu);
    separator->setSeparator(true);
    separator->setProperty("quillmoorWindowsList", true);
    separator->setProperty(kWindowItemProperty, true);
    menu->insertAction(before, separator);
  } else {
    return;
  }
  QAction* windows = MakeAction({kWindowsText, ID_WINDOWS_LIST, {}}, menu);
  windows->setToolTip(QString::fromStdString(GetStatusText(ID_WINDOWS_LIST)));
  windows->setProperty("quillmoorWindowsList", true);
  windows->setProperty(kWindowItemProperty, true);
  menu->insertAction(before, windows);
}

void CMainFrame::OnWindowsList() {
  CWindowsListDlg dialog(m_mdiArea, this);
  dialog.exec();
}

bool CMainFrame::OpenLink(const char* entry) {
  return OpenUrl(MakeSiteUrl(platform::GetProfileString(kLinksSection, entry)));
}

bool CMainFrame::OpenUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  const CAppServices::UrlOpener& opener = AppServices().urlOpener;
  // An opener set in the services takes the place of the desktop's browser. In both cases the
  // result tells whether opening succeeded, and the help commands show the address when it did
  // not.
  return opener ? opener(url) : QDesktopServices::openUrl(url);
}

namespace {
constexpr const char* kLayoutFilter = "Quillmoor Pro Layout files (*.LAY *.lay);;All files (*)";
}  // namespace

void CMainFrame::OnLayoutSave() {
  // A layout belongs to a project view, so without one the file dialog does not appear at all.
  if (!GetActiveDvdView(this)) return;
  QString path = QFileDialog::getSaveFileName(this, "Save layout to file", "Default.LAY", kLayoutFilter);
  if (path.isEmpty()) return;
  if (!path.contains('.')) path += ".LAY";
  SaveLayoutFile(path.toStdString());
}

void CMainFrame::OnLayoutLoad() {
  if (!GetActiveDvdView(this)) return;
  QString path = QFileDialog::getOpenFileName(this, "Open layout from file", "Default.LAY", kLayoutFilter);
  if (path.isEmpty()) return;
  LoadLayoutFile(path.toStdString());
}

bool CMainFrame::SaveLayoutFile(const std::string& path) {
  CDvdView* view = GetActiveDvdView(this);
  // Without an active project view nothing is written and the result is false.
  return view && CLayoutFile::Save(path, view->GetLayoutFrames());
}

bool CMainFrame::LoadLayoutFile(const std::string& path) {
  CDvdView* view = GetActiveDvdView(this);
  if (!view) return false;
  // The project window is hidden while its panes move, and shown again whatever happened.
  CMDIChildWnd* frame = view->GetParentFrame();
  if (frame) frame->hide();
  bool loaded = CLayoutFile::Load(path, view->GetLayoutFrames());
  if (frame) frame->ActivateFrame(ShowCommand::Show);
  return loaded;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A long operation is cancelled where it can be, and finishes before the window goes. Closed by
  // the user (not by a request to end the program), one that can be stopped is stopped only when
  // the user says so; it runs on meanwhile, paused or not.
  if (CProgressWndSink::IsWorkerRunning()) {
    // The question is left out once quitting has been requested, so the repeated closes started by
    // the timer below do not ask again.
    if (!CProgressWndSink::IsQuitRequested() && CProgressWndSink::CanStopRunningOperation()) {
      // A second close while the question is open adds no second question.
      static bool asking = false;
      if (asking) {
        event->ignore();
        return;
      }
      const std::string question = CProgressWndSink::GetRunningOperation() +
                                   " is not finished. Stop it and close the program?";
      asking = true;
      const MessageBoxAnswer answer = CMessageBox::Show(question, CMessageBox::kDefaultCaption,
                                                        platform::MessageBoxIcon::Question, MessageBoxButtons::YesNo);
      asking = false;
      if (answer != MessageBoxAnswer::Yes) {
        event->ignore();
        return;
      }
    }
  }
  // Asked a second time because the operation may have finished while the question was open; then
  // closing goes straight on.
  if (CProgressWndSink::IsWorkerRunning()) {
    CProgressWndSink::RequestQuit();
    event->ignore();
    // The close is refused for now and tried again after 50 milliseconds, until the worker has
    // ended. Waiting here instead would block the event loop, and with it whatever the worker
    // needs from the interface thread.
    QTimer::singleShot(50, this, [this] { close(); });
    return;
  }
  // The user can still refuse at this point, so nothing before it may close a document or save the
  // window's state.
  if (m_app && !m_app->SaveAllModified()) {
    // The user keeps the program: a quit request that led here is over.
    CProgressWndSink::ClearQuitRequest();
    event->ignore();
    return;
  }
  if (m_app) m_app->CloseAllDocuments();
  // The slid-out pane goes back before SaveBarState below, so its temporary position does not
  // enter the saved arrangement.
  m_autoHide->HideShownPane();
  platform::WriteProfileInt(kSettingsSection, "MF_MX", isMaximized() ? 1 : 0);
  // The normal geometry is the rectangle the window has when not maximised. Saving the current one
  // would lose that size whenever the program is closed maximised.
  QRect normal = normalGeometry();
  platform::WriteProfileInt(kSettingsSection, "MF_X", normal.x());
  platform::WriteProfileInt(kSettingsSection, "MF_Y", normal.y());
  platform::WriteProfileInt(kSettingsSection, "MF_W", normal.width());
  platform::WriteProfileInt(kSettingsSection, "MF_H", normal.height());
  platform::WriteProfileInt(kSettingsSection, "MF_PTV", m_tabs->IsShown() ? 1 : 0);
  platform::WriteProfileInt(kSettingsSection, "MF_PTO", m_tabs->GetOrientation());
  platform::WriteProfileInt(kSettingsSection, "MF_PM", m_theme);
  platform::WriteProfileInt(kSettingsSection, "MF_MA", m_menuAnimation);
  platform::WriteProfileInt(kSettingsSection, "MF_DT", m_dockingType);
  SaveBarState();
  if (AppServices().logSink == m_logPane) AppServices().logSink = nullptr;
  m_idleTimer->stop();
  event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  // Without the application object there is nothing to open files with, and the drop stays
  // unaccepted. Otherwise each local file is opened in turn, while addresses that are not local
  // files are passed over.
  if (!m_app) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) m_app->OpenDocumentFile(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}
