#pragma once
// The list panes' keys and their columns whose widths the settings keep.
#include <cstddef>
#include <functional>
#include <span>
#include <string>

class CTreeListCtrl;
class QAbstractScrollArea;
class QEvent;
class QKeyEvent;
class QObject;

// A key pressed with Alt (or Meta) held belongs to the menus, their mnemonics and their shortcuts:
// no view takes it, whatever key it is.
bool IsMenuKey(const QKeyEvent& key);

// The key press or release that reaches a list pane's list (the control or its viewport), null for
// any other event and for a menu key (IsMenuKey). A shortcut override of a key the pane handles
// (`handles`) is accepted, so the pane sees the key before the shortcuts of the windows around it.
QKeyEvent* PaneKeyEvent(QObject* watched, QEvent* event, const QAbstractScrollArea* list,
                        const std::function<bool(const QKeyEvent&)>& handles);

// A text column of a list pane whose width the user sets and the settings keep.
struct CSavedColumn {
  const char* caption;
  int width;  // while no width is kept
  int minimum;
};
// Inserts the columns with the widths kept in "Settings" under prefix + column index (at least each
// one's minimum), then an empty last column that the list stretches over the rest of its width.
void InsertSavedColumns(CTreeListCtrl& list, const std::string& prefix, std::span<const CSavedColumn> columns);
// Keeps the width of a resized column (a saved one or the stretched last one) under prefix + index.
void SaveColumnWidth(const CTreeListCtrl& list, const std::string& prefix, std::size_t columns, int column);
