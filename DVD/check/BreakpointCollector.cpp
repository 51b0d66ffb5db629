/*
 * Turns breakpoint marks into plain check items. Check answers references to a node itself from
 * the node's flag and passes the others to the base class, which calls the check of the node's
 * type; those look the mark up by index.
 */
#include "DVD/check/BreakpointCollector.h"

#include "DVD/commands/CommandGroup.h"
#include "DVD/tree/VmgTitles.h"

std::unique_ptr<CCheckItem> CBreakpointCollector::Check(const CFieldRef& field) {
  if (!field.m_node) return nullptr;
  if (field.m_fieldId == 0)
    return field.m_node->HasBreakpoint() ? std::make_unique<CCheckItem>(field) : nullptr;
  return CDvdVisitor::Check(field);
}

std::unique_ptr<CCheckItem> CBreakpointCollector::CheckCommands(const CFieldRef& field) {
  const auto* group = static_cast<const CCommandGroup*>(field.m_node);
  if (field.m_fieldId < COMMANDS_PRE || field.m_fieldId > COMMANDS_CELL) return nullptr;
  // The index is tested before it is cast to 32 bits, so a large one cannot wrap onto an existing
  // line.
  if (field.m_index >= group->GetCount() || group->GetBreakpoint(static_cast<std::uint32_t>(field.m_index)) == 0)
    return nullptr;
  return std::make_unique<CCheckItem>(field);
}

std::unique_ptr<CCheckItem> CBreakpointCollector::CheckVmgTitles(const CFieldRef& field) {
  const auto* table = static_cast<const CVmgTitles*>(field.m_node);
  if (field.m_fieldId != VMG_TITLES_FIELD_TITLE || field.m_index >= table->GetCount() ||
      !table->HasBreakpointAt(static_cast<std::uint32_t>(field.m_index)))
    return nullptr;
  return std::make_unique<CCheckItem>(field);
}
