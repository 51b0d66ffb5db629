// Angle blocks and block lists: angle rules, list upkeep, node paths, stream sets, change notices,
// button parsing, the source lists of the test discs against libdvdread, and the project records
// (round trips, every older block version, damaged records).
#include "DVD/vob/AngleBlock.h"

#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// ---- Hand-made material ---------------------------------------------------------------------------

CVobCell* MakeCell(std::uint16_t vobId, std::uint8_t cellId) {
  // The cell starts without a parent and belongs to the caller. AddBlock and a successful AddAngle
  // take it over; where a test expects a refusal, the caller must still free it, so those tests
  // hold the cell in a unique_ptr.
  CVobCell* cell = new CVobCell(nullptr);
  cell->SetVobId(vobId);
  cell->SetCellId(cellId);
  return cell;
}

// The ids come in the block's present angle order, so a comparison checks order as well as
// content. Cell ids are dropped: angles 5/1 and 5/2 both appear as 5.
std::vector<std::uint16_t> VobIds(const CAngleBlock& block) {
  std::vector<std::uint16_t> ids;
  for (const CVobCell* cell : block.GetCells()) ids.push_back(cell->GetVobId());
  return ids;
}

// ---- Test discs ------------------------------------------------------------------------------------

using testsupport::DiscPresent;
using testsupport::IfoName;

// Opens the data set of one domain of a test disc from the tables of its IFO (null when the domain
// has no tables).
CVobData* OpenDomain(CMessageSink& sink, const std::string& disc, int vts, bool menu, CProgressSink* progress = nullptr) {
  // FindDomain has no result when the disc lacks the domain, and that becomes a null data set
  // here. Callers have to test the pointer before they use it.
  const auto d = testsupport::FindDomain(disc, vts, menu);
  return d ? testsupport::OpenDomain(sink, *d, d->videoTs, true, progress) : nullptr;
}

// The title domain of the multi-angle disc.
CVobData* MultiAngleTitles(CMessageSink& sink) {
  // The presence check comes first, so a disc that was not built gives null, which SKIP_WITHOUT
  // turns into a skipped test instead of a failed one.
  if (!DiscPresent("multiangle")) return nullptr;
  return OpenDomain(sink, "multiangle", 1, false);
}

// The titles of title set 1 of pal_menus: two audio and two sub-picture streams.
CVobData* PalMenusTitles(CMessageSink& sink) {
  if (!DiscPresent("pal_menus")) return nullptr;
  return OpenDomain(sink, "pal_menus", 1, false);
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test run on with a null pointer. The do/while makes it one
// statement that takes a semicolon.
#define SKIP_WITHOUT(data)                                              \
  do {                                                                  \
    if (!(data)) GTEST_SKIP() << "test disc not built or not readable"; \
  } while (0)

using CellKey = std::pair<int, int>;  // (VOB id, cell id)
using BlockKeys = std::vector<CellKey>;

// The keys keep the block's angle order. ExpectedBlocks builds the same form from libdvdread's
// tables, so the two results can be compared directly with ==.
BlockKeys KeysOf(const CAngleBlock& block) {
  BlockKeys keys;
  for (const CVobCell* cell : block.GetCells()) keys.emplace_back(cell->GetVobId(), cell->GetCellId());
  return keys;
}

// The blocks libdvdread's tables announce for one domain: every (VOB id, cell id) of the C_ADT is a
// block of its own, except the cells that the PGCs play as one angle block, which form one block
// (angles ordered by VOB id). Blocks in the order of their first sector.
std::vector<BlockKeys> ExpectedBlocks(const c_adt_t* cadt, const std::vector<const pgcit_t*>& pgcits) {
  // Step one finds where each cell begins. An interleaved cell has several C_ADT entries, one per
  // piece, so the lowest start sector seen for a key is the one kept.
  std::map<CellKey, std::uint32_t> firstSector;
  // last_byte is the offset of the table's last byte counted from its header, so one is added and
  // the header taken off before dividing. With an 8-byte header and 12-byte entries, last_byte 31
  // gives (31 + 1 - 8) / 12 = 2 entries.
  const std::size_t n = (cadt->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
  for (std::size_t i = 0; i < n; ++i) {
    const cell_adr_t& a = cadt->cell_adr_table[i];
    CellKey key(int(a.vob_id), int(a.cell_id));
    auto it = firstSector.find(key);
    std::uint32_t start = a.start_sector;
    if (it == firstSector.end() || start < it->second) firstSector[key] = start;
  }
  // Step two maps each cell of an angle block to the complete set of cells in that block, itself
  // included. Step three can then start from whichever angle it meets first and still find the
  // others.
  std::map<CellKey, std::set<CellKey>> groupOf;
  for (const pgcit_t* pgcit : pgcits) {
    for (int p = 0; p < pgcit->nr_of_pgci_srp; ++p) {
      const pgc_t* pgc = pgcit->pgci_srp[p].pgc;
      // A PGC may have no cells at all, for example one that consists of commands, and then it has
      // no playback table to walk.
      if (!pgc || !pgc->cell_playback) continue;
      // The set lives outside the cell loop because an angle block spans several consecutive
      // cells. It is emptied at the block's first cell and published at its last, so two angle
      // blocks in one PGC stay apart.
      std::set<CellKey> group;
      for (int c = 0; c < pgc->nr_of_cells; ++c) {
        const cell_playback_t& play = pgc->cell_playback[c];
        CellKey key(int(pgc->cell_position[c].vob_id_nr), int(pgc->cell_position[c].cell_nr));
        // Cells outside an angle block are left out of groupOf, and step three makes each of them
        // a block of its own.
        if (play.block_type != BLOCK_TYPE_ANGLE_BLOCK) continue;
        if (play.block_mode == BLOCK_MODE_FIRST_CELL) group.clear();
        group.insert(key);
        if (play.block_mode == BLOCK_MODE_LAST_CELL)
          for (const CellKey& k : group) groupOf[k] = group;
      }
    }
  }
  std::vector<std::pair<std::uint32_t, BlockKeys>> blocks;
  // Step three visits the cells by key, but a group must come out once. When 2/1 brings in the
  // group {2/1, 3/1}, both keys are marked done, and the later visit to 3/1 is skipped.
  std::set<CellKey> done;
  for (const auto& [key, sector] : firstSector) {
    if (done.count(key)) continue;
    BlockKeys block;
    auto g = groupOf.find(key);
    if (g == groupOf.end())
      block.push_back(key);
    else
      block.assign(g->second.begin(), g->second.end());
    // A block begins where its earliest angle begins, which need not be the angle whose key was
    // met first, so the minimum is taken over the whole group.
    std::uint32_t first = sector;
    for (const CellKey& k : block) {
      done.insert(k);
      first = std::min(first, firstSector[k]);
    }
    // The set already delivers keys ordered by VOB id and then cell id. The stable sort by VOB id
    // alone keeps that cell order for angles that share a VOB id.
    std::stable_sort(block.begin(), block.end(), [](const CellKey& a, const CellKey& b) { return a.first < b.first; });
    blocks.emplace_back(first, block);
  }
  // Pairs compare by their first member, so this puts the blocks in order of first sector. The
  // sector is then dropped, because the comparison with ActualBlocks needs just the order and the
  // keys.
  std::sort(blocks.begin(), blocks.end());
  std::vector<BlockKeys> out;
  for (auto& b : blocks) out.push_back(b.second);
  return out;
}

// Builds the counterpart of ExpectedBlocks from a real list. It does not sort: the list's own
// order is kept and checked, so a misplaced block shows up as a failure rather than being repaired
// here.
std::vector<BlockKeys> ActualBlocks(const CAngleBlockList& list) {
  std::vector<std::pair<std::uint32_t, BlockKeys>> blocks;
  for (std::uint32_t i = 0; i < list.GetBlockCount(); ++i) {
    const CAngleBlock* block = list.GetBlock(i);
    // Starting at the largest 32-bit value lets the first segment replace it. A block whose cells
    // have no segments would keep this value.
    std::uint32_t first = 0xFFFFFFFF;
    for (const CVobCell* cell : block->GetCells())
      for (const CSectorPair& s : cell->GetSegments()) first = std::min(first, s.first);
    blocks.emplace_back(first, KeysOf(*block));
  }
  // The list keeps disc order already.
  EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));
  std::vector<BlockKeys> out;
  for (auto& b : blocks) out.push_back(b.second);
  return out;
}

// ---- Node paths ------------------------------------------------------------------------------------

class PathRoot : public CDvdRootBase {
public:
  // The position found here gives the title set its number in node paths: index 0 in sets becomes
  // "VTS 1". A node that is not listed gives -1.
  int IndexOfChild(const CDvdNode* child) const override {
    for (std::size_t i = 0; i < sets.size(); ++i)
      if (sets[i] == child) return static_cast<int>(i);
    return -1;
  }
  // The root must answer the whole interface, but these tests use it just for numbering in paths,
  // so the change hooks below do nothing.
  bool IsEditable() const override { return true; }
  void BeginChange(CDvdNode*, const char*, const std::string&) override {}
  void EndChange(CDvdNode*) override {}
  void NotifyNodeChanged(CDvdNode*) override {}
  // The pointers are borrowed. The title sets are locals of the test and are declared after the
  // root.
  std::vector<CDvdNode*> sets;
};

