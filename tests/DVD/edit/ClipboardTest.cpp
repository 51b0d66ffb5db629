// The copy buffers: commands, PGCs with their blocks, title sets and blocks copied from a test disc
// outlive the disc, paste as independent copies, and keep their material through a release of the
// unused data sets; a pasted PGC exports with its cells.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/DvdTestSupport.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/edit/ClipboardGuard.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

// What a block plays, angle by angle: data set, VOB id, cell id, first and last VOBU sector.
struct CellFacts {
  const CVobData* data;
  std::uint16_t vobId;
  std::uint8_t cellId;
  std::uint32_t first;
  std::uint32_t last;
  bool operator==(const CellFacts&) const = default;
};
std::vector<CellFacts> Describe(const CAngleBlock& block) {
  std::vector<CellFacts> facts;
  for (const CVobCell* cell : block.GetCells())
    facts.push_back({cell->GetVobData(), cell->GetVobId(), cell->GetCellId(), cell->GetFirstVobuSector(),
                     cell->GetLastVobuSector()});
  return facts;
}
// The blocks a PGC plays, in PGC-block order.
std::vector<std::vector<CellFacts>> Describe(const CPgc& pgc) {
  std::vector<std::vector<CellFacts>> facts;
  for (std::uint32_t i = 0; i < pgc.GetBlockCount(); ++i) facts.push_back(Describe(*pgc.GetBlock(i)->GetAngleBlock()));
  return facts;
}

bool IsRegistered(const CVobData* data) {
  return std::find(g_vobDataSets.begin(), g_vobDataSets.end(), data) != g_vobDataSets.end();
}

class ClipboardTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
  dvdtest::ClipboardGuard m_guard;
};

CNavCommand Decoded(const CCommandBytes& bytes) { return CNavCommand(DOMAIN_ANY, bytes); }

}  // namespace

TEST_F(ClipboardTest, CopyCommandLeavesOnlyTheCopiedCommand) {
  for (std::uint16_t pgc : {1, 2, 3}) AddCopiedCommand(Decoded(cmdtest::Link(INSTR_LINK_PGC, pgc)));
  ASSERT_EQ(GetCopiedCommandCount(), 3);
  CopyCommand(Decoded(cmdtest::Link(INSTR_LINK_PGC, 9)));
  ASSERT_EQ(GetCopiedCommandCount(), 1);
  EXPECT_EQ(GetCopiedCommand(0)->Encode(), cmdtest::Link(INSTR_LINK_PGC, 9));
  EXPECT_EQ(GetCopiedCommand(1), nullptr);
}

