// The block edits the views offer: each is one undo step with the name the history shows, on the
// node whose state the step keeps and placed where the user made it; a refused edit makes no step
// and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/CellOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/edit/FreshDiscTest.h"
#include "tests/support/TestDiscs.h"

namespace {

using Step = dvdtest::ChangeRecorder::Step;

// Gives the tests a freshly imported disc and reaches its title blocks by index. The tables of
// cases hold lambdas that take the fixture as a plain BlockOperationsTest, which is why the
// members are public: a test's own derived class could not reach protected ones through that base
// type.
class BlockOperationsTest : public dvdtest::FreshDiscTest {
public:
  // A fresh import of the disc (each case of a table starts from one).
  void SetUp() override {
    ImportFresh("pal_menus");
    if (!dvd) return;
    vts = dvd->GetVts(0);
    ASSERT_NE(vts, nullptr);
    // The cases name blocks 0, 1 and 2, so a shorter list would make their lookups meaningless.
    ASSERT_GE(Titles().GetBlockCount(), 3u);
  }

  CAngleBlockList& Titles() { return vts->GetTitleBlocks(); }
  // Looked up anew at each call: after a move or a cut the same number can name another block, so
  // a case that must recognise a block keeps its pointer in `before`.
  CAngleBlock* Block(std::uint32_t i) { return Titles().GetBlock(i); }
  CDynArray<CAngleBlock*> Strip(std::initializer_list<std::uint32_t> indexes) {
    CDynArray<CAngleBlock*> blocks;
    for (std::uint32_t i : indexes) blocks.Add(Block(i));
    return blocks;
  }
  // Judges the block by its first cell alone; further angles are not looked at.
  bool Hidden(std::uint32_t i) { return Block(i)->GetCell(0)->IsStock(); }

