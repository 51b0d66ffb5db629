// The VMG's merge operations on the test discs: First Play copied into every menu language unit, units
// added for the languages of other discs, another disc's VMG menus and titles taken over; and the PGC
// list copies they are built from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/DvdTestSupport.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/support/TestDiscs.h"

namespace {

// A language code is two ASCII letters with the first in the high byte: 'e' is 0x65 and 'n' is
// 0x6E.
constexpr std::uint16_t kEnglish = 0x656E;  // "en"
constexpr std::uint16_t kFrench = 0x6672;   // "fr"
constexpr std::uint16_t kGerman = 0x6465;   // "de"
constexpr std::uint16_t kItalian = 0x6974;  // "it"

// Keeps the order of the units, so a comparison also checks where new ones were put.
std::vector<std::uint16_t> Codes(const CVmg& vmg) {
  std::vector<std::uint16_t> codes;
  for (std::uint32_t u = 0; u < vmg.GetLanguageUnits().GetCount(); ++u)
    codes.push_back(vmg.GetLanguageUnits().GetUnit(u)->GetLanguageCode());
  return codes;
}

// Compares by identity: two PGCs give equal lists only if they play the very same block objects in
// the same order, not blocks of equal content.
std::vector<const CAngleBlock*> PlayedBlocks(const CPgc& pgc) {
  std::vector<const CAngleBlock*> blocks;
  for (std::uint32_t i = 0; i < pgc.GetBlockCount(); ++i) blocks.push_back(pgc.GetBlock(i)->GetAngleBlock());
  return blocks;
}

class VmgMergeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
};

}  // namespace

