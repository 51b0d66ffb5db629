/*
 * Builds the main window from the menu and accelerator data and funnels menu clicks and keys into
 * ExecuteCommand. Each menu item becomes an action that carries its command id as a property;
 * opening a menu, or a tick of the idle timer for bar buttons, passes such actions through
 * UpdateCommand to refresh their state. LoadFrame has to run before AddChild or a close, since it
 * creates the MDI area and the timer they use. Closing saves the documents first, then the window
 * placement.
 */
#include "DvdGui/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>

#include "DvdGui/CommandIds.h"
#include "DvdGui/DocTemplate.h"
#include "DvdGui/DockingState.h"
#include "DvdGui/Document.h"
#include "DvdGui/MDIChildWnd.h"
#include "DvdGui/WinApp.h"
#include "platform/qt/Profile.h"

namespace {
constexpr const char* kCommandIdProperty = "quillmoorCommandId";
constexpr const char* kRecentFileProperty = "quillmoorRecentFile";
constexpr int kBarLayoutVersion = 3;
}  // namespace

void CheckBarLayoutVersion() {
  // The default of 2 makes a missing entry count as an old layout, so a first start also deletes
  // and then writes 3. Later starts find 3 and return here.
  if (platform::GetProfileInt(CMainFrame::kSettingsSection, "MF_RVER", 2) == kBarLayoutVersion) return;
  DeleteProfUisState(kMainFrameProfile);
  platform::WriteProfileInt(CMainFrame::kSettingsSection, "MF_RVER", kBarLayoutVersion);
}

CMainFrame::CMainFrame() {
  setWindowTitle(kTitle);
  OnCommand(ID_WINDOW_CASCADE, [this] { m_mdiArea->cascadeSubWindows(); });
  OnCommand(ID_WINDOW_TILE_HORZ, [this] { m_mdiArea->tileSubWindows(); });
  OnCommand(ID_WINDOW_ARRANGE, [this] { m_mdiArea->tileSubWindows(); });
  // Opens a second window on the active document through the template that made it; without a
  // document or a template nothing happens.
  OnCommand(ID_WINDOW_NEW, [this] {
    CMDIChildWnd* active = MDIGetActive();
    CDocument* document = active ? active->GetActiveDocument() : nullptr;
    if (!document || !document->GetDocTemplate()) return;
    CMDIChildWnd* frame = document->GetDocTemplate()->CreateNewFrame(document, active);
    document->GetDocTemplate()->InitialUpdateFrame(frame, document);
  });
  // Debugging is the project's business while a project window is active.
  for (std::uint32_t id : {ID_DEBUG_STEP, ID_DEBUG_STOP}) OnUpdate(id, [](CCmdUI* ui) { ui->Enable(false); });
}

CMainFrame::~CMainFrame() {
  // Taking the window down hides and deactivates the project windows; their notices must not reach
  // a frame that is half gone.
  if (m_mdiArea) disconnect(m_mdiArea, nullptr, this, nullptr);
  if (m_idleTimer) m_idleTimer->stop();
  // The sink is a global pointer to a member of this window, so it must not outlive it. It is
  // cleared only while it still points here, which leaves a sink set by someone else in place.
  if (g_logSink == &m_log) g_logSink = nullptr;
}

