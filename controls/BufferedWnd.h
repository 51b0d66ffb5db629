#pragma once
// The base of custom-drawn windows that repaint often: a background pixmap rendered once per change
// and a foreground pixmap on which every paint lays the overlays over a copy of the background, so a
// paint costs two copies of the client area and never flickers.
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <cstdint>

#include "controls/NotifyReceiver.h"

class QPainter;

// Notice code of a background stage, and its record.
inline constexpr std::int32_t BWN_DRAW = 2136;
struct NMBUFFERDRAW {
  NMHDR hdr;
  QPainter* dc;        // the background being drawn
  std::int32_t stage;  // 1: background, the only stage sent
};

class CBufferedWnd : public QWidget {
public:
  CBufferedWnd();
  ~CBufferedWnd() override;

  // Keeps a copy of `font` and gives it to the window.
  virtual void SetFont(const QFont* font, bool redraw);
  // The own copy (an empty font before any SetFont).
  virtual const QFont& GetFont() const { return m_font; }
  virtual void DrawBackground() {}
  // Overlays over the background: selection marks, focus frames.
  virtual void DrawForeground(QPainter& dc) {}

  // Tells the parent about a drawing stage; a window without a parent sends nothing.
  void NotifyDraw(int stage, QPainter* dc);
  // 0: background, 1: foreground.
  QPixmap& GetBitmap(int which) { return which == 0 ? m_background : m_foreground; }
  std::uintptr_t GetDlgCtrlID() const { return CNotifyReceiver::GetControlId(this); }

protected:
  // The parent reflects a drawing stage back to its sender first; true when the window handled it
  // (the parent's receiver then does not see it).
  virtual bool OnReflectedDraw(NMBUFFERDRAW* record) { return false; }
  // Makes both pixmaps of the window's size; the background is blank until rendered.
  void CreateBitmaps(const QSize& size);
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QFont m_font;
  QPixmap m_background;
  QPixmap m_foreground;
};
