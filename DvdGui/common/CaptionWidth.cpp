/*
 * Widens a dialog at the moment it is shown when its title would not fit. The filter hangs on the
 * application, so it sees the events of every object and picks out Show events of top-level
 * dialogs.
 */
#include "DvdGui/common/CaptionWidth.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>

namespace {

constexpr int kTitleBarExtras = 100;  // window menu, minimise, maximise and close buttons, margins

class CCaptionWidthFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->isWindow()) {
        const int needed = CaptionWidth(dialog->windowTitle());
        // A dialog capped below the needed width is left alone, and the height stays as it was.
        if (dialog->width() < needed && dialog->maximumWidth() >= needed) dialog->resize(needed, dialog->height());
      }
    }
    // The base returns false, so the dialog still receives its Show event.
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int CaptionWidth(const QString& caption) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarExtras;
}

void KeepDialogCaptionsWhole(QApplication& application) {
  // Installed once: the filter is a child of the application under its name.
  constexpr const char* kName = "captionWidthFilter";
  if (application.findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new CCaptionWidthFilter(&application);
  filter->setObjectName(kName);
  application.installEventFilter(filter);
}
