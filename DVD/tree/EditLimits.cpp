// The limits an edit keeps, tallied on the disc (EditLimits.h).
#include "DVD/tree/EditLimits.h"

#include "DVD/commands/CommandGroup.h"
#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/HighlightInfo.h"
#include "DVD/vob/StillFrameSource.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/StringHelpers.h"

namespace {

// A PGC list's count is 16 bits in the project record.
constexpr std::uint64_t kMaxPgcsInList = 0xFFFF;

// The cast matches the %llu in the messages: std::uint64_t is unsigned long on some platforms, and
// a variadic call does not convert it.
unsigned long long Wide(std::uint64_t n) { return static_cast<unsigned long long>(n); }

}  // namespace

// Walks the disc from the VMG through each title set and tallies what lies past a limit, changing
// nothing. One tally alone refuses nothing. An edit is judged by taking a tally before it and
// another after it and handing the second to PassedBy of the first.
CEditLimits CEditLimits::Of(const CDvd& dvd) {
  CEditLimits tally;
  const std::uint64_t titleSets = dvd.GetVtsCount();
  // The difference is unsigned and wraps when the disc holds fewer title sets than the maximum.
  // That does no harm, because Judge drops the count of a part that keeps its limit.
  tally.Judge(kTitleSets, dvd, CDvd::HoldsTitleSets(titleSets), titleSets - kMaxTitleSets, [&] {
    return FormatText("would hold %llu title sets; a disc holds at most %u title sets", Wide(titleSets), kMaxTitleSets);
  });
  const CVmg& vmg = dvd.GetVmg();
  tally.CountBlocks(vmg.GetMenuBlocks());
  // The First Play PGC stands outside the language units and may be absent, so it is counted on
  // its own.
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

// Each breach goes into two places: the sum per limit, which PassedBy compares, and the list of
// parts in the order of the walk, from which it picks the one to name. Both must grow together.
// The text is built only for a breach, and describe runs before Judge returns, so the lambdas may
// capture locals by reference.
template <typename Describe>
void CEditLimits::Judge(Limit limit, const CDvdNode& part, bool kept, std::uint64_t count, Describe describe) {
  if (kept) return;
  m_excess[limit] += count;
  m_past.push_back({limit, part.GetPath(), count, describe()});
}

// For plain maximums the tally takes the amount above the maximum: a list of 65537 PGCs against
// 65535 adds 2. Below the maximum the subtraction wraps, and Judge ignores it.
void CEditLimits::Count(Limit limit, const CDvdNode& part, std::uint64_t count, std::uint64_t most,
                        const char* holder, const char* what) {
  Judge(limit, part, count <= most, count - most, [&] {
    return FormatText("would hold %llu %s; %s holds at most %llu %s", Wide(count), what, holder, Wide(most), what);
  });
}

void CEditLimits::CountBlocks(const CAngleBlockList& list) {
  Count(kDomainBlocks, list, list.GetBlockCount(), kMaxBlocksInDomain, "a domain", "blocks");
  const std::vector<const CVobData*> material = list.GetMaterial();
  // The first material sets the standard the whole domain is measured by. A domain without
  // material is measured as NTSC.
  const bool pal = !material.empty() && material.front()->GetStreamSet().m_video.IsPal();
  const char* domainStandard = pal ? "PAL" : "NTSC";
  const char* otherStandard = pal ? "NTSC" : "PAL";
  const bool menu = list.IsMenuBlocks();
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) {
    const CAngleBlock& block = *list.GetBlock(b);
    CountAngleBlock(block);
    const std::uint64_t angles = block.GetAngleCount();
    // Adds 1 however many angles the block has, so a menu block going from 2 to 3 angles does not
    // raise this sum.
    if (menu)
      Judge(kMenuAngles, block, angles <= 1, 1, [&] {
        return FormatText("would hold an angle block of %llu angles; angle blocks play in title domains only, a "
                          "block of First Play or a menu plays one angle",
                          Wide(angles));
      });
    bool ofDomainStandard = true;
    // Empty angles, stock cells and cells without VOB data have no say in the standard. One
    // differing cell is enough, and the block counts once however many differ.
    for (const CVobCell* cell : block.GetCells())
      if (const CVobData* data = cell && !cell->IsStock() ? cell->GetVobData() : nullptr)
        ofDomainStandard &= data->GetStreamSet().m_video.IsPal() == pal;
    Judge(kDomainStandard, block, ofDomainStandard, 1, [&] {
      return FormatText("would play %s pictures in a domain of %s pictures; the pictures of a domain are all of one "
                        "video standard",
                        otherStandard, domainStandard);
    });
  }
}

