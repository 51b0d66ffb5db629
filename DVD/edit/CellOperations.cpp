// The cell edits of the cell view as undo steps (CellOperations.h).
#include "DVD/edit/CellOperations.h"

#include <algorithm>

#include "DVD/node/ScopedChange.h"
#include "DVD/vob/VobCell.h"

bool CutCellBefore(CVobCell& cell, int vobu) {
  if (!cell.IsEditable() || !cell.CanSplitAt(vobu)) return false;
  CScopedChange change(&cell, "cut to here");
  cell.DropVobusBefore(vobu);
  return true;
}

bool CutCellAfter(CVobCell& cell, int vobu) {
  if (!cell.IsEditable() || !cell.CanCutAfter(vobu)) return false;
  CScopedChange change(&cell, "cut from here");
  cell.CutAfterVobu(vobu);
  return true;
}

bool ReplaceCellWithStill(CVobCell& cell, const CVobCell& source, int vobu) {
  if (!cell.IsEditable() || cell.IsStock() || source.GetVobuCount() == 0) return false;
  CScopedChange change(&cell, "replace with still frame");
  cell.ReplaceWithStill(source, std::clamp(vobu, 0, static_cast<int>(source.GetVobuCount()) - 1));
  return true;
}

bool ConvertCellToStill(CVobCell& cell, int vobu) {
  if (!cell.IsEditable() || cell.IsStock() || cell.GetStillSource()) return false;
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
