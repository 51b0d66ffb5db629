#pragma once
// Collects the breakpoints of the navigation debugger as items of a problem list: every node that
// carries the breakpoint flag, every command line marked in its command group and every VMG title
// marked in the VMG title table.
#include <memory>

#include "DVD/node/DvdVisitor.h"

class CBreakpointCollector : public CDvdVisitor {
public:
  // A reference to a node itself (field id 0) is an item when the node carries the breakpoint flag;
  // references to fields go to the checks of their node's type.
  std::unique_ptr<CCheckItem> Check(const CFieldRef& field) override;
  // A command line (field id 1 to 3) whose mark is set.
  std::unique_ptr<CCheckItem> CheckCommands(const CFieldRef& field) override;
  // A VMG title (field id 1) whose mark is set.
  std::unique_ptr<CCheckItem> CheckVmgTitles(const CFieldRef& field) override;
};
