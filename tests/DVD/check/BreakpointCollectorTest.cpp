// The breakpoints the debugger lists: flagged nodes, marked command lines and marked VMG titles of a
// real disc, found in one walk over the tree, and nothing else.
#include "DVD/check/BreakpointCollector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DVD/node/ProblemList.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/support/TestDiscs.h"

namespace {

// Walks the disc once with a collector and returns the place of each breakpoint in the order the
// walk adds them. The lists are compared unsorted, so a test that uses this checks the order as
// well as the content.
std::vector<std::string> Collect(CDvd& dvd) {
  CBreakpointCollector collector;
  CProblemList breakpoints;
  dvd.Accept(collector, &breakpoints);
  std::vector<std::string> fields;
  for (std::uint32_t i = 0; i < breakpoints.GetCount(); ++i) {
    // A breakpoint is its place alone. A message text here would mean the collector had put a
    // problem into the list.
    EXPECT_EQ(breakpoints.GetItem(i)->GetText(), "");
    fields.push_back(breakpoints.GetItem(i)->GetField().GetText());
  }
  return fields;
}

}  // namespace

TEST(BreakpointCollectorTest, FindsFlaggedNodesAndMarkedLines) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  CMessageSink sink;
  CDvd dvd;
  ASSERT_TRUE(dvd.ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr));
  EXPECT_EQ(Collect(dvd), std::vector<std::string>()) << "an imported disc has no breakpoint";

  // The getters count from 0 and the listed names from 1: GetPgc(1) is PGC 2 and GetButton(2) is
  // BTN 3.
  CPgc& title = *dvd.GetVts(0)->GetPgcs().GetPgc(1);
  CMenuButton& button = *dvd.GetVmg().GetMenuBlocks().GetBlock(0)->GetCell(0)->GetButtonSets()[0]->GetButton(2);
  dvd.GetVts(1)->SetFlags(dvd.GetVts(1)->GetFlags() | NODE_FLAG_BREAKPOINT);
  // A second flag next to the breakpoint flag shows that the bit is tested, not the whole flag
  // word.
  title.SetFlags(title.GetFlags() | NODE_FLAG_BREAKPOINT | NODE_FLAG_MODIFIED);
  button.SetFlags(button.GetFlags() | NODE_FLAG_BREAKPOINT);
  title.GetPreCommands().SetBreakpoint(1, 1);
  title.GetCellCommands().SetBreakpoint(0, 1);
  title.GetPostCommands().SetBreakpoint(0, 0);  // no mark
  dvd.GetVmg().GetVmgTitles().SetBreakpointAt(2, true);
  dvd.GetVmg().GetFirstPlayPgc()->SetFlags(NODE_FLAG_MODIFIED);  // another flag only

  // In walk order: the VMG first, then the title sets, and a PGC before its own command lines.
  const std::vector<std::string> expected = {
      "VMG/menu block 1/BTN SEG 1/BTN 3", "VMG/Titles:VMG title 3", "VTS 1/PGC 2", "VTS 1/PGC 2/pre cmd 2",
      "VTS 1/PGC 2/cell cmd 1", "VTS 2",
  };
  EXPECT_EQ(Collect(dvd), expected);
}
