/*
 * Paints each strip with plain filled rectangles. A public function gets a filled image from
 * Strip, opens a painter on it and has a cell helper or its own loop draw one cell after another,
 * passing the cell's left edge as an x offset. Nothing is cached or shared, so each call builds a
 * new image.
 */
#include "controls/TreeListImages.h"

#include <QPainter>

namespace treelistimages {
namespace {
// The fill is required: a QImage built from a size starts with undefined pixels.
QImage Strip(int width, int height, QRgb fill) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(fill);
  return image;
}

// The 10 x 10 face inside the 12 x 12 square leaves a one-pixel frame. State 2 greys both face and
// tick; state 0 returns before the tick.
void Box(QPainter& p, int x, int state) {
  p.fillRect(x + 2, 2, 12, 12, QColor(0x80, 0x80, 0x80));
  p.fillRect(x + 3, 3, 10, 10, state == 2 ? QColor(0xE0, 0xE0, 0xE0) : Qt::white);
  QColor mark = state == 2 ? QColor(0x80, 0x80, 0x80) : Qt::black;
  if (state == 0) return;
  // A tick from (x+5, 7) down to (x+7, 9) and up to (x+11, 5), two pixels thick.
  for (int i = 0; i < 3; ++i) p.fillRect(x + 5 + i, 7 + i, 1, 2, mark);
  for (int i = 0; i < 4; ++i) p.fillRect(x + 8 + i, 8 - i, 1, 2, mark);
}

void Lock(QPainter& p, int x, int state) {
  QColor body = state == 0 ? QColor(0x60, 0x90, 0x60) : state == 1 ? QColor(0xB0, 0x80, 0x20) : QColor(0x90, 0x90, 0x90);
  p.fillRect(x + 1, 8, 6, 5, body);
  // The shackle: open (shifted up on one side) or closed.
  p.fillRect(x + 2, 4, 1, 4, Qt::black);
  p.fillRect(x + 2, 3, 4, 1, Qt::black);
  // The open right leg covers y 3 to 4 and hangs free; the closed one covers y 4 to 7 and meets
  // the body at y 8.
  p.fillRect(x + 5, state == 0 ? 3 : 4, 1, state == 0 ? 2 : 4, Qt::black);
}

void Folder(QPainter& p, int x, bool open, bool selected) {
  QColor back = selected ? QColor(0xF0, 0xC8, 0x50) : QColor(0xE8, 0xC0, 0x60);
  QColor edge(0x90, 0x70, 0x20);
  p.fillRect(x + 1, 3, 6, 2, edge);
  p.fillRect(x + 1, 4, 14, 10, edge);
  p.fillRect(x + 2, 5, 12, 8, back);
  // Drawn after the back, so the flap covers its lower part and the right edge column at x + 14.
  if (open) p.fillRect(x + 4, 8, 11, 5, QColor(0xF8, 0xE0, 0x90));
  if (selected) p.fillRect(x + 2, 5, 12, 1, QColor(0xFF, 0xF0, 0xC0));
}
}  // namespace

QImage CheckBoxes() {
  QImage image = Strip(48, 16, kMagenta);
  QPainter p(&image);
  for (int s = 0; s < 3; ++s) Box(p, s * 16, s);
  return image;
}

QImage LockBoxes() {
  QImage image = Strip(24, 16, kMagenta);
  QPainter p(&image);
  for (int s = 0; s < 3; ++s) Lock(p, s * 8, s);
  return image;
}

QImage ItemImages() {
  QImage image = Strip(64, 16, kWhite);
  QPainter p(&image);
  Folder(p, 0, false, false);
  Folder(p, 16, true, false);
  Folder(p, 32, false, true);
  Folder(p, 48, true, true);
  return image;
}

QImage EditorMarks() {
  QImage image = Strip(40, 16, kMagenta);
  QPainter p(&image);
  const QColor colors[5] = {QColor(0x80, 0x80, 0x80), QColor(0x00, 0x80, 0x00), QColor(0x00, 0x00, 0xC0),
                            QColor(0x40, 0xA0, 0x40), QColor(0x40, 0x40, 0xE0)};
  for (int i = 0; i < 5; ++i)
    for (int r = 0; r < 4; ++r) p.fillRect(i * 8 + 2 + r / 2, 6 + r, 4 - r, 1, colors[i]);
  return image;
}

QImage ColumnImages() {
  QImage image = Strip(64, 16, kMagenta);
  QPainter p(&image);
  const QColor colors[4] = {QColor(0xC0, 0x30, 0x30), QColor(0x30, 0x90, 0x30), QColor(0x30, 0x30, 0xC0),
                            QColor(0x90, 0x90, 0x30)};
  for (int i = 0; i < 4; ++i) p.fillRect(i * 16 + 4, 4, 8, 8, colors[i]);
  return image;
}

QImage Background(bool enabled) {
  QImage image = Strip(32, 32, enabled ? 0xFFFCFCF4 : 0xFFD0D0D0);
  QPainter p(&image);
  QColor dot = enabled ? QColor(0xE8, 0xE8, 0xD8) : QColor(0xC0, 0xC0, 0xC0);
  // Dot rows start at x 0 and x 2 in turn. The pattern repeats every 8 rows and 4 columns, both
  // divisors of 32, so tiles join without a seam.
  for (int y = 0; y < 32; y += 4)
    for (int x = (y / 4) % 2 * 2; x < 32; x += 4) p.fillRect(x, y, 1, 1, dot);
  return image;
}
}  // namespace treelistimages
