// The programs pane's edits: a step of the domain for those that may change its blocks (placed at
// the PGC or the block the edit counts from), a step of the PGC for those that only renumber its
// programs; a refused edit makes no step and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/edit/Clipboard.h"
#include "DVD/edit/PgcBlockOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/DvdTestSupport.h"
#include "tests/DVD/edit/FreshDiscTest.h"
#include "tests/support/TestDiscs.h"

namespace {

using Step = dvdtest::ChangeRecorder::Step;

class PgcBlockOperationsTest : public dvdtest::FreshDiscTest {
public:
  static void TearDownTestSuite() { ClearCopiedPgcs(); }

  // A fresh import of the disc: title 1's PGC plays three blocks as three programs.
  void SetUp() override {
    ImportFresh("pal_simple");
    if (!dvd) return;
    pgc = dvd->GetVts(0)->GetPgcs().GetPgc(0);
    ASSERT_NE(pgc, nullptr);
    ASSERT_GE(pgc->GetBlockCount(), 3u);
    ASSERT_EQ(pgc->GetProgramCount(), pgc->GetBlockCount());
  }

  bool Hidden(std::uint32_t b) const { return pgc->GetBlock(b)->GetAngleBlock()->GetCell(0)->IsStock(); }

  CPgc* pgc = nullptr;
  std::uint32_t count = 0;  // kept by a case before its edit
};

TEST_F(PgcBlockOperationsTest, EachEditIsOneNamedStepOfItsDomainOrPgc) {
  struct Case {
    const char* name;
    std::function<bool(PgcBlockOperationsTest&)> edit;
    bool ofDomain;
    int placeBlock;  // -1: placed at the PGC
    std::function<bool(PgcBlockOperationsTest&)> done;
  };
  const std::vector<Case> cases = {
      {"hide selected block(s)", [](auto& t) { return HidePgcBlocks(*t.pgc, {0, 2}); }, true, -1,
       [](auto& t) { return t.Hidden(0) && !t.Hidden(1) && t.Hidden(2); }},
      {"hide blocks before", [](auto& t) { return HidePgcBlocksBefore(*t.pgc, 2); }, true, 2,
       [](auto& t) { return t.Hidden(0) && t.Hidden(1) && !t.Hidden(2); }},
      {"hide blocks after", [](auto& t) { return HidePgcBlocksAfter(*t.pgc, 0); }, true, 0,
       [](auto& t) { return !t.Hidden(0) && t.Hidden(1) && t.Hidden(2); }},
      {"insert block",
       [](auto& t) {
         t.count = t.pgc->GetBlockCount();
         return InsertPgcBlock(*t.pgc, 1) == 1;
       },
       true, 1, [](auto& t) { return t.pgc->GetBlockCount() == t.count + 1; }},
      {"add cell",
       [](auto& t) {
         t.count = t.pgc->GetBlockCount();
         return AddPgcBlock(*t.pgc) == static_cast<int>(t.count);
       },
       true, -1, [](auto& t) { return t.pgc->GetBlockCount() == t.count + 1; }},
      {"delete selected blocks",
       [](auto& t) {
         t.count = t.pgc->GetBlockCount();
         return DeletePgcBlocks(*t.pgc, {0, 1}, nullptr) == 0;
       },
       true, -1, [](auto& t) { return t.pgc->GetBlockCount() == t.count - 2; }},
      {"delete selected programs",
       [](auto& t) {
         t.count = t.pgc->GetProgramCount();
         return DeleteProgramsStartedAt(*t.pgc, {0, 1}, nullptr);
       },
       false, -1,
       [](auto& t) {
         // The first program stays; the second joins it.
         return t.pgc->GetProgramCount() == t.count - 1 && t.pgc->GetBlockCount() == t.count;
       }},
      {"delete selected programs and blocks",
       [](auto& t) {
         t.count = t.pgc->GetBlockCount();
         return DeleteProgramsAndBlocks(*t.pgc, {1}, nullptr) >= 0;
       },
       true, -1, [](auto& t) { return t.pgc->GetBlockCount() == t.count - 1; }},
      {"move program 2 up", [](auto& t) { return MoveProgram(*t.pgc, 1, true); }, false, -1,
       [](auto& t) { return t.pgc->GetProgramCount() == t.pgc->GetBlockCount(); }},
      {"add program",
       [](auto& t) {
         t.count = t.pgc->GetProgramCount();
         return AddPgcProgram(*t.pgc) == static_cast<int>(t.count);
       },
       true, -1, [](auto& t) { return t.pgc->GetProgramCount() == t.count + 1; }},
      {"append copied PGC",
       [](auto& t) {
         t.count = t.pgc->GetBlockCount();
         ClearCopiedPgcs();
         CopyPgc(*t.pgc);
         return AppendCopiedPgc(*t.pgc);
       },
       true, -1, [](auto& t) { return t.pgc->GetBlockCount() == 2 * t.count; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    CDvdNode* node = c.ofDomain ? pgc->GetDomainOwner() : static_cast<CDvdNode*>(pgc);
    const std::string place = c.placeBlock < 0 ? pgc->GetPath() : pgc->GetBlock(c.placeBlock)->GetPath();
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(c.edit(*this));
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{c.name, node, place}}));
    EXPECT_TRUE(c.done(*this));
  }
}