// A title set or the VMG: holds block lists and a PGC container that records the notices it gets.
class DomainOwner : public CDvdNode {
public:
  DomainOwner(std::uint8_t type, CDvdNode* parent) : CDvdNode(type, parent) {}
  void Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) override {
    // The notice is recorded before it is answered, so a request to collect users counts in
    // notices like any other code. Tests that check the size of notices have to include it.
    notices.push_back({sender, code});
    // The type behind p1 depends on the code. For this code it is the sender's array of PGC
    // blocks, and the cast would be wrong for another code, so it stands behind the check.
    if (code == NOTIFY_COLLECT_USERS) static_cast<CDynArray<CPgcBlock*>*>(p1)->Add(&user);
  }
  std::uint16_t GetChildCount() const override { return static_cast<std::uint16_t>(children.size()); }
  // The index is not checked here, so callers have to stay below GetChildCount().
  CDvdNode* GetChild(int i) const override { return children[i]; }
  // Sender and code in order of arrival. The two payload pointers are not kept, since they may
  // point to something that lives no longer than the call.
  std::vector<std::pair<CDvdNode*, std::uint32_t>> notices;
  // Borrowed pointers to nodes owned by the test. They let a block list find the PGC container of
  // its domain through its parent.
  std::vector<CDvdNode*> children;
  // The one PGC block that plays every block of the domain.
  CPgcBlock user{0, 0, 0, 0, nullptr, CDynArray<std::uint8_t>(), this};
};

// Numbers in paths are positions plus one. The kind of list, menu or movie, comes from the list
// and its parent, and the ILVU part appears when the block has more than one angle.
TEST(AngleBlockPath, CellsButtonSetsAndButtonsOfBlockLists) {
  PathRoot root;
  DomainOwner vmg(NODE_VMG, &root);
  DomainOwner vts(NODE_VTS, &root);
  root.sets = {&vts};
  CAngleBlockList vmgBlocks(&vmg);
  CAngleBlockList menuBlocks(&vts);
  menuBlocks.SetMenuList(true);
  CAngleBlockList movieBlocks(&vts);

  vmgBlocks.AddBlock(MakeCell(1, 1), nullptr);
  menuBlocks.AddBlock(MakeCell(1, 1), nullptr);
  for (int i = 1; i <= 11; ++i) movieBlocks.AddBlock(MakeCell(static_cast<std::uint16_t>(i), 1), nullptr);
  // Eleven blocks are already in the list, so this one has index 11 and must appear as "movie
  // block 12". A two-digit number that differs from the VOB id 20 shows that the path uses the
  // position, not the id.
  CAngleBlock* block12 = movieBlocks.AddBlock(MakeCell(20, 1), nullptr);
  // The second angle is what makes "ILVU 1" and "ILVU 2" appear in the paths of this block's
  // cells.
  EXPECT_EQ(block12->AddAngle(MakeCell(21, 1), nullptr), 0);

  CVobCell* angle2 = block12->GetCell(1);
  CButtonSet* set = new CButtonSet(angle2);
  angle2->GetButtonSets().Add(set);
  // A button needs its set as parent to find its way up the tree. Three of them make GetButton(2)
  // the one whose path ends in "BTN 3".
  for (int b = 0; b < 3; ++b) set->AddButton(new CMenuButton(set));

  EXPECT_EQ(set->GetButton(2)->GetPath(), "VTS 1/movie block 12/ILVU 2/BTN SEG 1/BTN 3");
  EXPECT_EQ(block12->GetCell(0)->GetPath(), "VTS 1/movie block 12/ILVU 1");
  EXPECT_EQ(block12->GetPath(), "VTS 1/movie block 12");
  // A single-angle block's cell has the block's own path.
  EXPECT_EQ(movieBlocks.GetBlock(3)->GetCell(0)->GetPath(), "VTS 1/movie block 4");
  EXPECT_EQ(menuBlocks.GetBlock(0)->GetCell(0)->GetPath(), "VTS 1/menu block 1");
  EXPECT_EQ(vmgBlocks.GetBlock(0)->GetPath(), "VMG/menu block 1");
  EXPECT_EQ(movieBlocks.GetPath(), "VTS 1/movie blocks");
  EXPECT_EQ(menuBlocks.GetPath(), "VTS 1/menu blocks");
  EXPECT_EQ(vmgBlocks.GetPath(), "VMG/menu blocks");
  // SetMenuList was not called for this list. Its parent being the VMG is enough to make it a menu
  // list, whereas a title set has lists of both kinds and needs the flag.
  EXPECT_TRUE(vmgBlocks.IsMenuBlocks());
  EXPECT_TRUE(menuBlocks.IsMenuBlocks());
  EXPECT_FALSE(movieBlocks.IsMenuBlocks());

  // Command domains of button commands: VMG menus, title-set menus, titles.
  CVobCell* vmgCell = vmgBlocks.GetBlock(0)->GetCell(0);
  CButtonSet* vmgSet = new CButtonSet(vmgCell);
  vmgCell->GetButtonSets().Add(vmgSet);
  EXPECT_EQ(vmgSet->GetCommandDomain(), DOMAIN_VMGM | DOMAIN_BUTTON);
  CVobCell* menuCell = menuBlocks.GetBlock(0)->GetCell(0);
  CButtonSet* menuSet = new CButtonSet(menuCell);
  menuCell->GetButtonSets().Add(menuSet);
  EXPECT_EQ(menuSet->GetCommandDomain(), DOMAIN_VTSM | DOMAIN_BUTTON);
  // The title domain is found by the same climb from button set to cell, block, list and parent.
  // It differs from menuSet's result because movieBlocks does not have the menu flag, although
  // both lists have the same parent.
  EXPECT_EQ(set->GetCommandDomain(), DOMAIN_TT | DOMAIN_BUTTON);

  EXPECT_EQ(movieBlocks.IndexOfChild(block12), 11);
  EXPECT_EQ(block12->IndexOfChild(angle2), 1);
  // IndexOfChild looks at direct children. The button set is a child of the angle's cell, so the
  // block gives -1, just as the list does below for a cell.
  EXPECT_EQ(block12->IndexOfChild(set), -1);
  EXPECT_EQ(movieBlocks.IndexOfChild(angle2), -1);
}

TEST(AngleBlockNotice, ChangeNoticesGoToTheDomainOwner) {
  DomainOwner vts(NODE_VTS, nullptr);
  DomainOwner languageUnits(NODE_LANGUAGE_UNITS, &vts);
  DomainOwner pgcs(NODE_PGC_LIST, &vts);
  vts.children = {&languageUnits, &pgcs};
  CAngleBlockList menuBlocks(&vts);
  menuBlocks.SetMenuList(true);
  CAngleBlockList movieBlocks(&vts);
  // Both lists have the same parent, so the menu flag decides the container: the language units
  // for menus, the PGC list for titles.
  EXPECT_EQ(menuBlocks.GetPgcContainer(), &languageUnits);
  EXPECT_EQ(movieBlocks.GetPgcContainer(), &pgcs);
  CAngleBlockList source(nullptr);
  EXPECT_EQ(source.GetPgcContainer(), nullptr);

  CAngleBlock* block = movieBlocks.AddBlock(MakeCell(1, 1), nullptr);
  CDynArray<CPgcBlock*> users;
  block->CollectUsers(users);
  ASSERT_EQ(users.GetCount(), 1u);
  EXPECT_EQ(users[0], &vts.user);
  block->NotifyUsers(NOTIFY_HIDDEN, nullptr, nullptr);
  // CollectUsers works by sending a notice itself, so that request is entry 0 and the hidden
  // notice is entry 1. Both arrive at the title set, although the list's PGC container is a child
  // of it.
  ASSERT_EQ(vts.notices.size(), 2u);
  EXPECT_EQ(vts.notices[1].first, block);
  EXPECT_EQ(vts.notices[1].second, static_cast<std::uint32_t>(NOTIFY_HIDDEN));

  // A block of a source list has no domain: nothing is sent, nothing breaks.
  CAngleBlock* lone = source.AddBlock(MakeCell(1, 1), nullptr);
  // Without a parent the list has no receiver, and the call must return quietly. The count checked
  // below stays at 2 from the calls above.
  lone->NotifyUsers(NOTIFY_HIDDEN, nullptr, nullptr);
  EXPECT_EQ(vts.notices.size(), 2u);
}

// ---- Angle rules -----------------------------------------------------------------------------------

