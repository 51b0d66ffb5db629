/*
 * Pops up a cell's full text when the column is too narrow and fades the window in and out. Create
 * supplies the owner used for screen mapping, and the font must be set before Show, which measures
 * with it. Show runs timer 1 and Hide runs timer 2; timerEvent passes their ticks to OnTimer,
 * which steps m_alpha. Since both fades share m_alpha, a reversed fade carries on from the current
 * opacity.
 */
#include "controls/TreeListTipWnd.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include "controls/DrawText.h"

CTreeListTipWnd::CTreeListTipWnd() { m_layered = LoadLayeredWindowFunctions(); }

CTreeListTipWnd::~CTreeListTipWnd() = default;

bool CTreeListTipWnd::Create(QWidget* owner) {
  m_owner = owner;
  // The window flags keep this a top-level window although it has a parent, so it can extend
  // beyond the owner.
  setParent(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(QRect());
  return true;
}

bool CTreeListTipWnd::SetFont(const QFont* font) {
  if (!font) {
    if (!m_owner) return false;
    m_font = m_owner->font();
    return true;
  }
  m_font = *font;
  return true;
}

QPoint CTreeListTipWnd::OwnerToScreen(const QPoint& p) const {
  if (!m_owner) return p;
  // A scroll area's cell coordinates are relative to its viewport; mapping through the area itself
  // would be off by its frame and margins.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(m_owner)) return area->viewport()->mapToGlobal(p);
  return m_owner->mapToGlobal(p);
}

bool CTreeListTipWnd::Show(const QRect& itemRect, const std::string& text, std::uint32_t format, bool keepOnScreen) {
  if (itemRect.isEmpty()) {
    Hide();
    return false;
  }
  if (itemRect == m_itemRect) return true;
  m_itemRect = itemRect;
  m_format = format;
  QSize size = MeasureText(m_font, QString::fromStdString(text));
  const int w = size.width(), h = size.height();
  // Five pixels are kept for margins: text 60 wide fits a cell of 65 but gets a tip at 64.
  if (itemRect.width() >= w + 5) {
    Hide();
    return false;
  }
  m_text = text;
  // Edges as left, top, right and bottom with right and bottom just outside, in screen coordinates.
  QPoint origin = OwnerToScreen(itemRect.topLeft());
  const int L = origin.x(), T = origin.y(), R = L + itemRect.width(), B = T + itemRect.height();
  int left = L - 1, top = T - 1, right = R, bottom = B;
  // The tip grows away from the side the text is aligned to. For a cell from 100 to 150 and text
  // 80 wide, right alignment gives 64 to 150, centring 81 to 167 and left alignment 99 to 184,
  // before the extra pixel on the right.
  if (format & textformat::kRight) {
    left = R - w - 6;
  } else if (format & textformat::kCenter) {
    int d = (w - (R - L)) / 2;
    left = L - d - 4;
    right = R + d + 2;
  } else {
    right = L + w + 4;
  }
  // A cell too low for the text grows upwards while the bottom stays put.
  if (B - (T - 1) < h + 5) top = B - h - 5;
  right += 1;
  // A fade-out still running would go on lowering the alpha and then hide the new tip.
  m_timers[2].stop();
  if (keepOnScreen) {
    int screenWidth = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry().width() : 0;
    // The right side is handled first, so a tip wider than the screen ends up with its left edge,
    // where the text starts, at 0.
    if (screenWidth > 0 && right > screenWidth) {
      left -= right - screenWidth;
      right = screenWidth;
    }
    if (left < 0) {
      right -= left;
      left = 0;
    }
  }
  m_windowRect = QRect(left, top, right - left, bottom - top);
  setGeometry(m_windowRect);
  show();
  raise();
  update();
  if (m_layered) {
    if (m_alpha < 255) {
      m_timers[2].stop();
      // The division is in integers: 255 / 10 gives 25 steps, and 500 / 25 gives 20 ms.
      m_timers[1].start(static_cast<int>(kFadeInTime / (255 / kFadeStep)), this);
    }
    ApplyAlpha();
  }
  return true;
}

void CTreeListTipWnd::Hide() {
  if (!isVisible()) return;
  // Forgetting the rectangle lets Show bring the tip back for the same cell, even during the
  // fade-out.
  m_itemRect = QRect();
  if (m_layered) {
    // The two fades must not run together, or their steps would cancel out. The window stays
    // visible until timer 2 brings the alpha to 0.
    m_timers[1].stop();
    m_timers[2].start(static_cast<int>(kFadeOutTime / (255 / kFadeStep)), this);
  } else {
    hide();
  }
}

void CTreeListTipWnd::ApplyAlpha() { setWindowOpacity(m_alpha / 255.0); }

void CTreeListTipWnd::OnTimer(int id) {
  if (id == 1) {
    if (m_alpha >= 255) {
      m_alpha = 255;
      m_timers[1].stop();
      return;
    }
    update();
    m_alpha += static_cast<int>(kFadeStep);
    // From 0, 25 ticks reach 250 and the next would give 260, so it is clamped to 255 and the
    // timer stops.
    if (m_alpha > 254) {
      m_alpha = 255;
      m_timers[1].stop();
    }
    ApplyAlpha();
  } else if (id == 2) {
    if (m_alpha > 0) {
      update();
      m_alpha -= static_cast<int>(kFadeStep);
      if (m_alpha <= 0) {
        m_alpha = 0;
        m_timers[2].stop();
        if (isVisible()) hide();
      }
    } else {
      // Reached when the tip is hidden before its first fade-in tick: the alpha is already 0, but
      // the window still has to be hidden.
      m_alpha = 0;
      m_timers[2].stop();
      if (isVisible()) hide();
    }
    ApplyAlpha();
  }
}

void CTreeListTipWnd::timerEvent(QTimerEvent* event) {
  // A stopped QBasicTimer has id 0, which no live timer event carries.
  for (int id = 1; id <= 2; ++id)
    if (event->timerId() == m_timers[id].timerId()) OnTimer(id);
}

void CTreeListTipWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QRect r = rect();
  p.fillRect(r, palette().color(QPalette::ToolTipBase));
  p.setPen(QColor(0, 0, 0));
  // A one-pixel outline extends one past the given width and height, so the rectangle is shrunk to
  // keep it inside the window.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  // The text 2 in from the left, 3 from the right, 1 off the bottom of the window rectangle.
  QRect text = r.adjusted(2, 0, -3, -1);
  if (text.isEmpty()) return;
  p.setFont(m_font);
  p.setPen(palette().color(QPalette::ToolTipText));
  DrawFormattedText(p, text, QString::fromStdString(m_text), m_format | textformat::kNoPrefix | textformat::kSingleLine);
}