// The buffer can be pasted where every copied instruction and system-set kind is allowed; one that is
// not decides, whatever the others are.
TEST_F(ClipboardTest, CanPasteCommandsJudgesEveryCommand) {
  const CNavCommand timer = Decoded(CCommandBytes::MakeSystemSet(SYSSET_NAV_TIMER, 10, 1));
  const CNavCommand callMenu = Decoded(cmdtest::Jump(INSTR_CALL_VTS_MENU, MENU_ROOT));
  const CNavCommand linkPgc = Decoded(cmdtest::Link(INSTR_LINK_PGC, 2));
  const CNavCommand nop = Decoded(cmdtest::Special(INSTR_NOP));
  struct Case {
    const char* name;
    std::vector<CNavCommand> commands;
    std::uint32_t domain;
    bool expected;
  };
  const Case cases[] = {
      {"empty buffer", {}, DOMAIN_FP, true},
      {"link PGC in a title", {linkPgc, nop}, DOMAIN_TT, true},
      {"call of a title-set menu from a title", {nop, callMenu}, DOMAIN_TT, true},
      {"call of a title-set menu in First Play", {nop, callMenu, linkPgc}, DOMAIN_FP, false},
      {"navigation timer in a title", {timer}, DOMAIN_TT, true},
      {"navigation timer in a menu", {linkPgc, timer}, DOMAIN_VTSM, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCopiedCommands();
    for (const CNavCommand& command : c.commands) AddCopiedCommand(command);
    EXPECT_EQ(CanPasteCommands(c.domain), c.expected);
  }
}

TEST_F(ClipboardTest, ClearClipboardLeavesTheCommands) {
  auto dvd = dvdtest::ImportDisc("pal_menus");
  if (!dvd) GTEST_SKIP() << "pal_menus not built";
  AddCopiedCommand(Decoded(cmdtest::Link(INSTR_LINK_PGC, 2)));
  CopyPgc(*dvd->GetVts(0)->GetPgcs().GetPgc(0));
  CopyTitleSet(*dvd->GetVts(1));
  CopyBlock(*dvd->GetVts(0)->GetTitleBlocks().GetBlock(0));
  GetCopiedStreamSet() = dvd->GetVts(0)->GetTitleBlocks().GetStreamSet();
  ClearClipboard();
  EXPECT_EQ(GetCopiedCommandCount(), 1);
  EXPECT_EQ(GetCopiedPgcCount(), 0);
  EXPECT_EQ(GetCopiedTitleSetCount(), 0);
  EXPECT_EQ(GetCopiedBlocks().GetBlockCount(), 0);
  EXPECT_EQ(GetCopiedBlocks().GetStreamSet().GetAudioCount(), 0u);
  EXPECT_EQ(GetCopiedStreamSet().GetAudioCount(), 2u);
}

// The stream clipboard remembers which parts were copied into it; each copy fills only its part.
TEST_F(ClipboardTest, CopiedStreamsKeepWhatWasCopied) {
  auto dvd = dvdtest::ImportDisc("pal_menus");
  if (!dvd) GTEST_SKIP() << "pal_menus not built";
  const CStreamSet& source = dvd->GetVts(0)->GetTitleBlocks().GetStreamSet();
  const bool video = g_copiedStreams.HasVideo(), subpictures = g_copiedStreams.HasSubpictures();
  g_copiedStreams.CopyAudio(source);
  EXPECT_TRUE(g_copiedStreams.HasAudio());
  EXPECT_EQ(g_copiedStreams.HasVideo(), video);
  EXPECT_EQ(g_copiedStreams.HasSubpictures(), subpictures);
  EXPECT_EQ(g_copiedStreams.GetSet().GetAudioCount(), source.GetAudioCount());
  EXPECT_EQ(g_copiedStreams.GetSet().GetSubpictureCount(), 0u);
  g_copiedStreams.GetSet().ClearModified();
  g_copiedStreams.CopyVideo(source);
  EXPECT_TRUE(g_copiedStreams.HasVideo());
  EXPECT_TRUE(g_copiedStreams.GetSet().m_video.Equals(source.m_video));
  EXPECT_TRUE(g_copiedStreams.GetSet().IsModified());
  g_copiedStreams.CopySubpictures(source);
  EXPECT_TRUE(g_copiedStreams.HasSubpictures());
  EXPECT_EQ(g_copiedStreams.GetSet().GetSubpictureCount(), source.GetSubpictureCount());
}

// A PGC copied from a disc that is edited and then closed, and whose unused data sets are released:
// its copy still plays the blocks as they were at copy time, on data sets that stay registered.
// Pasting it twice gives two independent sets of blocks.
TEST_F(ClipboardTest, CopiedPgcOutlivesItsDiscAndPastesIndependentCopies) {
  auto source = dvdtest::ImportDisc("pal_menus");
  auto target = dvdtest::ImportDisc("pal_simple");
  if (!source || !target) GTEST_SKIP() << "test discs not built";
  const CPgc& original = *source->GetVts(0)->GetPgcs().GetPgc(0);
  const auto atCopy = Describe(original);
  ASSERT_GE(atCopy.size(), 2u);
  CopyPgc(original);
  CopyBlock(*source->GetVts(0)->GetTitleBlocks().GetBlock(0));
  CopyTitleSet(*source->GetVts(1));

  // Edits after the copy, then the disc closed.
  source->GetVts(0)->GetTitleBlocks().HideAllBlocks();
  EXPECT_NE(Describe(*source->GetVts(0)->GetPgcs().GetPgc(0)), atCopy);
  source.reset();
  CVobData::ReleaseUnused();

  ASSERT_EQ(GetCopiedPgcCount(), 1);
  EXPECT_EQ(Describe(*GetCopiedPgc(0)), atCopy);
  EXPECT_EQ(GetCopiedPgcBlocks(0)->GetBlockCount(), atCopy.size());
  for (const auto& block : atCopy)
    for (const CellFacts& cell : block) EXPECT_TRUE(IsRegistered(cell.data));
  EXPECT_EQ(Describe(*GetCopiedBlocks().GetBlock(0)), atCopy[0]);
  EXPECT_EQ(GetCopiedTitleSet(0)->GetPgcs().GetCount(), 1u);

  CVts& vts = *target->GetVts(0);
  CAngleBlockList& blocks = vts.GetTitleBlocks();
  const std::uint32_t before = blocks.GetBlockCount();
  auto first = InstantiateCopiedPgc(*GetCopiedPgc(0), blocks, &vts.GetPgcs());
  auto second = InstantiateCopiedPgc(*GetCopiedPgc(0), blocks, &vts.GetPgcs());
  ASSERT_EQ(blocks.GetBlockCount(), before + 2 * atCopy.size());
  EXPECT_EQ(Describe(*first), atCopy);
  EXPECT_EQ(Describe(*second), atCopy);
  for (std::uint32_t i = 0; i < first->GetBlockCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(blocks.FindBlock(first->GetBlock(i)->GetAngleBlock()), static_cast<int>(before + i));
    EXPECT_EQ(blocks.FindBlock(second->GetBlock(i)->GetAngleBlock()), static_cast<int>(before + atCopy.size() + i));
    EXPECT_EQ(first->GetBlock(i)->GetAngleBlock()->GetList(), &blocks);
  }
  EXPECT_NE(first->GetSerial(), second->GetSerial());
  // Hiding the blocks of one paste leaves the other's and the buffer's as they were.
  for (std::uint32_t i = 0; i < first->GetBlockCount(); ++i) ASSERT_TRUE(first->GetBlock(i)->GetAngleBlock()->Hide());
  EXPECT_EQ(Describe(*second), atCopy);
  EXPECT_EQ(Describe(*GetCopiedPgc(0)), atCopy);
}

// A copied PGC, title set and block pasted into another project, with the first project closed,
// export as a disc libdvdread reads with the pasted PGC's cells (the pasted block played last), and a
// player reaches them through a link from the title's PGC.
TEST_F(ClipboardTest, PastedPgcAndTitleSetExportWithTheirCells) {
  auto source = dvdtest::ImportDisc("pal_menus");
  auto target = dvdtest::ImportDisc("pal_simple");
  if (!source || !target) GTEST_SKIP() << "test discs not built";
  // Title 3 of pal_menus: the title PGC of its second title set.
  const CPgc& original = *source->GetVts(1)->GetPgcs().GetPgc(0);
  CopyPgc(original);
  CopyTitleSet(*source->GetVts(1));
  ClearCopiedBlocks();
  CopyBlock(*source->GetVts(0)->GetTitleBlocks().GetBlock(0));
  // The pasted PGC plays its own cells, then the copied block.
  const std::uint32_t cells = original.GetCellCount() + 1;
  source.reset();
  CVobData::ReleaseUnused();

  CVts& vts = *target->GetVts(0);
  auto pasted = InstantiateCopiedPgc(*GetCopiedPgc(0), vts.GetTitleBlocks(), &vts.GetPgcs());
  pasted->Fields().category = 0;  // no title of its own in this title set
  pasted->GetPostCommands().RemoveAll();
  pasted->GetPreCommands().RemoveAll();
  pasted->GetCellCommands().RemoveAll();
  for (std::uint32_t i = 0; i < pasted->GetBlockCount(); ++i) pasted->GetBlock(i)->SetCommandNumber(0);
  CPgc& added = *vts.GetPgcs().GetPgc(vts.GetPgcs().Add(std::move(pasted)));
  CAngleBlockPairs pairs;
  CDynArray<CAngleBlock*> copied;
  GetCopiedBlocks().GetBlocks(copied);
  vts.GetTitleBlocks().CopyBlocks(copied, pairs);
  ASSERT_EQ(pairs.GetCount(), 1u);
  ASSERT_GE(added.InsertBlock(added.GetBlockCount() - 1, false, pairs[0].newBlock, false), 0);
  CPgc& title = *vts.GetPgcs().GetPgc(0);
  title.GetPostCommands().RemoveAll();
  title.GetPostCommands().Add(cmdtest::Link(INSTR_LINK_PGC, 2));
  target->AddVtsCopy(*GetCopiedTitleSet(0));

  testsupport::TempDir temp;
  const fs::path out = temp / "VIDEO_TS";
  fs::create_directories(out);
  CMessageSink sink;
  ASSERT_TRUE(target->ExportFolder(sink, out.string(), false, nullptr, true));
  EXPECT_FALSE(sink.m_error);

  const testsupport::DvdReadDisc reader(temp.Path());
  ASSERT_TRUE(reader);
  const testsupport::IfoHandle ifo = reader.Open(1);
  ASSERT_TRUE(ifo);
  ASSERT_EQ(ifo->vts_pgcit->nr_of_pgci_srp, 2);
  EXPECT_EQ(ifo->vts_pgcit->pgci_srp[1].pgc->nr_of_cells, cells);
  const testsupport::IfoHandle pasted2 = reader.Open(2);
  EXPECT_TRUE(pasted2);

  // The walk passes the title's three cells, then the pasted PGC's cells (of no title of its own).
  const std::vector<std::string> walk = dvdtest::WalkDisc(temp.Path());
  const auto count = [&](const char* prefix) {
    return std::count_if(walk.begin(), walk.end(), [&](const std::string& line) {
      return line.rfind(prefix, 0) == 0 && line.find(" cell ") != std::string::npos;
    });
  };
  EXPECT_EQ(count("VTS title 1 "), 3) << ::testing::PrintToString(walk);
  EXPECT_EQ(count("VTS title 0 "), static_cast<long>(cells)) << ::testing::PrintToString(walk);
}