TEST(AngleBlock, AngleRulesAndSorting) {
  CAngleBlockList list(nullptr);
  CAngleBlock* block = list.AddBlock(MakeCell(5, 1), nullptr);
  EXPECT_EQ(block->GetAngleCount(), 1u);
  EXPECT_EQ(block->GetParent(), &list);
  EXPECT_EQ(block->GetCell(0)->GetParent(), block);
  EXPECT_FALSE(block->IsInterleaved());  // a cell without material carries no ILVU bit

  // A cell with the (VOB id, cell id) of an angle is refused; the caller keeps it.
  std::unique_ptr<CVobCell> twin(MakeCell(5, 1));
  // AddAngle answers 0 for success and 1 for a refusal, whatever the cause. TryAddAngle tells the
  // causes apart, so both are tried with the same cell.
  EXPECT_EQ(block->AddAngle(twin.get(), nullptr), 1);
  EXPECT_EQ(block->TryAddAngle(twin.get(), nullptr), ADD_ANGLE_DUPLICATE);
  EXPECT_EQ(block->GetAngleCount(), 1u);
  // A refusal must leave the originals alone too. Angles and originals are parallel arrays, and an
  // extra original would shift the pairing for later angles.
  EXPECT_EQ(block->GetOriginalCount(), 1u);
  // The missing parent shows that the block did not adopt the cell, so the unique_ptr is still its
  // owner and no double delete follows.
  EXPECT_EQ(twin->GetParent(), nullptr);

  // Same VOB id, other cell id, and other VOB ids are further angles.
  for (std::uint16_t vob : {3, 9, 1, 7, 2, 8, 4}) EXPECT_EQ(block->AddAngle(MakeCell(vob, 1), nullptr), 0);
  // The pair of VOB id and cell id has to be unique, not the VOB id alone. This is the ninth
  // angle: one from AddBlock, seven from the loop and this one, which fills the block to
  // kMaxAngles.
  EXPECT_EQ(block->AddAngle(MakeCell(5, 2), nullptr), 0);
  EXPECT_EQ(block->GetAngleCount(), kMaxAngles);
  EXPECT_EQ(block->GetOriginalCount(), kMaxAngles);

  // A tenth angle is refused and left to the caller.
  std::unique_ptr<CVobCell> tenth(MakeCell(6, 1));
  // The key 6/1 is new to the block, so the count is the one reason left for refusing it.
  EXPECT_EQ(block->TryAddAngle(tenth.get(), nullptr), ADD_ANGLE_TOO_MANY);
  EXPECT_EQ(block->AddAngle(tenth.get(), nullptr), 1);
  EXPECT_EQ(block->GetAngleCount(), kMaxAngles);
  EXPECT_EQ(tenth->GetParent(), nullptr);

  block->SortAngles();
  // VOB id 5 appears twice because cells 5/1 and 5/2 are both angles. The expected order runs by
  // VOB id.
  EXPECT_EQ(VobIds(*block), (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 5, 7, 8, 9}));
  EXPECT_TRUE(block->HasCell(5, 2));
  EXPECT_FALSE(block->HasCell(6, 1));
  // The odd start value makes it visible that FindBlockByCell writes the angle. The result is a
  // zero-based index: in 1, 2, 3, 4, 5, 5, 7 the VOB id 7 stands at 6.
  std::uint32_t angle = 99;
  EXPECT_EQ(list.FindBlockByCell(7, 1, &angle), block);
  EXPECT_EQ(angle, 6u);
  EXPECT_EQ(list.FindBlockByCell(6, 1, &angle), nullptr);
  EXPECT_EQ(list.GetMaxAngleCount(), 9);
  // Nine angles have the indexes 0 to 8, so 9 is the first one past the end. Reading past the end
  // gives null for cells and originals alike.
  EXPECT_EQ(block->GetCell(9), nullptr);
  EXPECT_EQ(block->GetOriginal(20), nullptr);
}

TEST(AngleBlock, ListUpkeep) {
  CAngleBlockList list(nullptr);
  std::vector<CAngleBlock*> b;
  for (std::uint16_t i = 1; i <= 4; ++i) b.push_back(list.AddBlock(MakeCell(i, 1), nullptr));
  EXPECT_TRUE(list.IsModified());
  list.ClearModified();
  EXPECT_FALSE(list.IsModified());
  // The change is made on a cell and asked for on the block and the list: the question goes down
  // the tree. ClearModified has to go down as well, or the cell would make the list count as
  // modified again.
  b[2]->GetCell(0)->SetModified();
  EXPECT_TRUE(b[2]->IsModified());
  EXPECT_TRUE(list.IsModified());
  list.ClearModified();
  EXPECT_FALSE(b[2]->GetCell(0)->IsModified());

  // InsertAfter a block of another list does nothing.
  CAngleBlockList other(nullptr);
  CAngleBlock* stranger = other.AddBlock(MakeCell(9, 1), nullptr);
  // InsertAfter takes ownership when it returns true and leaves the block to the caller when it
  // returns false. The unique_ptr covers the refused call, and release() follows after the
  // accepted one.
  std::unique_ptr<CAngleBlock> loose(new CAngleBlock(MakeCell(10, 1), nullptr, nullptr));
  EXPECT_FALSE(list.InsertAfter(stranger, loose.get()));
  EXPECT_EQ(list.GetBlockCount(), 4);
  EXPECT_TRUE(list.InsertAfter(b[1], loose.get()));
  CAngleBlock* inserted = loose.release();
  EXPECT_EQ(list.GetBlock(2), inserted);
  EXPECT_EQ(inserted->GetParent(), &list);

  // The second argument is the block's index after the move. Before it the VOB ids run 1 2 10 3 4;
  // the block at 0 ends at 4, the last place of five.
  list.MoveBlock(0, 4);  // 2 10 3 4 1
  // A move to the same place must change nothing, which the order checked below confirms.
  list.MoveBlock(3, 3);
  std::vector<std::uint16_t> order;
  for (std::uint32_t i = 0; i < list.GetBlockCount(); ++i) order.push_back(list.GetBlock(i)->GetCell(0)->GetVobId());
  EXPECT_EQ(order, (std::vector<std::uint16_t>{2, 10, 3, 4, 1}));
  list.ClearModified();
  // This takes out the block with VOB id 10 and leaves 2 3 4 1. The second argument says whether
  // the list's stream set is refreshed afterwards.
  list.RemoveBlock(1, false);
  EXPECT_TRUE(list.IsModified());
  EXPECT_EQ(list.GetBlockCount(), 4);
  list.RemoveBlock(17, true);  // out of range: nothing
  EXPECT_EQ(list.GetBlockCount(), 4);

  std::unordered_map<const CAngleBlock*, std::uint16_t> toIndex;
  std::vector<CAngleBlock*> toBlock;
  // The two maps are inverses: one goes from block to index, the other from index to block. They
  // hold for the list as it stands now and go stale when blocks are moved or removed.
  list.MakeBlockIndexMap(toIndex);
  list.MakeIndexBlockMap(toBlock);
  for (std::uint16_t i = 0; i < list.GetBlockCount(); ++i) {
    EXPECT_EQ(toIndex[list.GetBlock(i)], i);
    EXPECT_EQ(toBlock[i], list.GetBlock(i));
  }

  // Assign: copies with the same serials, pairs from old to new, the list's identity.
  CAngleBlockList copy(nullptr);
  CAngleBlockList::CBlockPairs pairs;
  copy.Assign(list, pairs);
  ASSERT_EQ(copy.GetBlockCount(), list.GetBlockCount());
  ASSERT_EQ(pairs.GetCount(), list.GetBlockCount());
  // Copies keep the serials, so a block can be recognised by its serial after the list was
  // replaced, although its address is new. The pairs do the same for code that still holds old
  // pointers.
  EXPECT_EQ(copy.GetSerial(), list.GetSerial());
  for (std::uint32_t i = 0; i < list.GetBlockCount(); ++i) {
    EXPECT_EQ(pairs[i].oldBlock, list.GetBlock(i));
    EXPECT_EQ(pairs[i].newBlock, copy.GetBlock(i));
    EXPECT_NE(copy.GetBlock(i), list.GetBlock(i));
    EXPECT_EQ(copy.GetBlock(i)->GetSerial(), list.GetBlock(i)->GetSerial());
    EXPECT_EQ(copy.GetBlock(i)->GetCell(0)->GetParent(), copy.GetBlock(i));
    // The lookup goes by the old block and gives the address of the entry inside the pairs array.
    // Asking with a new block finds nothing, as the check after the loop shows.
    EXPECT_EQ(pairs.Find(list.GetBlock(i)), &pairs[i]);
  }
  EXPECT_EQ(pairs.Find(copy.GetBlock(0)), nullptr);

  // A block listed twice is copied twice and maps to its last copy.
  CDynArray<CAngleBlock*> twice;
  twice.Add(list.GetBlock(1));
  twice.Add(list.GetBlock(0));
  twice.Add(list.GetBlock(1));
  CAngleBlockList copies(nullptr);
  // The pairs still hold four entries from Assign and come back with two, so CopyBlocks starts
  // them afresh. The copies are numbered as listed: block 1 goes to 0 and again to 2, block 0 goes
  // to 1, and the second copy of block 1 replaces the first in its pair.
  copies.CopyBlocks(twice, pairs);
  ASSERT_EQ(copies.GetBlockCount(), 3);
  ASSERT_EQ(pairs.GetCount(), 2u);
  EXPECT_EQ(pairs.Find(list.GetBlock(1))->newBlock, copies.GetBlock(2));
  EXPECT_EQ(pairs.Find(list.GetBlock(0))->newBlock, copies.GetBlock(1));

  list.DeleteAllBlocks();
  EXPECT_EQ(list.GetBlockCount(), 0);
  EXPECT_EQ(list.GetMaxAngleCount(), 0);
}

