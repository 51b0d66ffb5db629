#pragma once
// Auto-hide for the dock widgets of a main window: a pane switched to auto-hide leaves its dock area
// and is represented by a button on a strip at that edge of the window; a click on the button shows
// the pane over the content beside the strip, and a click anywhere else hides it again. Each managed
// pane gets a title bar with its caption and a pin button that switches auto-hide on and off.
// Which panes are auto-hidden, and at which edge, is part of the window's saved state (SaveState,
// RestoreState); the owner hears of every change the user makes.
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class QDockWidget;
class QMainWindow;
class QToolBar;
class QToolButton;

class CAutoHidePanes : public QObject {
public:
  // changed is called after every change the user makes (pin, unpin).
  CAutoHidePanes(QMainWindow* window, std::function<void()> changed);
  ~CAutoHidePanes() override;

  // Gives the pane the title bar with its pin button.
  void Manage(QDockWidget* dock);
  // Switches auto-hide on (the pane leaves its dock area for a button on the edge's strip) or off
  // (the pane docks at that edge again).
  void SetAutoHide(QDockWidget* dock, bool on);
  bool IsAutoHidden(const QDockWidget* dock) const;
  // The edge of an auto-hidden pane.
  Qt::DockWidgetArea GetArea(const QDockWidget* dock) const;
  // The strip's button of an auto-hidden pane (null for others).
  QToolButton* GetButton(const QDockWidget* dock) const;
  // Shows an auto-hidden pane over the content; HideShownPane takes it away again.
  void ShowPane(QDockWidget* dock);
  void HideShownPane();
  QDockWidget* GetShownPane() const { return m_shown; }

  // "name:area:size" for each auto-hidden pane (area as Qt::DockWidgetArea's number, size the width or
  // height it slides out with).
  QStringList SaveState() const;
  // Auto-hides exactly the panes named in the state (the others dock again).
  void RestoreState(const QStringList& state);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct CHidden {
    Qt::DockWidgetArea area;
    QToolButton* button;
  };
  QToolBar* Strip(Qt::DockWidgetArea area);
  void UpdateStrips();

  QMainWindow* m_window;
  std::function<void()> m_changed;
  std::vector<QDockWidget*> m_docks;
  std::map<const QDockWidget*, CHidden> m_hidden;
  std::map<Qt::DockWidgetArea, QToolBar*> m_strips;
  QDockWidget* m_shown = nullptr;
};
