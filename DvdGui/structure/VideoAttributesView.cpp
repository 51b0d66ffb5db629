/*
 * Shows the video attributes of one node as rows of text and carries out edit, copy and paste on
 * them. SetBlocks stores the node, fills the list and restores the selection. The rows are plain
 * copies of the values, so OnEdit and OnPasteInfo refill them afterwards. Double click, menu and
 * keys lead to the same command methods, which check for themselves whether there is a node and,
 * where they write, whether it is editable. Copied attributes travel through the global
 * g_copiedStreams, which is how they get from one view to another.
 */
#include "DvdGui/structure/VideoAttributesView.h"

#include <QKeyEvent>
#include <QMenu>

#include <cstdio>

#include "DVD/edit/Clipboard.h"
#include "DVD/edit/StreamOperations.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/vob/AngleBlock.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/ListPanes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowBuilding.h"
#include "DvdGui/structure/VideoAttributesDlg.h"
#include "Shared/MessageSink.h"
#include "controls/TreeListCtrl.h"

namespace {

constexpr std::uint32_t kListStyle = 0x403648;
constexpr std::uint32_t kListExStyle = 0x11;
constexpr std::uint32_t kTextColumnFormat = 0x100101;

// A PAL picture of 720 by 576 gives " PAL (720x576)".
std::string FormatText(const CVideoAttr& video) {
  char text[64];
  std::snprintf(text, sizeof text, " %s (%ux%u)", video.IsPal() ? "PAL" : "NTSC", video.GetWidth(),
                video.GetHeight());
  return text;
}

// A clear bit means the conversion is allowed: low bits of 2 give " letterbox", low bits of 3 give
// " none".
std::string ConversionText(const CVideoAttr& video) {
  std::string text;
  if (!(video.m_bytes[0] & 0x01)) text += " letterbox";
  if (!(video.m_bytes[0] & 0x02)) {
    if (!text.empty()) text += ", ";
    text += " pan/scan";
  }
  return text.empty() ? " none" : text;
}

}  // namespace

CVideoAttributesView::CVideoAttributesView() { setObjectName("Video"); }

// Has to succeed before the view can show anything: until m_list is set, filling and restoring do
// nothing. Without an owner the parent takes that role.
bool CVideoAttributesView::Create(const std::string& name, std::uint32_t id, QWidget* parent, QWidget* owner) {
  if (!CreateChildWindow(this, name, 0x10000000u, QRect(), parent, id)) return false;
  setObjectName("Video");
  m_owner = owner ? owner : parent;
  m_list = new CTreeListCtrl;
  if (!m_list->Create(0x10000000u, rect(), this, kListId)) return false;
  m_list->SetStyle(kListStyle);
  m_list->SetExStyle(kListExStyle);
  m_list->InsertColumn("Field", kTextColumnFormat, 100);
  m_list->InsertColumn("Value", kTextColumnFormat, 150, -1, 100);
  // Both the list and its viewport are watched, so that events delivered to either of them reach
  // eventFilter.
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  return true;
}

CStreamSet* CVideoAttributesView::GetStreams() const { return m_node ? &m_node->GetStreamSet() : nullptr; }

// The rows must exist before the state is restored, since SetViewState looks for one of them.
// Without a state a default one is used.
void CVideoAttributesView::SetBlocks(CAngleBlockList* node, const CItemViewState* state) {
  m_node = node;
  Refill();
  SetViewState(state ? *state : CItemViewState{});
}

void CVideoAttributesView::Refill() {
  if (!m_list) return;
  // Emptying comes before the test for a node, so that a view without one does not keep the old
  // rows.
  m_list->DeleteAllItems();
  const CStreamSet* streams = GetStreams();
  if (!streams) return;
  const CVideoAttr& video = streams->m_video;
  auto add = [&](const char* field, const std::string& value) {
    CTreeListItem* row = m_list->InsertItem(field, 6);
    row->SetText(value, 1);
    // The rows all carry 0, so in a saved state they differ only by their place on the screen.
    row->m_data = 0;
  };
  add(" Format ", FormatText(video));
  add(" Display ", video.IsWide() ? " Wide (16:9)"
                                  : std::string(" Normal (4:3)") + (video.IsLetterboxed() ? ", letterboxed" : ""));
  // The conversion row exists only for a wide picture: three rows then, two otherwise.
  if (video.IsWide()) add(" Conversion to 4:3 ", ConversionText(video));
}

CItemViewState CVideoAttributesView::GetViewState() const {
  CItemViewState state;
  if (CTreeListItem* row = m_list ? m_list->GetFirstSelectedItem() : nullptr) {
    state.row = m_list->GetItemScreenRow(row);
    state.item = static_cast<std::int32_t>(row->m_data);
  }
  return state;
}

