/*
 * Shows a static picture with the slogan above it. Initialize draws the picture once into
 * m_picture, and every Render repaints the background, the text and that stored image, so
 * repainting never repeats the drawing of the disc. Until Initialize has run the image is null and
 * just the background and slogan appear.
 */
#include "DvdGui/structure/StartPane.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "controls/BufferedDC.h"

namespace {

// The picture: a disc lying on a soft shadow, drawn once.
QImage MakePicture() {
  // The alpha channel keeps the area around the disc transparent, so the window colour filled in
  // by DrawBackground shows through.
  QImage image(CStartPane::kPictureWidth, CStartPane::kPictureHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(image.width() / 2.0, image.height() / 2.0);
  p.setPen(Qt::NoPen);
  // The shadow comes first, so the disc painted over it leaves only a rim visible at the lower
  // right.
  p.setBrush(QColor(225, 228, 235));
  p.drawEllipse(centre + QPointF(4, 5), 56, 56);
  QRadialGradient face(centre, 56);
  face.setColorAt(0.0, QColor(250, 250, 252));
  face.setColorAt(0.55, QColor(170, 200, 235));
  face.setColorAt(0.8, QColor(205, 180, 230));
  face.setColorAt(1.0, QColor(150, 170, 210));
  p.setBrush(face);
  p.setPen(QPen(QColor(110, 125, 160), 1.5));
  p.drawEllipse(centre, 56, 56);
  p.setBrush(QColor(255, 255, 255));
  p.drawEllipse(centre, 14, 14);
  p.setBrush(QColor(235, 238, 244));
  p.drawEllipse(centre, 5, 5);
  return image;
}

}  // namespace

CStartPane::CStartPane() { setObjectName("Start pane"); }

void CStartPane::Initialize() { m_picture = MakePicture(); }

void CStartPane::Render() {
  DrawBackground();
  update();
}

// A pane 326 pixels high gives y = (326 - 126) / 2 + 25 = 125.
QPoint CStartPane::PicturePosition() const {
  const int y = (height() - kPictureHeight) / 2 + 25;
  const int x = (width() - kPictureWidth) / 2;
  return {x, y};
}

void CStartPane::DrawBackground() {
  CBufferedDC dc(this, 0);
  if (!dc.isActive()) return;
  dc.fillRect(QRect(0, 0, width(), height()), palette().color(QPalette::Window));
  const QPoint at = PicturePosition();
  dc.setFont(GetFont());
  dc.setPen(palette().color(QPalette::WindowText));
  // Only the measured height is used: it lifts the text so that its last line ends at the
  // picture's top edge, whatever the font.
  const QRect measured = dc.boundingRect(QRect(0, 0, width(), 0), Qt::AlignHCenter | Qt::TextDontClip, kSlogan);
  dc.drawText(QRect(0, at.y() - measured.height(), width(), measured.height()), Qt::AlignHCenter | Qt::TextDontClip,
              kSlogan);
  if (!m_picture.isNull()) dc.drawImage(at, m_picture);
}
