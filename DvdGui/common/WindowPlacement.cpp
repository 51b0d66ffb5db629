/*
 * Writes a window's rectangle and show state to the profile as one line of text and reads it back,
 * checking it before touching the window.
 */
#include "DvdGui/common/WindowPlacement.h"

#include <QWidget>
#include <cstdio>

#include "platform/qt/Profile.h"

namespace {
constexpr int kShowNormal = 1;
constexpr int kShowMaximized = 3;
}  // namespace

void SaveWindowPlacement(const QWidget* window, const std::string& entry) {
  // A maximized window stores the rectangle it returns to, not the one filling the screen.
  const QRect r = window->isMaximized() ? window->normalGeometry() : window->geometry();
  char text[96];
  // QRect::right() is one less than left plus width, so the edges are added up: left 100 and width
  // 800 store 900, and restoring gets 800 back.
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", r.left(), r.top(), r.left() + r.width(), r.top() + r.height(),
                window->isMaximized() ? kShowMaximized : kShowNormal, 0);
  platform::WriteProfileString(kWindowPlacementSection, entry, text);
}

bool RestoreWindowPlacement(QWidget* window, const std::string& entry) {
  const std::string text = platform::GetProfileString(kWindowPlacementSection, entry);
  int left, top, right, bottom, show, flags;
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d,%d", &left, &top, &right, &bottom, &show, &flags) != 6) return false;
  // Empty, reversed or huge rectangles are refused.
  if (right <= left || bottom <= top || right - left > 20000 || bottom - top > 20000) return false;
  window->setGeometry(left, top, right - left, bottom - top);
  // Set after the geometry, so that leaving the maximized state returns to the stored rectangle.
  if (show == kShowMaximized) window->setWindowState(window->windowState() | Qt::WindowMaximized);
  return true;
}