void CEditLimits::CountAngleBlock(const CAngleBlock& block) {
  const std::uint64_t angles = block.GetAngleCount();
  // The whole number of angles is added here, not the part above the maximum; the sum still rises
  // with each further angle.
  Judge(kAngles, block, CAngleBlock::HoldsAngles(angles), angles, [&] {
    return FormatText("would hold %llu angles; an angle block holds at most %u angles", Wide(angles), kMaxAngles);
  });
  for (std::uint32_t a = 0; a < angles; ++a) {
    const CVobCell* cell = block.GetCell(a);
    // An angle may have no cell; there is nothing to compare or descend into then.
    if (!cell) continue;
    Judge(kAngleCells, block, !block.RepeatsEarlierAngle(a), 1, [&] {
      return FormatText("would hold the cell of VOB id %u, cell id %u twice; two angles of one block never share "
                        "(VOB id, cell id)",
                        unsigned(cell->GetVobId()), unsigned(cell->GetCellId()));
    });
    CountCell(*cell);
  }
}

void CEditLimits::CountCell(const CVobCell& cell) {
  Judge(kCellTables, cell, cell.TablesFitVobData(), 1, [] {
    return std::string("would read its material outside its VOB files or out of order; the pieces of a cell lie "
                       "inside its files one after the other, and its VOBUs ascend inside them");
  });
  Judge(kCellButtonSets, cell, cell.ButtonSetsCoverVobus(), 1, [] {
    return std::string("would leave VOBUs outside its button sets; the button sets of a cell cover its VOBUs one "
                       "after the other");
  });
  if (const CStillFrameSource* still = cell.GetStillSource())
    Judge(kStill, cell, still->FitsItsData(), 1, [] {
      return std::string("would show a still picture its VOB files do not hold; a still's picture lies inside the "
                         "files of its cell");
    });
  for (const CButtonSet* set : cell.GetButtonSets()) {
    const std::uint64_t buttons = set->GetButtonCount();
    // Two limits apply to the same number: the fixed size of the highlight table, and the set's
    // own limit from GetButtonLimit. A set past both is tallied under both.
    Judge(kSetButtons, *set, CButtonSet::HoldsButtons(buttons), buttons, [&] {
      return FormatText("would hold %llu buttons; the highlight table of a button set holds at most %d buttons", Wide(buttons),
                        CHighlightInfo::kMaxButtons);
    });
    Judge(kButtons, *set, buttons <= set->GetButtonLimit(), buttons - set->GetButtonLimit(), [&] {
      return FormatText("would hold %llu buttons; %s", Wide(buttons), set->DescribeButtonLimit(false).c_str());
    });
    for (std::uint32_t i = 0; i < buttons; ++i) {
      const CMenuButton& button = *set->GetButton(i);
      Judge(kButtonGroups, button, CMenuButton::HoldsGroups(button.GetGroupCount()), 1, [&] {
        return FormatText("would have %d display groups; a button has 1 to %d", button.GetGroupCount(),
                          CMenuButton::kMaxGroups);
      });
      // Runs over every group a button can have, not just the GetGroupCount() in use, so a bad
      // link in an unused group counts too. One button can add several entries with the same path.
      for (int g = 0; g < CMenuButton::kMaxGroups; ++g)
        Judge(kButtonLinks, button, CMenuButton::LinksNameButtons(button.GetGroup(g)), 1, [&] {
          return FormatText("would link to a button past the %d a menu numbers; a link names one of them, or none",
                            CButtonGroup::kMaxLink + 1);
        });
    }
  }
}

void CEditLimits::CountPgcs(const CPgcList& list) {
  Count(kPgcs, list, list.GetCount(), kMaxPgcsInList, "a PGC list", "PGCs");
  for (std::uint32_t p = 0; p < list.GetCount(); ++p) CountPgc(*list.GetPgc(p));
}

