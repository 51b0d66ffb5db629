#pragma once
// One key of the debugger's remote-control pane: a button with an image of its own and a tip
// (QStyle::SP_CustomBase: a round key).
#include <QToolButton>

#include <QStyle>

class CRemoteButton : public QToolButton {
public:
  CRemoteButton(QWidget* parent, const QString& tip, QStyle::StandardPixmap image, int size);
};
