/*
 * Shows a PGC's colour table as one swatch row per entry and runs its edit, import and export.
 * Menu, double click and keys all end in OnEditColor, OnImport or OnExport; the first works on
 * m_current, which must be set beforehand. Changes are made on a local copy of the table, handed
 * to the PGC as a whole, after which Fill rebuilds the rows. Because Fill deletes the rows, the
 * view state is taken before it and put back after it.
 */
#include "DvdGui/structure/PgcClutView.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>

#include <cstdio>

#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/DVDTypes.h"
#include "DVD/tree/Pgc.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowBuilding.h"
#include "controls/MessageBox.h"
#include "controls/TreeListCtrl.h"

namespace {

constexpr std::uint32_t kListStyle = 0x403748;
constexpr std::uint32_t kListExStyle = 0x1;
constexpr std::uint32_t kTextColumnFormat = 0x100101;
constexpr std::uint8_t kClutField = 5;
const char* const kFilter = "CLUT files (*.clt)";

// Converts an entry to RGB and packs it with red in the lowest byte: r 255, g 128, b 0 gives
// 0x0080FF.
ColorRef SwatchColor(const CClut& clut, int entry) {
  std::uint8_t r = 0, g = 0, b = 0;
  YCrCbToRgb(clut, entry, r, g, b);
  return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}

}  // namespace

CPgcClutView::CPgcClutView() { setObjectName("CLUT"); }

// A second call returns true at once, as the list already exists. The event filter goes on both
// the list and its viewport, because Qt delivers events to the two separately.
bool CPgcClutView::Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget*) {
  if (m_list) return true;
  if (!CreateChildWindow(this, name, 0x10000000u, QRect(), parent, id)) return false;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, QRect(), this, kListId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->SetExStyle(kListExStyle);
  m_list->InsertColumn("Color", kTextColumnFormat, 50);
  m_list->InsertColumn("", kTextColumnFormat, 30, -1, 30);
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  return true;
}

void CPgcClutView::SetListFont(const QFont* font) {
  if (m_list) m_list->SetFont(font);
}

void CPgcClutView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_list) {
    m_list->setGeometry(rect());
    m_list->SetColumnWidth(0, -2);
  }
}

// A null pgc leaves the list empty, and a null state applies the default view state.
void CPgcClutView::SetNode(CPgc* pgc, const CItemViewState* state) {
  m_pgc = pgc;
  Fill();
  SetViewState(state ? *state : CItemViewState{});
}

void CPgcClutView::Fill() {
  if (!m_list) return;
  // The rows are about to be deleted, so the pointer to one of them must go first. Until a mouse
  // notice or the Space key sets it again, OnEditColor does nothing.
  m_current = nullptr;
  m_list->DeleteAllItems();
  if (!m_pgc) return;
  char text[16];
  for (int i = 0; i < kClutEntries; ++i) {
    std::snprintf(text, sizeof text, "%d ", i);
    CTreeListItem* row = m_list->InsertItem(text);
    // The entry number is the row's key: selection, view state and editing all find the colour
    // through it.
    row->m_data = static_cast<std::uintptr_t>(i);
    row->SetBkColor(SwatchColor(m_pgc->Fields().clut, i), 1);
  }
}

// Without a selected row the default state is returned.
CItemViewState CPgcClutView::GetViewState() const {
  CItemViewState state;
  if (CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr) {
    state.row = m_list->GetItemScreenRow(row);
    state.item = static_cast<std::int32_t>(row->m_data);
  }
  return state;
}

void CPgcClutView::SetViewState(const CItemViewState& state) {
  if (!m_list) return;
  if (CTreeListItem* row = m_list->SelectItemByData(static_cast<std::uintptr_t>(state.item), nullptr))
    m_list->ScrollItemToRow(row, state.row);
  m_list->viewport()->update();
}

// Ignores a reference outside the shown PGC or to another field. The focus moves only once a row
// has been found, first to the parent and then to the list, which ends up with it.
void CPgcClutView::SelectLocation(const CFieldRef& where) {
  if (!m_pgc || !m_list || !where.IsWithin(m_pgc) || where.m_fieldId != kClutField) return;
  if (!m_list->SelectItemByData(static_cast<std::uintptr_t>(where.m_index), nullptr)) return;
  if (parentWidget()) parentWidget()->setFocus();
  m_list->setFocus();
}

