/*
 * Builds Qt input events and hands them to a widget with sendEvent, which runs the handlers before
 * it returns, so a test can check the result on the next line. The mouse helpers all go through
 * Send; the wheel and key helpers build their own events. Points are in the widget's own
 * coordinates.
 */
#pragma once
// Mouse, wheel and key events sent straight to a widget, as the window system would deliver them.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace mousescript {

// held is the set of buttons down once the event has happened: a press includes its own button, a
// release no longer does.
inline void Send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
                 Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, mods);
  QApplication::sendEvent(w, &e);
}

inline void Press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
  Send(w, QEvent::MouseButtonPress, p, b, b, m);
}
inline void Release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
  Send(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton, m);
}
inline void Move(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::NoButton) {
  Send(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
inline void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
  Press(w, p, b, m);
  Release(w, p, b, m);
}
// Press, release, double click, release: what a double click delivers.
inline void DoubleClick(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
  Click(w, p, b);
  // In Qt the double-click event takes the place of the second press, so no other press is sent.
  Send(w, QEvent::MouseButtonDblClick, p, b, b);
  Release(w, p, b);
}
inline void Wheel(QWidget* w, QPoint p, int delta) {
  // delta is the angle, 120 for one notch of a common wheel; the pixel distance stays empty.
  QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}
inline void Key(QWidget* w, int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
  // Carries no text, and no key release follows.
  QKeyEvent e(QEvent::KeyPress, key, m);
  QApplication::sendEvent(w, &e);
}

}  // namespace mousescript
