#pragma once
// The edits of angle blocks as the views offer them: each is one undo step, named as the history
// shows it, begun and ended by a scoped change (also when the edit throws). An operation whose
// rule does not hold, or whose disc is not editable (a debug run), changes nothing, makes no step and
// answers false.
//
// A strip is the blocks a view shows in order (those a PGC plays, or every block of a domain); a
// block may appear in it more than once. An edit that would give its domain more than
// kMaxBlocksInDomain blocks, or a PGC more than kMaxPgcCells cells, is refused before it changes
// anything, with the reason told to notes (when given).
#include <cstdint>
#include <string>

#include "Shared/DynArray.h"

class CAngleBlock;
class CAngleBlockList;
class CMessageSink;
struct CCommandBytes;
class CVobCell;

// The blocks an edit adds itself (own) and the private copies made when the chosen blocks of several
// angles come to play one (hide, keep one angle, replace or paste with one angle, split): blocks whose
// buttons name the cells that move, counted by CAngleBlock::CountOneAngleCopies. Every such edit
// asks this before it begins; the reason goes to why.
bool OneAngleCopiesFit(const CDynArray<CAngleBlock*>& blocks, std::uint64_t own, std::string* why = nullptr);
// "hide block": the block plays blank stock material of its video standard.
bool HideBlock(CAngleBlock& block, CMessageSink* notes = nullptr);
// "restore block": the block plays its original material again.
bool RestoreBlock(CAngleBlock& block);
// "replace block": the block plays copies of the picked block's cells, and its list takes the
// picked material's streams unless a block carries its own.
bool ReplaceBlock(CAngleBlock& block, const CAngleBlock& picked, CMessageSink* notes = nullptr);
// "hide blocks before" / "hide blocks after": every block the strip shows before (after) the one at
// index is hidden, one step of their domain placed at the block at index.
bool HideBlocksBefore(const CDynArray<CAngleBlock*>& strip, std::uint32_t index, CMessageSink* notes = nullptr);
bool HideBlocksAfter(const CDynArray<CAngleBlock*>& strip, std::uint32_t index, CMessageSink* notes = nullptr);

// The selection edits of a block list ("hide block(s)", "restore block(s)", "convert selected
// block(s) to still", "split block(s)"), one step of the list the first block belongs to. Blocks
// the rule does not fit are left alone.
bool HideBlocks(const CDynArray<CAngleBlock*>& blocks, CMessageSink* notes = nullptr);
bool RestoreBlocks(const CDynArray<CAngleBlock*>& blocks);
// A block of one angle whose cell is not a still made from another can become a still.
bool CanConvertBlockToStill(const CAngleBlock& block);
bool ConvertBlocksToStill(const CDynArray<CAngleBlock*>& blocks);
// The cell's first VOBU links angles without seams or uses seamless angle information.
bool IsMultiAngleCell(const CVobCell& cell);
// Two or more angles whose first cell links no angles: the units of one stream cut apart, which a
// split makes blocks of their own.
bool IsInterleavedNotMultiAngle(const CAngleBlock& block);
// "split block(s)": every chosen block IsInterleavedNotMultiAngle calls so becomes one block per
// angle. Refused when the further blocks, and the private copies the renumbering of the cells makes,
// do not fit the domain.
bool CanSplitBlocks(const CDynArray<CAngleBlock*>& blocks, std::string* why = nullptr);
bool SplitBlocks(const CDynArray<CAngleBlock*>& blocks, CMessageSink* notes = nullptr);
// "paste block(s)": the targets play copies of the copied blocks, one by one in order (as many of
// each), and the list takes the copied stream set.
bool PasteBlocks(const CDynArray<CAngleBlock*>& targets, const CAngleBlockList& copied, CMessageSink* notes = nullptr);
// "move block(s) left" / "move block(s) right": each selected block (in strip order) changes place
// with its neighbour in its list; a block at the list's end stays.
bool MoveBlocks(const CDynArray<CAngleBlock*>& selected, bool right);

// "cut cell": the title block of the shown cell is cut in two before the VOBU (the PGCs that play it
// play both parts); a step of the domain placed at the cell. Refused for a block of several angles
// (CAngleBlock::CanCutAt), and when the second parts do not fit: each PGC that plays the block gets
// a cell more per PGC block that plays it, and the domain the blocks CAngleBlock::CountBlocksACutAdds
// counts (the parts cut off, and the private copies the renumbering of the cells makes, of this
// block and of others whose buttons name the cells).
bool CanCutBlock(CAngleBlock& block, int vobu, std::string* why = nullptr);
bool CutBlockAt(CAngleBlock& block, const CVobCell& shown, int vobu, CMessageSink* notes = nullptr);
// "bypass menu": the PGC blocks that play the block take the button's command as their cell
// command and the block is hidden; a step of the domain placed at the shown cell. Refused, with the
// reason to notes, when the cell commands do not fit their PGCs or the private copies that hiding a
// block of several cells makes (OneAngleCopiesFit) do not fit the domain.
bool BypassMenu(CAngleBlock& block, const CVobCell& shown, const CCommandBytes& command, std::uint16_t button,
                CMessageSink* notes = nullptr);
