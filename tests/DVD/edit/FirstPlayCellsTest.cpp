// Title cells put into the First Play PGC or the menus of a VMG that had no menus, by every edit that
// can put them there: the disc exports, also after its project was saved and opened again, as a disc
// libdvdread reads whole, with the cells in the VMG's menu VOB described by menu attributes, and
// libdvdnav plays them. A blank cell given to such a domain, or to any domain that held no block, is
// declared in its own standard, which the domain keeps when other blocks leave it.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcBlockOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "Shared/DynArray.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/edit/FirstPlayDiscTest.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

class FirstPlayCellsTest : public dvdtest::FirstPlayDiscTest {
public:
  // pal_simple: a VMG without menus whose First Play plays no cell (it jumps to title 1); title set
  // 1's title PGC plays three cells of one audio stream.
  void SetUp() override {
    ImportFresh("pal_simple");
    if (!dvd) return;
    ASSERT_EQ(Vmg().GetMenuBlocks().GetBlockCount(), 0u);
    ASSERT_NE(Vmg().GetFirstPlayPgc(), nullptr);
    ASSERT_EQ(FirstPlay().GetCellCount(), 0u);
    ASSERT_EQ(Title().GetCellCount(), 3u);
  }
};

}  // namespace

TEST_F(FirstPlayCellsTest, TitleCellsInAVmgWithoutMenusExportAndPlay) {
  struct Case {
    const char* name;
    // The edit (or edits) on a fresh import with title PGC 1 copied; false when one was refused.
    std::function<bool(FirstPlayCellsTest&)> edit;
    // The lines of the walk from First Play that enter the cells put into the VMG, and how many.
    const char* played;
    long cells;
  };
  const Case cases[] = {
      {"append copied PGC (disc tree)",
       [](auto& t) {
         CMessageSink warnings;
         t.PlayFirstPlayCells();
         return AppendCopiedPgc(t.FirstPlay(), &warnings);
       },
       "CELL dom=FP ", 3},
      {"append copied PGC (programs pane)",
       [](auto& t) {
         t.PlayFirstPlayCells();
         return AppendCopiedPgc(t.FirstPlay());
       },
       "CELL dom=FP ", 3},
      {"add copied PGCs to a new menu language unit",
       [](auto& t) {
         CLanguageUnit* unit = AddMenuLanguageUnit(t.Vmg().GetLanguageUnits());
         bool differ = false;
         if (!unit || !AddCopiedPgcs(*unit, differ)) return false;
         t.FirstPlay().GetPreCommands().RemoveAll();
         t.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_PGC, 1));
         return true;
       },
       "CELL dom=VMGM pgcn=1 ", 3},
      {"add a blank program",
       [](auto& t) {
         t.PlayFirstPlayCells();
         return AddPgcProgram(t.FirstPlay()) == 0;
       },
       "CELL dom=FP ", 1},
      {"add a blank program to a new menu PGC",
       [](auto& t) {
         CLanguageUnit* unit = AddMenuLanguageUnit(t.Vmg().GetLanguageUnits());
         CPgc* menu = unit ? AddPgc(*unit) : nullptr;
         if (!menu || AddPgcProgram(*menu) != 0) return false;
         t.FirstPlay().GetPreCommands().RemoveAll();
         t.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_PGC, 1));
         return true;
       },
       "CELL dom=VMGM pgcn=1 ", 1},
      {"paste a copied title block over a blank program's cell",
       [](auto& t) {
         t.PlayFirstPlayCells();
         if (AddPgcProgram(t.FirstPlay()) != 0) return false;
         CopyBlock(*t.Title().GetBlock(0)->GetAngleBlock());
         CDynArray<CAngleBlock*> targets;
         targets.Add(t.FirstPlay().GetBlock(0)->GetAngleBlock());
         return PasteBlocks(targets, GetCopiedBlocks());
       },
       "CELL dom=FP ", 1},
      {"replace an appended cell by a title block from the pool",
       [](auto& t) {
         t.PlayFirstPlayCells();
         return AppendCopiedPgc(t.FirstPlay()) &&
                ReplacePgcBlock(t.FirstPlay(), 0, *t.Title().GetBlock(2)->GetAngleBlock());
       },
       "CELL dom=FP ", 3},
      {"replace a blank program's cell by a title block from the pool",
       [](auto& t) {
         t.PlayFirstPlayCells();
         return AddPgcProgram(t.FirstPlay()) == 0 &&
                ReplacePgcBlock(t.FirstPlay(), 0, *t.Title().GetBlock(1)->GetAngleBlock());
       },
       "CELL dom=FP ", 1},
      {"merge with a disc whose First Play plays title cells",
       [](auto& t) {
         CMessageSink warnings;
         if (!AppendCopiedPgc(t.FirstPlay(), &warnings)) return false;
         const std::unique_ptr<CDvd> other = dvdtest::ImportDisc("pal_simple");
         if (!other) return false;
         CDynArray<const CDvd*> discs;
         discs.Add(t.dvd.get());
         discs.Add(other.get());
         auto merged = std::make_unique<CDvd>();
         CMessageSink sink;
         if (!merged->Merge(sink, discs, nullptr)) return false;
         t.dvd = std::move(merged);
         return true;
       },
       nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    CopyPgc(Title());
    ASSERT_TRUE(c.edit(*this));
    const std::uint32_t vmgCells = Vmg().GetMenuBlocks().GetBlockCount();
    ASSERT_GT(vmgCells, 0u);
    const std::unique_ptr<CDvd> reopened = dvdtest::Reopened(*dvd);
    ASSERT_NE(reopened, nullptr);

    // The disc as edited and as its project opens again export alike.
    testsupport::TempDir temp;
    std::vector<fs::path> folders;
    bool exported = true;
    for (CDvd* disc : {dvd.get(), reopened.get()}) {
      folders.push_back(temp / std::to_string(folders.size()));
      const fs::path out = folders.back() / "VIDEO_TS";
      fs::create_directories(out);
      CMessageSink sink;
      exported = disc->ExportFolder(sink, out.string(), false, nullptr, true) && !sink.m_error && exported;
      EXPECT_TRUE(exported) << dvdtest::MessagesOf(sink, LOG_ERROR);
    }
    if (!exported) continue;
    EXPECT_EQ(testsupport::FilesThatDiffer(folders[1] / "VIDEO_TS", folders[0] / "VIDEO_TS"),
              std::vector<std::string>{});

    const testsupport::DvdReadDisc reader(folders[0]);
    ASSERT_TRUE(reader);
    const testsupport::IfoHandle vmgi = reader.Open(0);
    ASSERT_TRUE(vmgi);
    for (std::uint32_t n = 1; n <= dvd->GetVtsCount(); ++n)
      EXPECT_TRUE(reader.Open(static_cast<int>(n))) << n;
    // The menu VOB holds the cells; the menu attributes are the domain's, in the menu form.
    EXPECT_NE(vmgi->vmgi_mat->vmgm_vobs, 0u);
    ASSERT_NE(vmgi->menu_c_adt, nullptr);
    EXPECT_EQ(testsupport::CellAddressCount(*vmgi->menu_c_adt), vmgCells);
    const CStreamSet& streams = Vmg().GetMenuBlocks().GetStreamSet();
    EXPECT_EQ(vmgi->vmgi_mat->vmgm_video_attr.video_format, 1);  // PAL
    EXPECT_EQ(vmgi->vmgi_mat->nr_of_vmgm_audio_streams, streams.GetAudioCount());
    EXPECT_EQ(vmgi->vmgi_mat->nr_of_vmgm_subp_streams, streams.GetSubpictureCount());
    if (!c.played) continue;
    const std::vector<std::string> path = testsupport::NavigationPath(folders[0], false, 1, 40);
    EXPECT_EQ(dvdtest::CountLines(path, c.played), c.cells) << ::testing::PrintToString(path);
  }
}

