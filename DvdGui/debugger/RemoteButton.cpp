/*
 * Builds a square tool button of fixed size whose icon is drawn here for SP_CustomBase and taken
 * from the widget's style for other images.
 */
#include "DvdGui/debugger/RemoteButton.h"

#include <QPainter>

namespace {

// The round key of the remote's menu buttons.
QIcon RoundKey(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 40), 1));
  painter.setBrush(QColor(90, 90, 90));
  // The inset of 1.5 keeps the one pixel outline clear of the pixmap's edge.
  painter.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
  return QIcon(pixmap);
}

}  // namespace

CRemoteButton::CRemoteButton(QWidget* parent, const QString& tip, QStyle::StandardPixmap image, int size)
    : QToolButton(parent) {
  setObjectName(tip);
  setToolTip(tip);
  // In whole pixels, rounded down: size 22 gives 14 and size 32 gives 21.
  const int iconSize = size * 2 / 3;
  setIcon(image == QStyle::SP_CustomBase ? RoundKey(iconSize) : style()->standardIcon(image));
  setIconSize(QSize(iconSize, iconSize));
  setFixedSize(size, size);
  setAutoRaise(false);
}
