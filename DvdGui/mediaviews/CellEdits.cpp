// The cell view's edits of the shown cell and its block (the picture's pop-up over no button), and
// the export of the current frame as a bitmap.
#include "DvdGui/mediaviews/CellEdits.h"

#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <vector>

#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/CellOperations.h"
#include "DVD/node/CommandDomain.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DvdGui/common/EditNotes.h"
#include "DvdGui/common/FileNamePrompt.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/ProhibitedOpsDlg.h"
#include "DvdGui/mediaviews/AngleBlockSelectDlg.h"
#include "DvdGui/mediaviews/CellButtonOverlay.h"
#include "DvdGui/mediaviews/CellPlayback.h"
#include "DvdGui/mediaviews/CellView.h"
#include "DvdGui/mediaviews/DataPoolView.h"
#include "Shared/BmpFile.h"
#include "controls/FolderTabBar.h"
#include "controls/MessageBox.h"

namespace {

// Fills and runs the pop-up menu of the shown cell and carries out its edits. Each handler tests
// the conditions again, then the edits that change the cell's content first make the playback let
// go of the cell, then change the model, and finally have the view show the block again. Handlers
// that open a dialog on the shared player save the view state before the release and use it to put
// the cell back. ExportFrame works on a copy of the current frame and leaves the model alone.
constexpr const char* kFrameFilter = "Bitmap files (*.bmp)|*.bmp|All Files (*.*)|*.*||";

}  // namespace

CAngleBlock* CCellEdits::GetBlock() const {
  const CVobCell* cell = m_view.GetCell();
  return cell ? cell->GetAngleBlock() : nullptr;
}

CAngleBlock* CCellEdits::GetSingleAngleBlock() const {
  CAngleBlock* block = GetBlock();
  // An interleaved block with several angles is refused, which rules out splitting and both still
  // commands for it.
  return block && block->GetAngleCount() <= 1 ? block : nullptr;
}

void CCellEdits::FillContextMenu(QMenu* menu) {
  const CVobCell* cell = m_view.GetCell();
  const CAngleBlock* block = GetBlock();
  const bool editable = m_view.IsCellEditable();
  const bool single = GetSingleAngleBlock() != nullptr;
  // A block implies a cell, since GetBlock returns null without one; that is why the cell can be
  // used here and below without a test of its own.
  const bool cuttable = block && CanCutCell(*cell);
  // The handlers cut the position to its low 16 bits in the same way, so a menu entry and its
  // command test the same VOBU.
  const int vobu = m_view.GetCurrentVobu() & 0xFFFF;
  const bool frame = m_view.Playback().HasFrame();
  const bool stock = cell && cell->IsStock();
  const bool still = cell && cell->GetStillSource() != nullptr;
  const bool titleCell = cell && (cell->GetCommandDomain() & DOMAIN_TT) != 0;
  const bool restorable = block && block->CanRestore();
  const CButtonSet* set = m_view.Overlay().GetCurrentButtonSet();
  const bool hasButtons = set && set->GetButtonCount() > 0;
  AddMenuItem(menu, CCellView::kHideBlockId, "&Hide block", "", block && editable, false);
  AddMenuSeparator(menu);
  // "Cut to here" depends on CanSplitAt and "Split here" on CanCutAt. OnCutToHere and OnSplitHere
  // use the same pairing, and a change to one side must be made on the other.
  AddMenuItem(menu, CCellView::kCutToHereId, "Cut &to here", "", cuttable && cell->CanSplitAt(vobu) && editable, false);
  AddMenuItem(menu, CCellView::kCutFromHereId, "Cut &from here", "", cuttable && cell->CanCutAfter(vobu) && editable,
              false);
  AddMenuItem(menu, CCellView::kSplitHereId, "&Split here", "",
              titleCell && single && cell->CanCutAt(vobu) && editable, false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, CCellView::kRestoreBlockId, "Rest&ore block", "", restorable && editable, false);
  // Does not ask for an editable cell, since showing the original changes nothing.
  AddMenuItem(menu, CCellView::kShowOriginalId, "&Show original...", "", restorable, false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, CCellView::kConvertToStillId, "Convert to &still", "",
              frame && single && !stock && !still && editable, false);
  // Unlike the conversion above, this is also offered for a cell that is a still already.
  AddMenuItem(menu, CCellView::kReplaceWithStillId, "Replace with &still...", "", frame && single && !stock && editable,
              false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, CCellView::kExportFrameId, "&Export frame...", "", frame, false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, CCellView::kImportButtonsId, "&Import buttons...", "", editable, false);
  AddMenuItem(menu, CCellView::kExportButtonsId, "&Export buttons...", "", true, false);
  // A cell without any button set can take a button; an existing set must have room for one more.
  AddMenuItem(menu, CCellView::kAddButtonId, "&Add button", "", editable && (!set || set->CanAddButton()), false);
  AddMenuSeparator(menu);
  AddMenuItem(menu, CCellView::kEditColorSchemesId, "Edit &color schemes...", "", hasButtons && editable, false);
  AddMenuItem(menu, CCellView::kEditButtonSetAttributesId, "Edit button set &attributes...", "",
              hasButtons && editable, false);
  AddMenuItem(menu, CCellView::kSetProhibitedOperationsId, "&Set prohibited operations...", "", editable, false);
}

