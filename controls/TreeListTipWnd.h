#pragma once
// The small popup that shows the whole text of a cell that does not fit its column, placed over the
// cell. It fades in (alpha +10 every 20 ms) and out (alpha -10 every 8 ms) and never takes the focus or
// the mouse: clicks and moves go through it to the window below.
#include <QBasicTimer>
#include <QFont>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <string>

class CTreeListTipWnd : public QWidget {
public:
  CTreeListTipWnd();
  ~CTreeListTipWnd() override;

  // Translucent top-level windows are always available here, so the tip always fades.
  static bool LoadLayeredWindowFunctions() { return true; }

  bool Create(QWidget* owner);
  // Null: the owner's font; false without an owner.
  bool SetFont(const QFont* font);
  // Shows `text` over `itemRect` (owner client coordinates) when it does not fit, else hides the tip.
  // True when shown, or when the rectangle is the one shown already.
  bool Show(const QRect& itemRect, const std::string& text, std::uint32_t format, bool keepOnScreen);
  void Hide();
  void OnTimer(int id);  // 1 fade in, 2 fade out

  int GetAlpha() const { return m_alpha; }
  const QRect& GetWindowRect() const { return m_windowRect; }
  const QRect& GetItemRect() const { return m_itemRect; }
  bool IsFadingIn() const { return m_timers[1].isActive(); }
  bool IsFadingOut() const { return m_timers[2].isActive(); }
  static constexpr std::uint32_t kFadeStep = 10;
  static constexpr std::uint32_t kFadeInTime = 500;
  static constexpr std::uint32_t kFadeOutTime = 200;

protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

private:
  QPoint OwnerToScreen(const QPoint& p) const;
  void ApplyAlpha();

  QWidget* m_owner = nullptr;
  bool m_layered = true;
  int m_alpha = 0;
  QRect m_itemRect;
  QRect m_windowRect;
  std::string m_text;
  QFont m_font;
  std::uint32_t m_format = 0;
  QBasicTimer m_timers[3];
};