// Import and colour editing need an editable PGC, and editing also needs a current row; export
// only reads, so it stays enabled.
std::unique_ptr<QMenu> CPgcClutView::BuildContextMenu() {
  const bool editable = m_pgc && m_pgc->IsEditable();
  auto menu = std::make_unique<QMenu>(this);
  AddMenuItem(menu.get(), ID_EDIT_COLOR, "&Edit color", "Space", m_current && editable, false);
  AddMenuSeparator(menu.get());
  AddMenuItem(menu.get(), ID_IMPORT, "&Import...", "Ctrl+Shift+I", editable, false);
  AddMenuItem(menu.get(), ID_EXPORT, "&Export...", "Ctrl+Shift+E", true, false);
  return menu;
}

void CPgcClutView::OnEditColor() {
  if (!m_pgc || !m_current || !m_pgc->IsEditable()) return;
  const int entry = static_cast<int>(m_current->m_data);
  // A copy, so that a cancelled dialog leaves the PGC's table untouched. Only the chosen entry is
  // replaced in it, and the other 15 go back as they were.
  CClut table = m_pgc->Fields().clut;
  std::uint8_t r = 0, g = 0, b = 0;
  YCrCbToRgb(table, entry, r, g, b);
  QColorDialog dialog(QColor(r, g, b), this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() == QDialog::Accepted) {
    const QColor chosen = dialog.selectedColor();
    RgbToYCrCb(table, entry, static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
               static_cast<std::uint8_t>(chosen.blue()));
    const CItemViewState state = GetViewState();
    EditPgcColor(*m_pgc, table);
    Fill();
    SetViewState(state);
  }
  if (m_list) m_list->setFocus();
}

// Returns an empty string when the dialog is cancelled; both callers take that as nothing to do
// and show no message.
std::string CPgcClutView::AskFile(bool open) {
  QFileDialog dialog(this, QString(), QString(), kFilter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDefaultSuffix("clt");
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
  return dialog.selectedFiles().front().toStdString();
}

void CPgcClutView::OnExport(const std::string& given) {
  if (!m_pgc) return;
  const std::string path = given.empty() ? AskFile(false) : given;
  std::string error;
  if (!path.empty() && !ExportClutFile(path, m_pgc->Fields().clut, &error)) CMessageBox::Show(error);
  if (m_list) m_list->setFocus();
}

void CPgcClutView::OnImport(const std::string& given) {
  if (!m_pgc || !m_pgc->IsEditable()) return;
  const std::string path = given.empty() ? AskFile(true) : given;
  if (!path.empty()) {
    // The file is read into a local table, so a failed read shows its error and leaves the PGC and
    // the rows as they are.
    CClut table{};
    std::string error;
    if (!ImportClutFile(path, table, &error)) {
      CMessageBox::Show(error);
    } else {
      const CItemViewState state = GetViewState();
      ImportPgcClut(*m_pgc, table);
      Fill();
      SetViewState(state);
    }
  }
  if (m_list) m_list->setFocus();
}

// A double click needs a row. A right click may come without one; m_current is then null and the
// menu's edit entry is disabled. The notice's two values serve as the menu's screen position.
std::intptr_t CPgcClutView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (id != kListId || !header || !m_pgc) return 0;
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  if (header->code == TLN_DBLCLK && notice->item) {
    m_current = notice->item;
    OnEditColor();
  } else if (header->code == TLN_RCLICK) {
    m_current = notice->item;
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    QAction* chosen = menu->exec(QPoint(notice->value1, notice->value2));
    // A menu closed without a choice gives a null action, which becomes command 0 and does
    // nothing.
    switch (chosen ? GetMenuCommandId(chosen) : 0) {
      case ID_EDIT_COLOR: OnEditColor(); break;
      case ID_IMPORT: OnImport(); break;
      case ID_EXPORT: OnExport(); break;
      default: break;
    }
  }
  return 0;
}

// Space acts on release and the Ctrl+Shift keys on press, but both events of these keys are
// consumed, so the list does not handle them as well. Skipping auto-repeat releases makes a held
// Space open the colour dialog once, when it is let go. Other keys go on to the list.
bool CPgcClutView::eventFilter(QObject* watched, QEvent* event) {
  auto ours = [](const QKeyEvent& k) {
    const bool ctrlShift = (k.modifiers() & Qt::ControlModifier) && (k.modifiers() & Qt::ShiftModifier);
    return k.key() == Qt::Key_Space || (ctrlShift && (k.key() == Qt::Key_E || k.key() == Qt::Key_I));
  };
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, ours);
  if (!key) return QWidget::eventFilter(watched, event);
  if (!ours(*key)) return false;
  if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_E) OnExport();
  if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_I) OnImport();
  if (key->type() == QEvent::KeyRelease && key->key() == Qt::Key_Space && !key->isAutoRepeat()) {
    // The keyboard has no clicked row, so the selected one becomes current; with none selected,
    // OnEditColor returns at once.
    m_current = m_list->GetFirstSelectedItem();
    OnEditColor();
  }
  return true;
}
