#pragma once
// The edits of one cell of an angle block as the cell view offers them: each is one undo step of the
// cell named as the history shows it, begun and ended by a scoped change (also when the edit throws).
// An edit whose rule does not hold, or whose disc is not editable (a debug run), changes nothing,
// makes no step and answers false.
#include <cstdint>
#include <string>

class CMessageSink;
class CVobCell;

// Whether the cell may be cut short (a cut, or a still that keeps one of its button sets): not when
// it is one angle of a block of several, whose angles lie interleaved on disc and lead to each
// other's VOBUs, so that the others would lead into what the cut takes away. why (when given) gets
// the reason when not.
bool CanCutCell(const CVobCell& cell, std::string* why = nullptr);
// "cut to here": the VOBUs before the given one leave the cell. Refused, with the reason to notes,
// where CanCutCell says no.
bool CutCellBefore(CVobCell& cell, int vobu, CMessageSink* notes = nullptr);
// "cut from here": the VOBUs after the given one leave the cell. Refused as "cut to here" is.
bool CutCellAfter(CVobCell& cell, int vobu, CMessageSink* notes = nullptr);
// "replace with still frame": the cell becomes a still of one VOBU of another cell (clamped to the
// source's VOBUs); refused for stock material and an empty source, and with the reason to notes
// where the still would cut the cell short and CanCutCell says no.
bool ReplaceCellWithStill(CVobCell& cell, const CVobCell& source, int vobu, CMessageSink* notes = nullptr);
// "convert to still": the cell becomes a still of its own VOBU; refused for stock material and a
// cell that is a still already, and as "replace with still frame" is.
bool ConvertCellToStill(CVobCell& cell, int vobu, CMessageSink* notes = nullptr);
// "Set PUOPs": the cell's prohibited user operations. The same word again is no edit.
bool SetCellProhibitedOperations(CVobCell& cell, std::uint32_t word);