TEST(AngleBlock, ButtonsRegistersAndUserOperations) {
  CAngleBlockList list(nullptr);
  CAngleBlock* block = list.AddBlock(MakeCell(1, 1), nullptr);
  block->AddAngle(MakeCell(2, 1), nullptr);
  EXPECT_FALSE(block->HasButtons());
  CVobCell* cell = block->GetCell(1);
  CButtonSet* empty = new CButtonSet(cell);
  cell->GetButtonSets().Add(empty);
  // A button set without buttons does not count as having buttons. The empty set stays in the cell
  // through the whole test to show that the walks below pass over it.
  EXPECT_FALSE(block->HasButtons());
  CButtonSet* set = new CButtonSet(cell);
  cell->GetButtonSets().Add(set);
  CMenuButton* button = new CMenuButton(set);
  set->AddButton(button);
  EXPECT_TRUE(block->HasButtons());
  EXPECT_EQ(block->GetUsedRegisterMask(), 0);
  // Set g3 = 1 (mov immediate): general register 3 is used.
  button->SetCommand(0, CCommandBytes(0x71, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00));
  // Bit n stands for general register n. Byte 3 of the command names register 3, so the mask is 1
  // << 3 = 8, and the list reports the same because this is its one block.
  EXPECT_EQ(block->GetUsedRegisterMask(), 1 << 3);
  EXPECT_EQ(list.GetUsedRegisterMask(), 1 << 3);

  // The command walk writes changed commands back and marks their button set.
  auto isSet = [](const CCommandBytes& c) { return c[0] == 0x71; };
  // AllCommands holds when the predicate accepts every command of the walk. With two button groups
  // the empty second command makes it false, until that one is set as well.
  EXPECT_TRUE(block->AllCommands(isSet));
  button->SetGroupCount(2);  // the second group's command is empty
  EXPECT_FALSE(block->AllCommands(isSet));
  button->SetCommand(1, CCommandBytes(0x71, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00));
  EXPECT_TRUE(block->AllCommands(isSet));
  list.ClearModified();
  // A transform edits the command in place and returns whether it did. This one picks the command
  // that sets register 4, so its immediate goes from 2 to 3 while the first group's stays 1.
  auto bumpImmediate = [](CCommandBytes& c) {
    if (c[3] != 0x04) return false;
    ++c[5];
    return true;
  };
  EXPECT_TRUE(list.TransformCommands(bumpImmediate));
  EXPECT_EQ(button->GetGroup(1).command[5], 3);
  EXPECT_EQ(button->GetGroup(0).command[5], 1);
  EXPECT_TRUE(set->IsModified());
  EXPECT_FALSE(empty->IsModified());
  list.ClearModified();
  auto nothing = [](CCommandBytes&) { return false; };
  EXPECT_FALSE(block->TransformCommands(nothing));
  EXPECT_FALSE(set->IsModified());
  // With true as second argument the button set is marked even though no command changed, while
  // the return value still reports that nothing changed. The set without buttons stays unmarked in
  // both forms.
  EXPECT_FALSE(block->TransformCommands(nothing, true));
  EXPECT_TRUE(set->IsModified());
  EXPECT_FALSE(empty->IsModified());

  block->GetCell(0)->SetUserOperations(0x000000F0);
  cell->SetUserOperations(0x0000000F);
  list.ClearModified();
  // The first cell goes from 0xF0 to 0xFF and is marked. The second already holds 0x0F, gets the
  // same word again and must not be marked, or an update without effect would make the project
  // count as changed.
  block->UpdateProhibitedOperations(0x0000000F, 0x0000000F);
  EXPECT_EQ(block->GetCell(0)->GetUserOperations(), 0x000000FFu);
  EXPECT_TRUE(block->GetCell(0)->IsModified());
  EXPECT_FALSE(cell->IsModified());  // its word did not change
  // Unlike the update above, this replaces the whole word: neither 0xFF nor 0x0F leaves a bit
  // behind.
  block->SetProhibitedOperations(0x01000000);
  EXPECT_EQ(block->GetCell(0)->GetUserOperations(), 0x01000000u);
  EXPECT_EQ(cell->GetUserOperations(), 0x01000000u);
  EXPECT_TRUE(cell->IsModified());
}

TEST(AngleBlock, EmptyListParsesWithoutTouchingProgress) {
  CAngleBlockList list(nullptr);
  CMessageSink sink;
  CProgressSink progress;
  // The values differ from a fresh sink's, so a stray SetText, Start or SetPosition during the
  // parse would show up below.
  progress.SetText("keep");
  progress.Start(77);
  progress.SetPosition(5);
  EXPECT_TRUE(list.ParseButtonSets(sink, &progress));
  EXPECT_EQ(progress.GetText(), "keep");
  EXPECT_EQ(progress.GetTotal(), 77u);
  EXPECT_EQ(progress.GetPosition(), 5u);
}

// ---- The test discs ---------------------------------------------------------------------------------

