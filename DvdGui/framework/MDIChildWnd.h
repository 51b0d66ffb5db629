#pragma once
// A child window of the main frame's MDI area: holds one view, routes commands to it (and so to its
// document) before handling them itself, and asks the document before its last window closes.
#include <QMdiSubWindow>

#include <optional>

#include "DvdGui/framework/CmdTarget.h"

class CDocument;
class CView;

enum class ShowCommand { Default, Normal, Maximized, Show, Hide };

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
public:
  CMDIChildWnd();
  ~CMDIChildWnd() override;

  CView* GetActiveView() const { return m_view; }
  // Takes the view as the window's content.
  void SetView(CView* view);
  // The document commands and the main frame act on while this window is active.
  virtual CDocument* GetActiveDocument() const;
  // Shows the window with the show command and makes it the active child.
  virtual void ActivateFrame(ShowCommand show = ShowCommand::Default);
  // Detaches the view from its document and removes the window (deleted once control returns to
  // the event loop).
  virtual void DestroyWindow();
  bool IsDestroyed() const { return m_destroyed; }

  bool OnCmdMsg(std::uint32_t id, CCmdUI* ui) override;
  // The size the area's Cascade and a first normal show give the window: its first normal size in
  // the room of the area (the contents' own hint is only their smallest usable size).
  QSize sizeHint() const override;

protected:
  // The size of a window shown for the first time in its normal state, given the room of the MDI
  // area; none opens it maximised. Three quarters of the room unless a frame knows better.
  virtual std::optional<QSize> GetFirstNormalSize(const QSize& area) const;
  void closeEvent(QCloseEvent* event) override;

private:
  CView* m_view = nullptr;
  bool m_destroyed = false;
};
