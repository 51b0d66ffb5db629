// Block operations on the test discs' material: after hiding, restoring, keeping one angle, splitting
// the angles, cutting at a VOBU and replacing, every PGC plays cells that exist and every Link Cell
// still names the cell it named (or none, when that cell left the PGC).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/tree/PgcList.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"

using cmdtest::Link;
using cmdtest::Param1;

namespace {


using pgctest::CellTarget;
using pgctest::TitleDomain;
using pgctest::Target;

// The cell number that plays the target now, 0 when none does.
std::uint16_t CellOf(const CPgc& pgc, const Target& target) {
  if (!target.block) return 0;
  for (std::uint16_t c = 1; c <= pgc.GetCellCount(); ++c)
    if (CellTarget(pgc, c) == target) return c;
  return 0;
}

// Every PGC block plays an angle block of the domain and only angles it has.
void ExpectPlayable(const CPgc& pgc, const CAngleBlockList& blocks) {
  std::uint32_t cells = 0;
  for (const CPgcBlock* block : pgc.GetBlocks().GetBlocks()) {
    ASSERT_NE(block->GetAngleBlock(), nullptr);
    EXPECT_GE(blocks.FindBlock(block->GetAngleBlock()), 0);
    for (std::uint32_t k = 0; k < block->GetAngles().GetCount(); ++k) EXPECT_NE(block->GetCell(k), nullptr);
    cells += block->GetAngles().GetCount();
  }
  EXPECT_EQ(pgc.GetCellCount(), cells);
}

// The cell command numbers the PGC's blocks carry, in order, without the blocks that carry none.
std::vector<int> CommandNumbers(const CPgc& pgc) {
  std::vector<int> numbers;
  for (const CPgcBlock* block : pgc.GetBlocks().GetBlocks())
    if (block->GetCommandNumber() != 0) numbers.push_back(block->GetCommandNumber());
  return numbers;
}

// The fields of a cell that say which material it plays.
struct CellKey {
  std::uint16_t vobId;
  std::uint8_t cellId;
  bool stock;
  std::vector<std::uint32_t> vobus;
  std::uint32_t buttonSets;
  bool operator==(const CellKey&) const = default;
};

std::vector<CellKey> Keys(const CAngleBlock& block) {
  std::vector<CellKey> keys;
  for (const CVobCell* cell : block.GetCells())
    keys.push_back({cell->GetVobId(), cell->GetCellId(), cell->IsStock(),
                    {cell->GetVobuSectors().begin(), cell->GetVobuSectors().end()}, cell->GetButtonSets().GetCount()});
  return keys;
}

// Clears the stock cells for the life of the guard (an installation without them).
struct NoStockCells {
  NoStockCells() { CVobDataScheduler::ClearStockCells(); }
  ~NoStockCells() { CVobData::CreateStockMaterial(); }
};

struct CountingSink : CMessageSink {
  void Reset() override {
    ++resets;
    CMessageSink::Reset();
  }
  int resets = 0;
};

class AngleBlockEditTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
};

}  // namespace

