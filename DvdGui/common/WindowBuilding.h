#pragma once
// Windows and dialogs built in code: a child window placed by its style and rectangle, empty pane
// contents, and the OK and Cancel row of a dialog.
#include <cstdint>
#include <string>

class CDockPaneList;
class QBoxLayout;
class QDialog;
class QPushButton;
class QRect;
class QWidget;

// Makes a window a child of the parent with its name, control id and rectangle, shown when the style
// has WS_VISIBLE (0x10000000); false without a parent.
bool CreateChildWindow(QWidget* window, const std::string& name, std::uint32_t style, const QRect& rect,
                       QWidget* parent, std::uintptr_t id);
// Gives the panes from index first on an empty content window named after the pane (the detail
// views whose panes are not filled yet).
void GiveEmptyPaneContents(CDockPaneList& panes, int first);
// The button row of a dialog built in code, appended to the layout: a stretch, then "OK" (object
// name "1", the default button, accepts) and "Cancel" ("2", rejects). Returns OK.
QPushButton* AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout);
