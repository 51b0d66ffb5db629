// Edits of a whole title set, the VMG or the disc: hiding and restoring every block of a domain, the
// menu edits (hide transitions, menus to stills), strip angles, parental management, prohibited
// operations and the disc-wide command passes. The test discs are edited and exported, and the
// exports are played by libdvdnav, listed by lsdvd and read by libdvdread.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/DVD/edit/FreshDiscTest.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

// Exports the disc into folder/VIDEO_TS; folder is what the players open.
bool Export(CDvd& dvd, const fs::path& folder) {
  CMessageSink sink;
  fs::create_directories(folder / "VIDEO_TS");
  return dvd.ExportFolder(sink, (folder / "VIDEO_TS").string(), false, nullptr, true) && !sink.m_error;
}

class DomainOperationsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }

  // The test disc imported, with nothing marked modified (as after the document's first save).
  static bool Import(CDvd& dvd, const std::string& disc) {
    CMessageSink sink;
    if (!dvd.ImportFolder(sink, testsupport::DiscDir(disc).string(), nullptr) || sink.m_error) return false;
    dvd.ClearModified();
    return true;
  }
};

// A block is hidden when it plays one blank stock cell.
bool IsHidden(const CAngleBlock& block) { return block.GetAngleCount() == 1 && block.GetCell(0)->IsStock(); }

std::vector<bool> HiddenFlags(const CAngleBlockList& blocks) {
  std::vector<bool> hidden;
  for (std::uint32_t b = 0; b < blocks.GetBlockCount(); ++b) hidden.push_back(IsHidden(*blocks.GetBlock(b)));
  return hidden;
}

std::vector<bool> StillFlags(const CAngleBlockList& blocks) {
  std::vector<bool> stills;
  for (std::uint32_t b = 0; b < blocks.GetBlockCount(); ++b)
    stills.push_back(blocks.GetBlock(b)->GetCell(0)->GetStillSource() != nullptr);
  return stills;
}

// Every button command of every menu block of the disc, in disc order.
std::vector<CCommandBytes> ButtonCommands(const CDvd& dvd) {
  std::vector<CCommandBytes> commands;
  auto collect = [&](const CAngleBlockList& blocks) {
    blocks.AllCommands([&](const CCommandBytes& command) {
      commands.push_back(command);
      return true;
    });
  };
  collect(dvd.GetVmg().GetMenuBlocks());
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) collect(dvd.GetVts(i)->GetMenuBlocks());
  return commands;
}

// The walk without the cell lengths: what the player passes through, whatever the material's size.
std::vector<std::string> WalkWithoutSectors(const fs::path& disc) {
  std::vector<std::string> walk = testsupport::WalkDisc(disc);
  for (std::string& line : walk)
    if (const auto at = line.find(" sectors "); at != std::string::npos) line.erase(at);
  return walk;
}

// Every navigation command of every PGC of an IFO as libdvdread reads it (menus, First Play, titles).
void ForEachIfoCommand(const ifo_handle_t& ifo, const std::function<void(const vm_cmd_t&)>& fn) {
  auto pgcCommands = [&](const pgc_t* pgc) {
    if (!pgc || !pgc->command_tbl) return;
    const pgc_command_tbl_t& t = *pgc->command_tbl;
    for (int i = 0; i < t.nr_of_pre; ++i) fn(t.pre_cmds[i]);
    for (int i = 0; i < t.nr_of_post; ++i) fn(t.post_cmds[i]);
    for (int i = 0; i < t.nr_of_cell; ++i) fn(t.cell_cmds[i]);
  };
  pgcCommands(ifo.first_play_pgc);
  if (ifo.vts_pgcit)
    for (int i = 0; i < ifo.vts_pgcit->nr_of_pgci_srp; ++i) pgcCommands(ifo.vts_pgcit->pgci_srp[i].pgc);
  if (ifo.pgci_ut)
    for (int u = 0; u < ifo.pgci_ut->nr_of_lus; ++u) {
      const pgcit_t* unit = ifo.pgci_ut->lu[u].pgcit;
      for (int i = 0; unit && i < unit->nr_of_pgci_srp; ++i) pgcCommands(unit->pgci_srp[i].pgc);
    }
}

// What libdvdread finds of parental management in an exported disc: whether the VMG has PTL_MAIT,
// how many commands set the parental level or read it into a register, and the OR of the title PGCs'
// parental masks.
struct ParentalTraces {
  bool table = false;
  int levelCommands = 0;
  std::uint16_t masks = 0;
};

ParentalTraces ReadParentalTraces(const fs::path& disc, int titleSets) {
  ParentalTraces found;
  const testsupport::DvdReadDisc reader(disc);
  if (!reader) return found;
  for (int i = 0; i <= titleSets; ++i) {
    const testsupport::IfoHandle ifo = reader.Open(i);
    if (!ifo) continue;
    if (i == 0) found.table = ifo->ptl_mait != nullptr;
    ForEachIfoCommand(*ifo, [&](const vm_cmd_t& raw) {
      CCommandBytes bytes;
      std::copy(raw.bytes, raw.bytes + 8, bytes.m_bytes);
      const CNavCommand command(DOMAIN_ANY, bytes);
      const bool setLevel = command.Instruction().GetIndex() == INSTR_SET_PARENTAL_LEVEL;
      const CNavSetOp& set = command.SetOp();
      const bool readLevel = set.m_operator != 0 && !set.m_immediate && set.m_right == SystemRegisterCode(SPRM_PARENTAL_LEVEL);
      if (setLevel || readLevel) ++found.levelCommands;
    });
    if (ifo->vts_pgcit)
      for (int p = 0; p < ifo->vts_pgcit->nr_of_pgci_srp; ++p)
        found.masks = static_cast<std::uint16_t>(found.masks | ifo->vts_pgcit->pgci_srp[p].ptl_id_mask);
  }
  return found;
}