TEST_F(AngleBlockEditTest, TitleEditsKeepEveryCellLink) {
  struct Case {
    const char* name;
    const char* disc;     // its first title set's titles
    std::uint32_t block;  // the domain's block the edit works on
    std::function<void(CAngleBlock&, CAngleBlockList&)> edit;
    std::vector<std::uint32_t> angles;  // angle counts of the domain's blocks afterwards
    bool restorable;
  };
  const Case cases[] = {
      // multiangle: blocks of 1, 2, 1, 3 and 1 angles; pal_simple: three one-angle blocks.
      {"hide the three-angle block", "multiangle", 3, [](CAngleBlock& b, CAngleBlockList&) { EXPECT_TRUE(b.Hide()); },
       {1, 2, 1, 1, 1}, false},
      {"hide a one-angle block", "multiangle", 2, [](CAngleBlock& b, CAngleBlockList&) { EXPECT_TRUE(b.Hide()); },
       {1, 2, 1, 3, 1}, true},
      {"keep the third angle", "multiangle", 3, [](CAngleBlock& b, CAngleBlockList&) { b.KeepAngle(2); }, {1, 2, 1, 1, 1}, false},
      {"keep the only angle", "multiangle", 2, [](CAngleBlock& b, CAngleBlockList&) { b.KeepAngle(0); }, {1, 2, 1, 3, 1}, false},
      {"split the three angles", "multiangle", 3, [](CAngleBlock& b, CAngleBlockList&) { b.SplitAngles(); },
       {1, 2, 1, 1, 1, 1, 1}, false},
      {"split a one-angle block", "multiangle", 0, [](CAngleBlock& b, CAngleBlockList&) { b.SplitAngles(); },
       {1, 2, 1, 3, 1}, false},
      {"replace three angles by one", "multiangle", 3,
       [](CAngleBlock& b, CAngleBlockList& l) { b.ReplaceWith(l.GetBlock(0), false); }, {1, 2, 1, 1, 1}, false},
      {"replace three angles by two", "multiangle", 3,
       [](CAngleBlock& b, CAngleBlockList& l) { b.ReplaceWith(l.GetBlock(1), false); }, {1, 2, 1, 3, 1}, false},
      {"replace two angles by two", "multiangle", 1,
       [](CAngleBlock& b, CAngleBlockList& l) { b.ReplaceWith(l.GetBlock(1)->Duplicate(), false); },
       {1, 2, 2, 1, 3, 1}, true},
      {"cut a one-angle block in two", "pal_simple", 1,
       [](CAngleBlock& b, CAngleBlockList&) {
         ASSERT_GT(b.GetCell(0)->GetVobuCount(), 1u);
         EXPECT_TRUE(b.SplitAt(int(b.GetCell(0)->GetVobuCount() / 2)));
       },
       {1, 1, 1, 1}, true},
      // The angles point at each other's interleaved units: a cut of one would leave the others
      // pointing into nothing, so none is cut.
      {"cut the two-angle block", "multiangle", 1, [](CAngleBlock& b, CAngleBlockList&) { EXPECT_FALSE(b.SplitAt(2)); },
       {1, 2, 1, 3, 1}, false},
      {"cut the three-angle block", "multiangle", 3,
       [](CAngleBlock& b, CAngleBlockList&) { EXPECT_FALSE(b.SplitAt(1)); }, {1, 2, 1, 3, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = testsupport::FindDomain(c.disc, 1, false);
    if (!d) GTEST_SKIP() << c.disc << " not built";
    TitleDomain domain(*d);
    ASSERT_TRUE(domain.read);
    CAngleBlockList& blocks = domain.owner.blocks;
    CPgc& pgc = *domain.owner.pgcs->GetPgc(0);
    CAngleBlock& block = *blocks.GetBlock(c.block);
    const std::vector<CellKey> before = Keys(block);

    // A Link Cell to every cell of every PGC.
    std::vector<std::vector<Target>> targets;
    for (std::uint32_t p = 0; p < domain.owner.pgcs->GetCount(); ++p) {
      CPgc& each = *domain.owner.pgcs->GetPgc(p);
      targets.emplace_back();
      const std::uint32_t cells = each.GetCellCount();
      for (std::uint16_t cell = 1; cell <= cells; ++cell) {
        each.GetPreCommands().Add(Link(INSTR_LINK_CELL, cell));
        targets.back().push_back(CellTarget(each, cell));
      }
    }
    const std::uint32_t firstLine = pgc.GetPreCommands().GetCount() - std::uint32_t(targets[0].size());
    // A cell command of its own on every PGC block: no edit may lose one or give one twice.
    std::vector<std::vector<int>> commands;
    for (std::uint32_t p = 0; p < domain.owner.pgcs->GetCount(); ++p) {
      CPgc& each = *domain.owner.pgcs->GetPgc(p);
      for (std::uint32_t b = 0; b < each.GetBlockCount(); ++b)
        each.GetBlock(b)->SetCellCommand(CCommandBytes::MakeSet(std::uint8_t(b % 16), 1, std::uint16_t(b), true));
      commands.push_back(CommandNumbers(each));
    }

    c.edit(block, blocks);

    std::vector<std::uint32_t> angles;
    for (std::uint32_t b = 0; b < blocks.GetBlockCount(); ++b) angles.push_back(blocks.GetBlock(b)->GetAngleCount());
    EXPECT_EQ(angles, c.angles);
    EXPECT_EQ(block.CanRestore(), c.restorable);
    for (std::uint32_t p = 0; p < domain.owner.pgcs->GetCount(); ++p) {
      SCOPED_TRACE("PGC " + std::to_string(p + 1));
      const CPgc& each = *domain.owner.pgcs->GetPgc(p);
      ExpectPlayable(each, blocks);
      EXPECT_EQ(CommandNumbers(each), commands[p]);
      const std::uint32_t first = each.GetPreCommands().GetCount() - std::uint32_t(targets[p].size());
      for (std::size_t i = 0; i < targets[p].size(); ++i) {
        SCOPED_TRACE("Link Cell " + std::to_string(i + 1));
        EXPECT_EQ(Param1(each.GetPreCommands().GetCommand(first + std::uint32_t(i))), CellOf(each, targets[p][i]));
      }
    }
    EXPECT_EQ(firstLine + targets[0].size(), pgc.GetPreCommands().GetCount());
    if (c.restorable) {
      block.Restore();
      EXPECT_EQ(Keys(block), before);
    }
  }
}

// Hiding every block of every title domain and restoring it gives back the material it played, and
// the blank cell is of the disc's standard.
TEST_F(AngleBlockEditTest, HideThenRestoreGivesBackTheMaterial) {
  int hidden = 0;
  for (const auto& d : vobtest::AllDomains()) {
    if (d.menu || d.vts == 0) continue;
    SCOPED_TRACE(d.Name());
    TitleDomain domain(d);
    ASSERT_TRUE(domain.read);
    CAngleBlockList& blocks = domain.owner.blocks;
    const bool pal = domain.data->GetStreamSet().m_video.IsPal();
    for (std::uint32_t b = 0; b < blocks.GetBlockCount(); ++b) {
      CAngleBlock& block = *blocks.GetBlock(b);
      if (block.IsInterleaved()) continue;
      SCOPED_TRACE("block " + std::to_string(b + 1));
      const std::vector<CellKey> before = Keys(block);
      ASSERT_TRUE(block.Hide());
      ++hidden;
      ASSERT_EQ(block.GetAngleCount(), 1u);
      EXPECT_EQ(block.GetCell(0)->GetVobData(), CVobData::GetStockCell(pal ? 0 : 1)->GetVobData());
      EXPECT_EQ(block.GetCell(0)->GetVobId(), before[0].vobId);
      EXPECT_EQ(block.GetCell(0)->GetCellId(), before[0].cellId);
      EXPECT_TRUE(blocks.HasHiddenBlocks());
      block.Restore();
      EXPECT_EQ(Keys(block), before);
    }
  }
  if (hidden == 0) GTEST_SKIP() << "no test disc built";
}

// A PGC that hides all its blocks plays blank private copies; the blocks other PGCs play stay.
TEST_F(AngleBlockEditTest, HideAllBlocksOfAPgcLeavesSharedMaterialAlone) {
  auto domain = pgctest::MakeBlankDomain(false, 2);
  for (std::uint32_t b = 0; b < 2; ++b) domain->blocks.GetBlock(b)->GetCell(0)->SetStock(false);
  CPgc& one = pgctest::AddPgc(*domain->pgcs);
  CPgc& two = pgctest::AddPgc(*domain->pgcs);
  for (std::uint32_t b = 0; b < 2; ++b) {
    pgctest::AddBlock(one, domain->blocks.GetBlock(b), 1);
    pgctest::AddBlock(two, domain->blocks.GetBlock(b), 1);
  }
  one.HideAllBlocks(false);
  ASSERT_EQ(domain->blocks.GetBlockCount(), 4);
  for (std::uint32_t b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    EXPECT_NE(one.GetBlock(b)->GetAngleBlock(), two.GetBlock(b)->GetAngleBlock());
    EXPECT_TRUE(one.GetBlock(b)->GetCell(0)->IsStock());
    EXPECT_FALSE(two.GetBlock(b)->GetCell(0)->IsStock());
  }
  EXPECT_TRUE(one.HasHiddenBlocks());
}

// Hiding needs a blank cell: without one, a bypass changes no cell command and reports failure.
TEST_F(AngleBlockEditTest, BypassWithoutBlankMaterialChangesNothing) {
  for (bool stock : {true, false}) {
    SCOPED_TRACE(stock ? "with stock cells" : "without stock cells");
    auto domain = pgctest::MakeBlankDomain(true, 2);
    CAngleBlock* menu = domain->blocks.GetBlock(1);
    menu->GetCell(0)->SetStock(false);
    CPgc& one = pgctest::AddPgc(*domain->pgcs);
    CPgc& two = pgctest::AddPgc(*domain->pgcs);
    pgctest::AddBlock(one, menu, 1);
    pgctest::AddBlock(two, domain->blocks.GetBlock(0), 1);
    pgctest::AddBlock(two, menu, 1);
    const CCommandBytes jump = cmdtest::Link(INSTR_LINK_PGC, 1);
    std::unique_ptr<NoStockCells> guard;
    if (!stock) guard = std::make_unique<NoStockCells>();
    EXPECT_EQ(menu->BypassMenu(jump, 2), stock);
    for (CPgc* pgc : {&one, &two}) {
      CPgcBlock* player = pgc->GetBlock(pgc->GetBlockCount() - 1);
      EXPECT_EQ(pgc->GetCellCommands().GetCount(), stock ? 1u : 0u);
      EXPECT_EQ(player->GetCommandNumber(), stock ? 1 : 0);
      EXPECT_EQ(player->GetCell(0)->IsStock(), stock);
      if (stock) {
        CNavCommand given(DOMAIN_ANY, pgc->GetCellCommands().GetCommand(0));
        EXPECT_EQ(given.Instruction().Param1(), 1);
        CNavCommand expected(DOMAIN_ANY, jump);
        expected.Instruction().SetHighlightButton(3);
        EXPECT_EQ(pgc->GetCellCommands().GetCommand(0), expected.Encode());
      }
    }
  }
}

// A cell command and a still time come when the cell ends: after a cut they belong to the part that
// ends where the cell ended, in every PGC that plays the block, and the command table stays as it was.
TEST_F(AngleBlockEditTest, CutCellKeepsItsCommandAndStillOnTheSecondPart) {
  const auto d = testsupport::FindDomain("pal_menus", 1, false);
  if (!d) GTEST_SKIP() << "pal_menus not built";
  TitleDomain domain(*d);
  ASSERT_TRUE(domain.read);
  CPgc& title = *domain.owner.pgcs->GetPgc(0);
  // The first block of the title that carries a cell command and has a VOBU to cut before.
  std::uint32_t at = 0;
  while (at < title.GetBlockCount() &&
         (title.GetBlock(at)->GetCommandNumber() == 0 || title.GetBlock(at)->GetCell(0)->GetVobuCount() < 2))
    ++at;
  ASSERT_LT(at, title.GetBlockCount());
  CAngleBlock* block = title.GetBlock(at)->GetAngleBlock();
  // A second PGC plays the block as its only cell, with its own command and a still time.
  CPgc& other = pgctest::AddPgc(*domain.owner.pgcs);
  pgctest::AddBlock(other, block, 1);
  other.GetBlock(0)->SetCellCommand(CCommandBytes::MakeSet(3, 1, 7, true));
  other.GetBlock(0)->SetStillTime(255);
  title.GetBlock(at)->SetStillTime(2);
  title.GetBlock(at)->SetRestricted(1);
  const std::uint8_t command = title.GetBlock(at)->GetCommandNumber();
  const std::uint32_t blocks = title.GetBlockCount();
  CDynArray<CCommandBytes> commands;
  for (std::uint32_t k = 0; k < title.GetCellCommands().GetCount(); ++k) commands.Add(title.GetCellCommands().GetCommand(k));

  block->SplitAt(1);

  struct Expected {
    const char* name;
    CPgc& pgc;
    std::uint32_t first;
    std::uint8_t command, still, restricted;
  };
  const Expected cases[] = {{"title", title, at, command, 2, 1}, {"second PGC", other, 0, 1, 255, 0}};
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.name);
    const CPgcBlock* first = c.pgc.GetBlock(c.first);
    const CPgcBlock* second = c.pgc.GetBlock(c.first + 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetAngleBlock(), block);
    EXPECT_NE(second->GetAngleBlock(), block);
    EXPECT_EQ(first->GetCell(0)->GetVobuCount(), 1u);
    EXPECT_EQ(first->GetCommandNumber(), 0);
    EXPECT_EQ(first->GetStillTime(), 0);
    EXPECT_EQ(second->GetCommandNumber(), c.command);
    EXPECT_EQ(second->GetStillTime(), c.still);
    EXPECT_EQ(first->GetRestricted(), c.restricted);
    EXPECT_EQ(second->GetRestricted(), c.restricted);
    // Nothing stands between the two parts any more: they play on seamlessly.
    EXPECT_FALSE(second->IsSeamlessBlocked());
    ExpectPlayable(c.pgc, domain.owner.blocks);
  }
  EXPECT_EQ(title.GetBlockCount(), blocks + 1);
  ASSERT_EQ(title.GetCellCommands().GetCount(), commands.GetCount());
  // The title's cell commands name cells before the cut or move with the cells behind it.
  for (std::uint32_t k = 0; k < commands.GetCount(); ++k) {
    CCommandBytes moved = commands[k];
    moved.ShiftReferences(REF_CELL, static_cast<std::uint16_t>(title.GetFirstCellOfBlock(at) + 2), 1, 0xFFFF);
    EXPECT_EQ(title.GetCellCommands().GetCommand(k), moved) << k;
  }
}

