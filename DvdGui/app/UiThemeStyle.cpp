/*
 * Draws the application in one of four colour themes on top of the Fusion style. ColoursOf is the
 * single source of the colours: standardPalette spreads them over the palette roles, and
 * drawControl uses the bar colours for its gradients. Install ties the parts together by setting
 * style, palette and control skin for the whole application and noting the theme's number.
 */
#include "DvdGui/app/UiThemeStyle.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include "controls/SkinStyle.h"

namespace {

// The colours in which the themes differ. ColoursOf fills them by position, so the order of the
// fields matters.
struct CThemeColours {
  QColor window;
  QColor button;
  QColor barTop;     // bar background, top of the gradient
  QColor barBottom;  // and its bottom
  QColor highlight;
  QColor highlightedText;
  QColor dark;
};

CThemeColours ColoursOf(int theme) {
  // The default branch serves kStudio2005 and also any number a directly constructed style may
  // carry.
  switch (theme) {
    case CUiThemeStyle::kOffice2000:
      // Both bar colours are equal here, which makes the tool bar gradient a flat fill.
      return {{212, 208, 200}, {212, 208, 200}, {212, 208, 200}, {212, 208, 200}, {10, 36, 106}, Qt::white, {128, 128, 128}};
    case CUiThemeStyle::kOfficeXp:
      return {{236, 233, 216}, {240, 238, 228}, {249, 248, 243}, {219, 216, 209}, {182, 189, 210}, Qt::black, {166, 166, 166}};
    case CUiThemeStyle::kOffice2003:
      return {{195, 218, 249}, {221, 236, 254}, {221, 236, 254}, {129, 169, 226}, {255, 192, 111}, Qt::black, {59, 97, 156}};
    default:
      return {{238, 238, 242}, {245, 245, 247}, {250, 250, 253}, {219, 219, 228}, {49, 106, 197}, Qt::white, {145, 145, 160}};
  }
}

int g_installedTheme = 0;

}  // namespace

// The proxy style takes ownership of the Fusion style it is given.
CUiThemeStyle::CUiThemeStyle(int theme) : QProxyStyle(QStyleFactory::create("Fusion")), m_theme(theme) {}

QPalette CUiThemeStyle::standardPalette() const {
  CThemeColours c = ColoursOf(m_theme);
  // This constructor derives a full palette from the button and window colours; the lines below
  // replace single roles.
  QPalette palette(c.button, c.window);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::AlternateBase, c.window.lighter(106));
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::ButtonText, Qt::black);
  palette.setColor(QPalette::Highlight, c.highlight);
  palette.setColor(QPalette::HighlightedText, c.highlightedText);
  palette.setColor(QPalette::Dark, c.dark);
  palette.setColor(QPalette::Mid, c.barBottom);
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  // Setting a role without a group sets it for all groups, so the disabled greys must come after
  // the black text colours above.
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
  return palette;
}

// Tool bars and the menu bar get the theme's gradient; everything else is Fusion's.
void CUiThemeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  if (element == CE_ToolBar || element == CE_MenuBarEmptyArea) {
    CThemeColours c = ColoursOf(m_theme);
    QLinearGradient gradient(option->rect.topLeft(), option->rect.bottomLeft());
    gradient.setColorAt(0, c.barTop);
    // A tool bar runs from barTop to barBottom, in Office 2003 from (221, 236, 254) to (129, 169,
    // 226). The empty menu bar area gets barTop at both ends and stays flat.
    gradient.setColorAt(1, element == CE_ToolBar ? c.barBottom : c.barTop);
    painter->fillRect(option->rect, gradient);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

int CUiThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  if (metric == PM_ToolBarIconSize) return 16;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

bool CUiThemeStyle::Install(int theme) {
  // Indexed by theme number; the first slot is a filler because themes start at 1. Themes 3 and 4
  // share skin 2.
  static const int kSkins[] = {0, 0, 1, 2, 2};
  // The range check comes first, so a refused number changes nothing and cannot index past the
  // table.
  if (theme < kOffice2000 || theme > kStudio2005) return false;
  auto* style = new CUiThemeStyle(theme);
  QApplication::setStyle(style);  // the application owns the style from now on
  // The palette follows the style, so that the change of style cannot replace it.
  QApplication::setPalette(style->standardPalette());
  g_skinStyle = kSkins[theme];
  g_installedTheme = theme;
  return true;
}

int CUiThemeStyle::GetInstalled() { return g_installedTheme; }
