/*
 * Scrolls a list of entries by keeping the index of the top entry and the number of its pixels
 * already scrolled out. Tick advances that position and Render measures again after a width
 * change; both then repaint the buffer through DrawBackground and request an update. m_lock guards
 * the list and the position, and it isn't recursive, so it has to be released before
 * DrawBackground is called, which takes it itself.
 */
#include "controls/CreditsWnd.h"

#include <QApplication>
#include <QPalette>

#include "controls/BufferedDC.h"
#include "controls/CreditsLine.h"
#include "controls/CreditsSpacer.h"

CCreditsWnd::CCreditsWnd() : m_background(QApplication::palette().color(QPalette::Button)) {
  connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
}

CCreditsWnd::~CCreditsWnd() {
  m_timer.stop();
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.clear();
}

void CCreditsWnd::AddLine(const QString& text, int fontHeight, const QColor& colour, std::uint32_t format) {
  auto line = std::make_unique<CCreditsLine>(text, fontHeight, colour, format);
  // Render measures only when the width changes, so a line added later needs its wrapped height
  // here.
  line->Measure(m_measuredWidth);
  AddItem(std::move(line));
}

void CCreditsWnd::AddSpacer(int height) { AddItem(std::make_unique<CCreditsSpacer>(height)); }

void CCreditsWnd::AddItem(std::unique_ptr<CCreditsItem> item) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_lines.push_back(std::move(item));
}

void CCreditsWnd::Start(int periodMs) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_topLine = 0;
    m_offset = 0;
  }
  m_timer.start(periodMs);
}

void CCreditsWnd::Tick() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_lines.empty()) return;
    ++m_offset;
    // A top entry 20 high shows at offsets 0 to 19; the tick that reaches 20 makes the next entry
    // the top one at offset 0, and the modulo leads from the last entry back to the first.
    if (m_offset >= m_lines[static_cast<std::size_t>(m_topLine)]->GetHeight()) {
      m_offset = 0;
      m_topLine = (m_topLine + 1) % static_cast<int>(m_lines.size());
    }
  }
  DrawBackground();
  update();
}

void CCreditsWnd::Render() {
  if (width() != m_measuredWidth) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_measuredWidth = width();
    for (auto& line : m_lines) line->Measure(m_measuredWidth);
  }
  DrawBackground();
  update();
}

void CCreditsWnd::DrawBackground() {
  CBufferedDC dc(this, 0);
  if (!dc.isActive()) return;
  const QRect client = rect();
  dc.fillRect(client, m_background);
  std::lock_guard<std::mutex> guard(m_lock);
  const int count = static_cast<int>(m_lines.size());
  // The top entry starts above the window by the scrolled part: at offset 5 a 20 pixel entry is
  // drawn at -5 and the next one at 15.
  int y = client.top() - m_offset;
  auto drawFrom = [&](int first, int last) {
    for (int i = first; i < last && y < client.bottom() + 1; ++i) {
      const CCreditsItem& line = *m_lines[static_cast<std::size_t>(i)];
      line.Draw(dc, QRect(client.left(), y, client.width(), std::max(line.GetHeight(), 1)));
      y += line.GetHeight();
    }
  };
  drawFrom(m_topLine, count);
  // Once more from the first line, at most once through the list.
  if (count > 0) drawFrom(0, count);
}
