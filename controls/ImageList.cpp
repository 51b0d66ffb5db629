/*
 * Cuts image strips into cells with a transparent background and paints them by index, optionally
 * tinted.
 */
#include "controls/ImageList.h"

#include <QPainter>

CImageList::CImageList(int cellWidth, int height) : m_cellWidth(cellWidth), m_height(height) {}

int CImageList::Add(const QImage& strip, QRgb maskColor) {
  int first = GetImageCount();
  QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
  // The cell width is the loop's step and must be above 0. A partial cell at the end is left out,
  // so a strip 50 wide gives three cells of 16.
  for (int x = 0; x + m_cellWidth <= argb.width(); x += m_cellWidth) {
    QImage cell = argb.copy(x, 0, m_cellWidth, m_height);
    for (int j = 0; j < cell.height(); ++j) {
      auto* line = reinterpret_cast<QRgb*>(cell.scanLine(j));
      for (int i = 0; i < cell.width(); ++i)
        if ((line[i] & 0xFFFFFF) == (maskColor & 0xFFFFFF)) line[i] = 0;
    }
    m_images.push_back(cell);
  }
  return first;
}

void CImageList::Draw(QPainter& painter, int index, int x, int y, bool blend25) const {
  if (index < 0 || index >= GetImageCount()) return;
  const QImage& image = m_images[static_cast<std::size_t>(index)];
  if (!blend25) {
    painter.drawImage(x, y, image);
    return;
  }
  QImage blended = image;
  QPainter p(&blended);
  // SourceAtop tints only where the copy has visible pixels; the stored image stays as it was.
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  QColor highlight(0, 0, 0xA0, 64);
  p.fillRect(blended.rect(), highlight);
  p.end();
  painter.drawImage(x, y, blended);
}
