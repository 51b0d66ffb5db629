#pragma once
// A short-lived painter over one of a buffered window's pixmaps: 0 the background, 1 the foreground.
#include <QPainter>

class CBufferedWnd;

class CBufferedDC : public QPainter {
public:
  CBufferedDC(CBufferedWnd* wnd, int which);
};
