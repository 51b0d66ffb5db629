// The cell view's edits of the shown cell and its block (the picture's pop-up over no button), and
// the exports of the current frame and of the menu's buttons as bitmaps.
#include <QMenu>

#include <algorithm>
#include <cstring>
#include <vector>

#include "DVD/node/CommandDomain.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/mediaviews/AngleBlockSelectDlg.h"
#include "DvdGui/mediaviews/BtnExpDlg.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/shell/InterfaceUtils.h"
#include "DvdGui/structure/ProhibitedOpsDlg.h"
#include "Shared/BmpFile.h"
#include "controls/FolderTabBar.h"
#include "controls/MessageBox.h"

namespace {

constexpr const char* kFrameFilter = "Bitmap files (*.bmp)|*.bmp|All Files (*.*)|*.*||";

}  // namespace

// Null when no cell is shown, when its parent is not an angle block, or when the block has two or
// more angles. A non-null result therefore also proves that m_cell is set, and callers use m_cell
// on the strength of it.
CAngleBlock* CCellView::GetSingleAngleBlock() const {
  auto* block = m_cell ? dynamic_cast<CAngleBlock*>(m_cell->GetParent()) : nullptr;
  return block && block->GetAngleCount() <= 1 ? block : nullptr;
}

// Edits of the cell's or block's video call this before they open their change, so stepping,
// player and stream have let go of the cell first. Callers take the VOBU number, the view state or
// the path beforehand.
void CCellView::ReleaseCell() {
  StopStepping();
  ClosePlayer();
  m_stream.Open(nullptr, false);
}

void CCellView::FillContextMenu(QMenu* menu) {
  auto* block = m_cell ? dynamic_cast<CAngleBlock*>(m_cell->GetParent()) : nullptr;
  const bool editable = IsCellEditable();
  const bool single = GetSingleAngleBlock() != nullptr;
  // Keeps the low 16 bits, so a position of -1 would reach the tests below as 65535. The edit
  // handlers mask the same way.
  const int vobu = GetCurrentVobu() & 0xFFFF;
  // The lock covers just this one test and is released when the lambda returns, so the menu is
  // built without holding it.
  const bool frame = [this] {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_currentFrame.IsValid();
  }();
  const bool stock = m_cell && m_cell->IsStock();
  const bool still = m_cell && m_cell->GetStillSource() != nullptr;
  const bool titleCell = m_cell && (m_cell->GetCommandDomain() & DOMAIN_TT) != 0;
  const bool restorable = block && block->CanRestore();
  const CButtonSet* set = GetCurrentButtonSet();
  const bool hasButtons = set && set->GetButtonCount() > 0;
  AddMenuItem(menu, kHideBlockId, "&Hide block", "", block && editable, false);
  AddMenuSeparator(menu);
  // The item names and the tests cross over: "Cut to here" asks CanSplitAt, "Split here" asks
  // CanCutAt. OnCutToHere and OnSplitHere pair them the same way, so change both places together.
  // Testing single first guarantees a cell for the call after it.
  AddMenuItem(menu, kCutToHereId, "Cut &to here", "", single && m_cell->CanSplitAt(vobu) && editable, false);
  AddMenuItem(menu, kCutFromHereId, "Cut &from here", "", single && m_cell->CanCutAfter(vobu) && editable, false);
  AddMenuItem(menu, kSplitHereId, "&Split here", "", titleCell && single && m_cell->CanCutAt(vobu) && editable, false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, kRestoreBlockId, "Rest&ore block", "", restorable && editable, false);
  AddMenuItem(menu, kShowOriginalId, "&Show original...", "", restorable, false);
  AddMenuSeparator(menu);
  // A cell that already has a still source is not converted again, but the next item still lets
  // its picture be replaced.
  AddMenuItem(menu, kConvertToStillId, "Convert to &still", "", frame && single && !stock && !still && editable, false);
  AddMenuItem(menu, kReplaceWithStillId, "Replace with &still...", "", frame && single && !stock && editable,
              false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, kExportFrameId, "&Export frame...", "", frame, false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, kImportButtonsId, "&Import buttons...", "", editable, false);
  AddMenuItem(menu, kExportButtonsId, "&Export buttons...", "", true, false);
  AddMenuItem(menu, kAddButtonId, "&Add button", "", editable, false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, kEditColorSchemesId, "Edit &color schemes...", "", hasButtons && editable, false);
  AddMenuItem(menu, kEditButtonSetAttributesId, "Edit button set &attributes...", "", hasButtons && editable, false);
  AddMenuItem(menu, kSetProhibitedOperationsId, "&Set prohibited operations...", "", editable, false);
}

