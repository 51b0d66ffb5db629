// The edits of the block strip: its context menu, the shortcut keys that reach the same handlers
// and the goto-PGC entries. Every edit acts on the selected blocks and is one undoable change.
#include <QMenu>

#include <unordered_set>

#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/AppServices.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/OpenDestination.h"
#include "DvdGui/common/Options.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/mediaviews/AngleBlockListExView.h"
#include "DvdGui/mediaviews/BlockStripLayout.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "Shared/MessageSink.h"

// Walks the strip from its start, so the blocks come in strip order whatever the order of
// selecting. When both arrays start empty, entry k of indexes is the position of entry k of
// blocks.
void CAngleBlockListExView::GetSelectedBlocks(CDynArray<CAngleBlock*>& blocks, CDynArray<int>* indexes) const {
  for (int i = 0; i < GetBlockCount(); ++i) {
    if (!IsItemSelected(i)) continue;
    blocks.Add(GetBlock(i));
    if (indexes) indexes->Add(i);
  }
}

int CAngleBlockListExView::FirstSelected() const {
  for (int i = 0; i < GetBlockCount(); ++i)
    if (IsItemSelected(i)) return i;
  return -1;
}

int CAngleBlockListExView::LastSelected() const {
  for (int i = GetBlockCount() - 1; i >= 0; --i)
    if (IsItemSelected(i)) return i;
  return -1;
}

int CAngleBlockListExView::SelectedCount() const {
  int count = 0;
  for (int i = 0; i < GetBlockCount(); ++i) count += IsItemSelected(i) ? 1 : 0;
  return count;
}

// The first selected block answers for the whole selection. With nothing selected the index is -1,
// and the null test turns that into false.
bool CAngleBlockListExView::IsEditableSelection() const {
  const CAngleBlock* block = GetBlock(FirstSelected());
  return block && block->IsEditable();
}

// Pasting needs as many selected blocks as copied ones: three copied blocks fit only a selection
// of three. Beyond that only the video standard can forbid it, PAL against not PAL. Where the
// target has no list, or its streams cannot be found, there is nothing to contradict and the paste
// is allowed.
bool CAngleBlockListExView::PasteRuleHolds() const {
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  const CAngleBlockList& copied = GetCopiedBlocks();
  if (selected.GetCount() == 0 || copied.GetBlockCount() != selected.GetCount()) return false;
  CAngleBlockList* list = selected[0]->GetList();
  if (!list) return true;
  // The search fills a copy, so the list's own stream set is not touched by a mere test.
  CStreamSet target(list->GetStreamSet());
  if (list->GetStreamSetFromBlocksIn(target, selected) && list->GetFirstSourceStreamSetIn(target, selected))
    return target.m_video.IsPal() == copied.GetStreamSet().m_video.IsPal();
  return true;
}

// Decides what the context menu greys out, and is asked again by handlers that can also be reached
// by key. The conditions are worked out from the current selection at each call, so the answer
// holds only until the selection or the strip changes.
bool CAngleBlockListExView::IsCommandEnabled(int id) const {
  const int count = GetBlockCount();
  const int first = FirstSelected();
  const int last = LastSelected();
  const bool single = SelectedCount() == 1;
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  // One fitting block is enough, so a mixed selection still enables the command. The parameter is
  // a plain function pointer, so the tests passed in cannot capture anything.
  auto any = [&](bool (*test)(const CAngleBlock&)) {
    for (CAngleBlock* block : selected)
      if (test(*block)) return true;
    return false;
  };
  switch (id) {
    case kHide: return IsEditableSelection();
    case kHideBefore: return single && first >= 1 && IsEditableSelection();
    // In a strip of five blocks, index 4 fails because 4 + 1 is not below 5: nothing follows it.
    case kHideAfter: return single && first + 1 < count && IsEditableSelection();
    case kRestore: return any([](const CAngleBlock& b) { return b.CanRestore(); }) && IsEditableSelection();
    case kConvertToStill: return any(CanConvertBlockToStill) && IsEditableSelection();
    case kReplace: return single && IsEditableSelection();
    case kSplit: return any(IsInterleavedNotMultiAngle) && IsEditableSelection();
    // The selection moves as a whole, so its outermost block needs a free place beside it: the
    // first selected one for left, the last one for right.
    case kMoveLeft: return m_allowReorder && first >= 1 && IsEditableSelection();
    case kMoveRight: return m_allowReorder && last >= 0 && last + 1 < count && IsEditableSelection();
    case kCopy:
    case kSelectAll: return true;
    case kPaste: return PasteRuleHolds() && IsEditableSelection();
    // Goto ids are kGotoFirst plus an index into m_gotoList. With two PGCs listed, kGotoFirst and
    // kGotoFirst + 1 are enabled and kGotoFirst + 2 is not.
    default: return id >= kGotoFirst && id - kGotoFirst < static_cast<int>(m_gotoList.GetCount());
  }
}