// The first block of a domain that held none is a blank of the disc's standard (PAL here), and the
// domain declares that standard, whatever it declared before: the VMG and the title set of
// pal_simple have no menus and declare zeros (NTSC), a new title set declares nothing yet.
TEST_F(FirstPlayCellsTest, ABlankIsDeclaredInItsStandardByADomainThatHadNoBlock) {
  struct Case {
    const char* name;
    // The PGC, in a domain that held no block, that gets the blank (a title PGC comes with it).
    std::function<CPgc*(FirstPlayCellsTest&)> pgc;
  };
  const Case cases[] = {
      {"First Play of a VMG without menus", [](auto& t) { return &t.FirstPlay(); }},
      {"a new menu of a title set without menus",
       [](auto& t) {
         CLanguageUnit* unit = AddMenuLanguageUnit(t.dvd->GetVts(0)->GetLanguageUnits());
         return unit ? AddPgc(*unit) : nullptr;
       }},
      {"a title PGC of a new title set",
       [](auto& t) {
         CVts* added = AddTitleSet(*t.dvd);
         return added ? AddPgc(added->GetPgcs()) : nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    CPgc* pgc = c.pgc(*this);
    ASSERT_NE(pgc, nullptr);
    CAngleBlockList& domain = *pgc->GetDomainBlocks();
    if (pgc->GetBlockCount() == 0) {
      ASSERT_EQ(domain.GetBlockCount(), 0u);
      ASSERT_EQ(AddPgcProgram(*pgc), 0);
    }
    ASSERT_EQ(domain.GetBlockCount(), 1u);
    const CVobCell& blank = *domain.GetBlock(0)->GetCell(0);
    EXPECT_TRUE(blank.IsStock());
    EXPECT_TRUE(blank.GetFirstPci().GetCellElapsedTime().IsPal());
    EXPECT_TRUE(domain.IsPal());
  }
}

// A domain of blank cells only (First Play of a VMG without menus given two blank programs): when one
// goes with its program, the other stays a PAL blank and the domain still declares PAL.
TEST_F(FirstPlayCellsTest, TheBlankLeftKeepsItsStandardWhenAnotherGoes) {
  ASSERT_EQ(AddPgcProgram(FirstPlay()), 0);
  ASSERT_EQ(AddPgcProgram(FirstPlay()), 1);
  CAngleBlockList& domain = Vmg().GetMenuBlocks();
  ASSERT_EQ(domain.GetBlockCount(), 2u);
  ASSERT_EQ(DeleteProgramsAndBlocks(FirstPlay(), {0}, nullptr), 0);
  ASSERT_EQ(domain.GetBlockCount(), 1u);
  EXPECT_TRUE(domain.GetBlock(0)->GetCell(0)->GetFirstPci().GetCellElapsedTime().IsPal());
  EXPECT_TRUE(domain.IsPal());
}
