#pragma once
// The four interface themes of the main frame: 1 Office 2000, 2 Office XP, 3 Office 2003,
// 4 Studio 2005. Each is the Fusion style with a palette and bar backgrounds of its own; installing
// one also sets the skin of the skinned controls (g_skinStyle 0, 1, 2, 2).
#include <QPalette>
#include <QProxyStyle>

class CUiThemeStyle : public QProxyStyle {
public:
  static constexpr int kOffice2000 = 1;
  static constexpr int kOfficeXp = 2;
  static constexpr int kOffice2003 = 3;
  static constexpr int kStudio2005 = 4;

  explicit CUiThemeStyle(int theme);

  int GetTheme() const { return m_theme; }
  QPalette standardPalette() const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

  // Installs the theme for the whole application; any other number installs nothing and returns
  // false.
  static bool Install(int theme);
  // The installed theme's number, 0 before any.
  static int GetInstalled();

private:
  int m_theme;
};
