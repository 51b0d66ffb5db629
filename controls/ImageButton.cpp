/*
 * Shows one image of a sheet according to the button's state, which is read afresh at every paint;
 * nothing is drawn until SetImages has succeeded.
 */
#include "controls/ImageButton.h"

#include <QPainter>

#include "controls/SkinImageList.h"

// WA_Hover makes Qt repaint on enter and leave, which the hot image needs.
CImageButton::CImageButton(QWidget* parent) : QAbstractButton(parent) { setAttribute(Qt::WA_Hover); }

bool CImageButton::SetImages(const QImage& sheet, int cellWidth, std::uint32_t maskColour, int normal, int hot,
                             int pressed, int disabled) {
  // Loaded into a local first, so a failed sheet leaves the old images and indexes in place.
  std::vector<QPixmap> images = CSkinImageList::Load(sheet, cellWidth, maskColour);
  if (images.empty()) return false;
  m_images = std::move(images);
  m_indexes[0] = normal;
  m_indexes[1] = hot;
  m_indexes[2] = pressed;
  m_indexes[3] = disabled;
  update();
  return true;
}

void CImageButton::SizeToContent() {
  if (!m_images.empty()) resize(m_images.front().size());
}

QSize CImageButton::sizeHint() const { return m_images.empty() ? QSize(16, 16) : m_images.front().size(); }

// Disabled wins over pressed, and pressed over hot.
int CImageButton::CurrentImage() const {
  if (!isEnabled()) return m_indexes[3];
  if (isDown()) return m_indexes[2];
  if (underMouse()) return m_indexes[1];
  return m_indexes[0];
}

void CImageButton::paintEvent(QPaintEvent*) {
  const int index = CurrentImage();
  if (index < 0 || index >= static_cast<int>(m_images.size())) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_images[static_cast<std::size_t>(index)]);
}
