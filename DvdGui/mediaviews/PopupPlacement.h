#pragma once
// Where the template-less pop-ups (the data-pool, block-select and angle-select pickers) open: the
// placement saved under a prefix in "Settings" (prefix_X, _Y, _W, _H), centred by default, its size
// at least the pop-up's whole size (what shows every part of it, its preview's controls included),
// then cut to the screen, and the window kept inside it; and the size of their buttons from a sample
// text in the message font.
#include <QFont>
#include <QRect>
#include <QSize>

#include <initializer_list>
#include <string>

class QPixmap;
class QWidget;

QRect RestorePopupPlacement(const std::string& prefix, int defaultWidth, int defaultHeight, const QSize& whole);
void SavePopupPlacement(const std::string& prefix, const QWidget* popup);
// The system's message font.
QFont PopupFont();
// Sample width + 4 x edge by sample height + 3 x edge.
QSize PopupButtonSize(const QFont& font, const char* sample);
// The height of the button bar (buttons of the given height), and its top at the bottom of the client
// area.
int PopupBarHeight(int buttonHeight);
int PopupBarTop(const QRect& client, int buttonHeight);
// Places w x h buttons in the bar from the right: the first with its left edge w + w/2 from the
// right edge, each further one h/2 left of the one before.
void PlacePopupButtons(const QRect& client, int w, int h, std::initializer_list<QWidget*> rightToLeft);
// Fills the background pixmap with the button face, with a black line along the top of the bar.
void DrawPopupBackground(QPixmap& background, int buttonHeight);