void CCellEdits::ShowContextMenu(const QPoint& screenPoint) {
  const CFolderTabBar* tabs = m_view.GetTabBar();
  if (m_view.IsPreviewOnly() || !m_view.GetCell() || !tabs || tabs->GetCurSel() < 0) return;
  // Comes before the menu's loop, during which the preview would otherwise play on and move the
  // VOBU away from the one the entries were enabled for.
  m_view.PausePreview();
  // Without a parent: the window may go while the menu runs its loop.
  QMenu menu;
  FillContextMenu(&menu);
  // Turns null if the view is destroyed while the menu is open. The test comes before the first
  // use of m_view after exec.
  const QPointer<CCellView> alive(&m_view);
  QAction* chosen = menu.exec(screenPoint);
  if (chosen && alive) m_view.OnCommand(GetMenuCommandId(chosen));
}

bool CCellEdits::OnCommand(int id) {
  switch (id) {
    case CCellView::kExportFrameId: OnExportFrame(); return true;
    case CCellView::kCutFromHereId: OnCutFromHere(); return true;
    case CCellView::kCutToHereId: OnCutToHere(); return true;
    case CCellView::kHideBlockId: OnHideBlock(); return true;
    case CCellView::kRestoreBlockId: OnRestoreBlock(); return true;
    case CCellView::kShowOriginalId: OnShowOriginal(); return true;
    case CCellView::kSplitHereId: OnSplitHere(); return true;
    case CCellView::kSetProhibitedOperationsId: OnSetProhibitedOperations(); return true;
    case CCellView::kConvertToStillId: OnConvertToStill(); return true;
    case CCellView::kReplaceWithStillId: OnReplaceWithStill(); return true;
    // The menu's button and colour scheme entries end up here too; false tells the caller that
    // nothing was done.
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------------
// Edits of the block

void CCellEdits::OnHideBlock() {
  CAngleBlock* block = GetBlock();
  // The handlers are public and can be called without the menu, so they do not rely on its enabled
  // entries.
  if (!block || !m_view.IsCellEditable() || !block->CanHide()) return;
  // The player reads the cell through the playback's stream, so both are closed before the model
  // changes under them.
  m_view.Playback().ReleaseCell();
  {
    // The braces end the notes' life before the view shows the block again.
    CEditNotes notes("hide block");
    HideBlock(*block, &notes);
  }
  m_view.ShowBlockCellAfterEdit(block, 0);
}

void CCellEdits::OnRestoreBlock() {
  CAngleBlock* block = GetBlock();
  if (!block || !m_view.IsCellEditable() || !block->CanRestore()) return;
  m_view.Playback().ReleaseCell();
  // Works on the whole block, with no limit on the number of angles.
  RestoreBlock(*block);
  m_view.ShowBlockCellAfterEdit(block, 0);
}

void CCellEdits::OnSplitHere() {
  CVobCell* cell = m_view.GetCell();
  CAngleBlock* block = GetSingleAngleBlock();
  const int vobu = m_view.GetCurrentVobu() & 0xFFFF;
  // Just cells whose command domain has the title bit can be split. The cell needs no null test,
  // as a block was found through it.
  if (!block || !m_view.IsCellEditable() || !(cell->GetCommandDomain() & DOMAIN_TT) || !cell->CanCutAt(vobu)) return;
  if (!cell->GetDomainOwner()) return;
  m_view.Playback().ReleaseCell();
  CEditNotes notes("cut cell");
  CutBlockAt(*block, *cell, vobu, &notes);
  m_view.ShowBlockCellAfterEdit(block, 0);
}

// ---------------------------------------------------------------------------------------------------
// Edits of the cell

void CCellEdits::OnCutToHere() {
  CVobCell* cell = m_view.GetCell();
  const int vobu = m_view.GetCurrentVobu() & 0xFFFF;
  CAngleBlock* block = GetBlock();
  if (!block || !CanCutCell(*cell) || !m_view.IsCellEditable() || !cell->CanSplitAt(vobu)) return;
  m_view.Playback().ReleaseCell();
  CutCellBefore(*cell, vobu);
  m_view.ShowBlockCellAfterEdit(block, 0);
  // VOBUs removed at the front shift the numbers of those that remain, so the old position would
  // name a different picture. The view starts again at 0.
  m_view.SeekVobu(0);
}

void CCellEdits::OnCutFromHere() {
  CVobCell* cell = m_view.GetCell();
  const int vobu = m_view.GetCurrentVobu() & 0xFFFF;
  CAngleBlock* block = GetBlock();
  if (!block || !CanCutCell(*cell) || !m_view.IsCellEditable() || !cell->CanCutAfter(vobu)) return;
  m_view.Playback().ReleaseCell();
  CutCellAfter(*cell, vobu);
  // A cut behind the current VOBU leaves the numbers up to it unchanged, so the view can stay
  // where it was.
  m_view.ShowBlockCellAfterEdit(block, vobu);
}

void CCellEdits::OnReplaceWithStill() {
  CVobCell* cell = m_view.GetCell();
  CAngleBlock* block = GetSingleAngleBlock();
  if (!block || !m_view.IsCellEditable() || cell->IsStock()) return;
  // The picker is limited to blocks of the cell's own television standard, read from the frame
  // rate in the first PCI's elapsed time.
  const std::uint8_t standard =
      cell->GetFirstPci().GetCellElapsedTime().IsPal() ? CDataPoolView::kPal : CDataPoolView::kNtsc;
  // The picker previews through the same player: the shown cell lets go of it meanwhile.
  const CCellViewState shown = m_view.GetViewState();
  m_view.Playback().ReleaseCell();
  // Both are set inside the braces and used after them, once the picker is destroyed and no longer
  // uses the player.
  CVobCell* source = nullptr;
  int vobu = 0;
  {
    // A frame may come from one angle of an interleaved block.
    CDataPoolView picker("Select frame", standard | CDataPoolView::kInterleaved, &m_view);
    if (picker.DoModal() == CPopupDialogWnd::kOk && picker.GetSelectedBlock()) {
      const CBlockViewState& kept = picker.GetKeptState().block;
      // The angle chosen in the picker selects the cell within the block, and the VOBU is the
      // position the picker was left at.
      source = picker.GetSelectedBlock()->GetCell(kept.angle);
      vobu = kept.cell.vobu;
    }
  }
  // Covers a cancelled picker, no selected block and a source without any VOBU. The cell released
  // above comes back with its streams and position.
  if (!source || source->GetVobuCount() == 0) {
    m_view.SetCell(cell, &shown);
    m_view.setFocus();
    return;
  }
  ReplaceCellWithStill(*cell, *source, vobu);
  m_view.ShowBlockCellAfterEdit(block, 0);
  m_view.setFocus();
}

void CCellEdits::OnSetProhibitedOperations() {
  CVobCell* cell = m_view.GetCell();
  if (!cell || !m_view.IsCellEditable()) return;
  std::uint32_t word = cell->GetUserOperations();
  const QPointer<CCellView> alive(&m_view);
  // The dialog runs its own loop, in which the view can go away or get another cell. The order
  // matters: alive is tested before m_view is used, and the old cell's pointer is just compared,
  // not read.
  if (!CProhibitedOpsDlg::EditWord(word, &m_view) || !alive || m_view.GetCell() != cell) return;
  // The same mask again is no edit: no undo step, the cell stays unmodified.
  SetCellProhibitedOperations(*cell, word);
}

void CCellEdits::OnShowOriginal() {
  CVobCell* cell = m_view.GetCell();
  CAngleBlock* block = GetBlock();
  // Exactly one angle is needed here, because the preview shows the kept original of angle 0
  // alone.
  if (!block || !block->CanRestore() || block->GetAngleCount() != 1 || !block->GetOriginal(0)) return;
  const CCellViewState shown = m_view.GetViewState();
  m_view.Playback().ReleaseCell();
  {
    // A copy of the kept cell in a block of its own that no list holds; nothing in the model changes.
    CAngleBlock original(new CVobCell(*block->GetOriginal(0), nullptr), nullptr, block->GetList());
    // The list holds a pointer to the local block. Destruction runs backwards, so the dialog goes
    // first, then the list, then the block they refer to.
    CDynArray<CAngleBlock*> blocks;
    blocks.Add(&original);
    CAngleBlockSelectDlg dialog(blocks, &m_view, "Original Preview");
    dialog.DoModal();
  }
  // Placed after the braces, when the dialog has ended and the player is free again.
  m_view.SetCell(cell, &shown);
}

void CCellEdits::OnConvertToStill() {
  CVobCell* cell = m_view.GetCell();
  const int vobu = m_view.GetCurrentVobu() & 0xFFFF;
  CAngleBlock* block = GetSingleAngleBlock();
  if (!block || !m_view.IsCellEditable() || cell->IsStock() || cell->GetStillSource()) return;
  m_view.Playback().ReleaseCell();
  ConvertCellToStill(*cell, vobu);
  m_view.ShowBlockCellAfterEdit(block, 0);
  // The playback counts a still as a single VOBU, so 0 is its one valid position.
  m_view.SeekVobu(0);
}

// ---------------------------------------------------------------------------------------------------
// Exports

bool CCellEdits::ExportFrame(const std::string& path) const {
  CImageBuffer frame;
  // Works on a copy, so the player can go on replacing its frame during the conversion and the
  // writing.
  if (!m_view.CopyCurrentFrame(frame)) return false;
  CImageBuffer rgb;
  rgb.SetFormat(frame.GetWidth(), frame.GetHeight(), kFormatRgb32, kFrameProgressive);
  rgb.ConvertFrom(frame);
  if (!rgb.IsValid()) return false;
  // RGB32 rows are bottom-up with blue first: the bits of a 32-bit bitmap as they are.
  std::uint8_t header[kBmpInfoHeaderSize];
  MakeBmpInfoHeader(rgb.GetWidth(), rgb.GetHeight(), 32, header);
  // At 32 bits a row takes four bytes per pixel and needs no padding: 720 pixels make 2880 bytes,
  // and 576 rows 1,658,880.
  const std::size_t row = BmpRowSize(rgb.GetWidth(), 32);
  std::vector<std::uint8_t> bits(row * rgb.GetHeight());
  // Copied row by row, since the buffer's stride may be larger than a bitmap row.
  for (std::uint32_t y = 0; y < rgb.GetHeight(); ++y)
    std::memcpy(bits.data() + row * y, rgb.GetData() + std::size_t(rgb.GetStride()) * y, row);
  // The file is written whole beside the target and then renamed over it: a failure leaves none.
  return SaveDibAsBmp(header, bits.data(), bits.size(), path, nullptr);
}

void CCellEdits::OnExportFrame() {
  if (!m_view.GetCell()) return;
  const std::string path = PromptFileName(&m_view, "Export frame", kFrameFilter, "bmp", false);
  // Without a file name the export ends quietly; just a failed export shows a message.
  if (path.empty()) return;
  if (!ExportFrame(path)) CMessageBox::Show("Error exporting frame");
}
