#pragma once
// The main window: an MDI area for the project windows, the menu bar (menu 128 while no project
// window is active, 129 while one is) and the accelerators. It routes every command to the active
// child (its view, then the view's document, then the child itself), then to itself, then to the
// application; before a command shows in a menu or runs from a key, its update handlers decide
// whether it is enabled, and a command nobody handles is disabled.
#include <QMainWindow>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DVD/source/LogCtrl.h"
#include "DvdGui/CmdTarget.h"
#include "DvdGui/MenuResources.h"

class CDocument;
class CMDIChildWnd;
class QAction;
class QMdiArea;
class QMenu;
class QTimer;

class CMainFrame : public QMainWindow, public CCmdTarget {
public:
  static constexpr const char* kSettingsSection = "Settings";
  static constexpr const char* kTitle = "Quillmoor Pro";
  static constexpr int kIdleUpdateMs = 100;

  CMainFrame();
  ~CMainFrame() override;

  // Creates the window's content from the menu and accelerator resources; false when that fails.
  bool LoadFrame(std::uint32_t resourceId);

  QMdiArea* GetMdiArea() const { return m_mdiArea; }
  void AddChild(CMDIChildWnd* child);
  // The active project or debugger window, or null.
  CMDIChildWnd* MDIGetActive() const;
  CDocument* GetActiveDocument() const;

  // Routing: true when some target handles the command.
  bool RouteCommand(std::uint32_t id, CCmdUI* ui);
  // Runs the update handlers; an unhandled command comes back disabled.
  void UpdateCommand(CCmdUI& ui);
  // Runs the command when its update handlers leave it enabled; false when it did not run.
  bool ExecuteCommand(std::uint32_t id);

  // The menu resource now shown (128 or 129).
  std::uint32_t GetMenuResourceId() const { return m_menuId; }
  void OnUpdateFrameMenu();
  void OnUpdateFrameTitle();
  // Refills the history pane (the pane itself comes with the bars).
  void RefreshHistory() {}
  // Bar buttons are updated on the idle timer; they register here.
  void AddBarAction(QAction* action);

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

  QMdiArea* m_mdiArea = nullptr;
  QTimer* m_idleTimer = nullptr;
  std::uint32_t m_menuId = 0;
  std::vector<QAction*> m_barActions;
  // Stands in for the log pane until the bars come: the model's messages go to its file and kept
  // messages, and an operation's end shows the problem box.
  CLogCtrl m_log;
};

// Start-up check of the saved bar layout: a layout of another version than 3 is deleted.
void CheckBarLayoutVersion();
