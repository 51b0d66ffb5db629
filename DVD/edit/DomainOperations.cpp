// The edits of a disc, the VMG, a title set or a domain's PGCs as undo steps (DomainOperations.h).
#include "DVD/edit/DomainOperations.h"

#include <algorithm>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/Refusal.h"
#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/VisitNode.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/StringHelpers.h"

namespace {

// Where a step of an edit is kept: on the node's domain owner, or on the node itself.
enum class StepOn { Domain, Node };

// Runs the one edit that takes the node's class as one undo step; false, and no step, when none
// takes it or the node cannot be edited.
template <StepOn on, typename... F>
bool EditByClass(CDvdNode& node, const char* name, const F&... edits) {
  const COverloads<F...> set{edits...};
  if (!node.IsEditable() || !NodeFits(node, set)) return false;
  CScopedChange change(on == StepOn::Domain ? node.GetDomainOwner() : &node, name, node.GetPath());
  VisitNode(node, set);
  return true;
}

bool EditAllBlocks(CDvdNode& node, const char* name, bool restore) {
  return EditByClass<StepOn::Domain>(
      node, name, [restore](CVmg& vmg) { restore ? vmg.RestoreAllMenuBlocks() : vmg.HideAllMenuBlocks(); },
      [restore](CVts& vts) { restore ? vts.RestoreAllTitleBlocks() : vts.HideAllTitleBlocks(); },
      [restore](CPgc& pgc) { restore ? pgc.RestoreAllBlocks() : pgc.HideAllBlocks(true); },
      [restore](CPgcList& list) { restore ? list.RestoreAllBlocks() : list.HideAllBlocks(); });
}

// What giving each chosen PGC block a private copy of its block brings before the blocks no PGC
// plays go: a copy each. A block of angles without links is split first, into one block per angle,
// and the renumbering of its cells brings private copies of the blocks whose buttons name them.
struct CPrivateCopies {
  std::uint64_t copies = 0;
  std::uint64_t furtherAngles = 0;
  std::uint64_t renumbered = 0;
  std::unordered_set<const CAngleBlock*> split;
};

CPrivateCopies CountPrivateCopies(const std::vector<CPgcBlock*>& chosen) {
  CPrivateCopies counted;
  std::unordered_set<const CPgcBlock*> seen;
  for (CPgcBlock* block : chosen) {
    CAngleBlock* played = block->GetAngleBlock();
    if (!played || !seen.insert(block).second) continue;
    ++counted.copies;
    if (played->HasUnlinkedAngles() && counted.split.insert(played).second) {
      counted.furtherAngles += played->GetAngleCount() - 1;
      counted.renumbered += played->CountOneAngleCopies();
    }
  }
  return counted;
}

// On a language unit the menu edits give each block they hide a private copy, and the blocks those
// played stay in the domain: whether that fits. The other owners hide their blocks in place.
bool MenuCopiesFit(CDvdNode& node, bool toStill, std::string* why) {
  CLanguageUnit* unit = NodeOfClass<CLanguageUnit>(&node);
  const CAngleBlockList* domain = unit ? unit->GetDomainBlocks() : nullptr;
  if (!domain) return true;
  const CPrivateCopies added = CountPrivateCopies(unit->MenuBlocksToHide(toStill));
  const std::uint64_t more = added.copies + added.furtherAngles + added.renumbered;
  return more == 0 || domain->CanAddBlocks(more, why);
}

bool EditMenus(CDvdNode& node, const char* name, bool toStill, CMessageSink* notes) {
  if (std::string why; node.IsEditable() && !MenuCopiesFit(node, toStill, &why)) return RefuseEdit(notes, why);
  return EditByClass<StepOn::Domain>(node, name, [toStill](OneOf<CDvd, CVmg, CVts, CLanguageUnit> auto& owner) {
    if (toStill)
      owner.ConvertMenusToStill();
    else
      owner.HideTransitions();
  });
}

}  // namespace

bool EnableAllOperations(CDvdNode& node) {
  return EditByClass<StepOn::Domain>(node, "enable all operations", [](CDvd& disc) { disc.EnableAllOperations(); },
                                     [](CVmg& vmg) { vmg.SetProhibitedOperations(0); },
                                     // A title set's menus keep theirs.
                                     [](CVts& vts) { vts.GetPgcs().SetProhibitedOperations(0); },
                                     [](CPgcList& list) { list.SetProhibitedOperations(0); },
                                     [](CPgc& pgc) { pgc.SetProhibitedOperations(0); });
}

bool RemoveParentalManagement(CDvdNode& node) {
  return EditByClass<StepOn::Domain>(node, "remove parental management",
                                     [](OneOf<CDvd, CVmg, CVts> auto& owner) { owner.RemoveParentalManagement(); });
}

bool RemoveNavigation(CDvdNode& node) {
  return EditByClass<StepOn::Node>(node, "remove navigation", [](OneOf<CDvd, CVmg, CVts, CPgcList, CPgc> auto& holder) {
    holder.Notify(nullptr, NOTIFY_REMOVE_COMMANDS, nullptr, nullptr);
  });
}

namespace {

// The PGCs that play the domain's blocks: a title set's titles or menus, or the VMG's menus.
CDynArray<const CPgc*> DomainPgcs(const CDvdNode& node, const CAngleBlockList& domain) {
  for (const CDvdNode* owner = &node; owner; owner = owner->GetParent()) {
    if (owner->GetType() == NODE_VTS) {
      const auto& vts = static_cast<const CVts&>(*owner);
      return vts.GetDomainPgcs(&domain == &vts.GetMenuBlocks());
    }
    if (owner->GetType() == NODE_VMG) return static_cast<const CVmg&>(*owner).GetMenuPgcs();
  }
  return {};
}

}  // namespace

