/*
 * Both painters share one conversion, so each call copies the whole picture before drawing it.
 */
#include "DvdGui/mediaviews/FramePainting.h"

#include <QImage>
#include <QPainter>

#include "media/ImageBuffer.h"

QImage FrameImage(const CImageBuffer& frame) {
  // Wraps the frame's memory without copying it; the vertical flip below builds the separate image
  // that is returned.
  const QImage rows(frame.GetData(), static_cast<int>(frame.GetWidth()), static_cast<int>(frame.GetHeight()),
                    static_cast<qsizetype>(frame.GetStride()), QImage::Format_RGB32);
  return rows.mirrored(false, true);
}

void PaintFrame(QPainter& dc, const QPoint& at, const CImageBuffer& frame) { dc.drawImage(at, FrameImage(frame)); }

void PaintFrame(QPainter& dc, const QRect& into, const CImageBuffer& frame) {
  dc.drawImage(into, FrameImage(frame));
}