  // Points into the current disc, so SetUp sets it again after each import.
  CVts* vts = nullptr;
  // What a case keeps from before its edit.
  std::vector<CAngleBlock*> before;
  std::vector<std::uint32_t> vobus;
  std::pair<std::uint32_t, std::uint32_t> sectors;
};

// Returns a copy of the VOBU start sectors, so a list kept before a cut still holds the old values
// afterwards.
std::vector<std::uint32_t> Vobus(const CVobCell& cell) {
  return {cell.GetVobuSectors().begin(), cell.GetVobuSectors().end()};
}
// The first and the last sector of the cell's material.
std::pair<std::uint32_t, std::uint32_t> Sectors(const CVobCell& cell) {
  const CDynArray<CSectorPair>& segments = cell.GetSegments();
  // Without this an empty list would index its last segment at count - 1, which wraps below zero.
  // Otherwise gaps are ignored: segments 100-199 and 300-399 give (100, 399).
  if (segments.IsEmpty()) return {0, 0};
  return {segments[0].first, segments[segments.GetCount() - 1].last};
}

TEST_F(BlockOperationsTest, EachEditIsOneNamedStepPlacedWhereItWasMade) {
  struct Case {
    const char* name;
    std::function<bool(BlockOperationsTest&)> edit;
    // The step's node and place, as indexes of title blocks (-1: the title set, the block list).
    int node;
    int place;
    std::function<bool(BlockOperationsTest&)> done;
  };
  // Negative, so neither can clash with a block index; nodeOf turns them into the nodes they stand
  // for.
  constexpr int kTitleSet = -1;
  constexpr int kList = -2;
  // For the two one-sided hides the step's node is the title set but its place is the block the
  // user pointed at. That block stays visible: "before" at position 2 of {0, 1, 2} hides 0 and 1,
  // "after" at position 0 hides 1 and 2.
  const std::vector<Case> cases = {
      {"hide block", [](auto& t) { return HideBlock(*t.Block(1)); }, 1, 1,
       [](auto& t) { return t.Hidden(1) && !t.Hidden(0); }},
      {"hide blocks before", [](auto& t) { return HideBlocksBefore(t.Strip({0, 1, 2}), 2); }, kTitleSet, 2,
       [](auto& t) { return t.Hidden(0) && t.Hidden(1) && !t.Hidden(2); }},
      {"hide blocks after", [](auto& t) { return HideBlocksAfter(t.Strip({0, 1, 2}), 0); }, kTitleSet, 0,
       [](auto& t) { return !t.Hidden(0) && t.Hidden(1) && t.Hidden(2); }},
      {"hide block(s)", [](auto& t) { return HideBlocks(t.Strip({0, 2})); }, kList, kList,
       [](auto& t) { return t.Hidden(0) && !t.Hidden(1) && t.Hidden(2); }},
      {"convert selected block(s) to still", [](auto& t) { return ConvertBlocksToStill(t.Strip({1})); }, kList,
       kList, [](auto& t) { return t.Block(1)->GetCell(0)->GetStillSource() != nullptr; }},
      {"move block(s) right",
       [](auto& t) {
         // The selection moves as a group and keeps its inner order: A B C with A and B moved
         // right becomes C A B.
         t.before = {t.Block(0), t.Block(1), t.Block(2)};
         return MoveBlocks(t.Strip({0, 1}), true);
       },
       kList, kList,
       [](auto& t) {
         // Compares pointers, so the blocks must be the same objects in a new order, not copies.
         return t.Block(0) == t.before[2] && t.Block(1) == t.before[0] && t.Block(2) == t.before[1];
       }},
      {"move block(s) left",
       [](auto& t) {
         // The mirror case: A B C with B and C moved left becomes B C A.
         t.before = {t.Block(0), t.Block(1), t.Block(2)};
         return MoveBlocks(t.Strip({1, 2}), false);
       },
       kList, kList,
       [](auto& t) {
         return t.Block(0) == t.before[1] && t.Block(1) == t.before[2] && t.Block(2) == t.before[0];
       }},
      {"replace block", [](auto& t) { return ReplaceBlock(*t.Block(0), *t.Block(2)); }, 0, 0,
       [](auto& t) { return t.Block(0)->GetCell(0)->GetVobuCount() == t.Block(2)->GetCell(0)->GetVobuCount(); }},
      // The block keeps the first VOBU and ends where the second began; a new block right after it
      // holds the rest, from that sector to the old end.
      {"cut cell",
       [](auto& t) {
         // Everything the checks need is saved first, because the cut shortens this very cell.
         t.before = {t.Block(0), t.Block(1)};
         t.vobus = Vobus(*t.Block(0)->GetCell(0));
         t.sectors = Sectors(*t.Block(0)->GetCell(0));
         return CutBlockAt(*t.Block(0), *t.Block(0)->GetCell(0), 1);
       },
       kTitleSet, 0,
       [](auto& t) {
         const CVobCell& first = *t.Block(0)->GetCell(0);
         const CVobCell& second = *t.Block(1)->GetCell(0);
         // The start of the second VOBU is where the halves meet. With VOBUs at 0, 50 and 90 and
         // material up to 120, the first half covers 0-49 and the second 50-120.
         const std::uint32_t cut = t.vobus[1];
         // The old block object stays in front, a new one follows it, and the former neighbour is
         // pushed from index 1 to 2.
         EXPECT_EQ(t.Block(0), t.before[0]);
         EXPECT_NE(t.Block(1), t.before[1]);
         EXPECT_EQ(t.Block(2), t.before[1]);
         EXPECT_EQ(Vobus(first), std::vector<std::uint32_t>(t.vobus.begin(), t.vobus.begin() + 1));
         EXPECT_EQ(Vobus(second), std::vector<std::uint32_t>(t.vobus.begin() + 1, t.vobus.end()));
         EXPECT_EQ(Sectors(first), std::make_pair(t.sectors.first, cut - 1));
         EXPECT_EQ(Sectors(second), std::make_pair(cut, t.sectors.second));
         return true;  // the expectations above say what differs
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GoogleTest runs SetUp only once per test; calling it here keeps one case's edit from
    // reaching the next.
    SetUp();
    // A failed ASSERT inside SetUp only leaves SetUp, so the test has to stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    auto nodeOf = [&](int i) -> CDvdNode* {
      if (i == kTitleSet) return vts;
      // The cast gives both arms of the conditional a common type; a block list pointer and a
      // block pointer have none that the compiler would pick by itself.
      return i == kList ? static_cast<CDvdNode*>(&Titles()) : Block(i);
    };
    // Taken before the edit: a cut or a move changes what the numbers name.
    CDvdNode* node = nodeOf(c.node);
    const std::string place = nodeOf(c.place)->GetPath();
    // Created after the import, so only the edit is recorded, and gone at the end of the pass,
    // before the next SetUp replaces the disc.
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(c.edit(*this));
    // Comparing the whole list also catches a surplus step. The inner parentheses keep the macro
    // from splitting the braced list at its commas.
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{c.name, node, place}}));
    EXPECT_TRUE(c.done(*this));
  }
}