TEST(AngleBlockDisc, MultiAngleTitleHasOneBlockOfTwoAndOneOfThreeAngles) {
  CMessageSink sink;
  CVobData* data = MultiAngleTitles(sink);
  SKIP_WITHOUT(data);
  ASSERT_FALSE(sink.m_error);
  const CAngleBlockList& list = data->GetSourceList();
  ASSERT_EQ(list.GetBlockCount(), 5);
  // The VOB ids of each block's angles in list order. The same table gives the other expectations:
  // a row with more than one id must be interleaved and its cells must lie in several segments.
  const std::vector<std::vector<std::uint16_t>> vobs = {{1}, {2, 3}, {4}, {5, 6, 7}, {8}};
  for (std::uint32_t i = 0; i < 5; ++i) {
    const CAngleBlock* block = list.GetBlock(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(VobIds(*block), vobs[i]);
    EXPECT_EQ(block->IsInterleaved(), vobs[i].size() > 1);
    EXPECT_EQ(block->GetOriginalCount(), block->GetAngleCount());
    for (const CVobCell* cell : block->GetCells()) {
      EXPECT_EQ(cell->GetCellId(), 1);
      EXPECT_EQ(cell->GetParent(), block);
      // Each interleaved angle lies in several pieces (ILVUs), a normal cell in one.
      EXPECT_EQ(cell->GetSegments().GetCount() > 1, vobs[i].size() > 1);
    }
  }
  EXPECT_EQ(list.GetMaxAngleCount(), 3);
  // Path of a cell of the source list has no domain part.
  EXPECT_EQ(list.GetBlock(3)->GetCell(1)->GetPath(), "/movie block 4/ILVU 2");
}

struct DiscDomain {
  std::string disc;
  // 0 stands for the VMG, higher numbers for title sets.
  int vts;
  bool menu;
};

TEST(AngleBlockDisc, SourceListsHaveTheBlocksLibdvdreadAnnounces) {
  // Counts the domains that were really compared. Without it the test would pass on a machine
  // where no disc is present, since the loop would just run through.
  int checked = 0;
  for (const std::string disc : {"pal_simple", "pal_menus", "ntsc_menus", "multiangle"}) {
    if (!DiscPresent(disc)) continue;
    // DiscDir is the directory that holds the IFO files, while libdvdread is opened on the
    // directory above it.
    const testsupport::DvdReadDisc dvd(testsupport::DiscDir(disc).parent_path());
    ASSERT_TRUE(dvd) << disc;
    for (int vts = 0; vts < 100; ++vts) {
      // Title sets are numbered without gaps, so the first missing IFO ends the disc. Number 0,
      // the VMG, is tried without this check.
      if (vts > 0 && !fs::exists(testsupport::DiscDir(disc) / IfoName(vts))) break;
      const testsupport::IfoHandle ifo = dvd.Open(vts);
      ASSERT_TRUE(ifo) << disc << " " << vts;
      for (bool menu : {true, false}) {
        // The VMG has menus but no titles.
        if (vts == 0 && !menu) continue;
        const c_adt_t* cadt = menu ? ifo->menu_c_adt : ifo->vts_c_adt;
        // A domain without a cell address table has no cells to compare, so it is passed over
        // before OpenDomain is asked for it. For the remaining ones a null data set is a failure.
        if (!cadt) continue;
        std::vector<const pgcit_t*> pgcits;
        if (menu) {
          if (ifo->pgci_ut)
            for (int l = 0; l < ifo->pgci_ut->nr_of_lus; ++l) pgcits.push_back(ifo->pgci_ut->lu[l].pgcit);
        } else {
          // Titles have a single PGC table. Menus have one per language unit, and an angle block
          // may be described in whichever of them plays it, so the menu branch gathers them all.
          pgcits.push_back(ifo->vts_pgcit);
        }
        SCOPED_TRACE(disc + " VTS " + std::to_string(vts) + (menu ? " menus" : " titles"));
        CMessageSink sink;
        CVobData* data = OpenDomain(sink, disc, vts, menu);
        ASSERT_NE(data, nullptr);
        EXPECT_FALSE(sink.m_error);
        std::vector<BlockKeys> expected = ExpectedBlocks(cadt, pgcits);
        std::vector<BlockKeys> actual = ActualBlocks(data->GetSourceList());
        EXPECT_EQ(actual, expected);
        // The list's stream set is the one read from the IFO.
        EXPECT_TRUE(data->GetSourceList().GetStreamSet().Equals(data->GetStreamSet()));
        ++checked;
      }
    }
  }
  if (checked == 0) GTEST_SKIP() << "no test disc built";
  EXPECT_GE(checked, 7);
}

// A progress sink that records every text it is given.
class RecordingProgress : public CProgressSink {
public:
  void SetText(const std::string& text) override {
    // The text is recorded and still passed on to the base class, because the test also reads
    // GetText() to see what was left at the end.
    texts.push_back(text);
    CProgressSink::SetText(text);
  }
  std::vector<std::string> texts;
};

TEST(AngleBlockDisc, ButtonParsingNamesTheDomainAndRestoresTheProgress) {
  const DiscDomain domains[] = {
      {"pal_menus", 0, true}, {"pal_menus", 1, true}, {"pal_menus", 1, false}};
  // Parallel to domains: entry i is the first text expected for domain i.
  const char* texts[] = {"Processing VMG menus information ... ", "Processing VTS 1 menus information ... ",
                         "Processing VTS 1 BOV information ... "};
  for (int i = 0; i < 3; ++i) {
    if (!DiscPresent(domains[i].disc)) GTEST_SKIP() << "test disc not built";
    CMessageSink sink;
    CVobData* data = OpenDomain(sink, domains[i].disc, domains[i].vts, domains[i].menu);
    ASSERT_NE(data, nullptr);
    // Fresh cells: a copy of the source list without button sets.
    CAngleBlockList list(nullptr);
    // The number of button sets per cell, flat in block and angle order. The check at the end
    // walks the new list in the same order with one running index.
    std::vector<std::size_t> found;
    for (std::uint32_t b = 0; b < data->GetSourceList().GetBlockCount(); ++b) {
      const CAngleBlock* source = data->GetSourceList().GetBlock(b);
      CAngleBlock* block = nullptr;
      for (const CVobCell* cell : source->GetCells()) {
        found.push_back(cell->GetButtonSets().GetCount());
        CVobCell* copy = new CVobCell(*cell, nullptr);
        // The copied cell brings its button sets along. They are cleared so that the sets counted
        // after the parse must come from the parse.
        copy->GetButtonSets().Clear();
        if (!block)
          block = list.AddBlock(copy, nullptr);
        else
          block->AddAngle(copy, nullptr);
      }
    }
    RecordingProgress progress;
    progress.SetText("before");
    progress.Start(1000);
    progress.SetPosition(321);
    // Forgets the text "before", so that front() is the first text set by the parse itself.
    progress.texts.clear();
    EXPECT_TRUE(list.ParseButtonSets(sink, &progress));
    EXPECT_FALSE(sink.m_error);
    ASSERT_FALSE(progress.texts.empty());
    // The list has no parent, so the domain named here cannot come from the node tree above it.
    EXPECT_EQ(progress.texts.front(), texts[i]);
    EXPECT_EQ(progress.GetText(), "before");
    EXPECT_EQ(progress.GetTotal(), 1000u);
    EXPECT_EQ(progress.GetPosition(), 321u);
    // The same button sets as when the data set built its list.
    std::size_t k = 0;
    for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b)
      for (const CVobCell* cell : list.GetBlock(b)->GetCells()) EXPECT_EQ(cell->GetButtonSets().GetCount(), found[k++]);
  }
}

TEST(AngleBlockDisc, CopiesTakeCellsAsOriginalsAndHoldReferences) {
  CMessageSink sink;
  CVobData* data = MultiAngleTitles(sink);
  SKIP_WITHOUT(data);
  // The data set may already be referenced by its own cells and by the code that opened it, so the
  // test measures changes against this count instead of expecting fixed numbers.
  std::uint32_t before = data->GetRefCount();
  const CAngleBlockList& source = data->GetSourceList();
  // For the multi-angle disc this comes to 1 + 2 + 1 + 3 + 1 = 9 angles.
  std::uint32_t cells = 0;
  for (std::uint32_t b = 0; b < source.GetBlockCount(); ++b) cells += source.GetBlock(b)->GetAngleCount();
  {
    CAngleBlockList disc(nullptr);
    // With true the source's cells themselves become the originals of the copies. The copy made
    // further down passes false and takes over the originals that its source already has.
    disc.CopyFrom(source, true);
    ASSERT_EQ(disc.GetBlockCount(), source.GetBlockCount());
    // Every angle: one reference for the cell copy, one for its original.
    EXPECT_EQ(data->GetRefCount(), before + 2 * cells);
    for (std::uint32_t b = 0; b < source.GetBlockCount(); ++b) {
      const CAngleBlock* from = source.GetBlock(b);
      const CAngleBlock* to = disc.GetBlock(b);
      EXPECT_EQ(to->GetSerial(), from->GetSerial());
      EXPECT_EQ(to->IsInterleaved(), from->IsInterleaved());
      ASSERT_EQ(to->GetAngleCount(), from->GetAngleCount());
      for (std::uint32_t a = 0; a < from->GetAngleCount(); ++a) {
        EXPECT_EQ(to->GetOriginal(a), from->GetCell(a));
        EXPECT_NE(to->GetCell(a), from->GetCell(a));
        EXPECT_EQ(to->GetCell(a)->GetParent(), to);
      }
    }
    // A copy of a disc block shares the originals.
    CAngleBlockList second(nullptr);
    second.CopyFrom(disc, false);
    // The second list adds two references per angle again. With 9 angles the count is 18 above the
    // start after the first copy and 36 after the second.
    EXPECT_EQ(data->GetRefCount(), before + 4 * cells);
    EXPECT_EQ(second.GetBlock(1)->GetOriginal(1), source.GetBlock(1)->GetCell(1));

    CAngleBlock* block = disc.GetBlock(3);
    // The block has three originals and keeps one, so two references go. The angles keep theirs:
    // shortening the originals does not remove cells.
    block->TruncateOriginals(1);
    EXPECT_EQ(block->GetOriginalCount(), 1u);
    EXPECT_EQ(data->GetRefCount(), before + 4 * cells - 2);
    block->TruncateOriginals(5);  // more than it holds: nothing
    EXPECT_EQ(block->GetOriginalCount(), 1u);
  }
  // Both lists ended with the scope above, so the count has to be back at its start. A higher
  // value would mean that a cell or an original kept its reference.
  EXPECT_EQ(data->GetRefCount(), before);
}

