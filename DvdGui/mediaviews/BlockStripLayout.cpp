/*
 * Works out the cell size, scroll limit and kept thumbnails of a strip of blocks, and draws the
 * gauge and label on its cells. The functions keep no state between calls: sizes, counts and
 * scroll positions come in as arguments and results go back by value. StripAspect gives the
 * picture ratio that ComputeStripLayout needs, and the scroll position it returns suits
 * ThumbnailWindow. CellVobuPosition turns a VOBU index into the byte position from which
 * StartDecoderAt can decode its picture.
 */
#include "DvdGui/mediaviews/BlockStripLayout.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "DVD/ifo/TimeCode.h"
#include "DVD/vob/BlockDataStream.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "Shared/DvdSector.h"
#include "controls/BufferedWnd.h"
#include "controls/ColorFont.h"
#include "media/MpegVideoDecoder.h"

namespace {

constexpr QRgb kGaugeColor = 0x008000;
constexpr QRgb kGaugeEmptyColor = 0x505050;

// The 6 pixels are a fixed border outside the picture, so only the rest scales: at aspect 1.5 a
// thickness of 50 gives 1.5 * 44 + 6 = 72, and Thickness turns 72 back into 50.
int Length(double aspect, int thickness) { return static_cast<int>(aspect * (thickness - 6) + 6); }
int Thickness(double aspect, int length) { return static_cast<int>((length - 6) / aspect + 6); }

// The highest position that still fills the window, never below 0.
float Lowered(float scroll, int count, int clientLength, int cellLength) {
  // The integer division counts whole cells only, so the last cell can be scrolled fully into
  // view: 10 cells of 72 in 300 pixels show 4 whole ones and the limit is 6.
  const float last = static_cast<float>(count) - static_cast<float>(clientLength / cellLength);
  if (scroll > last) scroll = last;
  return std::max(0.0f, scroll);
}

}  // namespace

// An unknown frame size counts as 720 x 480, which also keeps the division away from zero. That
// size gives 1.5, or 960 / 480 = 2.0 when wide.
double StripAspect(int frameWidth, int frameHeight, bool wide) {
  if (frameWidth <= 0 || frameHeight <= 0) {
    frameWidth = 720;
    frameHeight = 480;
  }
  double width = frameWidth;
  if (wide) width = width * 4 / 3;
  return width / frameHeight;
}

CBlockStripLayout ComputeStripLayout(const CBlockStripKind& kind, int clientWidth, int clientHeight, int count,
                                     int barThickness, double aspect, float scroll) {
  CBlockStripLayout layout;
  layout.horizontal = !kind.mayBeVertical || clientWidth >= clientHeight;
  layout.scroll = scroll;
  // With no cells there is nothing to divide the window by, so the kind's fixed size is used and
  // the scroll position returns to the start.
  if (count <= 0) {
    layout.cellWidth = kind.emptyWidth;
    layout.cellHeight = kind.emptyHeight;
    layout.scroll = 0;
    return layout;
  }
  auto clampThickness = [&](int t) { return std::clamp(t, kind.minThickness, kind.maxThickness); };
  if (layout.horizontal) {
    int t = clampThickness(clientHeight);
    int l = Length(aspect, t);
    if (static_cast<std::int64_t>(count) * l < clientWidth) {
      layout.scroll = 0;
    } else {
      // The cells do not fit at full height, so they are tried again with the bar's room taken
      // off. At aspect 1.5, with a bar of 16, ten cells in 1300 x 100 need 1470 pixels at first
      // but only 1230 when 84 thick; they then fit and no bar is shown. In 700 pixels they still
      // do not fit, so the bar stays.
      t = clampThickness(clientHeight - barThickness);
      l = Length(aspect, t);
      if (clientWidth >= static_cast<std::int64_t>(count) * l) {
        layout.scroll = 0;
      } else {
        layout.bar = true;
        layout.scroll = Lowered(scroll, count, clientWidth, l);
      }
    }
    layout.cellWidth = l;
    layout.cellHeight = t;
  } else {
    // A vertical strip is led by its width, so the thickness limits are turned into widths first:
    // 50 to 280 become 75 to 420 at aspect 1.5.
    const int low = static_cast<int>(aspect * kind.minThickness);
    const int high = static_cast<int>(aspect * kind.maxThickness);
    int w = std::clamp(clientWidth, low, high);
    int h = Thickness(aspect, w);
    if (static_cast<std::int64_t>(count) * h < clientHeight) {
      layout.scroll = 0;
    } else {
      w = std::clamp(clientWidth - barThickness, low, high);
      h = Thickness(aspect, w);
      if (clientHeight >= static_cast<std::int64_t>(count) * h) {
        layout.scroll = 0;
      } else {
        layout.bar = true;
        layout.scroll = Lowered(scroll, count, clientHeight, h);
      }
    }
    layout.cellWidth = w;
    layout.cellHeight = h;
  }
  return layout;
}

