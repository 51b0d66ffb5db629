// The PGC model: cell and program arithmetic, link resolution, names, and what cells and blocks ask
// of the PGCs that play them.
#include <gtest/gtest.h>

#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/PgcTestSupport.h"

namespace {

// Works on blank stock cells and needs no test disc. The stock material is made once, before any
// test builds a domain from it.
class PgcTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }

  // The returned owner holds the PGC list and the angle blocks. References from AddPgc and block
  // pointers are valid only while it lives.
  static std::unique_ptr<pgctest::DomainOwner> MakeDomain(bool menu, int blocks) {
    return pgctest::MakeBlankDomain(menu, blocks);
  }
  static CPgc& AddPgc(CPgcList& list) { return pgctest::AddPgc(list); }
  // The last argument is the number of angles the PGC block plays, and each of them counts as one
  // cell of the PGC.
  static void AddBlock(CPgc& pgc, CAngleBlock* angleBlock, std::uint32_t angles) {
    pgctest::AddBlock(pgc, angleBlock, angles);
  }
};

TEST_F(PgcTest, CellsOfBlocksWithSeveralAngles) {
  auto domain = MakeDomain(false, 2);
  CPgc& pgc = AddPgc(*domain->pgcs);
  // An empty PGC comes first: searches give -1 and sizes give 0 instead of failing.
  EXPECT_EQ(pgc.GetCellCount(), 0u);
  EXPECT_EQ(pgc.FindBlockOfCell(0), -1);
  EXPECT_EQ(pgc.GetProgramOfBlock(0), -1);
  EXPECT_EQ(pgc.GetExportSize(), 0u);
  // Without a disc standard the blank blocks are NTSC material: the rate of the domain's first block.
  EXPECT_EQ(pgc.GetPlaybackTime(), CTimeCode(0, 0, 0, 0, 30.0));
  AddBlock(pgc, domain->blocks.GetBlock(0), 1);
  AddBlock(pgc, domain->blocks.GetBlock(1), 3);
  // Block 0 holds cell 0 and the three angles of block 1 hold cells 1 to 3. So there are 4 cells,
  // cell 3 lies in block 1, and cell 4 is past the end.
  EXPECT_EQ(pgc.GetFirstCellOfBlock(1), 1u);
  EXPECT_EQ(pgc.GetCellCount(), 4u);
  EXPECT_EQ(pgc.FindBlockOfCell(3), 1);
  EXPECT_EQ(pgc.FindBlockOfCell(4), -1);
  // The only program starts at block 1, which leaves block 0 in front of every program.
  pgc.GetProgramMap().Add(1);
  EXPECT_EQ(pgc.GetProgramOfBlock(0), 0) << "a block before the first program belongs to it";
  // The path counts from 1, so cells 1 to 3 appear as c2 to c4.
  EXPECT_EQ(pgc.GetBlock(1)->GetPath(), "VTS 0/PGC 1/ c2,c3,c4");
  EXPECT_TRUE(pgc.GetBlock(0)->IsSeamlessBlocked());
  EXPECT_TRUE(pgc.GetBlock(1)->IsSeamlessBlocked()) << "the block before plays a blank stock cell";
}