// "GPRM register = SPRM13" and "SetTmpPML level, then goto line 2", put in front of a PGC's pre
// commands: the first two commands run before anything the PGC did before.
void AddParentalCommands(CPgc& pgc, std::uint8_t reg) {
  pgc.GetPreCommands().Insert(0, cmdtest::CopySystemRegister(reg, 13));
  pgc.GetPreCommands().Insert(0, cmdtest::Special(INSTR_SET_PARENTAL_LEVEL, 4, 2));
}

// The two lists of "strip angles" as the title set collects them.
struct AngleLists {
  explicit AngleLists(const CVts& vts) { Collect(vts); }
  void Collect(const CVts& vts) { vts.CollectMultiAngleBlocks(blocks, angles); }
  CDynArray<CAngleBlock*> blocks;
  COwningArray<CDynArray<std::uint8_t>> angles;
};

CParentalEntry UsEntry() {
  CParentalEntry entry;
  entry.m_country = ParentalCountryCode('U', 'S');
  for (std::size_t k = 0; k < entry.m_masks.size(); ++k) entry.m_masks[k] = static_cast<std::uint16_t>(1u << k);
  return entry;
}

}  // namespace

// "hide all blocks" and "restore all blocks" act on one domain: a title set's title blocks, the VMG's
// menu blocks; the other domains stay as they were.
TEST_F(DomainOperationsTest, HideAndRestoreAllBlocksActOnOneDomain) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  CDvd dvd;
  ASSERT_TRUE(Import(dvd, "pal_menus"));
  CVts& vts = *dvd.GetVts(0);
  const std::vector<bool> none(vts.GetTitleBlocks().GetBlockCount(), false);
  const std::vector<bool> all(vts.GetTitleBlocks().GetBlockCount(), true);
  const std::vector<bool> vmgNone(dvd.GetVmg().GetMenuBlocks().GetBlockCount(), false);
  const std::vector<bool> vmgAll(dvd.GetVmg().GetMenuBlocks().GetBlockCount(), true);
  const std::vector<bool> menus = HiddenFlags(vts.GetMenuBlocks());
  ASSERT_FALSE(vts.HasHiddenTitleBlocks());
  ASSERT_FALSE(dvd.GetVmg().HasHiddenMenuBlocks());

  vts.HideAllTitleBlocks();
  EXPECT_EQ(HiddenFlags(vts.GetTitleBlocks()), all);
  EXPECT_EQ(HiddenFlags(vts.GetMenuBlocks()), menus) << "the title set's menus are left alone";
  EXPECT_EQ(HiddenFlags(dvd.GetVmg().GetMenuBlocks()), vmgNone);
  EXPECT_TRUE(vts.HasHiddenTitleBlocks());
  EXPECT_FALSE(dvd.GetVts(1)->HasHiddenTitleBlocks());

  dvd.GetVmg().HideAllMenuBlocks();
  EXPECT_EQ(HiddenFlags(dvd.GetVmg().GetMenuBlocks()), vmgAll);
  EXPECT_EQ(HiddenFlags(vts.GetMenuBlocks()), menus);
  EXPECT_TRUE(dvd.GetVmg().HasHiddenMenuBlocks());

  vts.RestoreAllTitleBlocks();
  dvd.GetVmg().RestoreAllMenuBlocks();
  EXPECT_EQ(HiddenFlags(vts.GetTitleBlocks()), none);
  EXPECT_EQ(HiddenFlags(dvd.GetVmg().GetMenuBlocks()), vmgNone);
}

// Hiding a PGC list's blocks takes each block's standard from the first NAV pack of its cell, which
// opening the disc read: the import, or the load of its project in a program that has not the disc
// open. Once the scans are done, the edit reads nothing of the VOBs again, on the disc as on the copy
// of it an undo brings back (on a title set at the block limit that was a read of 65,535 sectors at
// every hide, while the window waited).
TEST_F(DomainOperationsTest, HidingEveryBlockReadsNoNavPackTheOpeningRead) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  CMemoryOutStream project;
  {
    CDvd imported;
    ASSERT_TRUE(Import(imported, "pal_menus"));
    ASSERT_TRUE(vobtest::WaitForScans({&imported.GetVts(0)->GetTitleBlocks()}));
    CMessageSink sink;
    ASSERT_TRUE(imported.Save(sink, project, nullptr));
  }
  CVobData::ReleaseUnused();
  for (const bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "reopened from its project" : "imported");
    {
      CDvd dvd;
      if (reopened) {
        CMessageSink sink;
        CMemoryInStream in(project.GetBytes().data(), project.GetBytes().size());
        ASSERT_TRUE(dvd.Load(sink, in, nullptr));
      } else {
        ASSERT_TRUE(Import(dvd, "pal_menus"));
      }
      CVts& vts = *dvd.GetVts(0);
      ASSERT_TRUE(vobtest::WaitForScans({&vts.GetTitleBlocks()}));
      const CDataAccessSet& files = vts.GetTitleBlocks().GetBlock(0)->GetCell(0)->GetVobData()->GetFiles();
      auto reads = [&] {
        std::uint64_t count = 0;
        for (std::uint32_t i = 0; i < files.GetCount(); ++i) count += files.GetAt(i)->GetReadCount();
        return count;
      };
      const std::uint64_t before = reads();
      CDvd undone(dvd);
      ASSERT_TRUE(HideAllBlocks(vts.GetPgcs()));
      EXPECT_TRUE(vts.GetPgcs().HasHiddenBlocks());
      ASSERT_TRUE(HideAllBlocks(undone.GetVts(0)->GetPgcs()));
      EXPECT_EQ(reads(), before);
    }
    // The next case opens the disc afresh.
    CVobData::ReleaseUnused();
  }
}