std::uint64_t BlocksAfterPrivateCopies(const CAngleBlockList& domain, const std::vector<CPgcBlock*>& chosen) {
  const std::unordered_set<const CPgcBlock*> copied(chosen.begin(), chosen.end());
  const CPrivateCopies added = CountPrivateCopies(chosen);
  // What stays is what the other PGC blocks play (of a block split first, the angle each plays
  // first): the edit drops every block no PGC plays.
  std::set<std::pair<const CAngleBlock*, std::uint32_t>> kept;
  for (const CPgc* pgc : DomainPgcs(domain, domain))
    for (const CPgcBlock* block : pgc->GetBlocks().GetBlocks())
      if (const CAngleBlock* played = block->GetAngleBlock(); played && !copied.count(block)) {
        const bool split = added.split.count(played) > 0 && block->GetAngles().GetCount() > 0;
        kept.insert({played, split ? block->GetAngles()[0] : 0u});
      }
  return kept.size() + added.copies + added.renumbered;
}

bool CanHideAllBlocks(CDvdNode& node, std::string* why) {
  std::vector<CPgcBlock*> chosen;
  const CAngleBlockList* domain = nullptr;
  auto choose = [&](CPgc& pgc) {
    for (CPgcBlock* block : pgc.GetBlocks().GetBlocks()) chosen.push_back(block);
  };
  VisitNode(
      node,
      [&](CPgcList& list) {
        domain = list.GetDomainBlocks();
        for (std::uint32_t i = 0; i < list.GetCount(); ++i) choose(*list.GetPgc(i));
      },
      [&](CPgc& pgc) {
        domain = pgc.GetDomainBlocks();
        choose(pgc);
      });
  if (!domain) return true;
  const std::uint64_t blocks = BlocksAfterPrivateCopies(*domain, chosen);
  if (blocks <= kMaxBlocksInDomain) return true;
  if (why)
    *why = FormatText("The blocks were not hidden: every cell of %s would get a hidden block of its own, %llu blocks "
                      "in all, and a domain holds at most %u. Hide the blocks of the title set instead.",
                      node.GetPath().c_str(), static_cast<unsigned long long>(blocks), kMaxBlocksInDomain);
  return false;
}

bool HideAllBlocks(CDvdNode& node, CMessageSink* notes) {
  if (std::string why; !CanHideAllBlocks(node, &why)) return RefuseEdit(notes, why);
  return EditAllBlocks(node, "hide all blocks", false);
}

bool RestoreAllBlocks(CDvdNode& node) { return EditAllBlocks(node, "restore all blocks", true); }

bool HideMenuTransitions(CDvdNode& node, CMessageSink* notes) {
  return EditMenus(node, "hide transitions", false, notes);
}

bool ConvertMenusToStill(CDvdNode& node, CMessageSink* notes) {
  return EditMenus(node, "convert menus to still", true, notes);
}

bool StripTitleSetAngles(CVts& vts, const CDynArray<CAngleBlock*>& blocks,
                         const COwningArray<CDynArray<std::uint8_t>>& angles, std::uint32_t angle,
                         CMessageSink* notes) {
  if (!vts.IsEditable() || blocks.GetCount() == 0 || angle >= angles.GetCount()) return false;
  if (std::string why; !OneAngleCopiesFit(blocks, 0, &why)) return RefuseEdit(notes, why);
  CScopedChange change(&vts, "strip angles");
  vts.StripAngles(blocks, angles, angle);
  return true;
}

bool BulkReplaceTitleBlocks(CVts& vts, const CAngleBlockList& pool, int mode, CMessageSink* warnings) {
  CAngleBlockList& blocks = vts.GetTitleBlocks();
  if (!vts.IsEditable() || (mode != 1 && mode != 2) || blocks.GetMaxAngleCount() > 1 || pool.GetMaxAngleCount() > 1)
    return false;
  CScopedChange change(&vts, "bulk replace", blocks.GetPath());
  return blocks.BulkReplace(pool, mode, warnings);
}

CVts* AddTitleSet(CDvd& disc) {
  if (!disc.IsEditable() || disc.GetVtsCount() >= kMaxTitleSets) return nullptr;
  CScopedChange change(&disc, "add VTS");
  const CVts empty(nullptr);
  return disc.AddVtsCopy(empty);
}

const CVts* AddCopiedTitleSets(CDvd& disc) {
  if (!disc.IsEditable() || disc.GetVtsCount() >= kMaxTitleSets || GetCopiedTitleSetCount() == 0) return nullptr;
  CScopedChange change(&disc, "add copied VTS");
  const CVts* added = nullptr;
  for (std::uint32_t i = 0; i < GetCopiedTitleSetCount() && disc.GetVtsCount() < kMaxTitleSets; ++i)
    added = disc.AddVtsCopy(*GetCopiedTitleSet(i));
  return added;
}

bool DeleteTitleSet(CVts& vts, CMessageSink* notes) {
  CDvd* disc = NodeOfClass<CDvd>(vts.GetParent());
  const int index = disc ? disc->IndexOfChild(&vts) : -1;
  if (index < 0 || !vts.IsEditable() || disc->GetVtsCount() < 2) return false;
  CScopedChange change(disc, "delete VTS");
  return disc->DeleteVts(static_cast<std::uint32_t>(index), notes);
}