// Field 2 is the next link, 3 the previous and 4 go-up. Links hold PGC numbers from 1, while the
// expected target is an index from 0, so a value of 2 leads to index 1.
TEST_F(PgcTest, LinksResolvePerDomain) {
  struct Case {
    const char* name;
    bool menu;
    std::uint8_t field;
    std::uint16_t value;
    int target;  // PGC index, -1 none
    const char* message;
  };
  // Titles may link only within their own title: PGC 1 reaches PGC 2 but not PGC 3, which belongs
  // to title 2. Menus may link to any PGC of the list, but not through the previous link. Next 0
  // and go-up 0xFFFF mean no link, which is not an error and leaves the message empty.
  const std::vector<Case> cases = {
      {"next 0", false, 2, 0, -1, ""},
      {"next to itself", false, 2, 1, 0, ""},
      {"next to itself in a menu", true, 2, 1, 0, ""},
      {"next in the same title", false, 2, 2, 1, ""},
      {"next to another title", false, 2, 3, -1, "Invalid NextPGC destination"},
      {"next in a menu", true, 2, 3, 2, ""},
      {"next beyond the list", true, 2, 4, -1, "Invalid NextPGC destination"},
      {"previous in a menu", true, 3, 2, -1, "PrevPGC link can't be used in menu domain"},
      {"previous to another title", false, 3, 3, -1, "Invalid PrevPGC destination"},
      {"previous in the same title", false, 3, 2, 1, ""},
      {"go-up none in a menu", true, 4, 0xFFFF, -1, ""},
      {"go-up beyond a menu list", true, 4, 9, -1, "Invalid GoUpPGC destination"},
      {"go-up in a menu", true, 4, 3, 2, ""},
      {"go-up to another title", false, 4, 3, -1, "Invalid GoUpPGC destination"},
      {"go-up beyond a title list", false, 4, 9, -1, "Invalid GoUpPGC destination"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto domain = MakeDomain(c.menu, 0);
    CPgcList& list = *domain->pgcs;
    for (int i = 0; i < 3; ++i) AddPgc(list).Fields().category = std::uint8_t(i < 2 ? 1 : 2);  // titles 1, 1, 2
    CPgc& pgc = *list.GetPgc(0);
    (c.field == 2 ? pgc.Fields().next : c.field == 3 ? pgc.Fields().previous : pgc.Fields().goUp) = c.value;
    // Filled beforehand to show that resolving clears the text when there is nothing to report.
    std::string message = "old";
    CFieldRef ref = pgc.ResolveLink(c.field, &message);
    EXPECT_EQ(ref.m_node, c.target < 0 ? nullptr : list.GetPgc(std::uint32_t(c.target)));
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(PgcTest, ChildNamesOfPgcLists) {
  auto titles = MakeDomain(false, 0);
  // The low seven bits are the title number, so 0x82 gives title 2.
  AddPgc(*titles->pgcs).Fields().category = 0x82;
  AddPgc(*titles->pgcs);
  EXPECT_EQ(titles->pgcs->GetChildName(0), "PGC 1  (title 2)");
  EXPECT_EQ(titles->pgcs->GetChildName(1), "PGC 2");
  auto menus = MakeDomain(true, 0);
  // In menus the top bit marks an entry whose low bits give the menu type: 0x83 is the root menu
  // and 0x87 the chapters menu. 0x01 and 0x08 lack that bit and get no menu name.
  for (std::uint8_t category : {0x83, 0x01, 0x08, 0x87}) AddPgc(*menus->pgcs).Fields().category = category;
  EXPECT_EQ(menus->pgcs->GetChildName(0), "PGC 1 (Root menu)");
  EXPECT_EQ(menus->pgcs->GetChildName(1), "PGC 2");
  EXPECT_EQ(menus->pgcs->GetChildName(2), "PGC 3");
  EXPECT_EQ(menus->pgcs->GetChildName(3), "PGC 4 (Chapters menu)");
  EXPECT_EQ(menus->pgcs->FindMenu(MENU_CHAPTERS), menus->pgcs->GetPgc(3));
  EXPECT_EQ(menus->pgcs->FindMenu(MENU_AUDIO), nullptr);
}

// A cell takes the colours of the first PGC that plays its block (asked through the domain's owner).
TEST_F(PgcTest, CellPaletteComesFromTheFirstPgcThatPlaysIt) {
  auto domain = MakeDomain(true, 2);
  CPgc& first = AddPgc(*domain->pgcs);
  CPgc& second = AddPgc(*domain->pgcs);
  first.Fields().clut[3] = {0, 0x10, 0x80, 0x80};
  second.Fields().clut[3] = {0, 0xEB, 0x80, 0x80};
  // The second PGC gets the block before the first one does. The colours must still come from the
  // first, so the order of the PGC list decides and not the order in which blocks were added.
  AddBlock(second, domain->blocks.GetBlock(1), 1);
  AddBlock(first, domain->blocks.GetBlock(1), 1);
  CClut palette;
  domain->blocks.GetBlock(1)->GetCell(0)->GetCellPalette(palette);
  EXPECT_EQ(palette[3], (CClutEntry{0, 0x10, 0x80, 0x80}));
  // The palette still holds the colours of the cell before, so this also shows that the call
  // resets it when no PGC plays the cell.
  domain->blocks.GetBlock(0)->GetCell(0)->GetCellPalette(palette);
  EXPECT_EQ(palette, CClut{}) << "a cell that no PGC plays";

  CDynArray<CPgcBlock*> users;
  domain->blocks.GetBlock(1)->CollectUsers(users);
  ASSERT_EQ(users.GetCount(), 2u);
  // The users come in the order of the PGC list too, although this block was added last.
  EXPECT_EQ(users[0], first.GetBlock(0));
}

TEST_F(PgcTest, CopiesPlayTheMappedAngleBlocksAndKeepIdentity) {
  auto domain = MakeDomain(false, 2);
  CPgc& pgc = AddPgc(*domain->pgcs);
  AddBlock(pgc, domain->blocks.GetBlock(0), 1);
  pgc.GetPreCommands().Add(CCommandBytes(0x30, 2, 0, 0, 0, 1, 0, 0));
  pgc.GetProgramMap().Add(0);
  // Pairs of old and new angle block: the copy must play block 1 wherever the source plays block
  // 0.
  CAngleBlockPairs map;
  map.Add({domain->blocks.GetBlock(0), domain->blocks.GetBlock(1)});
  // With the last argument true the copy keeps the serial numbers of the PGC and its blocks, so it
  // stands for the same PGC.
  CPgc copy(pgc, &map, domain->pgcs.get(), true);
  EXPECT_EQ(copy.GetSerial(), pgc.GetSerial());
  EXPECT_EQ(copy.GetBlock(0)->GetAngleBlock(), domain->blocks.GetBlock(1));
  EXPECT_EQ(copy.GetBlock(0)->GetSerial(), pgc.GetBlock(0)->GetSerial());
  EXPECT_EQ(copy.GetPreCommands().GetCount(), 1u);
  // The copied pre command is a jump, so this looks into the copied commands and not just at their
  // number.
  EXPECT_TRUE(copy.HasJumpInPrePostCommands());
  // A clone is a PGC of its own: it gets a new serial, and as it takes no map it plays the same
  // angle block as its source.
  auto clone = pgc.Clone(domain->pgcs.get());
  EXPECT_NE(clone->GetSerial(), pgc.GetSerial());
  EXPECT_EQ(clone->GetBlock(0)->GetAngleBlock(), domain->blocks.GetBlock(0));
}

}  // namespace

// The fields views write directly: each setter marks the PGC modified; a link field that is none of
// the three and a track beyond the control entries change nothing.
TEST_F(PgcTest, NamedSettersMarkThePgcModified) {
  auto domain = MakeDomain(false, 1);
  CPgc& pgc = AddPgc(*domain->pgcs);
  // Adding the PGC may have marked it already, so the flag is cleared before the calls that must
  // leave it alone.
  pgc.ClearModified();
  pgc.SetLink(5, 3);
  // Audio entries run from 0 to 7 and sub-picture entries from 0 to 31, so 8 and 32 are the first
  // indexes out of range. The last valid ones, 7 and 31, are set further down.
  pgc.SetAudioControl(8, CAudioControl{1, 1});
  pgc.SetSubpictureControl(32, CSubpictureControl{{1, 2, 3, 4}, 1});
  // Has to be checked before the valid setters run, because they set the flag.
  EXPECT_FALSE(pgc.IsModified());
  pgc.SetLink(2, 7);
  pgc.SetLink(3, 8);
  pgc.SetLink(4, 9);
  pgc.SetCategory(0x81);
  pgc.SetStillTime(kInfiniteStill);
  pgc.SetPlaybackMode(0x82);
  pgc.SetParentalMask(0x0F00);
  pgc.SetAudioControl(7, CAudioControl{3, 1});
  pgc.SetSubpictureControl(31, CSubpictureControl{{1, 2, 3, 4}, 1});
  EXPECT_TRUE(pgc.IsModified());
  const CPgcFields& f = pgc.Fields();
  EXPECT_EQ(f.next, 7);
  EXPECT_EQ(f.previous, 8);
  EXPECT_EQ(f.goUp, 9);
  // Category 0x81 without its top bit is title 1.
  EXPECT_EQ(pgc.GetTitleNumber(), 1);
  EXPECT_EQ(f.stillTime, kInfiniteStill);
  EXPECT_EQ(f.playbackMode, 0x82);
  EXPECT_EQ(f.parentalMask, 0x0F00);
  EXPECT_EQ(f.audio[7].stream, 3);
  EXPECT_EQ(f.subpictures[31].streams[3], 4);
}