TEST_F(BlockOperationsTest, RestoreUndoesAHideAsItsOwnStep) {
  // Hidden before the recorder exists, so this step does not count below.
  ASSERT_TRUE(HideBlock(*Block(0)));
  dvdtest::ChangeRecorder recorder(*dvd);
  ASSERT_TRUE(RestoreBlock(*Block(0)));
  EXPECT_FALSE(Hidden(0));
  EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{"restore block", Block(0), Block(0)->GetPath()}}));
  // The selection edit restores only the blocks that can be.
  ASSERT_TRUE(HideBlock(*Block(2)));
  recorder.changes.clear();
  // Block 1 was never hidden. Alone it would be refused, but within a selection it is passed over
  // and the step is still made for block 2.
  ASSERT_TRUE(RestoreBlocks(Strip({1, 2})));
  EXPECT_FALSE(Hidden(1));
  EXPECT_FALSE(Hidden(2));
  EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{"restore block(s)", &Titles(), Titles().GetPath()}}));
}

TEST_F(BlockOperationsTest, BypassMenuIsAStepOfTheMenuDomain) {
  CAngleBlockList& menus = vts->GetMenuBlocks();
  ASSERT_GT(menus.GetBlockCount(), 0u);
  CAngleBlock& menu = *menus.GetBlock(0);
  dvdtest::ChangeRecorder recorder(*dvd);
  // The place is the menu's cell although the step's node is the title set; the path is read
  // before the edit changes that cell.
  const std::string place = menu.GetCell(0)->GetPath();
  ASSERT_TRUE(BypassMenu(menu, *menu.GetCell(0), CCommandBytes{}, 0));
  EXPECT_TRUE(menu.GetCell(0)->IsStock());
  EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{"bypass menu", vts, place}}));
}