// A block played by two PGCs whose numbering moves differently at its button's link: one PGC gets a
// private copy first, and the block and the copy are both cut.
TEST_F(AngleBlockEditTest, CutOfASharedMenuBlockSplitsItFirst) {
  const auto d = testsupport::FindDomain("pal_simple", 1, false);
  if (!d) GTEST_SKIP() << "pal_simple not built";
  TitleDomain title(*d);
  ASSERT_TRUE(title.read);
  // A menu domain whose block 1 plays real material of several VOBUs.
  pgctest::DomainOwner menu(false, true);
  CreateBlankBlock(nullptr, menu.blocks, 9, 1, nullptr);
  menu.blocks.AppendBlock(new CAngleBlock(*title.owner.blocks.GetBlock(0), &menu.blocks, false));
  CAngleBlock* shared = menu.blocks.GetBlock(1);
  const std::uint32_t vobus = shared->GetCell(0)->GetVobuCount();
  ASSERT_GT(vobus, 2u);
  // One button over the first VOBU, linking to cell 2.
  shared->GetCell(0)->GetButtonSets().Clear();
  CMenuButton* button = pgctest::AddButton(shared, Link(INSTR_LINK_CELL, 2));
  shared->GetCell(0)->GetButtonSets()[0]->SetVobuCount(1);
  CPgc& one = pgctest::AddPgc(*menu.pgcs);  // cell 1: the block
  CPgc& two = pgctest::AddPgc(*menu.pgcs);  // cell 1: blank, cell 2: the block
  pgctest::AddBlock(one, shared, 1);
  pgctest::AddBlock(two, menu.blocks.GetBlock(0), 1);
  pgctest::AddBlock(two, shared, 1);

  shared->SplitAt(1);

  ASSERT_EQ(menu.blocks.GetBlockCount(), 5);
  ASSERT_EQ(one.GetBlockCount(), 2u);
  ASSERT_EQ(two.GetBlockCount(), 3u);
  const CAngleBlock* copy = two.GetBlock(1)->GetAngleBlock();
  EXPECT_EQ(one.GetBlock(0)->GetAngleBlock(), shared);
  EXPECT_NE(copy, shared);
  for (const CPgcBlock* first : {one.GetBlock(0), two.GetBlock(1)}) {
    SCOPED_TRACE(first == one.GetBlock(0) ? "first PGC" : "second PGC");
    const CPgc* pgc = first->GetPgc();
    const std::uint32_t at = std::uint32_t(pgc->GetBlocks().GetBlocks().Find(const_cast<CPgcBlock*>(first)));
    EXPECT_EQ(first->GetCell(0)->GetVobuCount(), 1u);
    EXPECT_EQ(pgc->GetBlock(at + 1)->GetCell(0)->GetVobuCount(), vobus - 1);
    EXPECT_NE(pgc->GetBlock(at + 1)->GetAngleBlock(), first->GetAngleBlock());
    ExpectPlayable(*pgc, menu.blocks);
  }
  // Cell 2 of the first PGC is now the second part; in the second PGC it stays the first part.
  EXPECT_EQ(Param1(button->GetGroup(0).command), 3);
  EXPECT_EQ(Param1(copy->GetCell(0)->GetButtonSets()[0]->GetButtons()[0]->GetGroup(0).command), 2);
}

