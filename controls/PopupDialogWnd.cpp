#include "controls/PopupDialogWnd.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

CPopupDialogWnd::CPopupDialogWnd(const std::string& title, const QRect* rect, QWidget* owner)
    : m_title(title), m_rect(rect ? *rect : QRect(100, 100, 300, 200)), m_owner(owner) {}

CPopupDialogWnd::~CPopupDialogWnd() = default;

int CPopupDialogWnd::DoModal() {
  if (m_loop) return -1;
  if (!m_windowCreated) {
    // Created hidden; creation makes the children and renders them.
    if (!CreateEx(0, m_title, 0, m_rect, nullptr, 0)) return -1;
    // A subclass's Initialize may have placed the window (a saved placement); it keeps that place.
    const QRect placed = geometry();
    setParent(m_owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setGeometry(placed);
    m_windowCreated = true;
  }

  // The top of the chain of enabled owners is disabled; the popup itself when its owner already is.
  QWidget* disabled = this;
  while (disabled->parentWidget() && disabled->parentWidget()->isEnabled()) disabled = disabled->parentWidget();
  disabled->setEnabled(false);
  setEnabled(true);

  QEventLoop loop;
  m_loop = &loop;
  m_result = -1;
  QTimer::singleShot(0, this, [this] {
    if (!m_loop) return;
    show();
    activateWindow();
  });
  int result;
  try {
    result = loop.exec();
  } catch (...) {
    result = -1;
  }
  m_loop = nullptr;
  const bool wasActive = isActiveWindow();
  hide();

  disabled->setEnabled(true);
  if (disabled != this && wasActive) disabled->activateWindow();
  return result;
}

void CPopupDialogWnd::EndDialog(int result) {
  if (!m_loop) return;
  m_result = result;
  m_loop->exit(result);
}

void CPopupDialogWnd::OnOK() {
  if (UpdateData(true)) EndDialog(kOk);
}

void CPopupDialogWnd::OnCancel() { EndDialog(kCancel); }

void CPopupDialogWnd::OnCommand(int id) {
  if (id == kOk)
    OnOK();
  else if (id == kCancel)
    OnCancel();
}

void CPopupDialogWnd::closeEvent(QCloseEvent* event) {
  // The close box cancels; the loop's end hides the window.
  if (!m_loop) return CCustomDrawCtrl::closeEvent(event);
  event->ignore();
  OnCancel();
}

void CPopupDialogWnd::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    OnCancel();
    return;
  }
  CCustomDrawCtrl::keyPressEvent(event);
}
