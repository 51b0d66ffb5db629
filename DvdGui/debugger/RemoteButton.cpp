#include "DvdGui/debugger/RemoteButton.h"

CRemoteButton::CRemoteButton(QWidget* parent, const QString& tip, QStyle::StandardPixmap image, int size)
    : QToolButton(parent) {
  setObjectName(tip);
  setToolTip(tip);
  setIcon(style()->standardIcon(image));
  setIconSize(QSize(size * 2 / 3, size * 2 / 3));
  setFixedSize(size, size);
  setAutoRaise(false);
}