void CEditLimits::CountPgc(const CPgc& pgc) {
  Count(kPgcCells, pgc, pgc.GetCellCount(), kMaxPgcCells, "a PGC", "cells");
  const std::uint64_t cellCommands = pgc.GetCellCommands().GetCount();
  // Cell commands count twice: in the total with the pre and post commands, and against their own
  // maximum below.
  Count(kPgcCommands, pgc, pgc.GetPreCommands().GetCount() + pgc.GetPostCommands().GetCount() + cellCommands,
        kMaxPgcCommands, "a PGC", "commands");
  Count(kCellCommands, pgc, cellCommands, kMaxCellCommandNumber, "a PGC", "cell commands");
  for (const CCommandGroup* group : {&pgc.GetPreCommands(), &pgc.GetPostCommands(), &pgc.GetCellCommands()}) {
    const std::uint64_t commands = group->GetCount();
    Judge(kGroupCommands, *group, CCommandGroup::HoldsCommands(commands), commands, [&] {
      return FormatText("would hold %llu commands; a command group holds at most %u commands", Wide(commands),
                        kMaxStoredGroupCommands);
    });
  }
  const CPgcBlockList& blocks = pgc.GetBlocks();
  for (std::uint32_t b = 0; b < blocks.GetCount(); ++b) {
    const CPgcBlock& block = *blocks.GetBlocks()[b];
    const std::uint32_t number = block.GetCommandNumber();
    // Judged from the block's side, so an edit that only shortens the cell commands is still
    // caught when a block names a line that is gone.
    Judge(kCellCommandNumber, block, pgc.NamesCellCommand(number), 1, [&] {
      return FormatText("would run cell command %u of %llu; a cell command number names a line of the cell commands",
                        number, Wide(cellCommands));
    });
    const std::uint64_t angles = block.GetAngles().GetCount();
    Judge(kBlockAngleCount, block, CPgcBlock::PlaysAngleCount(angles), 1, [&] {
      return FormatText("would play %llu angles; a block plays at least one angle and at most %u", Wide(angles),
                        kMaxAngles);
    });
    for (std::uint8_t angle : block.GetAngles()) {
      const CAngleBlock* angleBlock = block.GetAngleBlock();
      // The null test comes first because NamesAngleOf takes a reference. Without an angle block
      // each angle listed is a breach, reported as "of 0". Angles are stored from 0 and shown from
      // 1.
      Judge(kBlockAngle, block, angleBlock && CPgcBlock::NamesAngleOf(angle, *angleBlock), 1, [&] {
        return FormatText("would play angle %u of %u; every angle a block plays is one its angle block holds",
                          angle + 1u, angleBlock ? angleBlock->GetAngleCount() : 0u);
      });
    }
  }
  const CDynArray<std::uint8_t>& programs = pgc.GetProgramMap();
  for (std::uint32_t p = 0; p < programs.GetCount(); ++p)
    Judge(kProgramStart, pgc, pgc.StartsAtBlock(programs[p]), 1, [&] {
      return FormatText("would start program %u at block %u of %u; a program starts at a block of the PGC", p + 1,
                        programs[p] + 1u, blocks.GetCount());
    });
}

// Called on the tally from before the edit. A limit counts as passed only when its sum has grown,
// so a disc already past a limit can still be edited as long as it gets no worse. The first such
// limit in enum order gives the message; an empty string means none grew.
std::string CEditLimits::PassedBy(const CEditLimits& after) const {
  for (int limit = 0; limit < kLimitCount; ++limit) {
    if (after.m_excess[limit] <= m_excess[limit]) continue;
    // Named: the first part past this limit that was not already as far past it before.
    const CPastLimit* named = nullptr;
    for (const CPastLimit& part : after.m_past) {
      if (part.limit != limit) continue;
      // Fallback for when every part looks known although the sum grew. A button with one bad link
      // before and two after gives two entries of equal path and count, both matched by the single
      // earlier one.
      if (!named) named = &part;
      bool known = false;
      // A part is known if the same path was at least as far past this limit before: 5 before and
      // 3 after is known, 3 before and 5 after is not.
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

// The path is the subject of the sentence, so each description must start with a verb, as in
// "would hold". The closing words are true only if the caller leaves the disc as it was before the
// edit.
std::string CEditLimits::Reason(const CPastLimit& part) {
  return FormatText("%s %s. The edit was refused: nothing was changed.", part.where.c_str(), part.what.c_str());
}