// The menu edits on single-angle blocks: blocks without a button are hidden, those with buttons
// become stills of their own frame (menus to stills) or stay (hide transitions); a two-angle menu
// block is left alone by menus to stills, as is a cell that is a still already.
TEST_F(DomainOperationsTest, MenuEditsHideBlocksWithoutButtonsAndMakeStillsOfTheOthers) {
  if (!testsupport::DiscPresent("pal_languages") || !testsupport::DiscPresent("multiangle"))
    GTEST_SKIP() << "no test disc";
  struct Case {
    const char* name;
    std::function<void(CDvd&)> edit;
    bool stills;
  };
  const Case cases[] = {
      {"hide transitions on the disc", [](CDvd& dvd) { dvd.HideTransitions(); }, false},
      {"hide transitions on the VMG and the title set",
       [](CDvd& dvd) {
         dvd.GetVmg().HideTransitions();
         dvd.GetVts(0)->HideTransitions();
       },
       false},
      {"menus to stills on the disc", [](CDvd& dvd) { dvd.ConvertMenusToStill(); }, true},
      {"menus to stills twice",
       [](CDvd& dvd) {
         dvd.ConvertMenusToStill();
         dvd.ConvertMenusToStill();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvd dvd;
    ASSERT_TRUE(Import(dvd, "pal_languages"));
    std::vector<const CAngleBlockList*> lists = {&dvd.GetVmg().GetMenuBlocks(), &dvd.GetVts(0)->GetMenuBlocks()};
    std::vector<std::vector<bool>> buttons;
    for (const CAngleBlockList* list : lists) {
      std::vector<bool> has;
      for (std::uint32_t b = 0; b < list->GetBlockCount(); ++b) has.push_back(list->GetBlock(b)->HasButtons());
      buttons.push_back(has);
    }
    // The disc has menus with and without buttons in the title set.
    ASSERT_NE(std::count(buttons[1].begin(), buttons[1].end(), true), 0);
    ASSERT_NE(std::count(buttons[1].begin(), buttons[1].end(), false), 0);
    const CDvd before(dvd);

    c.edit(dvd);
    for (std::size_t l = 0; l < lists.size(); ++l) {
      std::vector<bool> hidden, stills;
      for (bool has : buttons[l]) {
        hidden.push_back(!has);
        stills.push_back(has && c.stills);
      }
      EXPECT_EQ(HiddenFlags(*lists[l]), hidden) << "list " << l;
      EXPECT_EQ(StillFlags(*lists[l]), stills) << "list " << l;
    }
    EXPECT_EQ(ButtonCommands(dvd), ButtonCommands(before));
  }

  // Two-angle blocks in a menu: menus to stills changes nothing.
  CDvd dvd;
  ASSERT_TRUE(Import(dvd, "multiangle"));
  CVts& vts = *dvd.GetVts(0);
  CAngleBlock* twoAngles = nullptr;
  for (std::uint32_t b = 0; b < vts.GetTitleBlocks().GetBlockCount() && !twoAngles; ++b)
    if (vts.GetTitleBlocks().GetBlock(b)->GetAngleCount() == 2) twoAngles = vts.GetTitleBlocks().DetachBlock(b);
  ASSERT_NE(twoAngles, nullptr);
  vts.GetMenuBlocks().AppendBlock(twoAngles);
  const CVobCell* first = twoAngles->GetCell(0);
  vts.ConvertMenusToStill();
  EXPECT_EQ(twoAngles->GetAngleCount(), 2u);
  EXPECT_EQ(twoAngles->GetCell(0), first);
  EXPECT_EQ(twoAngles->GetCell(0)->GetStillSource(), nullptr);
  EXPECT_FALSE(twoAngles->GetCell(0)->IsStock());
}

// A title set whose menu domain is full (of blocks no PGC plays, as an edit may leave them). On a
// language unit the menu edits give each block they hide a private copy and leave the block it
// played: both are refused, the limit named, with no step and no block more. On the title set they
// hide the blocks in place and are made.
TEST_F(DomainOperationsTest, MenuEditsOfALanguageUnitStopAtTheLimitOfTheDomain) {
  if (!testsupport::DiscPresent("pal_languages")) GTEST_SKIP() << "no test disc";
  CDvd dvd;
  ASSERT_TRUE(Import(dvd, "pal_languages"));
  CVts& vts = *dvd.GetVts(0);
  CAngleBlockList& menus = vts.GetMenuBlocks();
  while (menus.GetBlockCount() < kMaxBlocksInDomain) menus.AddBlock(new CVobCell(*CVobData::GetStockCell(0), nullptr), nullptr);
  CLanguageUnit& unit = *vts.GetLanguageUnits().GetUnit(0);
  for (bool toStill : {false, true}) {
    SCOPED_TRACE(toStill ? "convert menus to still" : "hide transitions");
    ASSERT_FALSE(unit.MenuBlocksToHide(toStill).empty());
    CMessageSink sink;
    dvdtest::ChangeRecorder recorder(dvd);
    EXPECT_FALSE(toStill ? ConvertMenusToStill(unit, &sink) : HideMenuTransitions(unit, &sink));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(menus.GetBlockCount(), kMaxBlocksInDomain);
    ASSERT_EQ(sink.GetMessages().GetCount(), 1u);
    EXPECT_NE(sink.GetMessages()[0]->text->find("at most 65535 blocks"), std::string::npos) << *sink.GetMessages()[0]->text;
  }
  EXPECT_TRUE(HideMenuTransitions(vts));
  EXPECT_EQ(menus.GetBlockCount(), kMaxBlocksInDomain);
  EXPECT_TRUE(IsHidden(*unit.MenuBlocksToHide(false)[0]->GetAngleBlock()));
}

// The exported disc after each menu edit: libdvdnav walks it through the same menus, presses the
// same buttons and reaches the same titles as the source (only the cell lengths differ).
TEST_F(DomainOperationsTest, EditedMenusExportToDiscsPlayersWalkTheSameWay) {
  struct Case {
    const char* disc;
    void (CDvd::*edit)();
  };
  const Case cases[] = {
      {"pal_menus", &CDvd::ConvertMenusToStill},
      {"pal_languages", &CDvd::ConvertMenusToStill},
      {"pal_menus", &CDvd::HideTransitions},
      {"pal_languages", &CDvd::HideTransitions},
  };
  int checked = 0;
  for (const Case& c : cases) {
    if (!testsupport::DiscPresent(c.disc)) continue;
    SCOPED_TRACE(std::string(c.disc) + (c.edit == &CDvd::HideTransitions ? " hide transitions" : " menus to stills"));
    CDvd dvd;
    ASSERT_TRUE(Import(dvd, c.disc));
    (dvd.*c.edit)();
    testsupport::TempDir temp;
    ASSERT_TRUE(Export(dvd, temp.Path()));
    const std::vector<std::string> walk = WalkWithoutSectors(temp.Path());
    EXPECT_EQ(walk, WalkWithoutSectors(testsupport::DiscDir(c.disc).parent_path()));
    if (std::getenv("QUILLMOOR_SHOW_WALK"))
      for (const std::string& line : testsupport::WalkDisc(temp.Path())) std::printf("%s\n", line.c_str());
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no test disc";
}

// "strip angles", first half, on the multi-angle disc: its 2-angle and 3-angle blocks are listed and
// each of the three angle arrays says which cell the title plays as that angle. The 2-angle block has
// no third angle: its entry stays at its first cell (what a player plays for a missing angle) instead
// of being read from past the PGC block's two entries.
TEST_F(DomainOperationsTest, CollectMultiAngleBlocksListsRealAngleBlocksAndTheirAngles) {
  if (!testsupport::DiscPresent("multiangle") || !testsupport::DiscPresent("pal_simple"))
    GTEST_SKIP() << "no test disc";
  CDvd dvd;
  ASSERT_TRUE(Import(dvd, "multiangle"));
  CVts& vts = *dvd.GetVts(0);
  AngleLists lists(vts);
  const CDynArray<CAngleBlock*>& blocks = lists.blocks;
  const COwningArray<CDynArray<std::uint8_t>>& angles = lists.angles;
  ASSERT_EQ(blocks.GetCount(), 2u);
  EXPECT_EQ(blocks[0]->GetAngleCount(), 2u);
  EXPECT_EQ(blocks[1]->GetAngleCount(), 3u);
  ASSERT_EQ(angles.GetCount(), 3u);
  const std::vector<std::vector<std::uint8_t>> expected = {{0, 0}, {1, 1}, {0, 2}};
  for (std::uint32_t k = 0; k < angles.GetCount(); ++k) {
    SCOPED_TRACE("angle " + std::to_string(k + 1));
    EXPECT_EQ(std::vector<std::uint8_t>(angles[k]->begin(), angles[k]->end()), expected[k]);
  }

  // Called again, the lists are rebuilt, not appended to.
  lists.Collect(vts);
  EXPECT_EQ(blocks.GetCount(), 2u);
  EXPECT_EQ(angles.GetCount(), 3u);

  // Angles the reader put together without angle links or a seamless angle table are no angle block
  // a player switches: nothing is listed. Here a title block of a plain disc gets the next block's
  // cell as a second angle and its PGC block plays both.
  CDvd plain;
  ASSERT_TRUE(Import(plain, "pal_simple"));
  CVts& single = *plain.GetVts(0);
  CAngleBlock* first = single.GetTitleBlocks().GetBlock(0);
  ASSERT_NE(single.GetTitleBlocks().GetBlock(1), nullptr);
  auto second = std::make_unique<CVobCell>(*single.GetTitleBlocks().GetBlock(1)->GetCell(0), first);
  ASSERT_EQ(first->TryAddAngle(second.get(), nullptr), ADD_ANGLE_ADDED);
  second.release();
  CPgcBlock* played = nullptr;
  for (CPgcBlock* block : single.GetPgcs().GetPgc(0)->GetBlocks().GetBlocks())
    if (block->GetAngleBlock() == first) played = block;
  ASSERT_NE(played, nullptr);
  played->GetAngles().Add(1);
  ASSERT_EQ(single.GetMinMultiAngleCount(), 2);
  lists.Collect(single);
  EXPECT_EQ(blocks.GetCount(), 0u);
  EXPECT_EQ(angles.GetCount(), 0u);
}

// "strip angles" keeping angle 2 of the multi-angle disc: the export has one angle for lsdvd, and
// libdvdnav plays in it the video it played as angle 2 of the source.
TEST_F(DomainOperationsTest, StrippedAnglesExportTheKeptAngle) {
  if (!testsupport::DiscPresent("multiangle")) GTEST_SKIP() << "no test disc";
  const fs::path source = testsupport::DiscDir("multiangle").parent_path();
  CDvd dvd;
  ASSERT_TRUE(Import(dvd, "multiangle"));
  CVts& vts = *dvd.GetVts(0);
  const AngleLists lists(vts);
  ASSERT_EQ(lists.angles.GetCount(), 3u);
  ASSERT_TRUE(StripTitleSetAngles(vts, lists.blocks, lists.angles, 1));
  EXPECT_EQ(vts.GetTitleAngleCount(0), 1);
  for (std::uint32_t b = 0; b < vts.GetTitleBlocks().GetBlockCount(); ++b)
    EXPECT_EQ(vts.GetTitleBlocks().GetBlock(b)->GetAngleCount(), 1u) << "block " << b;

  testsupport::TempDir temp;
  ASSERT_TRUE(Export(dvd, temp.Path()));
  const std::string report = testsupport::LsdvdReport(temp.Path());
  EXPECT_NE(report.find("Number of Angles: 1"), std::string::npos) << report;
  EXPECT_EQ(vobtest::CheckNavPointers(testsupport::ReadFileBytes(source / "VIDEO_TS" / "VTS_01_1.VOB"),
                                      testsupport::ReadFileBytes(temp / "VIDEO_TS" / "VTS_01_1.VOB"), 0xFF, 0xFFFFFFFFu)
                .faults,
            std::vector<std::string>());
  EXPECT_NE(testsupport::LsdvdReport(source).find("Number of Angles: 3"), std::string::npos);

  const std::vector<std::uint8_t> angle1 = testsupport::TitleVideo(source, 1, 1);
  const std::vector<std::uint8_t> angle2 = testsupport::TitleVideo(source, 1, 2);
  ASSERT_FALSE(angle2.empty());
  ASSERT_NE(angle1, angle2) << "the angles of the source differ";
  EXPECT_EQ(testsupport::TitleVideo(temp.Path(), 1, 1), angle2);
  const std::vector<std::string> walk = testsupport::WalkDisc(temp.Path());
  ASSERT_FALSE(walk.empty());
  EXPECT_EQ(walk.back(), "stop");
}

// Removing parental management from a disc that has it everywhere (PTL_MAIT entries for the VMG and
// every title set, a title PGC's parental mask, commands that set and read the parental level): the
// export has no PTL_MAIT, no PGC mask and no command that sets or reads the level, and libdvdnav
// walks it as it walks the source.
TEST_F(DomainOperationsTest, RemovedParentalManagementLeavesNoTraceInTheExport) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  CDvd dvd;
  ASSERT_TRUE(Import(dvd, "pal_menus"));
  ASSERT_FALSE(dvd.HasParentalManagement());
  // A register no command of the disc uses takes the level.
  const std::uint16_t used = dvd.GetUsedRegisterMask();
  std::uint8_t reg = 15;
  while (reg > 0 && (used & (1u << reg))) --reg;
  ASSERT_EQ(used & (1u << reg), 0) << "every register is used";
  dvd.GetVmg().GetParentalTable().Add(std::make_unique<CParentalEntry>(UsEntry()));
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i)
    dvd.GetVts(i)->GetParentalTable().Add(std::make_unique<CParentalEntry>(UsEntry()));
  ASSERT_NE(dvd.GetVmg().GetFirstPlayPgc(), nullptr);
  AddParentalCommands(*dvd.GetVmg().GetFirstPlayPgc(), reg);
  CPgc& title = *dvd.GetVts(0)->GetPgcs().GetPgc(0);
  AddParentalCommands(title, reg);
  title.Fields().parentalMask = 0x00F0;
  EXPECT_TRUE(dvd.HasParentalManagement());
  EXPECT_NE(dvd.GetUsedRegisterMask() & (1u << reg), 0);

  testsupport::TempDir temp;
  ASSERT_TRUE(Export(dvd, temp / "with"));
  const ParentalTraces with = ReadParentalTraces(temp / "with", static_cast<int>(dvd.GetVtsCount()));
  ASSERT_TRUE(with.table);
  ASSERT_EQ(with.levelCommands, 4);
  ASSERT_EQ(with.masks, 0x00F0);

  dvd.RemoveParentalManagement();
  EXPECT_FALSE(dvd.HasParentalManagement());
  EXPECT_FALSE(dvd.GetVmg().HasParentalManagement());
  for (std::uint32_t i = 0; i < dvd.GetVtsCount(); ++i) EXPECT_FALSE(dvd.GetVts(i)->HasParentalManagement());
  ASSERT_TRUE(Export(dvd, temp / "without"));
  const ParentalTraces without = ReadParentalTraces(temp / "without", static_cast<int>(dvd.GetVtsCount()));
  EXPECT_FALSE(without.table);
  EXPECT_EQ(without.levelCommands, 0);
  EXPECT_EQ(without.masks, 0);
  EXPECT_EQ(testsupport::WalkDisc(temp / "without"), testsupport::WalkDisc(testsupport::DiscDir("pal_menus").parent_path()));
}

// The user-operation passes: the disc-wide one changes the selected bits of every PGC and every cell
// and clears the reserved top bits; the VMG's "enable all operations" sets the word of First Play and
// the menu PGCs only.
TEST_F(DomainOperationsTest, ProhibitedOperationsReachEveryPgcAndCellOfTheirDomain) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  auto words = [](const CDvd& dvd, bool vmg, bool titleSets) {
    std::vector<std::uint32_t> found;
    auto pgc = [&](const CPgc& p) {
      const std::uint8_t* w = p.Fields().userOperations;
      found.push_back(std::uint32_t(w[0]) << 24 | std::uint32_t(w[1]) << 16 | std::uint32_t(w[2]) << 8 | w[3]);
      for (const CPgcBlock* block : p.GetBlocks().GetBlocks())
        for (const CVobCell* cell : block->GetAngleBlock()->GetCells()) found.push_back(cell->GetUserOperations());
    };
    auto list = [&](const CPgcList& l) {
      for (std::uint32_t i = 0; i < l.GetCount(); ++i) pgc(*l.GetPgc(i));
    };
    if (vmg) {
      if (dvd.GetVmg().GetFirstPlayPgc()) pgc(*dvd.GetVmg().GetFirstPlayPgc());
      for (std::uint32_t u = 0; u < dvd.GetVmg().GetLanguageUnits().GetCount(); ++u)
        list(*dvd.GetVmg().GetLanguageUnits().GetUnit(u));
    }
    for (std::uint32_t i = 0; titleSets && i < dvd.GetVtsCount(); ++i) {
      for (std::uint32_t u = 0; u < dvd.GetVts(i)->GetLanguageUnits().GetCount(); ++u)
        list(*dvd.GetVts(i)->GetLanguageUnits().GetUnit(u));
      list(dvd.GetVts(i)->GetPgcs());
    }
    return found;
  };
  CDvd dvd;
  ASSERT_TRUE(Import(dvd, "pal_menus"));
  // Reserved bits and prohibited operations first, then the passes.
  dvd.UpdateProhibitedOperations(0xFFFFFFFFu, 0xFE000003u);
  const std::vector<std::uint32_t> all = words(dvd, true, true);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all, std::vector<std::uint32_t>(all.size(), 0x00000003u)) << "reserved bits are cleared";

  dvd.GetVmg().SetProhibitedOperations(0);
  const std::vector<std::uint32_t> vmg = words(dvd, true, false);
  EXPECT_EQ(vmg, std::vector<std::uint32_t>(vmg.size(), 0u));
  const std::vector<std::uint32_t> titles = words(dvd, false, true);
  EXPECT_EQ(titles, std::vector<std::uint32_t>(titles.size(), 0x00000003u));

  dvd.UpdateProhibitedOperations(0x00000400u, 0x00000400u);  // title menu call prohibited
  dvd.EnableAllOperations();
  const std::vector<std::uint32_t> enabled = words(dvd, true, true);
  EXPECT_EQ(enabled, std::vector<std::uint32_t>(enabled.size(), 0u));
}