TEST(AngleBlockDisc, StreamSetsFollowTheBlocksThatCarryOne) {
  CMessageSink sink;
  CVobData* data = PalMenusTitles(sink);
  SKIP_WITHOUT(data);
  ASSERT_TRUE(data->HasGivenStreamSet());
  // The test takes its material from blocks 0, 1 and 2: one without an original, one that carries
  // a stream set, and one for another list.
  ASSERT_GE(data->GetSourceList().GetBlockCount(), 3);
  const CAngleBlockList& source = data->GetSourceList();
  CAngleBlockList disc(nullptr);
  EXPECT_EQ(disc.GetStreamSet().GetAudioCount(), 0u);

  // A block without an original carries no source stream set.
  CAngleBlock* plain = disc.AddBlock(new CVobCell(*source.GetBlock(0)->GetCell(0), nullptr), nullptr);
  CStreamSet out;
  EXPECT_FALSE(plain->GetSourceStreamSet(out));
  // The second argument names a block to leave out of the search; null leaves out none. That is
  // how a caller asks what would remain without a block it is about to remove.
  EXPECT_FALSE(disc.GetStreamSetFromBlocks(out, nullptr));
  EXPECT_EQ(disc.GetStreamSet().GetAudioCount(), 0u);
  // ... but its first cell is no stock material, so the first source set is its data set's.
  EXPECT_TRUE(disc.GetFirstSourceStreamSet(out, nullptr));
  EXPECT_TRUE(out.Equals(data->GetStreamSet()));
  // Leaving out the list's one block leaves nothing to look at, so the answer is false.
  EXPECT_FALSE(disc.GetFirstSourceStreamSet(out, plain));

  // Appending a block that carries a set gives the list that set.
  CAngleBlock* carrier = new CAngleBlock(*source.GetBlock(1), nullptr, true);
  // Built with true, the block takes the source's cells as originals, and its stream set is found
  // through them. That is the difference from plain, which holds a cell from the same data set but
  // no original.
  EXPECT_TRUE(carrier->GetSourceStreamSet(out));
  // The list becomes the block's owner here. The list's stream set was empty until now and is
  // filled from the first block that carries one.
  disc.AppendBlock(carrier);
  EXPECT_TRUE(disc.GetStreamSet().Equals(data->GetStreamSet()));
  EXPECT_GT(disc.GetStreamSet().GetAudioCount(), 0u);
  EXPECT_TRUE(disc.GetStreamSetFromBlocks(out, nullptr));
  EXPECT_FALSE(disc.GetStreamSetFromBlocks(out, carrier));
  // The addresses are compared: a block hands out its list's own stream set, not a copy, so a
  // change to the list's set is seen through its blocks at once.
  EXPECT_EQ(carrier->GetStreamSet(), &disc.GetStreamSet());

  // The array form looks at its first block only.
  CAngleBlockList other(nullptr);
  CAngleBlock* foreign = other.AddBlock(new CVobCell(*source.GetBlock(2)->GetCell(0), nullptr), nullptr);
  CDynArray<CAngleBlock*> blocks;
  blocks.Add(foreign);
  blocks.Add(carrier);
  EXPECT_FALSE(disc.GetStreamSetFromBlocksIn(out, blocks));
  // foreign has a cell with material just as plain has, yet it gives no set here, while plain does
  // below. The difference is that foreign belongs to another list. The carrier in second place
  // does not help.
  EXPECT_FALSE(disc.GetFirstSourceStreamSetIn(out, blocks));
  blocks[0] = carrier;
  EXPECT_TRUE(disc.GetStreamSetFromBlocksIn(out, blocks));
  blocks[0] = plain;
  EXPECT_FALSE(disc.GetStreamSetFromBlocksIn(out, blocks));
  EXPECT_TRUE(disc.GetFirstSourceStreamSetIn(out, blocks));

  // RefreshStreamSet keeps the set while a block carries one.
  CStreamSet odd;
  // One audio stream makes this set differ from the data set's two, so the checks can tell which
  // of the two sets the list ended up with.
  odd.SetAudioCount(1, true);
  ASSERT_FALSE(odd.Equals(data->GetStreamSet()));
  // The first argument is the fallback and the second the block to leave out. While the carrier
  // counts, its set wins; with the carrier left out, the fallback is taken.
  disc.RefreshStreamSet(odd, nullptr);
  EXPECT_TRUE(disc.GetStreamSet().Equals(data->GetStreamSet()));
  disc.RefreshStreamSet(odd, carrier);
  EXPECT_TRUE(disc.GetStreamSet().Equals(odd));
  // Puts the data set's streams back, so that the counts of 0 after the removal are the work of
  // RemoveBlock and not left over from odd.
  disc.SetStreamSet(data->GetStreamSet());

  // Removing the last block that carries a set leaves an empty set (with refresh).
  disc.RemoveBlock(static_cast<std::uint32_t>(disc.FindBlock(carrier)), true);
  // plain is still in the list, but it carries no set, so the refresh finds none and leaves the
  // list with an empty one.
  EXPECT_EQ(disc.GetStreamSet().GetAudioCount(), 0u);
  EXPECT_EQ(disc.GetStreamSet().GetSubpictureCount(), 0u);
  // The set was replaced several times, and it must still be a child of the list, or its path and
  // its notices would lose their way up.
  EXPECT_EQ(disc.GetStreamSet().GetParent(), &disc);
}

// ---- Project records -----------------------------------------------------------------------------

std::string SaveList(const CAngleBlockList& list, CVobData* owner, CMessageSink& sink) {
  CMemoryOutStream out;
  // EXPECT is used because ASSERT needs a function that returns void. After a failure the bytes
  // written so far are returned, so callers also check the sink. A null owner saves a disc list
  // with its data sets; a given owner saves that data set's source list.
  EXPECT_TRUE(list.Save(sink, out, owner));
  return out.GetBytes();
}

void ExpectSameBlocks(const CAngleBlockList& a, const CAngleBlockList& b) {
  // A failed ASSERT leaves this helper, not the test that called it. It stands here because the
  // loops below index both lists by the counts of the first.
  ASSERT_EQ(a.GetBlockCount(), b.GetBlockCount());
  EXPECT_EQ(a.GetFlags(), b.GetFlags());
  EXPECT_TRUE(a.GetStreamSet().Equals(b.GetStreamSet()));
  for (std::uint32_t i = 0; i < a.GetBlockCount(); ++i) {
    const CAngleBlock* x = a.GetBlock(i);
    const CAngleBlock* y = b.GetBlock(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(KeysOf(*x), KeysOf(*y));
    EXPECT_EQ(x->IsInterleaved(), y->IsInterleaved());
    EXPECT_EQ(x->GetFlags(), y->GetFlags());
    ASSERT_EQ(x->GetOriginalCount(), y->GetOriginalCount());
    for (std::uint32_t k = 0; k < x->GetAngleCount(); ++k) {
      // Originals and data sets are compared by address: loading must find the existing objects
      // again, not make equal ones.
      EXPECT_EQ(x->GetOriginal(k), y->GetOriginal(k));
      const CVobCell* cx = x->GetCell(k);
      const CVobCell* cy = y->GetCell(k);
      EXPECT_EQ(cy->GetParent(), y);
      EXPECT_EQ(cx->GetVobData(), cy->GetVobData());
      EXPECT_EQ(cx->GetVobuCount(), cy->GetVobuCount());
      EXPECT_EQ(cx->GetSegments().GetCount(), cy->GetSegments().GetCount());
      EXPECT_EQ(cx->GetButtonSets().GetCount(), cy->GetButtonSets().GetCount());
    }
  }
}

TEST(AngleBlockRecord, SourceListRoundTrip) {
  CMessageSink sink;
  CVobData* data = MultiAngleTitles(sink);
  SKIP_WITHOUT(data);
  const CAngleBlockList& source = data->GetSourceList();
  std::string bytes = SaveList(source, data, sink);
  ASSERT_FALSE(sink.m_error);
  // The version, the flags, then straight to the stream set: a source list writes no data set records.
  ASSERT_GT(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], CAngleBlockList::kVersion);
  std::uint32_t before = data->GetRefCount();
  {
    // The list starts with the source's stream set, as the list of an open data set does.
    CAngleBlockList loaded(source.GetStreamSet(), nullptr);
    CMemoryInStream in(bytes.data(), bytes.size());
    CProgressSink progress;
    ASSERT_TRUE(loaded.Load(sink, in, &progress, data));
    EXPECT_FALSE(sink.m_error);
    // The whole record has to be consumed. Bytes left over would be read as the start of whatever
    // follows in a project.
    EXPECT_EQ(in.m_byteCount, bytes.size());
    EXPECT_EQ(progress.GetPosition(), bytes.size());
    ExpectSameBlocks(source, loaded);
    // Saving the loaded list again must give identical bytes, which also covers fields that
    // ExpectSameBlocks does not look at.
    EXPECT_EQ(SaveList(loaded, data, sink), bytes);
  }
  EXPECT_EQ(data->GetRefCount(), before);
}

TEST(AngleBlockRecord, DiscListRoundTripSharesDataSetsAndOriginals) {
  CMessageSink sink;
  CVobData* data = MultiAngleTitles(sink);
  SKIP_WITHOUT(data);
  CAngleBlockList disc(nullptr);
  data->CopyBlocksTo(disc);
  ASSERT_EQ(disc.GetBlockCount(), 5);
  // Sets a flag on one block in the middle, so that the round trip shows flags are kept per block.
  disc.GetBlock(2)->SetFlags(NODE_FLAG_BREAKPOINT);
  // Originals that name no source cell are saved as none.
  disc.GetBlock(4)->TruncateOriginals(0);
  // The block has one angle, so one null entry keeps angles and originals equal in number. Null
  // means that the angle has no source cell.
  disc.GetBlock(4)->AddOriginal(nullptr);
  disc.SetFlags(NODE_FLAG_MODIFIED);

  CDynArray<CVobData*> used;
  disc.CollectVobData(used);
  ASSERT_EQ(used.GetCount(), 1u);
  EXPECT_EQ(used[0], data);

  std::string bytes = SaveList(disc, nullptr, sink);
  ASSERT_FALSE(sink.m_error);
  // The one data set every cell uses is written once.
  ASSERT_GT(bytes.size(), 4u);
  // The count of data sets is a 16-bit number, low byte first, after the version and flag bytes.
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[2]) | (static_cast<std::uint8_t>(bytes[3]) << 8), 1);

  CAngleBlockList loaded(nullptr);
  CMemoryInStream in(bytes.data(), bytes.size());
  ASSERT_TRUE(loaded.Load(sink, in, nullptr, nullptr));
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(in.m_byteCount, bytes.size());
  ExpectSameBlocks(disc, loaded);
  // The loaded original is the very cell of the data set that is already open. A second copy of
  // the data set would have given an equal cell at another address.
  EXPECT_EQ(loaded.GetBlock(1)->GetOriginal(1), data->GetSourceList().GetBlock(1)->GetCell(1));
  EXPECT_EQ(loaded.GetBlock(4)->GetOriginal(0), nullptr);
  // Written again and read once more, the blocks are the same (the data set's own state record
  // follows its scan, so the bytes may differ there).
  std::string again = SaveList(loaded, nullptr, sink);
  CAngleBlockList second(nullptr);
  CMemoryInStream in2(again.data(), again.size());
  ASSERT_TRUE(second.Load(sink, in2, nullptr, nullptr));
  ExpectSameBlocks(disc, second);
}