// Gives null when the view has no menu or nothing is selected, so the caller must test the result.
// The goto entries carry only indexes; m_gotoList must therefore stay as filled here until
// OnCommand has handled the choice.
std::unique_ptr<QMenu> CAngleBlockListExView::BuildContextMenu() {
  if (m_noMenu || FirstSelected() < 0) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  auto item = [&](int id, const char* text, const char* accelerator) {
    AddMenuItem(menu.get(), id, text, accelerator, IsCommandEnabled(id), false);
  };
  item(kHide, "&Hide block", "Ctrl+H");
  item(kHideBefore, "Hide blocks &before this", "Ctrl+Shift+<");
  item(kHideAfter, "Hide blocks &after this", "Ctrl+Shift+>");
  AddMenuSeparator(menu.get());
  item(kRestore, "Rest&ore block", "Ctrl+Shift+Z");
  AddMenuSeparator(menu.get());
  item(kConvertToStill, "Convert to s&till", "");
  item(kReplace, "&Replace block...", "Ctrl+R");
  AddMenuSeparator(menu.get());
  item(kSplit, "&Split interleaved cells", "");
  AddMenuSeparator(menu.get());
  item(kMoveLeft, m_horizontal ? "Move &left" : "Move &up", "");
  item(kMoveRight, m_horizontal ? "Move &right" : "Move &down", "");
  AddMenuSeparator(menu.get());
  item(kCopy, "&Copy", "");
  item(kPaste, "&Paste", "");
  // Emptied even when no goto entries follow, so that indexes from an earlier menu no longer lead
  // anywhere.
  m_gotoList.RemoveAll();
  if (AppServices().options.showGotoPgc && SelectedCount() == 1) {
    FillGotoList(FirstSelected());
    // A single PGC is named in the menu itself; only several are worth a submenu.
    if (m_gotoList.GetCount() == 1) {
      AddMenuSeparator(menu.get());
      AddMenuItem(menu.get(), kGotoFirst, "Goto PGC (" + m_gotoList[0]->GetShortName() + ")", "", true, false);
    } else if (m_gotoList.GetCount() > 1) {
      AddMenuSeparator(menu.get());
      QMenu* sub = menu->addMenu("Goto PGC");
      for (std::uint32_t i = 0; i < m_gotoList.GetCount(); ++i)
        AddMenuItem(sub, kGotoFirst + static_cast<int>(i), "Goto " + m_gotoList[i]->GetShortName(), "", true, false);
    }
  }
  AddMenuSeparator(menu.get());
  item(kSelectAll, "Select &All", "Ctrl+A");
  return menu;
}

void CAngleBlockListExView::OnCommand(int id) {
  switch (id) {
    case kHide: OnHide(); break;
    case kHideBefore: OnHideBefore(); break;
    case kHideAfter: OnHideAfter(); break;
    case kRestore: OnRestore(); break;
    case kConvertToStill: OnConvertToStill(); break;
    case kReplace: OnReplace(); break;
    case kSplit: OnSplit(); break;
    case kMoveLeft: OnMove(false); break;
    case kMoveRight: OnMove(true); break;
    case kCopy: OnCopy(); break;
    case kPaste: OnPaste(); break;
    case kSelectAll: OnSelectAll(); break;
    default:
      // Every goto entry opens its PGC, however many PGCs play the block.
      if (id >= kGotoFirst) GotoPgc(id - kGotoFirst);
      break;
  }
}

