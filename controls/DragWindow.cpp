/*
 * Makes a widget an overlay that ignores input; call it before showing, because setWindowFlags
 * hides the widget.
 */
#include "controls/DragWindow.h"

#include <QWidget>

void MakeDragWindow(QWidget* window) {
  window->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->setAttribute(Qt::WA_TranslucentBackground);
  window->setFocusPolicy(Qt::NoFocus);
  window->setEnabled(false);
}
