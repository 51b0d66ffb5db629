#pragma once
// The edits of a whole disc, the VMG, a title set or a domain's PGCs as the disc tree offers them on
// a node: each is one undo step named as the history shows it, begun and ended by a scoped change
// (also when the edit throws). An edit the node's class does not take, whose rule does not hold, or
// whose disc is not editable (a debug run), changes nothing, makes no step and answers false (or
// null). A step of the node's domain is kept on its domain owner (the disc, the VMG or the title
// set) and placed at the node.
#include <cstdint>
#include <string>
#include <vector>

#include "Shared/DynArray.h"

class CAngleBlock;
class CAngleBlockList;
class CDvd;
class CDvdNode;
class CMessageSink;
class CPgcBlock;
class CVts;

// "enable all operations": no user operation stays prohibited in the disc, the VMG, a title set's
// titles (its menus keep theirs), a PGC list or a PGC, down to their cells. A step of the domain.
bool EnableAllOperations(CDvdNode& node);
// "remove parental management": of the disc, the VMG or a title set. A step of the domain.
bool RemoveParentalManagement(CDvdNode& node);
// "remove navigation": every command of the disc, the VMG, a title set, a PGC list or a PGC. A step
// of the node itself.
bool RemoveNavigation(CDvdNode& node);

// The blocks the domain holds once each chosen PGC block plays a private copy of its block (what
// hiding or replacing a PGC's blocks makes): the blocks the other PGC blocks play stay, every other
// block goes (the edit drops the blocks no PGC plays), and each chosen PGC block brings its copy. A
// block of angles without links is split first: of its angles, those the other PGC blocks play stay,
// and the renumbering of its cells brings its private copies. The domain is that of `domain`'s owner
// (a title set or the VMG).
std::uint64_t BlocksAfterPrivateCopies(const CAngleBlockList& domain, const std::vector<CPgcBlock*>& chosen);
// Whether "hide all blocks" fits the domain: on a PGC list or a PGC every PGC block gets a hidden
// block of its own, so a domain whose blocks are played by many PGC blocks grows; the VMG's and a
// title set's blocks are hidden in place. why (when given) gets the reason when not.
bool CanHideAllBlocks(CDvdNode& node, std::string* why = nullptr);
// "hide all blocks" / "restore all blocks": of the VMG's menus, a title set's titles, a PGC list (a
// language unit too) or a PGC. A step of the domain. Hiding is refused where CanHideAllBlocks says no,
// with its reason in the notes (when given).
bool HideAllBlocks(CDvdNode& node, CMessageSink* notes = nullptr);
bool RestoreAllBlocks(CDvdNode& node);
// "hide transitions" / "convert menus to still": the menus of the disc, the VMG, a title set or a
// language unit. A step of the domain. The VMG's and a title set's blocks are hidden in place; on a
// language unit each block hidden plays a private copy and the one it played stays, so the edit is
// refused when those do not fit the domain (the reason goes to notes, when given).
bool HideMenuTransitions(CDvdNode& node, CMessageSink* notes = nullptr);
bool ConvertMenusToStill(CDvdNode& node, CMessageSink* notes = nullptr);

// "strip angles": the multi-angle blocks (as CVts::CollectMultiAngleBlocks lists them, with their
// angles) keep one angle, the one at index `angle` of the angles offered. Refused for an angle
// outside the list, and when the private copies the renumbering of the cells makes do not fit the
// domain (the reason goes to notes, when given).
bool StripTitleSetAngles(CVts& vts, const CDynArray<CAngleBlock*>& blocks,
                         const COwningArray<CDynArray<std::uint8_t>>& angles, std::uint32_t angle,
                         CMessageSink* notes = nullptr);
// "bulk replace": the title blocks become copies of the pool's one-angle blocks, mode 1 block by
// block, mode 2 by (VOB id, cell id) (CAngleBlockList::BulkReplace). Refused when a title block
// has several angles. A pool of other streams is warned about through `warnings` (when given).
bool BulkReplaceTitleBlocks(CVts& vts, const CAngleBlockList& pool, int mode, CMessageSink* warnings);

// "add VTS": an empty title set behind the last. Refused at the disc's limit of title sets.
CVts* AddTitleSet(CDvd& disc);
// "add copied VTS": the copied title sets behind the last, as many as the limit leaves room for.
// The last one added; refused when nothing is copied or no room is left.
const CVts* AddCopiedTitleSets(CDvd& disc);
// "delete VTS": refused for the disc's last title set (players refuse a disc without one). The VMG
// titles that play the title set go in the same step, each noted to notes (when given).
bool DeleteTitleSet(CVts& vts, CMessageSink* notes = nullptr);