void CCellView::ShowContextMenu(const QPoint& screenPoint) {
  if (m_previewOnly || !m_cell || !m_tabs || m_tabs->GetCurSel() < 0) return;
  PausePreview();
  // Without a parent: the window may go while the menu runs its loop.
  QMenu menu;
  FillContextMenu(&menu);
  // exec runs an event loop of its own, in which the view can be destroyed; the guarded pointer
  // then turns null and the command is dropped. Dismissing the menu gives a null action.
  const QPointer<CCellView> alive(this);
  QAction* chosen = menu.exec(screenPoint);
  if (chosen && alive) OnCommand(GetMenuCommandId(chosen));
}

// Also takes ids that FillContextMenu does not add, such as those for a button's command; an
// unknown id does nothing. The edits below check their own conditions and do not rely on the menu
// having disabled an item.
void CCellView::OnCommand(int id) {
  switch (id) {
    case kImportButtonsId: OnImportButtons(); break;
    case kExportButtonsId: OnExportButtons(); break;
    case kExportFrameId: OnExportFrame(); break;
    case kAddButtonId: OnAddButton(); break;
    case kEditColorSchemesId: OnEditColorSchemes(); break;
    case kEditButtonId: OnEditButton(); break;
    case kDeleteButtonId: OnDeleteButton(); break;
    case kHideButtonId: OnHideButton(); break;
    case kCutFromHereId: OnCutFromHere(); break;
    case kCutToHereId: OnCutToHere(); break;
    case kHideBlockId: OnHideBlock(); break;
    case kRestoreBlockId: OnRestoreBlock(); break;
    case kShowOriginalId: OnShowOriginal(); break;
    case kCopyButtonCommandId: OnCopyButtonCommand(); break;
    case kPasteButtonCommandId: OnPasteButtonCommand(); break;
    case kSplitHereId: OnSplitHere(); break;
    case kSetProhibitedOperationsId: OnSetProhibitedOperations(); break;
    case kOpenDestinationId: OnOpenDestination(); break;
    case kOpenDestinationInNewWindowId: OnOpenDestinationInNewWindow(); break;
    case kConvertToStillId: OnConvertToStill(); break;
    case kReplaceWithStillId: OnReplaceWithStill(); break;
    case kBypassMenuId: OnBypassMenu(); break;
    case kEditButtonSetAttributesId: OnEditButtonSetAttributes(); break;
    case kEditButtonCommandId: OnEditButtonCommand(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------------
// Edits of the block

void CCellView::OnHideBlock() {
  auto* block = m_cell ? dynamic_cast<CAngleBlock*>(m_cell->GetParent()) : nullptr;
  if (!block || !IsCellEditable() || !block->CanHide()) return;
  ReleaseCell();
  {
    // The inner scope destroys the change object before the view shows the block again, so the
    // display starts after the edit is complete. The edits below that use a scope like this do it
    // for the same order.
    CScopedChange change(block, "hide block");
    block->Hide();
  }
  ShowBlockCellAfterEdit(block, 0);
}

void CCellView::OnRestoreBlock() {
  auto* block = m_cell ? dynamic_cast<CAngleBlock*>(m_cell->GetParent()) : nullptr;
  if (!block || !IsCellEditable() || !block->CanRestore()) return;
  ReleaseCell();
  {
    CScopedChange change(block, "restore block");
    block->Restore();
  }
  ShowBlockCellAfterEdit(block, 0);
}

void CCellView::OnSplitHere() {
  CAngleBlock* block = GetSingleAngleBlock();
  const int vobu = GetCurrentVobu() & 0xFFFF;
  if (!block || !IsCellEditable() || !(m_cell->GetCommandDomain() & DOMAIN_TT) || !m_cell->CanCutAt(vobu)) return;
  // This change is opened on the owner of the domain, not on the block or cell. Without an owner
  // or root the method leaves before the cell is released.
  CDvdNode* owner = m_cell->GetDomainOwner();
  CDvdRootBase* root = m_cell->GetRoot();
  if (!owner || !root) return;
  const std::string place = m_cell->GetPath();
  ReleaseCell();
  // BeginChange and EndChange bracket the split by hand, so no return may come between them.
  root->BeginChange(owner, "cut cell", place);
  block->SplitAt(vobu);
  root->EndChange(owner);
  ShowBlockCellAfterEdit(block, 0);
}

// ---------------------------------------------------------------------------------------------------
// Edits of the cell

void CCellView::OnCutToHere() {
  const int vobu = GetCurrentVobu() & 0xFFFF;
  CAngleBlock* block = GetSingleAngleBlock();
  if (!block || !IsCellEditable() || !m_cell->CanSplitAt(vobu)) return;
  CVobCell* cell = m_cell;
  ReleaseCell();
  {
    CScopedChange change(cell, "cut to here");
    cell->DropVobusBefore(vobu);
  }
  ShowBlockCellAfterEdit(block, 0);
  // With the VOBUs before the cut gone, the one that was shown is now the first: after a cut at 5,
  // the old VOBU 5 is number 0.
  SeekVobu(0);
}

void CCellView::OnCutFromHere() {
  const int vobu = GetCurrentVobu() & 0xFFFF;
  CAngleBlock* block = GetSingleAngleBlock();
  if (!block || !IsCellEditable() || !m_cell->CanCutAfter(vobu)) return;
  CVobCell* cell = m_cell;
  ReleaseCell();
  {
    CScopedChange change(cell, "cut from here");
    cell->CutAfterVobu(vobu);
  }
  // Cutting off the end leaves the numbers up to the cut as they were, so the view returns to the
  // same VOBU.
  ShowBlockCellAfterEdit(block, vobu);
}

void CCellView::OnReplaceWithStill() {
  CAngleBlock* block = GetSingleAngleBlock();
  if (!block || !IsCellEditable() || m_cell->IsStock()) return;
  // The cell's own elapsed time tells its standard, and the flag makes the picker refuse blocks of
  // the other one.
  const std::uint8_t standard =
      m_cell->GetFirstPci().GetCellElapsedTime().IsPal() ? CDataPoolView::kPal : CDataPoolView::kNtsc;
  // The picker previews through the same player: the shown cell lets go of it meanwhile.
  CVobCell* cell = m_cell;
  const CCellViewState shown = GetViewState();
  ReleaseCell();
  CVobCell* source = nullptr;
  int vobu = 0;
  {
    // A frame may come from one angle of an interleaved block.
    CDataPoolView picker("Select frame", standard | CDataPoolView::kInterleaved, this);
    if (picker.DoModal() == CPopupDialogWnd::kOk && picker.GetSelectedBlock()) {
      const CBlockViewState& kept = picker.GetKeptState().block;
      source = picker.GetSelectedBlock()->GetCell(kept.angle);
      vobu = kept.cell.vobu;
    }
  }
  // Covers Cancel, an angle without a cell and a cell without VOBUs. The last test also keeps the
  // clamp below valid, whose upper bound is the count less one.
  if (!source || source->GetVobuCount() == 0) {
    SetCell(cell, &shown);
    setFocus();
    return;
  }
  {
    CScopedChange change(cell, "replace with still frame");
    // With 12 VOBUs in the source, 15 becomes 11 and -1 becomes 0.
    cell->ReplaceWithStill(*source, std::clamp(vobu, 0, static_cast<int>(source->GetVobuCount()) - 1));
  }
  ShowBlockCellAfterEdit(block, 0);
  setFocus();
}

void CCellView::OnSetProhibitedOperations() {
  if (!m_cell || !IsCellEditable()) return;
  CVobCell* cell = m_cell;
  std::uint32_t word = cell->GetUserOperations();
  const QPointer<CCellView> alive(this);
  // EditWord changes word in place while a modal dialog runs, during which the view can go or move
  // to another cell; the result is then dropped. The alive test must stand before m_cell, because
  // a destroyed view has no members to read.
  if (!CProhibitedOpsDlg::EditWord(word, this) || !alive || m_cell != cell) return;
  // The same mask again is no edit: no undo step, the cell stays unmodified.
  if (word == cell->GetUserOperations()) return;
  CScopedChange change(cell, "Set PUOPs");
  cell->SetUserOperations(word);
  cell->SetModified();
}

void CCellView::OnShowOriginal() {
  auto* block = m_cell ? dynamic_cast<CAngleBlock*>(m_cell->GetParent()) : nullptr;
  if (!block || !block->CanRestore() || block->GetAngleCount() != 1 || !block->GetOriginal(0)) return;
  CVobCell* cell = m_cell;
  const CCellViewState shown = GetViewState();
  ReleaseCell();
  {
    // A copy of the kept cell in a block of its own that no list holds; nothing in the model changes.
    CAngleBlock original(new CVobCell(*block->GetOriginal(0), nullptr), nullptr, block->GetList());
    // The dialog expects a list of blocks, so the single copy is wrapped in one. The copy is
    // declared before list and dialog and is therefore destroyed after them.
    CDynArray<CAngleBlock*> blocks;
    blocks.Add(&original);
    CAngleBlockSelectDlg dialog(blocks, this, "Original Preview");
    dialog.DoModal();
  }
  SetCell(cell, &shown);
}

void CCellView::OnConvertToStill() {
  const int vobu = GetCurrentVobu() & 0xFFFF;
  CAngleBlock* block = GetSingleAngleBlock();
  if (!block || !IsCellEditable() || m_cell->IsStock() || m_cell->GetStillSource()) return;
  CVobCell* cell = m_cell;
  ReleaseCell();
  {
    CScopedChange change(cell, "convert to still");
    // The cell is both target and source: its own VOBU at the shown position supplies the still.
    cell->ReplaceWithStill(*cell, vobu);
  }
  ShowBlockCellAfterEdit(block, 0);
  SeekVobu(0);
}

// ---------------------------------------------------------------------------------------------------
// Exports

bool CCellView::ExportFrame(const std::string& path) const {
  CImageBuffer frame;
  if (!CopyCurrentFrame(frame)) return false;
  CImageBuffer rgb;
  rgb.SetFormat(frame.GetWidth(), frame.GetHeight(), kFormatRgb32, kFrameProgressive);
  rgb.ConvertFrom(frame);
  if (!rgb.IsValid()) return false;
  // RGB32 rows are bottom-up with blue first: the bits of a 32-bit bitmap as they are.
  std::uint8_t header[kBmpInfoHeaderSize];
  MakeBmpInfoHeader(rgb.GetWidth(), rgb.GetHeight(), 32, header);
  // At 32 bits a pixel takes 4 bytes and rows need no padding: 720 pixels give 2880 bytes, and 576
  // such rows 1,658,880.
  const std::size_t row = BmpRowSize(rgb.GetWidth(), 32);
  std::vector<std::uint8_t> bits(row * rgb.GetHeight());
  // Copied row by row because the buffer's stride may be larger than a bitmap row; the extra bytes
  // are left behind.
  for (std::uint32_t y = 0; y < rgb.GetHeight(); ++y)
    std::memcpy(bits.data() + row * y, rgb.GetData() + std::size_t(rgb.GetStride()) * y, row);
  // The file is written whole beside the target and then renamed over it: a failure leaves none.
  return SaveDibAsBmp(header, bits.data(), bits.size(), path, nullptr);
}

void CCellView::OnExportFrame() {
  if (!m_cell) return;
  const std::string path = PromptFileName(this, "Export frame", kFrameFilter, "bmp", false);
  if (path.empty()) return;
  if (!ExportFrame(path)) CMessageBox::Show("Error exporting frame");
}

void CCellView::ExportButtonBitmap(const std::string& path) {
  CButtonSet* set = GetCurrentButtonSet();
  if (!set) return;
  // A negative display group is passed on as group 0.
  CBtnExpDlg dialog(path, std::max(0, m_displayGroup), set->GetButtons(), GetButtonPictureSize().width(),
                    GetButtonPictureSize().height(), this);
  dialog.exec();
}
