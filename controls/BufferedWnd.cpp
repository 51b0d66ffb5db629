/*
 * Holds two pixmaps of the window's size and remakes both in black on every resize, so the
 * background has to be rendered again afterwards. A paint copies the background to the foreground
 * pixmap, lets DrawForeground add its overlays and puts the result on the window.
 */
#include "controls/BufferedWnd.h"

#include <QPaintEvent>
#include <QPainter>

#include "controls/BufferedDC.h"

CBufferedWnd::CBufferedWnd() {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel comes from the pixmaps: nothing is erased
  setAutoFillBackground(false);
}

CBufferedWnd::~CBufferedWnd() = default;

void CBufferedWnd::SetFont(const QFont* font, bool redraw) {
  if (!font) return;
  m_font = *font;
  QWidget::setFont(*font);
  if (redraw) update();
}

void CBufferedWnd::NotifyDraw(int stage, QPainter* dc) {
  if (!parentWidget()) return;
  NMBUFFERDRAW record{{this, CNotifyReceiver::GetControlId(this), BWN_DRAW}, dc, stage};
  // The window sees its own record first; the parent's receiver gets it just when the window did
  // not handle it.
  if (!OnReflectedDraw(&record)) CNotifyReceiver::Send(this, &record.hdr);
}

void CBufferedWnd::CreateBitmaps(const QSize& size) {
  // An empty size still gives a pixmap of one pixel, because a painter cannot begin on a null one.
  m_background = QPixmap(size.isEmpty() ? QSize(1, 1) : size);
  m_foreground = QPixmap(m_background.size());
  m_background.fill(Qt::black);
  m_foreground.fill(Qt::black);
}

void CBufferedWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  CreateBitmaps(size());
}

void CBufferedWnd::paintEvent(QPaintEvent*) {
  QPainter target(this);
  if (m_background.isNull() || m_foreground.isNull()) return;
  {
    // The inner block ends this painter before the pixmap it draws on is copied to the window.
    CBufferedDC foreground(this, 1);
    foreground.drawPixmap(0, 0, m_background);
    DrawForeground(foreground);
  }
  target.drawPixmap(0, 0, m_foreground);
}