void CVideoAttributesView::SetViewState(const CItemViewState& state) {
  if (!m_list) return;
  if (CTreeListItem* row = m_list->SelectItemByData(static_cast<std::uintptr_t>(state.item), nullptr))
    m_list->ScrollItemToRow(row, state.row);
  // The layout is brought up to date even when no row matched the state.
  m_list->setGeometry(rect());
  m_list->SetColumnWidth(0, -2);
}

void CVideoAttributesView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize may arrive before Create has made the list.
  if (m_list) {
    m_list->setGeometry(rect());
    m_list->SetColumnWidth(0, -2);
  }
}

void CVideoAttributesView::OnEdit() {
  CStreamSet* streams = GetStreams();
  if (!streams || !m_node->IsEditable()) return;
  CVideoAttributesDlg dialog(streams->m_video.m_bytes, this);
  // The dialog works on its own copy, so Cancel leaves the stream set untouched. The refill and
  // the return of the focus follow in both cases.
  if (dialog.exec() == QDialog::Accepted) EditVideoAttributes(*streams, dialog.GetAttributes());
  Refill();
  m_list->setFocus();
}

// Copying changes nothing in the node, so it is allowed where editing is not.
void CVideoAttributesView::OnCopyInfo() {
  if (CStreamSet* streams = GetStreams()) g_copiedStreams.CopyVideo(*streams);
}

void CVideoAttributesView::OnPasteInfo() {
  CStreamSet* streams = GetStreams();
  if (!streams || !m_node->IsEditable() || !g_copiedStreams.HasVideo()) return;
  bool otherStandard = false;
  PasteVideoAttributes(*streams, g_copiedStreams.GetSet().m_video, otherStandard);
  // The PAL/NTSC bits belong to the domain's material: the paste kept the target's.
  if (otherStandard)
    AppServices().LogWarningAndFinish("paste video attributes",
                                      "The pasted video attributes are of another video standard; the domain keeps "
                                      "its own.");
  Refill();
  m_list->setFocus();
}

void CVideoAttributesView::ShowMenu(const QPoint& point) {
  if (!m_node) return;
  const bool editable = m_node->IsEditable();
  QMenu menu(this);
  AddMenuItem(&menu, kEdit, "&Edit ...", "Space", editable, false);
  AddMenuSeparator(&menu);
  AddMenuItem(&menu, kCopyInfo, "&Copy info", "Ctrl+C", true, false);
  AddMenuItem(&menu, kPasteInfo, "&Paste info", "Ctrl+V", g_copiedStreams.HasVideo() && editable, false);
  // A dismissed menu returns null, which becomes 0 and matches no command.
  QAction* chosen = menu.exec(point);
  switch (chosen ? GetMenuCommandId(chosen) : 0) {
    case kEdit: OnEdit(); break;
    case kCopyInfo: OnCopyInfo(); break;
    case kPasteInfo: OnPasteInfo(); break;
    default: break;
  }
}

std::intptr_t CVideoAttributesView::OnNotify(std::uintptr_t id, NMHDR* header) {
  if (id != kListId || !header) return 0;
  // The cast relies on the id test above: the notice comes from the tree list, whose notices begin
  // with the common header.
  const auto* notice = reinterpret_cast<const NMTREELIST*>(header);
  if (header->code == TLN_DBLCLK)
    OnEdit();
  else if (header->code == TLN_RCLICK)
    ShowMenu(QPoint(notice->value1, notice->value2));
  return 0;
}

bool CVideoAttributesView::eventFilter(QObject* watched, QEvent* event) {
  auto ours = [](const QKeyEvent& k) {
    const bool ctrl = k.modifiers() & Qt::ControlModifier;
    return k.key() == Qt::Key_Space || (ctrl && (k.key() == Qt::Key_C || k.key() == Qt::Key_V));
  };
  QKeyEvent* key = PaneKeyEvent(watched, event, m_list, ours);
  if (!key) return QWidget::eventFilter(watched, event);
  // A key event of the pane that is not one of its commands goes on to the list.
  if (!ours(*key)) return false;
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  if (key->type() == QEvent::KeyPress && ctrl && key->key() == Qt::Key_C) OnCopyInfo();
  if (key->type() == QEvent::KeyPress && ctrl && key->key() == Qt::Key_V) OnPasteInfo();
  // Space acts on release, and repeats are skipped, so holding the key opens one dialog. Press,
  // release and repeats of the handled keys are all swallowed here, which keeps the list from
  // reacting to them as well.
  if (key->type() == QEvent::KeyRelease && key->key() == Qt::Key_Space && !key->isAutoRepeat()) OnEdit();
  return true;
}