// The resource id decides only the result: true for 128. The menu is chosen by whether a child
// window is active, so at start-up it is menu 128 whatever is passed.
bool CMainFrame::LoadFrame(std::uint32_t resourceId) {
  m_mdiArea = new QMdiArea(this);
  m_mdiArea->setObjectName("mdiArea");
  setCentralWidget(m_mdiArea);
  connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    OnUpdateFrameMenu();
    OnUpdateFrameTitle();
  });
  // No menu has id 0, so the call below cannot take its early return and builds the first menu
  // bar.
  m_menuId = 0;
  OnUpdateFrameMenu();
  for (const CAccelerator& accelerator : GetAcceleratorTable()) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(accelerator.keys)), this);
    shortcut->setContext(Qt::WindowShortcut);
    std::uint32_t id = accelerator.id;
    connect(shortcut, &QShortcut::activated, this, [this, id] { ExecuteCommand(id); });
  }
  m_idleTimer = new QTimer(this);
  m_idleTimer->setInterval(kIdleUpdateMs);
  connect(m_idleTimer, &QTimer::timeout, this, [this] { OnIdleUpdate(); });
  m_idleTimer->start();
  setMinimumSize(640, 480);
  resize(1024, 720);
  g_logSink = &m_log;
  return resourceId == IDR_MAINFRAME;
}

// Needs the MDI area, so LoadFrame must have run.
void CMainFrame::AddChild(CMDIChildWnd* child) { m_mdiArea->addSubWindow(child); }

CMDIChildWnd* CMainFrame::MDIGetActive() const {
  if (!m_mdiArea) return nullptr;
  // Qt reports no active subwindow while the main window itself is inactive; the current one stays
  // known, so commands keep their target meanwhile.
  auto* child = dynamic_cast<CMDIChildWnd*>(m_mdiArea->currentSubWindow());
  // A destroyed child waits for deleteLater and can still be the area's current window; treating
  // it as absent keeps commands away from it.
  return child && !child->IsDestroyed() ? child : nullptr;
}

CDocument* CMainFrame::GetActiveDocument() const {
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveDocument() : nullptr;
}

bool CMainFrame::RouteCommand(std::uint32_t id, CCmdUI* ui) {
  // The first target that returns true ends the search, so the frame's own handlers, such as the
  // two that disable debugging, act only when the child passes the command on.
  if (CMDIChildWnd* child = MDIGetActive())
    if (child->OnCmdMsg(id, ui)) return true;
  if (CCmdTarget::OnCmdMsg(id, ui)) return true;
  CWinApp* app = CWinApp::Get();
  return app && app->OnCmdMsg(id, ui);
}

void CMainFrame::UpdateCommand(CCmdUI& ui) {
  RouteCommand(ui.m_id, &ui);
  if (!ui.m_handled) ui.Enable(false);
}

bool CMainFrame::ExecuteCommand(std::uint32_t id) {
  // Goes through the targets twice: first with a CCmdUI to ask whether the command is enabled,
  // then with null to run it. A key press therefore obeys the same rules as a menu item, even if
  // no menu has been opened to refresh its state.
  CCmdUI ui(id);
  UpdateCommand(ui);
  if (!ui.m_enabled) return false;
  return RouteCommand(id, nullptr);
}

void CMainFrame::OnUpdateFrameMenu() {
  std::uint32_t id = MDIGetActive() ? IDR_PROJECT : IDR_MAINFRAME;
  // Switching between two project windows keeps id 129, so the bar is rebuilt only when the first
  // window becomes active or the last one goes.
  if (id == m_menuId) return;
  m_menuId = id;
  QMenuBar* bar = menuBar();
  bar->clear();
  for (const CMenuItem& item : GetMenuResource(id)) {
    QMenu* menu = bar->addMenu(QString::fromStdString(item.text));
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
  std::uint32_t id = item.id;
  connect(action, &QAction::triggered, this, [this, id, action] {
    // Read when the action fires, because UpdateRecentFiles sets this property only after
    // MakeAction has made the connection.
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
      BuildMenu(menu->addMenu(QString::fromStdString(item.text)), item.items);
    } else if (item.id == ID_FILE_MRU_FIRST) {
      // The object name is how UpdateRecentFiles finds this item again each time the menu opens.
      QAction* placeholder = MakeAction(item, menu);
      placeholder->setObjectName("recentFiles");
      menu->addAction(placeholder);
    } else {
      menu->addAction(MakeAction(item, menu));
    }
  }
  // The order matters: the recent files are inserted first, so the fresh action list taken for
  // UpdateActions includes them. Submenus are built by the same method and so get their own
  // connection.
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    UpdateRecentFiles(menu);
    UpdateActions(menu->actions());
  });
}

