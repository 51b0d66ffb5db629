#pragma once
// Drawing of decoded pictures converted to RGB32, whose rows are stored bottom-up.
class CImageBuffer;
class QImage;
class QPainter;
class QPoint;
class QRect;

// The picture as an image the right way up (a copy: the buffer may change after the call).
QImage FrameImage(const CImageBuffer& frame);
// Draws the picture at a point, or stretched into a rectangle.
void PaintFrame(QPainter& dc, const QPoint& at, const CImageBuffer& frame);
void PaintFrame(QPainter& dc, const QRect& into, const CImageBuffer& frame);
