#pragma once
// What the two block strips (the thumbnail strip of the project panes and the simple block list of
// the pickers) share: the size of a cell from the window's size, the position gauge and the texts
// of a block's label.
#include <QRect>

#include <cstdint>
#include <string>

#include "controls/NotifyReceiver.h"

class CBlockDataStream;
class CBufferedWnd;
class CColorFont;
class CMpegVideoDecoder;
class CVobCell;
class QFont;
class QPainter;

// The notice record of both strips: the block index and the VOBU its picture shows.
struct NMBLOCKSTRIP {
  NMHDR hdr;
  std::int32_t index = -1;
  std::int32_t vobu = 0;
};

struct CBlockStripLayout {
  bool horizontal = true;
  int cellWidth = 66;   // along a horizontal strip the cell length, else its thickness
  int cellHeight = 50;
  bool bar = false;     // a scroll bar is needed
  float scroll = 0;     // the scroll position, lowered to what can still be scrolled

  int CellLength() const { return horizontal ? cellWidth : cellHeight; }
  int CellThickness() const { return horizontal ? cellHeight : cellWidth; }
};

// The limits of a strip kind: the thumbnail strip lays out either way with cells 50 to 280 thick
// (66 x 50 when empty); the simple list is always horizontal, 80 to 280 (106 x 80 when empty).
struct CBlockStripKind {
  int minThickness = 50;
  int maxThickness = 280;
  int emptyWidth = 66;
  int emptyHeight = 50;
  bool mayBeVertical = true;
};

// Lays out count cells of pictures with the aspect (width / height) in a client area; barThickness
// is the scroll bar's. The scroll position is kept unless it is past what can be scrolled.
CBlockStripLayout ComputeStripLayout(const CBlockStripKind& kind, int clientWidth, int clientHeight, int count,
                                     int barThickness, double aspect, float scroll);
// The aspect of the pictures: width / height, the width taken 4/3 times for 16:9 material.
double StripAspect(int frameWidth, int frameHeight, bool wide);

// A gauge 6 pixels wide along the right edge of the text rectangle: filled green up to the
// fraction (0..1, from the bottom when taller than wide, else from the left), grey above it.
void DrawPositionGauge(QPainter& dc, const QRect& textRect, double fraction);
// The blocks of a strip whose thumbnails are kept: those in view (first .. last) and a margin of
// blocks on each side (low .. high), within the strip's blocks. Far blocks give their pictures back
// and are decoded again when they come near, so the pictures held stay bounded whatever the count.
struct CThumbnailWindow {
  int first = 0, last = -1;  // in view
  int low = 0, high = -1;    // kept
  bool Keeps(int index) const { return index >= low && index <= high; }
};
// The window at a scroll position with visibleCells cells in view (at least one is counted), around
// blocks kept on each side, for count blocks.
CThumbnailWindow ThumbnailWindow(float scroll, int visibleCells, int count, int around);
// The next block whose thumbnail to decode: the first not ready in view, then after the view to the
// window's end, then before it going back to the window's start; -1 when every kept block is ready.
template <class Ready>
int NextThumbnail(const CThumbnailWindow& window, Ready ready) {
  for (int i = window.first; i <= window.high; ++i)
    if (!ready(i)) return i;
  for (int i = window.first - 1; i >= window.low; --i)
    if (!ready(i)) return i;
  return -1;
}

// Draws the lines top-left (or bottom-left) in white on the label colour, one box around them all.
void DrawLabelText(QPainter& dc, const QRect& textRect, const std::string& text, bool bottom);

// The playing time of a cell: end of its last VOBU minus start of its first, at 25 frames per
// second when the first VOBU's elapsed time says 25, else 30.
std::string CellPlayingTime(const CVobCell& cell);

// The font of a strip: the given one, else its parent's; the label font is that one 2 units
// smaller. False (nothing changed) without a font and without a parent.
bool SetStripFont(CBufferedWnd& strip, const QFont* font, CColorFont& labelFont);

// The stream position of a VOBU of the cell the stream is open on (0 for a still, whose stream is
// its still frame, and for a VOBU outside the cell).
std::int64_t CellVobuPosition(const CBlockDataStream& stream, const CVobCell& cell, int vobu);
// Starts the decoder at the byte position with seeking; false when it cannot start.
bool StartDecoderAt(CMpegVideoDecoder& decoder, std::int64_t position);