// The bypass of hidden blocks (mode 1) adds cell commands only: every button command stays as it was.
TEST_F(DomainOperationsTest, BypassOfHiddenBlocksLeavesButtonCommandsAlone) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "no test disc";
  CDvd dvd;
  ASSERT_TRUE(Import(dvd, "pal_menus"));
  const std::vector<CCommandBytes> before = ButtonCommands(dvd);
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(dvd.CheckCommands(1, 0, 0));
  // A hidden block after a block without cell command gets bypassed by a cell command of its PGC.
  CPgc* title = nullptr;
  std::uint32_t hidden = 0;
  for (std::uint32_t i = 0; i < dvd.GetVtsCount() && !title; ++i)
    for (std::uint32_t p = 0; p < dvd.GetVts(i)->GetPgcs().GetCount() && !title; ++p) {
      CPgc& pgc = *dvd.GetVts(i)->GetPgcs().GetPgc(p);
      for (std::uint32_t b = 1; b + 1 < pgc.GetBlockCount() && !title; ++b)
        if (pgc.GetBlock(b - 1)->GetCommandNumber() == 0 && pgc.GetBlock(b)->GetCommandNumber() == 0)
          title = &pgc, hidden = b;
    }
  ASSERT_NE(title, nullptr);
  const std::uint32_t cellCommands = title->GetCellCommands().GetCount();
  ASSERT_TRUE(title->GetBlock(hidden)->SetAngleBlock(nullptr, false, false));
  EXPECT_TRUE(dvd.BypassHiddenBlocks());
  EXPECT_GT(title->GetCellCommands().GetCount(), cellCommands);
  EXPECT_EQ(ButtonCommands(dvd), before);
}

