/*
 * Keeps a pop-up's position and size in the profile between openings and lays out its bottom
 * button bar. Saving and restoring must be given the same prefix, since it forms the four keys
 * they share. Button placement and background painting both take the bar's top from one function,
 * so they must be given the same button height for the line to sit above the buttons.
 */
#include "DvdGui/mediaviews/PopupPlacement.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "platform/qt/Profile.h"

namespace {

constexpr int kEdge = 2;  // the system's edge size

QRect ScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

QRect RestorePopupPlacement(const std::string& prefix, int defaultWidth, int defaultHeight, const QSize& whole) {
  const QRect screen = ScreenRect();
  // A size saved before the pop-up showed whole at it (or the default) grows to the whole size.
  int w = std::max(platform::GetProfileInt("Settings", prefix + "_W", defaultWidth), whole.width());
  int h = std::max(platform::GetProfileInt("Settings", prefix + "_H", defaultHeight), whole.height());
  // Centring uses the size before it is cut: a width of 2000 on a 1920 screen at 0 gives -40,
  // which the limits below bring back to 0.
  int x = platform::GetProfileInt("Settings", prefix + "_X", screen.x() + (screen.width() - w) / 2);
  int y = platform::GetProfileInt("Settings", prefix + "_Y", screen.y() + (screen.height() - h) / 2);
  w = std::clamp(w, 1, screen.width());
  h = std::clamp(h, 1, screen.height());
  // The size is cut first, so the right-hand limit cannot fall left of the screen's own edge.
  x = std::min(std::max(x, screen.x()), screen.x() + screen.width() - w);
  y = std::min(std::max(y, screen.y()), screen.y() + screen.height() - h);
  return QRect(x, y, w, h);
}

void SavePopupPlacement(const std::string& prefix, const QWidget* popup) {
  const QRect r = popup->geometry();
  platform::WriteProfileInt("Settings", prefix + "_X", r.x());
  platform::WriteProfileInt("Settings", prefix + "_Y", r.y());
  platform::WriteProfileInt("Settings", prefix + "_W", r.width());
  platform::WriteProfileInt("Settings", prefix + "_H", r.height());
}

QFont PopupFont() { return QApplication::font("QMessageBox"); }

QSize PopupButtonSize(const QFont& font, const char* sample) {
  const QFontMetrics metrics(font);
  return QSize(metrics.horizontalAdvance(QString::fromUtf8(sample)) + 4 * kEdge, metrics.height() + 3 * kEdge);
}

int PopupBarHeight(int buttonHeight) { return buttonHeight + 12; }

// QRect's bottom() is the last row inside, hence the + 1: a client 400 high with 24-high buttons
// has its bar at 364.
int PopupBarTop(const QRect& client, int buttonHeight) { return client.bottom() + 1 - PopupBarHeight(buttonHeight); }

void PlacePopupButtons(const QRect& client, int w, int h, std::initializer_list<QWidget*> rightToLeft) {
  const int y = PopupBarTop(client, h) + 8;
  // With a client 500 wide and 80 x 24 buttons, the first stands at 380 and the next at 288, a gap
  // of 12.
  int x = client.right() + 1 - w - w / 2;
  for (QWidget* button : rightToLeft) {
    button->setGeometry(x, y, w, h);
    x -= h / 2 + w;
  }
}

void DrawPopupBackground(QPixmap& background, int buttonHeight) {
  if (background.isNull()) return;
  QPainter dc(&background);
  const QRect client(QPoint(0, 0), background.size());
  const int barTop = PopupBarTop(client, buttonHeight);
  dc.fillRect(client, QApplication::palette().color(QPalette::Button));
  dc.setPen(Qt::black);
  dc.drawLine(client.left() + 1, barTop, client.right() - 1, barTop);
}
