#pragma once
// The edits of the blocks and programs a PGC plays, as the programs pane offers them: each is one
// undo step named as the history shows it, begun and ended by a scoped change (also when the edit
// throws). An edit that changes which angle blocks the domain holds is a step of the domain (the
// title set's or VMG's part) placed at the PGC or the block; one that only renumbers the PGC's
// programs is a step of the PGC. An edit whose rule does not hold, or whose disc is not editable (a
// debug run), changes nothing, makes no step and answers false (or -1).
//
// Blocks and programs are given by index (0-based) in the PGC. An edit that would give its domain
// more than kMaxBlocksInDomain blocks, or a PGC more than kMaxPgcCells cells, is refused before it
// changes anything, with the reason told to notes (when given). The blocks counted include the
// private copies the renumbering of cells makes of shared blocks whose buttons name them.
#include <cstdint>
#include <string>
#include <vector>

class CAngleBlock;
class CMessageSink;
class CPgc;

// Whether each chosen block can play a private copy of its material (hide, replace): the copies fit
// the domain, counting the blocks no PGC plays any more as gone. why (when given) gets the reason.
bool CanCopyPgcBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, std::string* why = nullptr);
// "hide selected block(s)" (placed at the PGC), "hide blocks before" / "hide blocks after" (placed
// at the block they are counted from): each block plays a private blank copy of its material; the
// domain drops blocks no PGC plays any more.
bool HidePgcBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* notes = nullptr);
bool HidePgcBlocksBefore(CPgc& pgc, std::uint32_t block, CMessageSink* notes = nullptr);
bool HidePgcBlocksAfter(CPgc& pgc, std::uint32_t block, CMessageSink* notes = nullptr);
// "restore selected blocks": the angle blocks the chosen PGC blocks play get their original
// material back (each once, also when several PGC blocks play it).
bool RestorePgcBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks);
// "replace block": the PGC block plays a private copy of the picked block's material.
bool ReplacePgcBlock(CPgc& pgc, std::uint32_t block, const CAngleBlock& picked, CMessageSink* notes = nullptr);
// "substitute block": the PGC block plays another block of the domain, shared with whoever plays it.
bool SubstitutePgcBlock(CPgc& pgc, std::uint32_t block, CAngleBlock& chosen);
// "insert block": a new blank block before the given one. Its index, -1 when refused (where
// CPgc::CanInsertBlankBlock says no).
int InsertPgcBlock(CPgc& pgc, std::uint32_t before, CMessageSink* notes = nullptr);
// "add cell": a new blank block after the last. Its index, -1 when refused.
int AddPgcBlock(CPgc& pgc, CMessageSink* notes = nullptr);
// Whether "delete selected blocks" / "delete selected programs and blocks" may run on the chosen
// blocks: the disc is editable, a chosen block exists, and a title PGC keeps at least one cell (with
// none its title's chapters would name no program, and readers refuse the title set). The menus
// enable the commands by these and the edits check them; why (when given) gets the reason a title
// PGC's deletion is refused.
bool CanDeletePgcBlocks(const CPgc& pgc, const std::vector<std::uint32_t>& blocks, std::string* why = nullptr);
bool CanDeleteProgramsAndBlocks(const CPgc& pgc, const std::vector<std::uint32_t>& blocks, std::string* why = nullptr);
// "delete selected blocks": the blocks (ascending, as before the edit) go, each deletion moving the
// later ones up. The index where the last deletion was tried, -1 when none was (refused: the reason
// goes to notes; also when the private copies the renumbering of the cells, and of the programs
// left without a block and their chapters, makes, less the blocks that go, do not fit the domain).
// Here and below, a title's chapter that goes with its program is named to notes (when given).
int DeletePgcBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* notes);
// "assign program to selected blocks": each chosen block inside a program that does not start one
// starts a new program, at most 99 programs; where the limit stops the edit, the warning goes to the
// sink (when given). True when the limit stopped it, false otherwise (also when refused: when the
// private copies the renumbering of the programs makes do not fit the domain, said to warnings).
bool StartProgramsAt(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* warnings);
// "delete selected programs": the programs the chosen blocks start, but the first, join the program
// before them. Refused when the private copies the renumbering of the programs, and of the chapters
// that go with them, makes do not fit the domain (the reason goes to notes).
bool DeleteProgramsStartedAt(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* notes);
// "delete selected programs and blocks": the programs of the chosen blocks go with every block of
// theirs. The block to show after, -1 for none (also when refused, as "delete selected blocks" is
// on those blocks: the reason goes to notes).
int DeleteProgramsAndBlocks(CPgc& pgc, const std::vector<std::uint32_t>& blocks, CMessageSink* notes);
// "move program N up" / "move program N down" (N from 1): the program changes place with its
// neighbour.
bool MoveProgram(CPgc& pgc, std::uint32_t program, bool up);
// "add program": a new program of one blank block at the end. Its number (0-based), -1 when refused.
int AddPgcProgram(CPgc& pgc, CMessageSink* notes = nullptr);
// "append copied PGC": the PGC plays, after its own, fresh copies in its domain of the blocks the
// last copied PGC plays. Refused where CanAppendCopiedPgc (PgcOperations.h) says no.
bool AppendCopiedPgc(CPgc& pgc);
