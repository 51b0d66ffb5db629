// The cell edits of the cell view as undo steps (CellOperations.h).
#include "DVD/edit/CellOperations.h"

#include <algorithm>

#include "DVD/edit/Refusal.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "Shared/StringHelpers.h"

bool CanCutCell(const CVobCell& cell, std::string* why) {
  const CAngleBlock* block = cell.GetAngleBlock();
  // A cell outside a block, or the only angle of its block, has no neighbouring angle that could
  // lead into the VOBUs a cut removes.
  if (!block || block->GetAngleCount() <= 1) return true;
  if (why)
    *why = FormatText(
        "%s is one of %u angles interleaved on disc, which lead to each other's VOBUs; only the cell "
        "of a block of one angle is cut short. Nothing was changed.",
        cell.GetPath().c_str(), block->GetAngleCount());
  return false;
}

bool CutCellBefore(CVobCell& cell, int vobu, CMessageSink* notes) {
  // The refusals come before the scoped change is built, so a refused cut leaves no step in the
  // history. A VOBU that CanSplitAt rejects is refused without a note; only the angle rule gives a
  // reason.
  if (!cell.IsEditable() || !cell.CanSplitAt(vobu)) return false;
  if (std::string why; !CanCutCell(cell, &why)) return RefuseEdit(notes, why);
  CScopedChange change(&cell, "cut to here");
  cell.DropVobusBefore(vobu);
  return true;
}

bool CutCellAfter(CVobCell& cell, int vobu, CMessageSink* notes) {
  if (!cell.IsEditable() || !cell.CanCutAfter(vobu)) return false;
  if (std::string why; !CanCutCell(cell, &why)) return RefuseEdit(notes, why);
  CScopedChange change(&cell, "cut from here");
  cell.CutAfterVobu(vobu);
  return true;
}

bool ReplaceCellWithStill(CVobCell& cell, const CVobCell& source, int vobu, CMessageSink* notes) {
  if (!cell.IsEditable() || cell.IsStock() || source.GetVobuCount() == 0) return false;
  // The angle rule is asked only when the still would cut the cell short, so one angle of several
  // can be replaced as long as IsCutByStill is false.
  if (std::string why; cell.IsCutByStill() && !CanCutCell(cell, &why)) return RefuseEdit(notes, why);
  CScopedChange change(&cell, "replace with still frame");
  // With 10 VOBUs in the source, -3 becomes 0 and 25 becomes 9. An empty source has to be refused
  // first: its upper bound would be -1, below the lower one, which std::clamp does not allow.
  cell.ReplaceWithStill(source, std::clamp(vobu, 0, static_cast<int>(source.GetVobuCount()) - 1));
  return true;
}

bool ConvertCellToStill(CVobCell& cell, int vobu, CMessageSink* notes) {
  if (!cell.IsEditable() || cell.IsStock() || cell.GetStillSource()) return false;
  if (std::string why; cell.IsCutByStill() && !CanCutCell(cell, &why)) return RefuseEdit(notes, why);
  CScopedChange change(&cell, "convert to still");
  cell.ReplaceWithStill(cell, vobu);
  return true;
}

bool SetCellProhibitedOperations(CVobCell& cell, std::uint32_t word) {
  if (!cell.IsEditable() || word == cell.GetUserOperations()) return false;
  CScopedChange change(&cell, "Set PUOPs");
  cell.SetUserOperations(word);
  cell.SetModified();
  return true;
}
