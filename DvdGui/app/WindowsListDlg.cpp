/*
 * Lists the MDI area's windows and activates or closes the selected ones. Each list item carries a
 * pointer to its window, which both actions read back. Fill rebuilds the list from the area, at
 * the start and after closing, and UpdateButtons follows each change of the selection.
 */
#include "DvdGui/app/WindowsListDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kWindowRole = Qt::UserRole;
}

CWindowsListDlg::CWindowsListDlg(QMdiArea* area, QWidget* parent) : QDialog(parent), m_area(area) {
  setWindowTitle("Windows");
  setObjectName("windowsListDlg");
  m_list = new QListWidget(this);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_activate = new QPushButton("&Activate", this);
  m_close = new QPushButton("&Close Window(s)", this);
  auto* ok = new QPushButton("&OK", this);
  // Enter presses OK, which closes the dialog without activating a window.
  ok->setDefault(true);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(m_activate);
  buttons->addWidget(ok);
  buttons->addWidget(m_close);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
  connect(m_activate, &QPushButton::clicked, this, [this] { OnActivate(); });
  connect(m_close, &QPushButton::clicked, this, [this] { OnCloseWindows(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnActivate(); });
  resize(420, 260);
  Fill();
}

void CWindowsListDlg::Fill() {
  m_list->clear();
  for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::CreationOrder)) {
    if (window->isHidden()) continue;  // closed, waiting to be deleted
    auto* item = new QListWidgetItem(window->windowTitle(), m_list);
    // The window is stored as a plain QObject pointer, so reading it back needs the same type and
    // then a cast.
    item->setData(kWindowRole, QVariant::fromValue(static_cast<QObject*>(window)));
    if (window == m_area->activeSubWindow()) item->setSelected(true);
  }
  // Needed even though selecting an item updates the buttons: with no active window nothing is
  // selected and no signal may come.
  UpdateButtons();
}

void CWindowsListDlg::UpdateButtons() {
  int selected = static_cast<int>(m_list->selectedItems().size());
  // Activating makes sense for one window only, closing for one or more.
  m_activate->setEnabled(selected == 1);
  m_close->setEnabled(selected > 0);
}

void CWindowsListDlg::OnActivate() {
  QList<QListWidgetItem*> selected = m_list->selectedItems();
  if (selected.isEmpty()) return;
  if (auto* window = qobject_cast<QMdiSubWindow*>(selected.front()->data(kWindowRole).value<QObject*>())) {
    // A minimized window is restored first; a maximized one also returns to its normal size.
    window->showNormal();
    m_area->setActiveSubWindow(window);
  }
  accept();
}

void CWindowsListDlg::OnCloseWindows() {
  // The windows are gathered before the first one closes. A QPointer turns null when its window is
  // deleted, so a window that goes away along with another is skipped.
  std::vector<QPointer<QMdiSubWindow>> windows;
  for (QListWidgetItem* item : m_list->selectedItems())
    windows.emplace_back(qobject_cast<QMdiSubWindow*>(item->data(kWindowRole).value<QObject*>()));
  for (const QPointer<QMdiSubWindow>& window : windows)
    if (window) window->close();
  // A window that refused to close is still visible and appears in the list again.
  Fill();
}
