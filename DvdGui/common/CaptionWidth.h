#pragma once
// Dialogs open wide enough for their captions: a window manager cuts a caption longer than the
// window's title bar ("Select stream(s) for PGC subpicture track" on a list-sized dialog).
#include <QString>

class QApplication;
class QWidget;

// The width a window needs for its caption in the title bar: the caption in a bold font, and room
// for the window menu and the three title-bar buttons.
int CaptionWidth(const QString& caption);
// From now on every dialog of the application that is shown narrower than its caption needs, and
// may grow, opens that wide.
void KeepDialogCaptionsWhole(QApplication& application);