void CAngleBlockListExView::FillGotoList(int index) {
  m_gotoList.RemoveAll();
  CAngleBlock* block = GetBlock(index);
  if (!block) return;
  CDynArray<CPgcBlock*> users;
  block->CollectUsers(users);
  // A PGC may play the block more than once, and each use is reported as its own user. insert
  // tells whether the PGC is new, so users in PGCs A, A, B list A and B, in the order found.
  std::unordered_set<const CDvdNode*> seen;
  for (CPgcBlock* user : users)
    if (CPgc* pgc = user->GetPgc(); pgc && seen.insert(pgc).second) m_gotoList.Add(pgc);
}

void CAngleBlockListExView::GotoPgc(int entry) {
  if (entry < 0 || entry >= static_cast<int>(m_gotoList.GetCount())) return;
  // The node is read before the list is emptied. Afterwards the same entry number fails the range
  // test until FillGotoList runs again.
  CDvdNode* pgc = m_gotoList[static_cast<std::uint32_t>(entry)];
  m_gotoList.RemoveAll();
  OpenDestination(CFieldRef(pgc));
}

void CAngleBlockListExView::GotoFirstPgcOfFocus() {
  // Goes by the focused block, not the selection. Without a focus the index is -1, the list stays
  // empty and nothing opens.
  FillGotoList(m_focus);
  if (m_gotoList.GetCount() > 0) GotoPgc(0);
}

// ---- the edits

void CAngleBlockListExView::OnHide() {
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  CEditNotes notes("hide block(s)");
  HideBlocks(selected, &notes);
  setFocus();
}

void CAngleBlockListExView::OnRestore() {
  // A shortcut key does not pass through the menu's greyed state, so the condition is tested again
  // here.
  if (!IsCommandEnabled(kRestore)) return;
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  RestoreBlocks(selected);
  setFocus();
}

void CAngleBlockListExView::OnConvertToStill() {
  if (!IsCommandEnabled(kConvertToStill)) return;
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  ConvertBlocksToStill(selected);
  setFocus();
}

void CAngleBlockListExView::OnSplit() {
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  CEditNotes notes("split block(s)");
  SplitBlocks(selected, &notes);
  setFocus();
}

void CAngleBlockListExView::OnHideBefore() {
  const int index = FirstSelected();
  // The test for index below 1 refuses the first block, which has nothing before it.
  if (SelectedCount() != 1 || index < 1) return;
  CEditNotes notes("hide blocks before");
  // The whole strip is handed over with the index, since the blocks to hide are those beside the
  // selected one and not the selection itself.
  HideBlocksBefore(StripBlocks(), static_cast<std::uint32_t>(index), &notes);
  setFocus();
}

void CAngleBlockListExView::OnHideAfter() {
  const int index = FirstSelected();
  // The count is tested first, so index is a real position here and not -1.
  if (SelectedCount() != 1 || index + 1 >= GetBlockCount()) return;
  CEditNotes notes("hide blocks after");
  HideBlocksAfter(StripBlocks(), static_cast<std::uint32_t>(index), &notes);
  setFocus();
}

void CAngleBlockListExView::OnReplace() {
  if (SelectedCount() != 1) return;
  CAngleBlock* block = GetBlock(FirstSelected());
  if (!block || !block->IsEditable()) return;
  CAngleBlockList* list = block->GetList();
  if (!list) return;
  CStreamSet found(list->GetStreamSet());
  // The mode limits the choice by video standard: 1 for PAL, 2 for the other, and 3 stays when the
  // list yields no stream set to tell by.
  std::uint8_t mode = 3;
  if (list->GetStreamSetFromBlocks(found, block) && list->GetFirstSourceStreamSet(found, block))
    mode = found.m_video.IsPal() ? 1 : 2;
  const CAngleBlock* picked = PickReplacement(mode);
  // Nothing picked leaves before the notes are made, so no change is recorded.
  if (!picked) return;
  // The streams are compared while the old block is still in place. The warning does not stop the
  // replacement.
  CDataPoolView::WarnDifferentStreams(*picked, *block, "replace block", "Replace block >> different streams");
  CEditNotes notes("replace block");
  ReplaceBlock(*block, *picked, &notes);
  setFocus();
}

