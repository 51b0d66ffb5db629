#pragma once
// Where a stored command leads: the node or field it names, or in words why it leads nowhere. The
// checks of single references say why a number names nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "DVD/node/DvdNode.h"

class CCommandGroup;
class CPgc;
class CPgcList;
class CTitle;
class CTitleList;

// Each check fails, with its message, when n is 0, when the container is absent, or when n is beyond
// what the container holds.
bool CheckLineRef(std::uint32_t n, const CCommandGroup* group, std::string* message);
bool CheckPgcRef(std::uint32_t n, const CPgcList* list, std::string* message);
bool CheckProgramRef(std::uint32_t n, const CPgc* pgc, std::string* message);
bool CheckBlockRef(std::uint32_t cell, const CPgc* pgc, std::string* message);
bool CheckTitleRef(std::uint32_t n, const CTitleList* titles, std::string* message);
bool CheckVmgTitleRef(std::uint32_t n, std::uint32_t titles, std::string* message);
bool CheckChapterRef(std::uint32_t n, const CTitle* title, std::string* message);

// The menu PGC of the type that every language unit must have; the first unit's. Null with the reason.
CPgc* FindMenuInLanguageUnits(const std::vector<CPgcList*>& units, std::uint8_t type, std::string* message);
// The same in the menus of a title set (types 3 to 7).
CPgc* FindVtsMenu(const CDvdNode* titleSet, std::uint8_t type, std::string* message);

// The title sets of the disc that holds the node, in order; none when the node is on no disc.
std::vector<CDvdNode*> GetTitleSetsOf(const CDvdNode* node);

// The titles of the list mapped by the title PGCs their chapters name; one walk of the chapters.
CPgcTitleMap MapTitlesOfPgcs(const CTitleList* titles);
// The language units of a title set or the VMG, in order.
std::vector<CPgcList*> GetLanguageUnits(const CDvdNode* owner);