namespace {

using Step = dvdtest::ChangeRecorder::Step;

// The edits the disc tree offers on a node, from a fresh import of the disc with menus: the VMG with
// its First Play PGC and one menu language unit, two title sets, the first with two title PGCs.
class DomainStepsTest : public dvdtest::FreshDiscTest {
public:
  static void TearDownTestSuite() { ClearCopiedTitleSets(); }
  // Nothing is marked modified, as after the document's first save.
  void SetUp() override {
    ImportFresh("pal_menus");
    if (dvd) dvd->ClearModified();
  }

  CVmg& Vmg() { return dvd->GetVmg(); }
  CVts& Vts(std::uint32_t i) { return *dvd->GetVts(i); }
  CPgc& Title(std::uint32_t i) { return *Vts(0).GetPgcs().GetPgc(i); }
  CLanguageUnit& VmgUnit() { return *Vmg().GetLanguageUnits().GetUnit(0); }
};

TEST_F(DomainStepsTest, EachEditIsOneNamedStepOfItsDomain) {
  using NodeOf = std::function<CDvdNode*(DomainStepsTest&)>;
  struct Case {
    const char* name;
    std::function<bool(DomainStepsTest&)> edit;
    NodeOf on;
    NodeOf place;
    std::function<bool(DomainStepsTest&)> done;
  };
  const NodeOf disc = [](auto& t) -> CDvdNode* { return t.dvd.get(); };
  const NodeOf vmg = [](auto& t) -> CDvdNode* { return &t.Vmg(); };
  const NodeOf vts = [](auto& t) -> CDvdNode* { return &t.Vts(0); };
  const NodeOf title = [](auto& t) -> CDvdNode* { return &t.Title(0); };
  const NodeOf vmgUnit = [](auto& t) -> CDvdNode* { return &t.VmgUnit(); };
  auto word = [](const CPgc& pgc) { return GetBigEndian32(pgc.Fields().userOperations); };
  const std::vector<Case> cases = {
      // The title set's title PGCs lose their prohibitions; its menus keep theirs.
      {"enable all operations",
       [word](auto& t) {
         t.Title(1).SetProhibitedOperations(1u << 22);
         t.Vts(0).GetLanguageUnits().GetUnit(0)->GetPgc(0)->SetProhibitedOperations(1u << 22);
         return EnableAllOperations(t.Vts(0)) && word(t.Title(1)) == 0;
       },
       vts, vts,
       [word](auto& t) { return word(*t.Vts(0).GetLanguageUnits().GetUnit(0)->GetPgc(0)) == 1u << 22; }},
      {"enable all operations",
       [word](auto& t) {
         t.Title(0).SetProhibitedOperations(1u << 22);
         return EnableAllOperations(t.Title(0));
       },
       vts, title, [word](auto& t) { return word(t.Title(0)) == 0; }},
      {"remove parental management",
       [](auto& t) {
         t.Title(0).SetParentalMask(0x0F00);
         return RemoveParentalManagement(*t.dvd);
       },
       disc, disc, [](auto& t) { return t.Title(0).Fields().parentalMask == 0; }},
      // A step of the node itself: the PGC keeps its own commands in it.
      {"remove navigation", [](auto& t) { return RemoveNavigation(t.Title(0)); }, title, title,
       [](auto& t) { return t.Title(0).GetPreCommands().GetCount() == 0 && t.Title(0).GetPostCommands().GetCount() == 0; }},
      {"hide all blocks", [](auto& t) { return HideAllBlocks(t.VmgUnit()); }, vmg, vmgUnit,
       [](auto& t) { return t.VmgUnit().HasHiddenBlocks() && !t.Vts(0).HasHiddenTitleBlocks(); }},
      {"restore all blocks",
       [](auto& t) {
         t.Vts(0).HideAllTitleBlocks();
         return RestoreAllBlocks(t.Vts(0));
       },
       vts, vts,
       [](auto& t) {
         const CAngleBlockList& blocks = t.Vts(0).GetTitleBlocks();
         return HiddenFlags(blocks) == std::vector<bool>(blocks.GetBlockCount(), false);
       }},
      {"convert menus to still", [](auto& t) { return ConvertMenusToStill(t.Vmg()); }, vmg, vmg, nullptr},
      {"hide transitions", [](auto& t) { return HideMenuTransitions(t.VmgUnit()); }, vmg, vmgUnit, nullptr},
      {"add VTS", [](auto& t) { return AddTitleSet(*t.dvd) == t.dvd->GetVts(2); }, disc, disc,
       [](auto& t) { return t.dvd->GetVtsCount() == 3; }},
      {"add copied VTS",
       [](auto& t) {
         ClearCopiedTitleSets();
         CopyTitleSet(t.Vts(1));
         AddCopiedTitleSet(t.Vts(0));
         return AddCopiedTitleSets(*t.dvd) == t.dvd->GetVts(3);
       },
       disc, disc, [](auto& t) { return t.dvd->GetVtsCount() == 4; }},
      {"delete VTS",
       [](auto& t) {
         const CVts* second = &t.Vts(1);
         return DeleteTitleSet(t.Vts(0)) && &t.Vts(0) == second;
       },
       disc, disc, [](auto& t) { return t.dvd->GetVtsCount() == 1; }},
      // The other title set's title blocks as the pool: their streams differ, which is warned about.
      {"bulk replace",
       [](auto& t) {
         CMessageSink warnings;
         return BulkReplaceTitleBlocks(t.Vts(0), t.Vts(1).GetTitleBlocks(), 1, &warnings) && warnings.m_warning;
       },
       vts, [](auto& t) -> CDvdNode* { return &t.Vts(0).GetTitleBlocks(); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    CDvdNode* on = c.on(*this);
    const std::string place = c.place(*this)->GetPath();
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(c.edit(*this));
    // A node the edit took out of the tree (a deleted title set) is still the one the step is on.
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{c.name, on, place}}));
    if (c.done) {
      EXPECT_TRUE(c.done(*this));
    }
  }
}

