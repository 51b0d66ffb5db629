#pragma once
// The edits of one cell of an angle block as the cell view offers them: each is one undo step of the
// cell named as the history shows it, begun and ended by a scoped change (also when the edit throws).
// An edit whose rule does not hold, or whose disc is not editable (a debug run), changes nothing,
// makes no step and answers false.
#include <cstdint>

class CVobCell;

// "cut to here": the VOBUs before the given one leave the cell.
bool CutCellBefore(CVobCell& cell, int vobu);
// "cut from here": the VOBUs after the given one leave the cell.
bool CutCellAfter(CVobCell& cell, int vobu);
// "replace with still frame": the cell becomes a still of one VOBU of another cell (clamped to the
// source's VOBUs); refused for stock material and an empty source.
bool ReplaceCellWithStill(CVobCell& cell, const CVobCell& source, int vobu);
// "convert to still": the cell becomes a still of its own VOBU; refused for stock material and a
// cell that is a still already.
bool ConvertCellToStill(CVobCell& cell, int vobu);
// "Set PUOPs": the cell's prohibited user operations. The same word again is no edit.
bool SetCellProhibitedOperations(CVobCell& cell, std::uint32_t word);
