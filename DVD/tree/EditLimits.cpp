// The limits an edit keeps, tallied on the disc (EditLimits.h).
#include "DVD/tree/EditLimits.h"

#include "DVD/commands/CommandGroup.h"
#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/HighlightInfo.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/button.h"
#include "Shared/StringHelpers.h"

namespace {

// A PGC list's count is 16 bits in the project record.
constexpr std::uint64_t kMaxPgcsInList = 0xFFFF;

// The rule of a limit that is one number: "a PGC holds at most 255 cells".
auto Rule(const char* holder, std::uint64_t most, const char* what) {
  return [=] { return FormatText("%s holds at most %llu %s", holder, static_cast<unsigned long long>(most), what); };
}

}  // namespace

CEditLimits CEditLimits::Of(const CDvd& dvd) {
  CEditLimits tally;
  tally.Count(kTitleSets, dvd, dvd.GetVtsCount(), kMaxTitleSets, Rule("a disc", kMaxTitleSets, "title sets"));
  const CVmg& vmg = dvd.GetVmg();
  tally.CountBlocks(vmg.GetMenuBlocks());
  if (const CPgc* firstPlay = vmg.GetFirstPlayPgc()) tally.CountPgc(*firstPlay);
  for (std::uint32_t u = 0; u < vmg.GetLanguageUnits().GetCount(); ++u)
    tally.CountPgcs(*vmg.GetLanguageUnits().GetUnit(u));
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) {
    const CVts& vts = *dvd.GetVts(i);
    tally.CountBlocks(vts.GetMenuBlocks());
    tally.CountBlocks(vts.GetTitleBlocks());
    for (std::uint32_t u = 0; u < vts.GetLanguageUnits().GetCount(); ++u)
      tally.CountPgcs(*vts.GetLanguageUnits().GetUnit(u));
    tally.CountPgcs(vts.GetPgcs());
  }
  return tally;
}

template <typename Rule>
void CEditLimits::Count(Limit limit, const CDvdNode& part, std::uint64_t count, std::uint64_t most, Rule rule) {
  if (count <= most) return;
  m_excess[limit] += count - most;
  m_past.push_back({limit, part.GetPath(), count, rule()});
}

void CEditLimits::CountBlocks(const CAngleBlockList& list) {
  Count(kDomainBlocks, list, list.GetBlockCount(), kMaxBlocksInDomain, Rule("a domain", kMaxBlocksInDomain, "blocks"));
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b)
    for (const CVobCell* cell : list.GetBlock(b)->GetCells())
      for (const CButtonSet* set : cell->GetButtonSets())
        Count(kButtons, *set, set->GetButtonCount(), set->GetButtonLimit(),
              [set] { return set->DescribeButtonLimit(false); });
}

void CEditLimits::CountPgcs(const CPgcList& list) {
  Count(kPgcs, list, list.GetCount(), kMaxPgcsInList, Rule("a PGC list", kMaxPgcsInList, "PGCs"));
  for (std::uint32_t p = 0; p < list.GetCount(); ++p) CountPgc(*list.GetPgc(p));
}

void CEditLimits::CountPgc(const CPgc& pgc) {
  Count(kPgcCells, pgc, pgc.GetCellCount(), kMaxPgcCells, Rule("a PGC", kMaxPgcCells, "cells"));
  const std::uint64_t cellCommands = pgc.GetCellCommands().GetCount();
  Count(kPgcCommands, pgc, pgc.GetPreCommands().GetCount() + pgc.GetPostCommands().GetCount() + cellCommands,
        kMaxPgcCommands, Rule("a PGC", kMaxPgcCommands, "commands"));
  Count(kCellCommands, pgc, cellCommands, kMaxCellCommandNumber, Rule("a PGC", kMaxCellCommandNumber, "cell commands"));
}

std::string CEditLimits::PassedBy(const CEditLimits& after) const {
  for (int limit = 0; limit < kLimitCount; ++limit) {
    if (after.m_excess[limit] <= m_excess[limit]) continue;
    // Named: the first part past this limit that was not already as far past it before.
    const CPastLimit* named = nullptr;
    for (const CPastLimit& part : after.m_past) {
      if (part.limit != limit) continue;
      if (!named) named = &part;
      bool known = false;
      for (const CPastLimit& before : m_past)
        known |= before.limit == limit && before.where == part.where && before.count >= part.count;
      if (!known) {
        named = &part;
        break;
      }
    }
    if (named) return Reason(*named);
  }
  return std::string();
}

std::string CEditLimits::Reason(const CPastLimit& part) {
  static constexpr const char* kWhat[kLimitCount] = {"title sets",    "blocks", "cells",  "commands",
                                                     "cell commands", "PGCs",   "buttons"};
  return FormatText("%s would hold %llu %s; %s. The edit was refused: nothing was changed.", part.where.c_str(),
                    static_cast<unsigned long long>(part.count), kWhat[part.limit], part.rule.c_str());
}
