#pragma once
// The main window: an MDI area for the project windows with the projects tab bar beside it, the
// menu bar (menu 128 while no project window is active, 129 while one is), the toolbar "Toolbar",
// the status bar, and the History and Log bars, which start auto-hidden on the right edge. It
// routes every command to the active child (its view, then the view's document, then the child
// itself), then to itself, then to the application; before a command shows in a menu or runs from
// a key, its update handlers decide whether it is enabled, and a command nobody handles is
// disabled. The log pane is the program's log (the services' log sink) from creation until the window
// closes. The interface choices (theme, docking type, menu animation, tab bar), the window placement
// and the bars' arrangement are kept in the profile between runs.
#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DvdGui/app/MenuResources.h"
#include "DvdGui/framework/MDIFrameWnd.h"

class CAutoHidePanes;
class CDocument;
class CHistoryTreeCtrl;
class CLogPane;
class CMDIChildWnd;
class CWinApp;
class CProjectsTabWnd;
class QAction;
class QDockWidget;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class QUrl;

class CMainFrame : public CMDIFrameWnd {
public:
  static constexpr const char* kSettingsSection = "Settings";
  static constexpr const char* kTitle = "Quillmoor Pro";
  static constexpr int kIdleUpdateMs = 100;
  // The version of the saved bar arrangement (MF_RVER); another version is deleted at start-up.
  static constexpr int kBarStateVersion = 3;
  // Where the Help menu's addresses are set: group "Links", values ManualUrl, DownloadUrl, ForumUrl.
  static constexpr const char* kLinksSection = "Links";
  // Ids of the bars as commands.
  static constexpr std::uint32_t kHistoryBarId = 103;
  static constexpr std::uint32_t kLogBarId = 117;

  CMainFrame();
  ~CMainFrame() override;

  // Creates the window's content from the menu and accelerator resources; false when that fails.
  bool LoadFrame(std::uint32_t resourceId);

  QMdiArea* GetMdiArea() const { return m_mdiArea; }
  void AddChild(CMDIChildWnd* child) override;
  // The active project or debugger window, or null.
  CMDIChildWnd* MDIGetActive() const override;
  CDocument* GetActiveDocument() const;

  // The application the frame belongs to (CWinApp::SetMainWnd): the last target of the command
  // routing, the keeper of the recent files and of the documents asked before the frame closes, and
  // the opener of dropped files. Null: none of these.
  void SetApp(CWinApp* app) override { m_app = app; }

  // Routing: true when some target handles the command.
  bool RouteCommand(std::uint32_t id, CCmdUI* ui);
  // Runs the update handlers; an unhandled command comes back disabled.
  void UpdateCommand(CCmdUI& ui);
  // Runs the command when its update handlers leave it enabled; false when it did not run.
  bool ExecuteCommand(std::uint32_t id);

  // The menu resource now shown (128 or 129).
  std::uint32_t GetMenuResourceId() const { return m_menuId; }
  void OnUpdateFrameMenu();
  void OnUpdateFrameTitle() override;
  // Refills the history pane from the active window.
  void RefreshHistory() override;
  // Bar buttons are updated on the idle timer; they register here.
  void AddBarAction(QAction* action);

  // Installs the theme (1 Office 2000, 2 Office XP, 3 Office 2003, 4 Studio 2005); with redraw the
  // window is laid out and painted again at once. Other numbers change nothing.
  void SetUiTheme(int theme, bool redraw);
  int GetUiTheme() const { return m_theme; }
  // Menu animation 0-10 (0 none, 4 fade, the others animate) and docking type -1, 0, 1: stored
  // as chosen.
  void SetMenuAnimation(int animation);
  int GetMenuAnimation() const { return m_menuAnimation; }
  int GetDockingType() const { return m_dockingType; }

  CLogPane* GetLogPane() const { return m_logPane; }
  QDockWidget* GetHistoryBar() const { return m_historyBar; }
  CHistoryTreeCtrl* GetHistoryTree() const { return m_historyTree; }
  QDockWidget* GetLogBar() const { return m_logBar; }
  QToolBar* GetToolBar() const { return m_toolBar; }
  CProjectsTabWnd* GetProjectsTabs() const { return m_tabs; }
  CAutoHidePanes* GetAutoHidePanes() const { return m_autoHide; }
  // True while the bar shows (docked, floating, or as its button on an auto-hide strip).
  bool IsBarVisible(QDockWidget* bar) const;
  void ShowBar(QDockWidget* bar, bool show);
  // Places the tab bar by its orientation beside the MDI area.
  void RecalcLayout();

  // Called before any pop-up menu of the frame shows: names About "About Quillmoor Pro" and puts
  // "Windows..." into the Window menu after the window list (in place of "More Windows...").
  void OnPrepareMenu(QMenu* menu);
  // The window list the Window menu shows below its commands: "&1 title" ... up to nine windows,
  // "&More Windows..." after them when there are more.
  void FillWindowList(QMenu* menu);
  void OnWindowsList();

  // Opens the address of the link setting (ManualUrl, DownloadUrl, ForumUrl) when it is a valid
  // https:// address; false otherwise.
  bool OpenLink(const char* entry);
  // Hands a checked address to the services' opener, or to the desktop's browser.
  static bool OpenUrl(const QUrl& url);

  // View > Layout > Save and Load: the active project view's pane layout to or from a *.LAY file.
  void OnLayoutSave();
  void OnLayoutLoad();
  // The same with the file chosen; false after a failure (reported in a box).
  bool SaveLayoutFile(const std::string& path);
  bool LoadLayoutFile(const std::string& path);

  // The bars bring no context menu of their own.
  QMenu* createPopupMenu() override { return nullptr; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void BuildMenu(QMenu* menu, const std::vector<CMenuItem>& items);
  QAction* MakeAction(const CMenuItem& item, QObject* parent);
  void UpdateActions(const QList<QAction*>& actions);
  void UpdateRecentFiles(QMenu* menu);
  void OnIdleUpdate();
  void CreateBars();
  void CreateToolBar();
  QDockWidget* CreateDockBar(const char* caption, std::uint32_t id, QWidget* content);
  void LoadBarState();
  void SaveBarState();
  void DefaultBarLayout();
  void AddCommands();

  CWinApp* m_app = nullptr;
  QMdiArea* m_mdiArea = nullptr;
  QWidget* m_content = nullptr;  // the MDI area and the tab bar
  CProjectsTabWnd* m_tabs = nullptr;
  QToolBar* m_toolBar = nullptr;
  QDockWidget* m_historyBar = nullptr;
  CHistoryTreeCtrl* m_historyTree = nullptr;
  QDockWidget* m_logBar = nullptr;
  CLogPane* m_logPane = nullptr;
  CAutoHidePanes* m_autoHide = nullptr;
  QTimer* m_idleTimer = nullptr;
  std::uint32_t m_menuId = 0;
  std::vector<QAction*> m_barActions;
  int m_theme = 4;
  int m_menuAnimation = 4;
  int m_dockingType = 0;
};

// Start-up check of the saved bar layout: a layout of another version than 3 is deleted.
void CheckBarLayoutVersion();
