/*
 * Builds small pieces of windows on top of Qt. The widgets made here get a Qt parent, which
 * deletes them, so callers keep no ownership.
 */
#include "DvdGui/common/WindowBuilding.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDockWidget>
#include <QPushButton>
#include <QRect>

#include <algorithm>

#include "DvdGui/framework/DockPaneList.h"
#include "controls/NotifyReceiver.h"

QPushButton* AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout) {
  layout->addStretch(1);
  auto* ok = new QPushButton("OK", dialog);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", dialog);
  cancel->setObjectName("2");
  layout->addWidget(ok);
  layout->addWidget(cancel);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return ok;
}

bool CreateChildWindow(QWidget* window, const std::string& name, std::uint32_t style, const QRect& rect,
                       QWidget* parent, std::uintptr_t id) {
  if (!window || !parent) return false;
  // setParent hides the window and makes its geometry relative to the new parent, so the rectangle
  // and show() have to come after it.
  window->setParent(parent);
  window->setWindowTitle(QString::fromStdString(name));
  CNotifyReceiver::SetControlId(window, id);
  window->setGeometry(rect);
  // Without the visible bit the window stays hidden until someone shows it.
  if (style & 0x10000000u) window->show();
  return true;
}

void GiveEmptyPaneContents(CDockPaneList& panes, int first) {
  // A negative index starts at pane 0; one past the last pane does nothing.
  for (int i = std::max(first, 0); i < panes.GetPaneCount(); ++i) {
    QDockWidget* bar = panes.GetPane(i).bar;
    auto* content = new QWidget(bar);
    content->setObjectName(QString::fromStdString(panes.GetPane(i).caption));
    // The dock widget shows the content only once it is set here; being its child is not enough.
    bar->setWidget(content);
  }
}
