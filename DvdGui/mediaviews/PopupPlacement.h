#pragma once
// Where the template-less pop-ups (the data-pool, block-select and angle-select pickers) open: the
// placement saved under a prefix in "Settings" (prefix_X, _Y, _W, _H), centred by default, its size
// cut to the screen and the window kept inside it; and the size of their buttons from a sample text
// in the message font.
#include <QFont>
#include <QRect>
#include <QSize>

#include <string>

class QPainter;
class QWidget;

QRect RestorePopupPlacement(const std::string& prefix, int defaultWidth, int defaultHeight);
void SavePopupPlacement(const std::string& prefix, const QWidget* popup);
// The system's message font.
QFont PopupFont();
// Sample width + 4 x edge by sample height + 3 x edge.
QSize PopupButtonSize(const QFont& font, const char* sample);
// The button face, and a black line along the top of the bar (bar top y).
void DrawPopupBackground(QPainter& dc, const QRect& client, int barTop);
