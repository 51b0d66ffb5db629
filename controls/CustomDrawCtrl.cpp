/*
 * Runs the fixed creation order of a custom-drawn control and passes later size and enabled
 * changes to its virtual hooks. Create forwards to CreateEx, which makes the buffers, then the
 * children, then renders. DrawBackground announces its stage first, and the reflected record
 * reaches OnCustomDraw with the same painter that does the fill.
 */
#include "controls/CustomDrawCtrl.h"

#include <QEvent>

#include "controls/BufferedDC.h"

CCustomDrawCtrl::CCustomDrawCtrl() = default;

CCustomDrawCtrl::~CCustomDrawCtrl() = default;

bool CCustomDrawCtrl::Create(const std::string& windowName, std::uint32_t style, const QRect& rect, QWidget* parent,
                             std::uint32_t id, void* param) {
  return CreateEx(0, windowName, style, rect, parent, id, param);
}

bool CCustomDrawCtrl::CreateEx(std::uint32_t, const std::string& windowName, std::uint32_t style, const QRect& rect,
                               QWidget* parent, std::uint32_t id, void*) {
  // A second creation is refused before anything is changed.
  if (m_created) return false;
  setParent(parent);
  setWindowTitle(QString::fromStdString(windowName));
  CNotifyReceiver::SetControlId(this, id);
  setGeometry(rect);
  // What creating the window does: buffers of the creation size, the children, a first render.
  CreateBitmaps(rect.size());
  // Set only after setGeometry, so a resize event from that call can't run Render before the
  // children exist.
  m_created = true;
  Initialize();
  Render();
  // And once more after the creating call returns.
  Render();
  if (style & kVisible) show();
  return true;
}

void CCustomDrawCtrl::DrawBackground() {
  CBufferedDC dc(this, 0);
  if (!dc.isActive()) return;
  NotifyDraw(1, &dc);
  // The brush is read after the notification, so one set by OnCustomDraw takes effect.
  dc.fillRect(QRect(0, 0, width(), height()), dc.brush());
}

bool CCustomDrawCtrl::OnReflectedDraw(NMBUFFERDRAW* record) {
  OnCustomDraw(record->stage, record->dc);
  return true;
}

void CCustomDrawCtrl::resizeEvent(QResizeEvent* event) {
  CBufferedWnd::resizeEvent(event);
  if (m_created) Render();
}

void CCustomDrawCtrl::changeEvent(QEvent* event) {
  CBufferedWnd::changeEvent(event);
  // Qt also sends this event when a parent's state changes the control's own, so isEnabled() gives
  // the effective state.
  if (event->type() == QEvent::EnabledChange) OnEnableChanged(isEnabled());
}