// The edits of one cell are steps of the cell; each refuses what its rule does not allow.
TEST_F(BlockOperationsTest, CellEditsAreStepsOfTheCell) {
  struct Case {
    const char* name;
    std::function<bool(CVobCell&, const CVobCell&)> edit;
    std::function<bool(const CVobCell&, std::uint32_t)> done;  // given the VOBUs before
  };
  // The index names a VOBU that is kept: "cut to here" at 1 drops only VOBU 0 and leaves n - 1,
  // while "cut from here" at 0 keeps VOBU 0 alone.
  const std::vector<Case> cases = {
      {"cut to here", [](CVobCell& c, const CVobCell&) { return CutCellBefore(c, 1); },
       [](const CVobCell& c, std::uint32_t n) { return c.GetVobuCount() == n - 1; }},
      {"cut from here", [](CVobCell& c, const CVobCell&) { return CutCellAfter(c, 0); },
       [](const CVobCell& c, std::uint32_t) { return c.GetVobuCount() == 1; }},
      {"convert to still", [](CVobCell& c, const CVobCell&) { return ConvertCellToStill(c, 1); },
       [](const CVobCell& c, std::uint32_t) { return c.GetStillSource() != nullptr; }},
      {"replace with still frame",
       [](CVobCell& c, const CVobCell& other) { return ReplaceCellWithStill(c, other, 1000); },
       [](const CVobCell& c, std::uint32_t) { return c.GetStillSource() != nullptr; }},
      {"Set PUOPs", [](CVobCell& c, const CVobCell&) { return SetCellProhibitedOperations(c, 0x0400); },
       [](const CVobCell& c, std::uint32_t) { return c.GetUserOperations() == 0x0400 && c.IsModified(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    CVobCell& cell = *Block(0)->GetCell(0);
    const std::uint32_t vobus = cell.GetVobuCount();
    // With three or more VOBUs the two cuts leave different counts (2 and 1 for three), so one
    // cannot pass for the other.
    ASSERT_GE(vobus, 3u);
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(c.edit(cell, *Block(1)->GetCell(0)));
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{c.name, &cell, cell.GetPath()}}));
    EXPECT_TRUE(c.done(cell, vobus));
  }
  // Refusals: the same word again, a still made a still again, stock material, cuts at the ends.
  SetUp();
  CVobCell& cell = *Block(0)->GetCell(0);
  dvdtest::ChangeRecorder recorder(*dvd);
  EXPECT_FALSE(SetCellProhibitedOperations(cell, cell.GetUserOperations()));
  EXPECT_FALSE(CutCellBefore(cell, 0));
  // Keeping up to the last VOBU would remove nothing: for 5 VOBUs the index is 4.
  EXPECT_FALSE(CutCellAfter(cell, static_cast<int>(cell.GetVobuCount()) - 1));
  EXPECT_TRUE(recorder.changes.empty());
  // These two edits prepare a stock cell and a still for the refusals below; their own steps are
  // then cleared from the recorder.
  ASSERT_TRUE(HideBlock(*Block(2)));
  ASSERT_TRUE(ConvertCellToStill(cell, 1));
  recorder.changes.clear();
  // Asks for another VOBU than the first conversion did, so the refusal comes from the cell being
  // a still already, not from an equal index.
  EXPECT_FALSE(ConvertCellToStill(cell, 0));
  EXPECT_FALSE(ConvertCellToStill(*Block(2)->GetCell(0), 0));
  EXPECT_FALSE(ReplaceCellWithStill(*Block(2)->GetCell(0), *Block(1)->GetCell(0), 0));
  EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(BlockOperationsTest, RefusedEditsMakeNoStepAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<bool(BlockOperationsTest&)> edit;
  };
  const std::vector<Case> cases = {
      {"nothing before the first block", [](auto& t) { return HideBlocksBefore(t.Strip({0, 1}), 0); }},
      {"nothing after the last block", [](auto& t) { return HideBlocksAfter(t.Strip({0, 1}), 1); }},
      {"an index outside the strip", [](auto& t) { return HideBlocksBefore(t.Strip({0, 1}), 5); }},
      {"a block never hidden", [](auto& t) { return RestoreBlock(*t.Block(0)); }},
      {"no interleaved block to split", [](auto& t) { return SplitBlocks(t.Strip({0, 1})); }},
      {"an empty selection", [](auto& t) { return HideBlocks(CDynArray<CAngleBlock*>()); }},
      {"a cut at the first VOBU", [](auto& t) { return CutBlockAt(*t.Block(0), *t.Block(0)->GetCell(0), 0); }},
      {"fewer copied blocks than targets", [](auto& t) { return PasteBlocks(t.Strip({0}), CAngleBlockList(nullptr)); }},
      {"a disc in a debug run",
       [](auto& t) {
         // The chain is false only if all five edits refuse. Their arguments would be valid on an
         // editable disc, so the lock alone is tested. The recorder is already listening, so the
         // switch itself must not record a change either.
         t.dvd->SetEditable(false);
         return HideBlock(*t.Block(0)) || HideBlocks(t.Strip({0})) || HideBlocksAfter(t.Strip({0, 1}), 0) ||
                MoveBlocks(t.Strip({1}), false) || CutBlockAt(*t.Block(0), *t.Block(0)->GetCell(0), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // Pointers and count are both kept: the pointers show a reordered or replaced block among the
    // first three, the count one added or removed further on.
    const std::vector<CAngleBlock*> order = {Block(0), Block(1), Block(2)};
    const std::uint32_t count = Titles().GetBlockCount();
    dvdtest::ChangeRecorder recorder(*dvd);
    EXPECT_FALSE(c.edit(*this));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(Titles().GetBlockCount(), count);
    EXPECT_EQ((std::vector<CAngleBlock*>{Block(0), Block(1), Block(2)}), order);
    EXPECT_FALSE(Hidden(0) || Hidden(1) || Hidden(2));
  }
}

}  // namespace
