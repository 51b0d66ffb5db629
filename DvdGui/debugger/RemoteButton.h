#pragma once
// One key of the debugger's remote-control pane: a flat button with an image of its own and a tip.
#include <QToolButton>

#include <QStyle>

class CRemoteButton : public QToolButton {
public:
  CRemoteButton(QWidget* parent, const QString& tip, QStyle::StandardPixmap image, int size);
};
