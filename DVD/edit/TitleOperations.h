#pragma once
// The edits of titles and chapters (a title set's titles, the VMG's title table) as the views offer
// them: each is one undo step named as the history shows it, begun and ended by a scoped change
// (also when the edit throws). An edit whose rule does not hold, or whose disc is not editable (a
// debug run), changes nothing, makes no step and answers false (or -1). Where a limit stops an edit
// part way, what fitted is kept and the warning goes to the sink (when given).
#include <cstdint>
#include <vector>

#include "Shared/DynArray.h"

class CMessageSink;
class CTitle;
class CTitleList;
class CVmgTitles;
struct CChapter;

// "add VMG title": entries for the chosen titles of a title set (numbers from 1), at most 99 in the
// table. The index of the last entry added, -1 when none was.
int AddVmgTitles(CVmgTitles& titles, std::uint8_t titleSet, const CDynArray<std::uint16_t>& chosen,
                 CMessageSink* warnings);
// "edit VMG title": entry i names another title.
bool EditVmgTitle(CVmgTitles& titles, std::uint32_t i, std::uint8_t titleSet, std::uint8_t title);
// "delete VMG title(s)": the entries (ascending indexes as before the edit) go, each deletion moving
// the later ones up. The index where the last deletion happened, -1 when none did.
int DeleteVmgTitles(CVmgTitles& titles, const std::vector<int>& entries);

// "add title": a title whose chapters are the chosen programs of one PGC. Its index, -1 when refused.
int AddVtsTitle(CTitleList& titles, std::uint16_t pgc, const CDynArray<std::uint16_t>& programs);
// "delete VTS title" / "delete VTS title with PGCs": a step of the whole disc (the VMG titles of the
// title go with it, the VMG's title table and the jumps to later titles are renumbered), placed at
// the title. False when the model refused (the last title of a title set with its PGCs; the reason
// goes to warnings when given); the VMG titles deleted with the title are noted there too.
bool DeleteVtsTitle(CTitleList& titles, std::uint32_t t, bool withPgcs, CMessageSink* warnings);
// "edit chapter": chapter n plays another program.
bool EditChapter(CTitle& title, std::uint32_t n, const CChapter& chapter);
// "insert chapter" / "add chapter": chapters for the chosen programs of one PGC before chapter n, or
// after the last, at most 999. The index of the last one added, -1 when none was (also when the
// private copies the renumbering of the chapters makes do not fit the domain: said to warnings).
int InsertChapters(CTitle& title, std::uint32_t n, std::uint16_t pgc, const CDynArray<std::uint16_t>& programs,
                   CMessageSink* warnings);
int AddChapters(CTitle& title, std::uint16_t pgc, const CDynArray<std::uint16_t>& programs, CMessageSink* warnings);
// "delete chapter": refused for a title's only chapter, and when the private copies the renumbering
// of the chapters makes do not fit the domain (the reason goes to notes, when given).
bool DeleteChapter(CTitle& title, std::uint32_t n, CMessageSink* notes = nullptr);