// The recent files take the place of the "Recent File" item: "&1 path" ... as commands
// 57616 to 57619; with none the item stays, disabled.
void CMainFrame::UpdateRecentFiles(QMenu* menu) {
  QAction* placeholder = nullptr;
  // actions() returns a copy of the list, so removing entries from the menu inside the loop does
  // not disturb it. Entries from the previous opening are dropped here before new ones are made.
  for (QAction* action : menu->actions()) {
    if (action->objectName() == "recentFiles") placeholder = action;
    if (action->property(kRecentFileProperty).isValid()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  }
  CWinApp* app = CWinApp::Get();
  if (!placeholder || !app) return;
  const auto& files = app->GetRecentFiles();
  placeholder->setVisible(files.empty());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // With two files the items are "&1 ..." as 57616 and "&2 ..." as 57617. Each goes in just
    // before the hidden placeholder, which keeps them in list order. The ids reserved for this end
    // at 57619, so the list must not exceed four.
    CMenuItem item{"&" + std::to_string(i + 1) + " " + files[i], static_cast<std::uint32_t>(ID_FILE_MRU_FIRST + i), {}};
    QAction* action = MakeAction(item, menu);
    action->setProperty(kRecentFileProperty, item.id);
    menu->insertAction(placeholder, action);
  }
}

void CMainFrame::UpdateActions(const QList<QAction*>& actions) {
  for (QAction* action : actions) {
    QVariant id = action->property(kCommandIdProperty);
    // Separators and submenu titles carry no command of their own; passing them on would disable
    // them as unhandled.
    if (!id.isValid() || action->isSeparator() || action->menu()) continue;
    CCmdUI ui(action->property(kRecentFileProperty).isValid() ? action->property(kRecentFileProperty).toUInt()
                                                               : id.toUInt());
    UpdateCommand(ui);
    action->setEnabled(ui.m_enabled);
    // Checkable comes before checked, as Qt shows a mark only on a checkable action. A radio item
    // stays checkable while it is off; a plain command does not, so a click cannot leave a mark on
    // it.
    action->setCheckable(ui.m_check != 0 || ui.m_radio);
    action->setChecked(ui.m_check != 0);
    if (ui.m_text) action->setText(QString::fromStdString(*ui.m_text));
  }
}

void CMainFrame::AddBarAction(QAction* action) { m_barActions.push_back(action); }

void CMainFrame::OnIdleUpdate() {
  UpdateActions(QList<QAction*>(m_barActions.begin(), m_barActions.end()));
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  CWinApp* app = CWinApp::Get();
  // A false result stops the close before any document or setting has been touched, and the window
  // stays open.
  if (app && !app->SaveAllModified()) {
    event->ignore();
    return;
  }
  if (app) app->CloseAllDocuments();
  platform::WriteProfileInt(kSettingsSection, "MF_MX", isMaximized() ? 1 : 0);
  // The normal geometry is the size and place outside the maximised state, so a window closed
  // maximised still stores the rectangle to restore to.
  QRect normal = normalGeometry();
  platform::WriteProfileInt(kSettingsSection, "MF_X", normal.x());
  platform::WriteProfileInt(kSettingsSection, "MF_Y", normal.y());
  platform::WriteProfileInt(kSettingsSection, "MF_W", normal.width());
  platform::WriteProfileInt(kSettingsSection, "MF_H", normal.height());
  if (g_logSink == &m_log) g_logSink = nullptr;
  m_idleTimer->stop();
  event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  CWinApp* app = CWinApp::Get();
  if (!app) return;
  // A drop may hold several URLs; each local file is opened in turn and other addresses are passed
  // over.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) app->OpenDocumentFile(url.toLocalFile().toStdString());
  event->acceptProposedAction();
}