// A deleted title set takes the VMG titles that played it along, in its one step, with a note for
// each (a VMG title naming no title set is one players cannot play and the export refuses): the later
// VMG titles and the jumps to them and to later title sets move down, a jump to a deleted VMG title
// names none, and the export reads in libdvdread and lsdvd with the other title set's title alone.
TEST_F(DomainStepsTest, DeletingATitleSetDeletesItsVmgTitles) {
  // pal_menus: VMG titles 1 and 2 play titles 1 and 2 of VTS 1, VMG title 3 title 1 of VTS 2.
  CVmgTitles& table = Vmg().GetVmgTitles();
  ASSERT_EQ(table.GetCount(), 3u);
  ASSERT_EQ(table.GetEntry(1), (CVmgTitleEntry{0, 1}));
  ASSERT_EQ(table.GetEntry(2), (CVmgTitleEntry{1, 0}));
  CCommandGroup& jumps = Vmg().GetFirstPlayPgc()->GetPreCommands();
  const std::uint32_t added = jumps.GetCount();
  jumps.Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 2));
  jumps.Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 3));
  jumps.Add(cmdtest::Jump(INSTR_JUMP_VTS_MENU, 2, MENU_ROOT, 1));
  const CDvd before(*dvd);

  CMessageSink notes;
  dvdtest::ChangeRecorder recorder(*dvd);
  ASSERT_TRUE(DeleteTitleSet(Vts(0), &notes));
  EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{"delete VTS", dvd.get(), dvd->GetPath()}}));
  ASSERT_EQ(dvd->GetVtsCount(), 1u);
  ASSERT_EQ(table.GetCount(), 1u);
  EXPECT_EQ(table.GetEntry(0), (CVmgTitleEntry{0, 0})) << "the former VMG title 3, of the former VTS 2";
  EXPECT_EQ(cmdtest::Param1(jumps.GetCommand(added)), 0u) << "a jump to a deleted VMG title";
  EXPECT_EQ(cmdtest::Param1(jumps.GetCommand(added + 1)), 1u);
  EXPECT_EQ(cmdtest::Param1(jumps.GetCommand(added + 2)), 1u) << "a jump to the former VTS 2's menu";
  for (int title : {1, 2})
    EXPECT_TRUE(notes.HasMessage(LOG_INFO, FormatText("VMG title %d played VTS 1 and was deleted with it; commands "
                                                      "that jumped to it name no title now.",
                                                      title)))
        << title;
  EXPECT_FALSE(notes.m_warning);
  EXPECT_FALSE(notes.m_error);

  // What the document keeps for undo (a copy of the disc before the step) gives everything back.
  *dvd = before;
  EXPECT_EQ(dvd->GetVtsCount(), 2u);
  EXPECT_EQ(table.GetCount(), 3u);
  EXPECT_EQ(table.GetEntry(2), (CVmgTitleEntry{1, 0}));
  EXPECT_EQ(cmdtest::Param1(Vmg().GetFirstPlayPgc()->GetPreCommands().GetCommand(added + 1)), 3u);

  ASSERT_TRUE(DeleteTitleSet(Vts(0)));
  testsupport::TempDir temp;
  ASSERT_TRUE(Export(*dvd, temp.Path()));
  const testsupport::DvdReadDisc reader(temp.Path());
  const testsupport::IfoHandle vmg = reader.Open(0);
  ASSERT_TRUE(vmg);
  ASSERT_EQ(vmg->tt_srpt->nr_of_srpts, 1);
  EXPECT_EQ(vmg->tt_srpt->title[0].title_set_nr, 1);
  EXPECT_EQ(vmg->tt_srpt->title[0].vts_ttn, 1);
  const std::string report = testsupport::LsdvdReport(temp.Path());
  // The former VTS 2's title: 3 seconds, 2 chapters.
  EXPECT_NE(report.find("Title: 01, Length: 00:00:03.000 Chapters: 02, Cells: 02"), std::string::npos) << report;
  EXPECT_EQ(report.find("Title: 02"), std::string::npos) << report;
}