TEST(AngleBlockRecord, EmptyListKeepsItsStreamSet) {
  CMessageSink sink;
  CStreamSet set;
  // The list that loads the record starts with an empty stream set, so the 2 audio and 3
  // sub-picture streams can come from the record alone.
  set.SetAudioCount(2, true);
  set.SetSubpictureCount(3, true);
  CAngleBlockList list(set, nullptr);
  std::string bytes = SaveList(list, nullptr, sink);
  CAngleBlockList loaded(nullptr);
  CMemoryInStream in(bytes.data(), bytes.size());
  ASSERT_TRUE(loaded.Load(sink, in, nullptr, nullptr));
  EXPECT_EQ(loaded.GetBlockCount(), 0);
  EXPECT_TRUE(loaded.GetStreamSet().Equals(set));
  EXPECT_EQ(in.m_byteCount, bytes.size());
}

// Builds block records by hand around cell records written by the cell itself.
struct RecordMaterial {
  CVobData* data = nullptr;
  CDynArray<CVobData*> vobDataList;
  // Turns the numbers stored as originals in a block record back into cells, by position.
  CLoadedCellMap cellMap;
  std::vector<std::string> cellRecords;  // distinct (VOB id, cell id) each
  std::vector<CellKey> cellKeys;
};

bool MakeMaterial(CMessageSink& sink, RecordMaterial& m) {
  m.data = MultiAngleTitles(sink);
  if (!m.data) return false;
  m.vobDataList.Add(m.data);
  MakeLoadedCellMap(m.vobDataList, m.cellMap);
  const CVobCell* model = m.data->GetSourceList().GetBlock(0)->GetCell(0);
  // Ten different VOB ids give ten records that can be combined without a duplicate key: nine fill
  // a block and the tenth goes over the limit. Record i has VOB id 11 + i, and cellKeys runs
  // parallel to cellRecords.
  for (std::uint16_t vob = 11; vob <= 20; ++vob) {
    CVobCell cell(*model, nullptr);
    cell.SetVobId(vob);
    CMemoryOutStream out;
    if (!cell.Save(sink, out, m.vobDataList)) return false;
    m.cellRecords.push_back(out.GetBytes());
    m.cellKeys.emplace_back(vob, model->GetCellId());
  }
  return true;
}

void Put8(std::string& s, std::uint8_t v) { s.push_back(static_cast<char>(v)); }
// Low byte first: 0x1234 is written as 34 12.
void Put16(std::string& s, std::uint16_t v) {
  Put8(s, static_cast<std::uint8_t>(v));
  Put8(s, static_cast<std::uint8_t>(v >> 8));
}

struct BlockRecordCase {
  const char* name;
  std::uint8_t version;
  std::vector<int> cells;      // indexes into the material's cell records
  // Ignored for versions 0 and 1, whose records hold no originals. For the later versions it needs
  // one entry per cell.
  std::vector<int> originals;  // saved-cell map indexes (versions 2 to 4)
  int interleavedByte;         // versions 3 and 4
  bool ok;
  bool interleaved;
};

std::string BlockRecord(const RecordMaterial& m, const BlockRecordCase& c, std::uint16_t count) {
  std::string s;
  // The record is version, flags and the 16-bit angle count, then the cells, each followed from
  // version 2 on by its original's number. From version 3 on the interleaved byte closes it.
  Put8(s, c.version);
  Put8(s, NODE_FLAG_BREAKPOINT);
  Put16(s, count);
  for (std::size_t i = 0; i < c.cells.size(); ++i) {
    s += m.cellRecords[c.cells[i]];
    if (c.version >= CAngleBlock::kWideOriginalsVersion) {
      // The low half goes first. 0x10001 becomes 01 00 01 00, and its low half alone would be the
      // valid number 1, so the refusal of that case proves that the reader uses all 32 bits.
      Put16(s, static_cast<std::uint16_t>(c.originals[i]));
      Put16(s, static_cast<std::uint16_t>(c.originals[i] >> 16));
    } else if (c.version >= 2) {
      Put16(s, static_cast<std::uint16_t>(c.originals[i]));
    }
  }
  // Older records have no such byte, and the reader has to derive the state.
  if (c.version >= 3) Put8(s, static_cast<std::uint8_t>(c.interleavedByte));
  return s;
}

TEST(AngleBlockRecord, EveryBlockVersionAndDamagedRecords) {
  CMessageSink setup;
  RecordMaterial m;
  if (!MakeMaterial(setup, m)) GTEST_SKIP() << "test disc not built";
  // The cases below use map numbers up to 3 as valid originals.
  ASSERT_GE(m.cellMap.GetCount(), 4u);
  // Before version 3 the interleaved state follows from the angle count: one angle gives false,
  // two or three give true. From version 3 on the stored byte decides, so two angles can be not
  // interleaved and one angle can be.
  const BlockRecordCase cases[] = {
      {"v0 one angle", 0, {0}, {}, 0, true, false},
      {"v0 two angles", 0, {0, 1}, {}, 0, true, true},
      {"v1 one angle", 1, {2}, {}, 0, true, false},
      {"v1 three angles", 1, {0, 1, 2}, {}, 0, true, true},
      {"v2 originals", 2, {0}, {3}, 0, true, false},
      {"v2 two angles, one original none", 2, {0, 1}, {0, 2}, 0, true, true},
      {"v3 two angles not interleaved", 3, {0, 1}, {1, 2}, 0, true, false},
      {"v3 one angle interleaved", 3, {4}, {1}, 1, true, true},
      {"v3 nine angles", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, true, true},
      {"v4 32-bit originals", 4, {0, 1}, {3, 0}, 1, true, true},
      {"v5 refused", 5, {0}, {0}, 0, false, false},
      {"v4 original index past the map", 4, {0}, {0x10001}, 0, false, false},
      {"duplicate (VOB id, cell id)", 3, {0, 1, 0}, {0, 0, 0}, 1, false, false},
      {"original index past the map", 2, {0, 1}, {1, 60000}, 0, false, false},
  };
  for (const BlockRecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = BlockRecord(m, c, static_cast<std::uint16_t>(c.cells.size()));
    std::uint32_t refsBefore = m.data->GetRefCount();
    CMessageSink sink;
    CAngleBlockList list(nullptr);
    // The block is made without a cell and put into the list first. Loading fills it in place, and
    // the list deletes it at the end of the round.
    CAngleBlock* block = new CAngleBlock(nullptr, nullptr, &list);
    list.AppendBlock(block);
    CMemoryInStream in(bytes.data(), bytes.size());
    CProgressSink progress;
    bool ok = block->Load(sink, in, m.vobDataList, m.cellMap, &progress);
    EXPECT_EQ(ok, c.ok);
    if (!c.ok) {
      EXPECT_TRUE(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
      EXPECT_EQ(block->GetAngleCount(), 0u);
      EXPECT_EQ(block->GetOriginalCount(), 0u);
      // Nothing read stays behind holding the data set.
      EXPECT_EQ(m.data->GetRefCount(), refsBefore);
      continue;
    }
    EXPECT_FALSE(sink.m_error);
    EXPECT_EQ(in.m_byteCount, bytes.size());
    EXPECT_EQ(progress.GetPosition(), bytes.size());
    EXPECT_EQ(block->GetFlags(), NODE_FLAG_BREAKPOINT);
    ASSERT_EQ(block->GetAngleCount(), c.cells.size());
    ASSERT_EQ(block->GetOriginalCount(), c.cells.size());
    EXPECT_EQ(block->IsInterleaved(), c.interleaved);
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      EXPECT_EQ(KeysOf(*block)[i], m.cellKeys[c.cells[i]]);
      EXPECT_EQ(block->GetCell(static_cast<std::uint32_t>(i))->GetParent(), block);
      // Records before version 2 store no originals. The block still has one entry per angle, and
      // each of them is null.
      CVobCell* expected = c.version >= 2 ? m.cellMap[static_cast<std::uint32_t>(c.originals[i])] : nullptr;
      EXPECT_EQ(block->GetOriginal(static_cast<std::uint32_t>(i)), expected);
    }
    // Written again, any record becomes the current version.
    CSavedCellMap saveMap;
    MakeSavedCellMap(m.vobDataList, saveMap);
    CMemoryOutStream out;
    // The version 4 case also comes out as kVersion here: its numbers fit into 16 bits, and the
    // wide form is written when a number needs it.
    ASSERT_TRUE(block->Save(sink, out, m.vobDataList, saveMap));
    EXPECT_EQ(out.GetBytes()[0], CAngleBlock::kVersion);
  }
}