void CAngleBlockListExView::OnCopy() {
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  // Emptying the clipboard first makes the copied count equal the selected count, which
  // PasteRuleHolds later compares. Copying in strip order also sets the order for the paste.
  ClearCopiedBlocks();
  for (CAngleBlock* block : selected) CopyBlock(*block);
}

void CAngleBlockListExView::OnPaste() {
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  // The rule is tested again because the clipboard and the selection may have changed since the
  // menu was built.
  if (selected.GetCount() == 0 || !selected[0]->IsEditable() || !PasteRuleHolds()) return;
  const CAngleBlockList& copied = GetCopiedBlocks();
  if (!selected[0]->GetList()) return;
  // Other stream differences only bring a warning; a PAL mismatch was already refused by
  // PasteRuleHolds.
  if (!selected[0]->GetList()->GetStreamSet().Equals(copied.GetStreamSet()))
    AppServices().LogWarningAndFinish("paste block(s)", "Paste block(s) >> different streams");
  CEditNotes notes("paste block(s)");
  PasteBlocks(selected, copied, &notes);
  setFocus();
}

void CAngleBlockListExView::OnSelectAll() {
  for (int i = 0; i < GetBlockCount(); ++i) SetItemSelected(i, true);
  update();
}

void CAngleBlockListExView::OnMove(bool right) {
  if (!m_allowReorder) return;
  CDynArray<CAngleBlock*> selected;
  GetSelectedBlocks(selected);
  if (selected.GetCount() == 0) return;
  CAngleBlock* asked = right ? GetBlock(GetBlockCount() - 1) : selected[0];
  // There must be room on the side moved to: a selected last block stops a move right, a selected
  // block 0 a move left.
  if (right ? (GetBlockCount() < 2 || IsItemSelected(GetBlockCount() - 1)) : FirstSelected() < 1) return;
  if (!asked || !asked->IsEditable() || !asked->GetList()) return;
  // Recorded before the move, because ReselectAfterMove shifts the old positions by one place.
  const CDynArray<std::int32_t> recorded = GetViewState().indexes;
  MoveBlocks(selected, right);
  ReselectAfterMove(recorded, right ? 1 : -1);
  setFocus();
}

// Puts the selection back on the moved blocks by shifting each recorded index by delta. With 2, 3,
// 2, 3 recorded and a delta of 1, blocks 3 and 4 are selected, the anchor is 3, and focus and
// caret are 4.
void CAngleBlockListExView::ReselectAfterMove(const CDynArray<std::int32_t>& recorded, int delta) {
  // Recorded as the view state keeps it: anchor, focus, then the selected indexes.
  for (int i = 0; i < GetBlockCount(); ++i) SetItemSelected(i, false);
  m_caret = m_anchor = m_focus = -1;
  bool any = false;
  // The selected indexes start at 2, after anchor and focus.
  for (std::uint32_t k = 2; k < recorded.GetCount(); ++k) {
    SetItemSelected(recorded[k] + delta, true);
    any = true;
  }
  if (any) {
    // Anchor and focus return only onto a block that is selected now; otherwise they stay at -1,
    // and the caret follows the focus.
    if (recorded.GetCount() > 0 && recorded[0] >= 0 && IsItemSelected(recorded[0] + delta))
      m_anchor = recorded[0] + delta;
    if (recorded.GetCount() > 1 && recorded[1] >= 0 && IsItemSelected(recorded[1] + delta))
      m_focus = recorded[1] + delta;
    m_caret = m_focus;
  }
  // Sent once at the end, so listeners find selection, anchor and focus already in agreement.
  NotifySelection(kNotifyChanged, m_focus, 0, 0);
  update();
}

const CAngleBlock* CAngleBlockListExView::PickReplacement(std::uint8_t mode) {
  return CDataPoolView::PickBlock(mode, this);
}