TEST_F(DomainStepsTest, RefusedEditsMakeNoStepAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<bool(DomainStepsTest&)> edit;
  };
  const std::vector<Case> cases = {
      // A class the edit does not take.
      {"titles", [](auto& t) { return EnableAllOperations(t.Vts(0).GetTitles()) || HideAllBlocks(t.Vts(0).GetTitles()); }},
      {"a PGC's menus or parental management",
       [](auto& t) { return HideMenuTransitions(t.Title(0)) || RemoveParentalManagement(t.Title(0)); }},
      {"the last title set",
       [](auto& t) {
         t.dvd->DeleteVts(1);
         t.dvd->ClearModified();
         return DeleteTitleSet(t.Vts(0));
       }},
      {"nothing copied",
       [](auto& t) {
         ClearCopiedTitleSets();
         return AddCopiedTitleSets(*t.dvd) != nullptr;
       }},
      {"an angle not offered",
       [](auto& t) {
         CDynArray<CAngleBlock*> blocks;
         COwningArray<CDynArray<std::uint8_t>> angles;
         blocks.Add(t.Vts(0).GetTitleBlocks().GetBlock(0));
         return StripTitleSetAngles(t.Vts(0), blocks, angles, 0);
       }},
      {"a replace mode there is not",
       [](auto& t) { return BulkReplaceTitleBlocks(t.Vts(0), t.Vts(1).GetTitleBlocks(), 3, nullptr); }},
      {"a disc in a debug run",
       [](auto& t) {
         t.dvd->SetEditable(false);
         CopyTitleSet(t.Vts(1));
         return EnableAllOperations(*t.dvd) || RemoveParentalManagement(*t.dvd) || RemoveNavigation(*t.dvd) ||
                HideAllBlocks(t.Vts(0)) || RestoreAllBlocks(t.Vts(0)) || HideMenuTransitions(*t.dvd) ||
                ConvertMenusToStill(*t.dvd) || AddTitleSet(*t.dvd) || AddCopiedTitleSets(*t.dvd) ||
                DeleteTitleSet(t.Vts(1)) ||
                BulkReplaceTitleBlocks(t.Vts(0), t.Vts(1).GetTitleBlocks(), 1, nullptr);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    dvdtest::ChangeRecorder recorder(*dvd);
    EXPECT_FALSE(c.edit(*this));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_FALSE(dvd->IsModified());
  }
}

}  // namespace
