/*
 * Sends a field reference to the check for the type of its node and passes on what that check
 * finds. Visit calls Check, Check picks one of the per-type methods, and the item comes back up
 * the same path by unique_ptr, with null meaning nothing to report. All these calls are virtual,
 * so a derived visitor can replace a single check, the choice between them or the whole visit. No
 * state is kept between calls.
 */
#include "DVD/node/DvdVisitor.h"

#include "DVD/node/ProblemList.h"

bool CDvdVisitor::Visit(const CFieldRef& field, CProblemList* problems) {
  std::unique_ptr<CCheckItem> item = Check(field);
  if (!item) return false;
  // The list takes over the item here, which leaves the local pointer null, so the result can't be
  // read from it afterwards. Without a list the item is destroyed on return and the caller still
  // gets true.
  if (problems) problems->Add(std::move(item));
  return true;
}

std::unique_ptr<CCheckItem> CDvdVisitor::Check(const CFieldRef& field) {
  // Must come before the switch, which calls GetType through this pointer.
  if (!field.m_node) return nullptr;
  switch (field.m_node->GetType()) {
    case NODE_DVD: return CheckDvd(field);
    case NODE_VMG: return CheckVmg(field);
    case NODE_VTS: return CheckVts(field);
    case NODE_LANGUAGE_UNITS: return CheckLanguageUnits(field);
    case NODE_LANGUAGE_UNIT: return CheckLanguageUnit(field);
    case NODE_PGC_LIST: return CheckPgcList(field);
    case NODE_PGC: return CheckPgc(field);
    case NODE_TITLES: return CheckTitles(field);
    case NODE_TITLE: return CheckTitle(field);
    case NODE_ANGLE_BLOCK: return CheckAngleBlock(field);
    case NODE_ANGLE_BLOCKS: return CheckAngleBlocks(field);
    case NODE_VOB_CELL: return CheckVobCell(field);
    case NODE_BUTTON: return CheckButton(field);
    case NODE_BUTTON_SET: return CheckButtonSet(field);
    case NODE_COMMANDS: return CheckCommands(field);
    case NODE_PGC_BLOCKS: return CheckPgcBlocks(field);
    case NODE_VMG_TITLES: return CheckVmgTitles(field);
    case NODE_PGC_BLOCK: return CheckPgcBlock(field);
    case NODE_STREAMS: return CheckStreams(field);
    // A node type without a case above ends here and goes unreported, so a new type needs a case
    // as well as its own method.
    default: return nullptr;
  }
}

// These defaults let a visitor override just the checks it needs: if it overrides CheckPgc alone,
// a NODE_BUTTON reference still reaches CheckButton here, and Visit returns false.
std::unique_ptr<CCheckItem> CDvdVisitor::CheckDvd(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckVmg(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckVts(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckLanguageUnits(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckLanguageUnit(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckPgcList(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckPgc(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckTitles(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckTitle(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckAngleBlock(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckAngleBlocks(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckVobCell(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckButton(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckButtonSet(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckCommands(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckPgcBlocks(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckVmgTitles(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckPgcBlock(const CFieldRef&) { return nullptr; }
std::unique_ptr<CCheckItem> CDvdVisitor::CheckStreams(const CFieldRef&) { return nullptr; }