// Blocks inside a program start programs of their own; the first block of a program stays as it is.
TEST_F(PgcBlockOperationsTest, ProgramsStartAtTheChosenBlocksUpToTheLimit) {
  ASSERT_TRUE(DeleteProgramsStartedAt(*pgc, {1, 2}, nullptr));
  ASSERT_EQ(pgc->GetProgramCount(), 1u);
  CMessageSink warnings;
  dvdtest::ChangeRecorder recorder(*dvd);
  EXPECT_FALSE(StartProgramsAt(*pgc, {0, 2}, &warnings)) << "not stopped by the limit";
  EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{"assign program to selected blocks", pgc, pgc->GetPath()}}));
  EXPECT_EQ(pgc->GetProgramCount(), 2u);
  EXPECT_EQ(pgc->GetProgramOfBlock(2), 1);
  EXPECT_FALSE(warnings.m_warning);
}

TEST_F(PgcBlockOperationsTest, RefusedEditsMakeNoStepAndChangeNothing) {
  const std::uint32_t blocks = pgc->GetBlockCount();
  dvdtest::ChangeRecorder recorder(*dvd);
  EXPECT_FALSE(HidePgcBlocks(*pgc, {}));
  EXPECT_FALSE(HidePgcBlocksBefore(*pgc, 0));
  EXPECT_FALSE(HidePgcBlocksAfter(*pgc, blocks - 1));
  EXPECT_EQ(InsertPgcBlock(*pgc, blocks), -1);
  EXPECT_EQ(DeletePgcBlocks(*pgc, {}, nullptr), -1);
  EXPECT_FALSE(MoveProgram(*pgc, 99, true));
  ClearCopiedPgcs();
  EXPECT_FALSE(AppendCopiedPgc(*pgc));
  dvd->SetEditable(false);
  EXPECT_EQ(AddPgcBlock(*pgc), -1);
  EXPECT_EQ(AddPgcProgram(*pgc), -1);
  EXPECT_FALSE(RestorePgcBlocks(*pgc, {0}) || DeleteProgramsStartedAt(*pgc, {1}, nullptr));
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_EQ(pgc->GetBlockCount(), blocks);
  EXPECT_EQ(pgc->GetProgramCount(), blocks);
}

}  // namespace

// Deleting every block of a title PGC, alone or with its programs, is refused with the reason on
// every test disc (the chapters of its title would name no program, which readers refuse); the
// menu-enabling test says the same, and one block fewer is allowed.
TEST(PgcBlockOperationsDiscs, ATitlePgcKeepsItsLastCellOnEveryDisc) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  for (const char* name : testsupport::kTestDiscs) {
    SCOPED_TRACE(name);
    if (!testsupport::DiscPresent(name)) continue;
    const std::unique_ptr<CDvd> dvd = dvdtest::ImportDisc(name);
    ASSERT_NE(dvd, nullptr);
    CVts& vts = *dvd->GetVts(0);
    ASSERT_GT(vts.GetTitles().GetCount(), 0u);
    CPgc* pgc = vts.GetPgcs().GetPgc(vts.GetTitles().GetTitle(0)->GetChapter(0).pgc);
    ASSERT_NE(pgc, nullptr);
    const std::uint32_t blocks = pgc->GetBlockCount();
    std::vector<std::uint32_t> all;
    for (std::uint32_t b = 0; b < blocks; ++b) all.push_back(b);
    std::string why;
    EXPECT_FALSE(CanDeletePgcBlocks(*pgc, all, &why));
    EXPECT_NE(why.find("A title PGC needs at least one cell"), std::string::npos) << why;
    EXPECT_FALSE(CanDeleteProgramsAndBlocks(*pgc, all));
    dvdtest::ChangeRecorder recorder(*dvd);
    CMessageSink notes;
    EXPECT_EQ(DeletePgcBlocks(*pgc, all, &notes), -1);
    EXPECT_EQ(DeleteProgramsAndBlocks(*pgc, all, &notes), -1);
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(pgc->GetBlockCount(), blocks);
    ASSERT_EQ(notes.GetMessages().GetCount(), 2u);
    EXPECT_EQ(*notes.GetMessages()[0]->text, why);
    EXPECT_TRUE(notes.m_warning);
    if (blocks > 1) {
      all.pop_back();
      EXPECT_TRUE(CanDeletePgcBlocks(*pgc, all));
      EXPECT_EQ(DeletePgcBlocks(*pgc, all, nullptr), 0);
      EXPECT_EQ(pgc->GetBlockCount(), 1u);
    }
  }
}
