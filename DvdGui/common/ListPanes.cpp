/*
 * Filters the key events of a list pane and carries its column widths to and from the "Settings"
 * section. PaneKeyEvent drops menu keys through IsMenuKey before it looks at anything else about a
 * key. InsertSavedColumns and SaveColumnWidth meet only in the key they build, prefix plus column
 * index, so both need the same prefix and column order.
 */
#include "DvdGui/common/ListPanes.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>

#include <algorithm>

#include "controls/TreeListCtrl.h"
#include "platform/qt/Profile.h"

bool IsMenuKey(const QKeyEvent& key) { return key.modifiers() & (Qt::AltModifier | Qt::MetaModifier); }

QKeyEvent* PaneKeyEvent(QObject* watched, QEvent* event, const QAbstractScrollArea* list,
                        const std::function<bool(const QKeyEvent&)>& handles) {
  if (!list || (watched != list && watched != list->viewport())) return nullptr;
  const QEvent::Type type = event->type();
  const bool keyEvent = type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease;
  // Tested before the override branch, so an override with Alt or Meta held is not accepted here,
  // even if handles would take the key.
  if (keyEvent && IsMenuKey(*static_cast<QKeyEvent*>(event))) return nullptr;
  if (type == QEvent::ShortcutOverride) {
    if (handles(*static_cast<QKeyEvent*>(event))) event->accept();
    // An override only asks who wants the key; once accepted, Qt sends it as an ordinary KeyPress,
    // which the last line returns.
    return nullptr;
  }
  return type == QEvent::KeyPress || type == QEvent::KeyRelease ? static_cast<QKeyEvent*>(event) : nullptr;
}

void InsertSavedColumns(CTreeListCtrl& list, const std::string& prefix, std::span<const CSavedColumn> columns) {
  constexpr std::uint32_t kTextColumnFormat = 0x100101;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int kept = platform::GetProfileInt("Settings", prefix + std::to_string(c), columns[c].width);
    list.InsertColumn(columns[c].caption, kTextColumnFormat, std::max(columns[c].minimum, kept), -1, columns[c].minimum);
  }
  list.InsertColumn("", kTextColumnFormat, 0);
  // Stretched only once all columns stand, so the first ones keep their widths.
  list.SetExStyle(0x1);
}

void SaveColumnWidth(const CTreeListCtrl& list, const std::string& prefix, std::size_t columns, int column) {
  // The bound is inclusive because the stretched column has index columns: with three saved
  // columns, 0 to 3 are written, while -1 and 4 are ignored.
  if (column >= 0 && static_cast<std::size_t>(column) <= columns)
    platform::WriteProfileInt("Settings", prefix + std::to_string(column), list.GetColumnWidth(column));
}