// The saved-cell map numbers every cell of the saved data sets' source lists: a title set of 65535
// cells whose blocks also play stock material numbers past 65535. A block whose original has such
// a number is written with 32-bit numbers (version 4) and reads back; at 65535 it stays version 3.
TEST(AngleBlockRecord, OriginalNumbersPast65535AreWrittenInFull) {
  CMessageSink setup;
  RecordMaterial m;
  if (!MakeMaterial(setup, m)) GTEST_SKIP() << "test disc not built";
  CVobCell* original = m.cellMap[1];
  // The last number that fits into 16 bits, the first that does not, and one with the low 17 bits
  // set. Cut to 16 bits, 0x10000 would become 0 and 0x1FFFF would become 0xFFFF, which are both
  // null in the map below.
  for (const std::uint32_t number : {0xFFFFu, 0x10000u, 0x1FFFFu}) {
    SCOPED_TRACE(number);
    CAngleBlockList list(nullptr);
    m.data->CopyBlocksTo(list);
    CAngleBlock* block = list.GetBlock(0);
    block->TruncateOriginals(0);
    for (std::uint32_t a = 0; a < block->GetAngleCount(); ++a) block->AddOriginal(a == 0 ? original : nullptr);
    // The maps as a list of that many numbered cells has them: the original at the number.
    CSavedCellMap saved{{original, number}};
    CLoadedCellMap loaded;
    // The real cell sits at exactly this number and the other entries are null, so a number that
    // is off by one or cut short reads back as null and fails the check.
    for (std::uint32_t n = 0; n <= number; ++n) loaded.Add(n == number ? original : nullptr);
    CMessageSink sink;
    CMemoryOutStream out;
    ASSERT_TRUE(block->Save(sink, out, m.vobDataList, saved));
    EXPECT_EQ(out.GetBytes()[0], number > 0xFFFF ? CAngleBlock::kWideOriginalsVersion : CAngleBlock::kVersion);
    CAngleBlock* read = new CAngleBlock(nullptr, nullptr, &list);
    list.AppendBlock(read);
    CMemoryInStream in(out.GetBytes().data(), out.GetBytes().size());
    ASSERT_TRUE(read->Load(sink, in, m.vobDataList, loaded, nullptr));
    EXPECT_EQ(in.m_byteCount, out.GetBytes().size());
    ASSERT_EQ(read->GetAngleCount(), block->GetAngleCount());
    EXPECT_EQ(read->GetOriginal(0), original);
    EXPECT_EQ(read->GetOriginal(1), nullptr);
    block->TruncateOriginals(0);
    read->TruncateOriginals(0);
  }
}

TEST(AngleBlockRecord, MoreThanNineAnglesAndTruncatedRecordsAreRefused) {
  CMessageSink setup;
  RecordMaterial m;
  if (!MakeMaterial(setup, m)) GTEST_SKIP() << "test disc not built";
  // The keys are all different and the originals are valid numbers, so the count of ten is the one
  // thing wrong with this record.
  BlockRecordCase ten{"ten", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, false, false};
  std::string full = BlockRecord(m, ten, 10);
  std::uint32_t refsBefore = m.data->GetRefCount();
  {
    CMessageSink sink;
    CAngleBlock block(nullptr, nullptr, nullptr);
    CMemoryInStream in(full.data(), full.size());
    EXPECT_FALSE(block.Load(sink, in, m.vobDataList, m.cellMap, nullptr));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
    EXPECT_EQ(block.GetAngleCount(), 0u);
  }
  // Every cut of a good record fails cleanly.
  BlockRecordCase two{"two", 3, {0, 1}, {1, 2}, 1, true, true};
  std::string good = BlockRecord(m, two, 2);
  // Takes about 40 cuts across the record, beginning with an empty one. The step is at least 1,
  // because size / 40 is 0 for a short record and the loop would not end.
  for (std::size_t cut = 0; cut < good.size(); cut += std::max<std::size_t>(1, good.size() / 40)) {
    CMessageSink sink;
    CAngleBlock block(nullptr, nullptr, nullptr);
    CMemoryInStream in(good.data(), cut);
    EXPECT_FALSE(block.Load(sink, in, m.vobDataList, m.cellMap, nullptr)) << cut;
    EXPECT_TRUE(sink.m_error) << cut;
    EXPECT_EQ(block.GetAngleCount(), 0u);
  }
  // The count is taken once after all the failed loads: cells that were read before a failure must
  // have given back their references.
  EXPECT_EQ(m.data->GetRefCount(), refsBefore);
}

TEST(AngleBlockRecord, ListLoadFailures) {
  CMessageSink setup;
  RecordMaterial m;
  if (!MakeMaterial(setup, m)) GTEST_SKIP() << "test disc not built";
  // The list gets a stream set with streams in it, so that the empty set after the damaged load
  // further down means something.
  CAngleBlockList source(m.data->GetStreamSet(), nullptr);
  source.AddBlock(new CVobCell(*m.data->GetSourceList().GetBlock(0)->GetCell(0), nullptr), nullptr);
  CMessageSink sink;
  std::string bytes = SaveList(source, m.data, sink);

  // A wrong list version leaves the list untouched.
  CAngleBlockList target(nullptr);
  // The target holds a block before loading. The two failures treat it differently: a wrong list
  // version keeps it, while a damaged block record comes after the old blocks were dropped.
  target.AddBlock(MakeCell(1, 1), nullptr);
  // Cleared so that the modified state checked after the damaged load must come from that load.
  target.ClearModified();
  std::string wrong = bytes;
  wrong[0] = CAngleBlockList::kVersion + 1;
  {
    CMessageSink s;
    CMemoryInStream in(wrong.data(), wrong.size());
    EXPECT_FALSE(target.Load(s, in, nullptr, m.data));
    EXPECT_TRUE(s.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
    EXPECT_EQ(target.GetBlockCount(), 1);
  }
  // A block that fails leaves no blocks, an empty stream set and a modified list.
  std::string damaged = bytes;
  std::size_t blockAt = damaged.size();
  // The block record follows the 16-bit block count; find it from the end: it is the last record.
  CMemoryOutStream blockOut;
  // The block was added without an original, so an empty map is enough to save it.
  CSavedCellMap none;
  ASSERT_TRUE(source.GetBlock(0)->Save(sink, blockOut, m.vobDataList, none));
  // The block record ends the list record, so its start is the total size less its own size: with
  // 500 bytes in total and 120 for the block it would begin at 380. Its first byte is the version.
  blockAt -= blockOut.GetBytes().size();
  damaged[blockAt] = 9;  // block version 9
  {
    CMessageSink s;
    CMemoryInStream in(damaged.data(), damaged.size());
    EXPECT_FALSE(target.Load(s, in, nullptr, m.data));
    EXPECT_EQ(target.GetBlockCount(), 0);
    EXPECT_EQ(target.GetStreamSet().GetAudioCount(), 0u);
    EXPECT_TRUE(target.IsModified());
  }
  // Truncated anywhere: a failure with an error, never a crash.
  for (std::size_t cut = 0; cut < bytes.size(); cut += std::max<std::size_t>(1, bytes.size() / 50)) {
    CMessageSink s;
    CAngleBlockList list(nullptr);
    CMemoryInStream in(bytes.data(), cut);
    EXPECT_FALSE(list.Load(s, in, nullptr, m.data)) << cut;
    EXPECT_TRUE(s.m_error) << cut;
  }
}

TEST(AngleBlockRecord, SavingAnOriginalOutsideTheMapFails) {
  CMessageSink sink;
  CVobData* data = MultiAngleTitles(sink);
  SKIP_WITHOUT(data);
  // The original is a disc cell, not a cell of a source list.
  CAngleBlockList disc(nullptr);
  data->CopyBlocksTo(disc);
  CAngleBlock* block = disc.GetBlock(0);
  // The cell has material from the right data set, but the saved-cell map numbers the cells of
  // source lists, and this one belongs to a copy.
  CVobCell* stray = disc.GetBlock(1)->GetCell(0);
  block->TruncateOriginals(0);
  block->AddOriginal(stray);
  CMemoryOutStream out;
  // There is no number to write for this original, and saving must report that instead of silently
  // writing it as none.
  EXPECT_FALSE(disc.Save(sink, out, nullptr));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
  // The original points to a cell of another block in the same list, so it is let go before the
  // list deletes its blocks.
  block->TruncateOriginals(0);
}

}  // namespace