void DrawPositionGauge(QPainter& dc, const QRect& textRect, double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const QRect gauge(textRect.right() - 5, textRect.top(), 6, textRect.height());
  // The whole gauge is painted green first and the unfilled part is laid over it one pixel inside,
  // so a green frame remains even at fraction 0. For a height of 50 and a fraction of 0.25, the
  // grey takes the upper 36 of the 48 inner rows.
  dc.fillRect(gauge, QColor(kGaugeColor));
  if (fraction >= 1.0) return;
  QRect rest = gauge.adjusted(1, 1, -1, -1);
  if (gauge.height() > gauge.width()) {
    rest.setBottom(rest.top() + static_cast<int>(rest.height() * (1.0 - fraction)) - 1);
  } else {
    rest.setLeft(rest.left() + static_cast<int>(rest.width() * fraction));
  }
  if (rest.isValid()) dc.fillRect(rest, QColor(kGaugeEmptyColor));
}

void DrawLabelText(QPainter& dc, const QRect& textRect, const std::string& text, bool bottom) {
  if (text.empty()) return;
  const QString q = QString::fromStdString(text);
  const int flags = Qt::AlignLeft | (bottom ? Qt::AlignBottom : Qt::AlignTop);
  const QFontMetrics metrics(dc.font());
  // The box is cut to the text rectangle, so long text cannot paint its background over the
  // neighbouring cells.
  const QRect box = metrics.boundingRect(textRect, flags, q).intersected(textRect);
  dc.fillRect(box, QColor(kGaugeColor));
  dc.setPen(Qt::white);
  dc.drawText(box, flags, q);
}

std::string CellPlayingTime(const CVobCell& cell) {
  const std::uint32_t start = cell.GetFirstPci().GetVobuStartPtm();
  const std::uint32_t end = cell.GetLastPci().GetVobuEndPtm();
  const bool pal = cell.GetFirstPci().GetCellElapsedTime().IsPal();
  CTimeCode time;
  // The times are unsigned; without the test an end before the start would wrap round to a huge
  // duration instead of giving 0.
  time.FromPts(end >= start ? end - start : 0, CTimeCode::WholeFrameRate(pal));
  return FormatPlaybackTime(time);
}

bool SetStripFont(CBufferedWnd& strip, const QFont* font, CColorFont& labelFont) {
  QFont chosen;
  if (font) {
    chosen = *font;
  } else if (strip.parentWidget()) {
    chosen = strip.parentWidget()->font();
  } else {
    return false;
  }
  strip.SetFont(&chosen, true);
  // The label font is set from the chosen font before it shrinks, so repeated calls do not make it
  // smaller each time.
  labelFont.SetLogFont(CColorFont::FromQFont(chosen));
  labelFont.Grow(-2);
  return true;
}

CThumbnailWindow ThumbnailWindow(float scroll, int visibleCells, int count, int around) {
  CThumbnailWindow window;
  if (count <= 0) return window;
  // A partly scrolled cell counts as in view. Scroll 7.6 with 4 visible cells, 20 blocks and a
  // margin of 3 gives 7 to 10 in view and 4 to 13 kept.
  window.first = std::clamp(static_cast<int>(std::floor(scroll)), 0, count - 1);
  window.last = std::min(count - 1, window.first + std::max(1, visibleCells) - 1);
  window.low = std::max(0, window.first - around);
  window.high = std::min(count - 1, window.last + around);
  return window;
}

std::int64_t CellVobuPosition(const CBlockDataStream& stream, const CVobCell& cell, int vobu) {
  if (cell.GetStillSource()) return 0;
  const auto& sectors = cell.GetVobuSectors();
  // The sign is tested before the cast, which would turn a negative index into a large one.
  if (vobu < 0 || static_cast<std::uint32_t>(vobu) >= sectors.GetCount()) return 0;
  // The sector number is widened before it is multiplied, since byte offsets in a VOB can pass 32
  // bits.
  const std::int64_t position = stream.VobOffsetToStream(static_cast<std::uint64_t>(sectors[vobu]) * kSectorSize);
  return position < 0 ? 0 : position;
}

bool StartDecoderAt(CMpegVideoDecoder& decoder, std::int64_t position) {
  CVideoStartParams params;
  params.timing125 = false;
  params.seek = true;
  params.bytePosition = position;
  params.fromPosition = true;
  return decoder.Start(params) != 0;
}