TEST_F(AngleBlockEditTest, BlankMaterialFollowsTheVideoStandard) {
  for (bool pal : {true, false}) {
    SCOPED_TRACE(pal ? "to PAL" : "to NTSC");
    auto domain = pgctest::MakeBlankDomain(false, 1);
    CAngleBlock& block = *domain->blocks.GetBlock(0);
    block.MatchVideoStandard(!pal);
    ASSERT_EQ(block.GetCell(0)->GetVobData(), CVobData::GetStockCell(pal ? 1 : 0)->GetVobData());
    block.GetCell(0)->SetVobId(7);
    block.GetCell(0)->SetCellId(3);
    CStreamSet set = domain->blocks.GetStreamSet();
    set.m_video.m_bytes[0] = pal ? 0x50 : 0x40;
    domain->blocks.SetStreamSet(set);
    EXPECT_EQ(block.GetCell(0)->GetVobData(), CVobData::GetStockCell(pal ? 0 : 1)->GetVobData());
    EXPECT_EQ(block.GetCell(0)->GetVobId(), 7);
    EXPECT_EQ(block.GetCell(0)->GetCellId(), 3);
    EXPECT_EQ(block.GetOriginal(0), CVobData::GetStockCell(pal ? 0 : 1));
  }
}

TEST_F(AngleBlockEditTest, BulkReplaceWarnsWithoutEndingTheOperation) {
  struct Case {
    const char* name;
    int targets, sources, mode;
    bool sameStreams;
    bool result;
    int replaced;
  };
  const Case cases[] = {
      {"mode 1 replaces as many as the shorter list", 5, 3, 1, true, true, 3},
      {"mode 2 replaces the blocks of the same cells", 5, 3, 2, true, true, 3},
      {"other streams are warned about", 2, 2, 1, false, true, 2},
      {"other modes are refused", 2, 2, 3, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = pgctest::MakeBlankDomain(false, c.targets);
    auto source = pgctest::MakeBlankDomain(false, c.sources);
    for (std::uint32_t b = 0; b < source->blocks.GetBlockCount(); ++b)
      source->blocks.GetBlock(b)->GetCell(0)->SetStock(false);
    if (!c.sameStreams) source->blocks.GetStreamSet().SetSubpictureCount(1, true);
    CountingSink log;
    EXPECT_EQ(target->blocks.BulkReplace(source->blocks, c.mode, &log), c.result);
    int replaced = 0;
    for (std::uint32_t b = 0; b < target->blocks.GetBlockCount(); ++b)
      if (!target->blocks.GetBlock(b)->GetCell(0)->IsStock()) ++replaced;
    EXPECT_EQ(replaced, c.replaced);
    EXPECT_EQ(log.m_warning, !c.sameStreams);
    EXPECT_EQ(log.resets, 0);
  }
}

// The root menu of a test disc, played by its own PGC and by a second one after a blank block: a
// bypass gives both the command as their cell command, and the hidden menu comes back with its buttons.
TEST_F(AngleBlockEditTest, BypassedRootMenuComesBackWithItsButtons) {
  const auto d = testsupport::FindDomain("pal_menus", 1, true);
  if (!d) GTEST_SKIP() << "pal_menus not built";
  CMessageSink sink;
  CVobData* data = vobtest::OpenDomain(sink, *d, d->videoTs);
  ASSERT_NE(data, nullptr);
  pgctest::MenuDomainOwner owner;
  data->CopyBlocksTo(owner.blocks);
  const std::vector<std::uint8_t> ifo = testsupport::ReadFileBytes(d->videoTs / d->ifoName);
  const std::size_t table = pgctest::MenuUnitTable(ifo, false);
  ASSERT_TRUE(owner.units.ReadIfo(sink, owner.blocks, ifo.data() + table, ifo.size() - table));
  CLanguageUnit& unit = *owner.units.GetUnit(0);
  CPgc& root = *unit.GetPgc(0);
  ASSERT_EQ(root.GetBlockCount(), 1u);
  CAngleBlock* menu = root.GetBlock(0)->GetAngleBlock();
  ASSERT_TRUE(menu->HasButtons());
  CPgc& second = pgctest::AddPgc(unit);
  pgctest::AddBlock(second, CreateBlankBlock(nullptr, owner.blocks, 9, 1, nullptr), 1);
  pgctest::AddBlock(second, menu, 1)->SetStillTime(255);
  const std::vector<CellKey> before = Keys(*menu);

  ASSERT_TRUE(menu->BypassMenu(cmdtest::Link(INSTR_LINK_PGC, 1), 1));
  CNavCommand expected(DOMAIN_ANY, cmdtest::Link(INSTR_LINK_PGC, 1));
  expected.Instruction().SetHighlightButton(2);
  for (const CPgcBlock* player : {root.GetBlock(0), second.GetBlock(1)}) {
    const CPgc* pgc = player->GetPgc();
    ASSERT_EQ(player->GetCommandNumber(), pgc->GetCellCommands().GetCount());
    EXPECT_EQ(pgc->GetCellCommands().GetCommand(player->GetCommandNumber() - 1u), expected.Encode());
    EXPECT_EQ(player->GetStillTime(), 0);
    EXPECT_EQ(player->GetAngleBlock(), menu);
  }
  ASSERT_TRUE(menu->GetCell(0)->IsStock());
  EXPECT_EQ(menu->GetCell(0)->GetVobData(), CVobData::GetStockCell(0)->GetVobData());
  EXPECT_FALSE(menu->HasButtons());

  ASSERT_TRUE(owner.units.GetUnit(0)->HasHiddenBlocks());
  owner.units.GetUnit(0)->RestoreAllBlocks();
  EXPECT_EQ(Keys(*menu), before);
  EXPECT_TRUE(menu->HasButtons());
}