TEST_F(VmgMergeTest, FirstPlayGoesToANewUnitWhenThereIsNone) {
  CDvd dvd;
  CVmg& vmg = dvd.GetVmg();
  vmg.AddFirstPlayPgc();
  vmg.GetFirstPlayPgc()->GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  // The setup edits the VMG too, so the flag is cleared here for the check at the end to speak of
  // MoveFirstPlayToMenu alone.
  vmg.ClearModified();
  // The result is the index of the copy in the units, 0 in a unit made for it.
  EXPECT_EQ(vmg.MoveFirstPlayToMenu(), 0);
  ASSERT_EQ(vmg.GetLanguageUnits().GetCount(), 1u);
  const CLanguageUnit& unit = *vmg.GetLanguageUnits().GetUnit(0);
  EXPECT_EQ(unit.GetLanguageCode(), 0);
  ASSERT_EQ(unit.GetCount(), 1u);
  EXPECT_EQ(unit.GetPgc(0)->GetPreCommands().GetCommand(0), cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
  // The copy is a PGC with a serial of its own, and despite the method's name First Play itself
  // stays in place.
  EXPECT_NE(unit.GetPgc(0)->GetSerial(), vmg.GetFirstPlayPgc()->GetSerial());
  EXPECT_NE(vmg.GetFirstPlayPgc(), nullptr);
  EXPECT_TRUE(vmg.IsModified());
}

// Units of different lengths get fillers first, so the First Play copy has one index in all of them.
TEST_F(VmgMergeTest, FirstPlayCopyHasOneIndexInEveryUnit) {
  auto dvd = dvdtest::ImportDisc("pal_languages");
  if (!dvd) GTEST_SKIP() << "pal_languages not built";
  CVmg& vmg = dvd->GetVmg();
  ASSERT_EQ(Codes(vmg), (std::vector<std::uint16_t>{kEnglish, kFrench}));
  CLanguageUnit& english = *vmg.GetLanguageUnits().GetUnit(0);
  // Gives English two menus against one in French, so the copy would land at index 2 in one unit
  // and at 1 in the other if nothing filled the gap.
  english.Add(english.GetPgc(0)->Clone(&english));
  ASSERT_EQ(english.GetCount(), 2u);
  // Taken as a value before the call, to show afterwards that the French menu kept its category.
  const std::uint8_t frenchMenu = vmg.GetLanguageUnits().GetUnit(1)->GetPgc(0)->Fields().category;

  // The common index is the PGC count of the longest unit, here 2.
  EXPECT_EQ(vmg.MoveFirstPlayToMenu(), 2);
  for (std::uint32_t u = 0; u < 2; ++u) {
    SCOPED_TRACE(u);
    const CLanguageUnit& unit = *vmg.GetLanguageUnits().GetUnit(u);
    ASSERT_EQ(unit.GetCount(), 3u);
    EXPECT_EQ(unit.GetPgc(2)->GetPreCommands().GetCount(), vmg.GetFirstPlayPgc()->GetPreCommands().GetCount());
  }
  // The French filler is the English second menu without its entry; French keeps its own menu.
  const CLanguageUnit& french = *vmg.GetLanguageUnits().GetUnit(1);
  EXPECT_EQ(french.GetPgc(0)->Fields().category, frenchMenu);
  // A filler that kept its entry category would give the French unit an entry menu it never had.
  EXPECT_EQ(french.GetPgc(1)->Fields().category, 0);
  EXPECT_EQ(PlayedBlocks(*french.GetPgc(1)), PlayedBlocks(*english.GetPgc(1)));
}

TEST_F(VmgMergeTest, AddLanguageUnitsAddsTheMissingCodesInListOrder) {
  auto dvd = dvdtest::ImportDisc("pal_languages");
  if (!dvd) GTEST_SKIP() << "pal_languages not built";
  struct Case {
    const char* name;
    std::vector<std::uint16_t> codes;
    std::vector<std::uint16_t> expected;
  };
  // The second list names Italian twice and gets one unit for it; English is there already and
  // keeps its place.
  const Case cases[] = {
      {"codes the VMG has", {kFrench, kEnglish}, {kEnglish, kFrench}},
      {"two new codes", {kItalian, kEnglish, kGerman, kItalian}, {kEnglish, kFrench, kItalian, kGerman}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps the units added by one out of the next.
    CDvd copy(*dvd);
    CVmg& vmg = copy.GetVmg();
    vmg.AddLanguageUnits(c.codes);
    EXPECT_EQ(Codes(vmg), c.expected);
    const CLanguageUnit& first = *vmg.GetLanguageUnits().GetUnit(0);
    // The disc brings two units, so the added ones start at index 2; in the first case the loop
    // has nothing to do.
    for (std::uint32_t u = 2; u < vmg.GetLanguageUnits().GetCount(); ++u) {
      const CLanguageUnit& unit = *vmg.GetLanguageUnits().GetUnit(u);
      ASSERT_EQ(unit.GetCount(), first.GetCount());
      EXPECT_TRUE(unit.IsModified());
      // An added unit is filled from the first one: its PGCs play the same blocks but have new
      // serials.
      EXPECT_EQ(PlayedBlocks(*unit.GetPgc(0)), PlayedBlocks(*first.GetPgc(0)));
      EXPECT_NE(unit.GetPgc(0)->GetSerial(), first.GetPgc(0)->GetSerial());
    }
  }
}

// Another VMG's menus: its blocks copied behind ours, each unit the PGCs of the other's unit of its
// language (or of its first unit), playing the copies; its VMG titles appended without breakpoints.
TEST_F(VmgMergeTest, MergeFromTakesOverTheOtherMenusAndTitles) {
  auto dvd = dvdtest::ImportDisc("pal_languages");
  auto other = dvdtest::ImportDisc("pal_menus");
  if (!dvd || !other) GTEST_SKIP() << "test discs not built";
  CVmg& vmg = dvd->GetVmg();
  const CVmg& from = other->GetVmg();
  // The counts before the merge mark where the appended blocks and titles begin.
  const std::uint32_t blocks = vmg.GetMenuBlocks().GetBlockCount();
  const std::uint32_t titles = vmg.GetVmgTitles().GetCount();
  // Set in the source so that the check for breakpoints below can fail if one is carried over.
  other->GetVmg().GetVmgTitles().SetBreakpointAt(0, true);
  ASSERT_EQ(from.GetLanguageUnits().GetCount(), 1u);
  const CPgc& menu = *from.GetLanguageUnits().GetUnit(0)->GetPgc(0);

  vmg.MergeFrom(from);
  ASSERT_EQ(vmg.GetMenuBlocks().GetBlockCount(), blocks + from.GetMenuBlocks().GetBlockCount());
  // The other disc has a single unit, so English and French both receive its PGCs, each behind the
  // one PGC it had.
  for (std::uint32_t u = 0; u < 2; ++u) {
    SCOPED_TRACE(u);
    const CLanguageUnit& unit = *vmg.GetLanguageUnits().GetUnit(u);
    ASSERT_EQ(unit.GetCount(), 1 + from.GetLanguageUnits().GetUnit(0)->GetCount());
    const CPgc& copy = *unit.GetPgc(1);
    EXPECT_EQ(copy.GetPreCommands().GetCount(), menu.GetPreCommands().GetCount());
    ASSERT_EQ(copy.GetBlockCount(), menu.GetBlockCount());
    for (std::uint32_t b = 0; b < copy.GetBlockCount(); ++b) {
      const int index = vmg.GetMenuBlocks().FindBlock(copy.GetBlock(b)->GetAngleBlock());
      // An index below the old count would mean that the copy plays one of our own blocks, and a
      // block that isn't in the list fails too.
      EXPECT_GE(index, static_cast<int>(blocks));
    }
  }
  ASSERT_EQ(vmg.GetVmgTitles().GetCount(), titles + from.GetVmgTitles().GetCount());
  for (std::uint32_t t = 0; t < from.GetVmgTitles().GetCount(); ++t) {
    EXPECT_EQ(vmg.GetVmgTitles().GetEntry(titles + t), from.GetVmgTitles().GetEntry(t));
    EXPECT_FALSE(vmg.GetVmgTitles().HasBreakpointAt(titles + t));
  }
}

TEST_F(VmgMergeTest, PgcListCopiesGetNewSerialsAndPlayTheMappedBlocks) {
  auto dvd = dvdtest::ImportDisc("pal_menus");
  if (!dvd) GTEST_SKIP() << "pal_menus not built";
  CVts& vts = *dvd->GetVts(0);
  CPgcList& list = vts.GetPgcs();
  const std::uint32_t n = list.GetCount();
  ASSERT_GE(n, 2u);
  // Every block of the first PGC maps to a block copy.
  CDynArray<CAngleBlock*> played;
  list.GetPgc(0)->CollectAngleBlocks(played);
  CAngleBlockPairs pairs;
  // Fills pairs with the old and new block of each copy, which MoveFrom needs to redirect the PGC.
  vts.GetTitleBlocks().CopyBlocks(played, pairs);

  list.ClearModified();
  // The source PGC belongs to the list that grows. It stays at index 0, and the copy goes to the
  // end, at index n.
  list.MoveFrom(*list.GetPgc(0), &pairs);
  EXPECT_TRUE(list.IsModified());
  ASSERT_EQ(list.GetCount(), n + 1);
  const CPgc& moved = *list.GetPgc(n);
  EXPECT_NE(moved.GetSerial(), list.GetPgc(0)->GetSerial());
  for (std::uint32_t b = 0; b < moved.GetBlockCount(); ++b) {
    SCOPED_TRACE(b);
    const CAngleBlock* source = list.GetPgc(0)->GetBlock(b)->GetAngleBlock();
    const CAngleBlock* target = moved.GetBlock(b)->GetAngleBlock();
    EXPECT_NE(target, source);
    // The const_cast is there only for the parameter type of Find; the block isn't changed.
    EXPECT_GE(played.Find(const_cast<CAngleBlock*>(source)), 0);
    bool mapped = false;
    // Both halves must match in one pair: a block that is merely among the copies could still be
    // the wrong one.
    for (const auto& pair : pairs) mapped = mapped || (pair.oldBlock == source && pair.newBlock == target);
    EXPECT_TRUE(mapped);
  }

  // Appending the list to itself copies the PGCs it had, without a map the same blocks.
  list.AppendCopies(list, nullptr);
  // Source and target are one list, so the number to copy has to be fixed beforehand: n + 1 PGCs
  // become 2 * (n + 1), where a loop up to the growing count would never end.
  ASSERT_EQ(list.GetCount(), 2 * (n + 1));
  for (std::uint32_t i = 0; i <= n; ++i) {
    SCOPED_TRACE(i);
    // The copy of PGC i stands at n + 1 + i, so the order is kept.
    EXPECT_EQ(PlayedBlocks(*list.GetPgc(n + 1 + i)), PlayedBlocks(*list.GetPgc(i)));
    EXPECT_NE(list.GetPgc(n + 1 + i)->GetSerial(), list.GetPgc(i)->GetSerial());
    EXPECT_EQ(list.GetPgc(n + 1 + i)->GetList(), &list);
  }
}
