#pragma once
// A window that scrolls its lines and gaps upward one pixel per timer tick and starts again with
// the first line after the last one, without end. Each tick redraws only the visible entries into
// the background buffer. Adding lines while it scrolls is safe.
#include <QColor>
#include <QTimer>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/CreditsItem.h"
#include "controls/CustomDrawCtrl.h"

class CCreditsWnd : public CCustomDrawCtrl {
public:
  CCreditsWnd();
  ~CCreditsWnd() override;

  // format: Qt alignment and text flags (Qt::TextWordWrap wraps to the window's width).
  void AddLine(const QString& text, int fontHeight, const QColor& colour, std::uint32_t format);
  void AddSpacer(int height);
  void AddItem(std::unique_ptr<CCreditsItem> item);
  // Scrolls from the first line, one pixel every periodMs.
  void Start(int periodMs);
  // One timer tick.
  void Tick();

  int GetTopLine() const { return m_topLine; }
  int GetOffset() const { return m_offset; }
  const QTimer& GetTimer() const { return m_timer; }

  void DrawBackground() override;
  void Render() override;

private:
  mutable std::mutex m_lock;
  std::vector<std::unique_ptr<CCreditsItem>> m_lines;
  int m_topLine = 0;
  int m_offset = 0;
  int m_measuredWidth = 0;
  QColor m_background;
  QTimer m_timer;
};
