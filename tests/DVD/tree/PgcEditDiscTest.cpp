// Edits on the title PGCs of the test discs: after inserting and deleting blocks and programs, every
// command and chapter still names the material it named, and the written tables read consistently
// with libdvdread.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "DVD/tree/TitleList.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DvdReadDisc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

using pgctest::kIfoPartOfTitleTable;
using pgctest::kIfoTitlePgcTable;

using pgctest::CellTarget;
using pgctest::Target;

// A program is named by the material of its first block; after an edit the same program may start
// with a new block, so it names its target when that material still lies in it.
Target ProgramTarget(const CPgc& pgc, std::uint16_t program) {
  if (program == 0 || program > pgc.GetProgramCount()) return {};
  return {pgc.GetBlock(pgc.GetProgramMap()[program - 1u])->GetAngleBlock(), 0};
}

bool ProgramHolds(const CPgc& pgc, std::uint16_t program, const Target& target) {
  if (!target.block) return program == 0;
  for (std::uint32_t b = 0; b < pgc.GetBlockCount(); ++b)
    if (pgc.GetBlock(b)->GetAngleBlock() == target.block) return pgc.GetProgramOfBlock(b) + 1 == program;
  return false;
}

class PgcEditDiscTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }
};

}  // namespace

TEST_F(PgcEditDiscTest, EditedTitleTablesKeepEveryReferenceAndReadWithLibdvdread) {
  int edited = 0;
  for (const auto& d : vobtest::AllDomains()) {
    if (d.menu || d.vts == 0) continue;
    SCOPED_TRACE(d.Name());
    CMessageSink sink;
    CVobData* data = vobtest::OpenDomain(sink, d, d.videoTs);
    ASSERT_NE(data, nullptr);
    pgctest::TitleSetOwner owner;
    Bytes ifo;
    ASSERT_TRUE(pgctest::ReadTitleSet(d, *data, owner, ifo));
    CPgc& pgc = *owner.pgcs->GetPgc(0);

    // A Link Cell to every cell and a Link Program to every program, and what each names.
    const std::uint32_t cells = pgc.GetCellCount();
    const std::uint32_t programs = pgc.GetProgramCount();
    const std::uint32_t firstLine = pgc.GetPreCommands().GetCount();
    std::vector<Target> cellTargets, programTargets, chapterTargets;
    for (std::uint16_t c = 1; c <= cells; ++c) {
      pgc.GetPreCommands().Add(cmdtest::Link(INSTR_LINK_CELL, c));
      cellTargets.push_back(CellTarget(pgc, c));
    }
    for (std::uint16_t p = 1; p <= programs; ++p) {
      pgc.GetPreCommands().Add(cmdtest::Link(INSTR_LINK_PROGRAM, p));
      programTargets.push_back(ProgramTarget(pgc, p));
    }
    auto chapterTarget = [&](const CChapter& chapter) {
      const CPgc* played = owner.pgcs->GetPgc(chapter.pgc);
      return played ? ProgramTarget(*played, static_cast<std::uint16_t>(chapter.program + 1)) : Target{};
    };
    auto chapterHolds = [&](const CChapter& chapter, const Target& target) {
      const CPgc* played = owner.pgcs->GetPgc(chapter.pgc);
      return played ? ProgramHolds(*played, static_cast<std::uint16_t>(chapter.program + 1), target) : !target.block;
    };
    for (std::uint32_t t = 0; t < owner.titles->GetCount(); ++t)
      for (std::uint32_t c = 0; c < owner.titles->GetTitle(t)->GetChapterCount(); ++c)
        chapterTargets.push_back(chapterTarget(owner.titles->GetTitle(t)->GetChapter(c)));

    // A blank block before the first, a block of the disc's PGC gone (with every cell it played; one
    // that shares its program, so that every chapter keeps a program), and a new program at the last
    // block.
    ASSERT_EQ(pgc.InsertBlock(0, true, nullptr, true), 0);
    for (std::uint32_t b = 2; b < pgc.GetBlockCount(); ++b) {  // not the disc's first block
      const std::uint8_t start = pgc.GetProgramMap()[std::uint32_t(pgc.GetProgramOfBlock(b))];
      if (start == b) continue;  // the program's first block names the program
      const CAngleBlock* gone = pgc.GetBlock(b)->GetAngleBlock();
      for (Target& target : cellTargets)
        if (target.block == gone) target = {};
      ASSERT_TRUE(pgc.DeleteBlock(b, false));
      break;
    }
    pgc.InsertProgram(pgc.GetBlockCount() - 1);

    for (std::uint32_t i = 0; i < cellTargets.size(); ++i) {
      SCOPED_TRACE("Link Cell " + std::to_string(i + 1));
      EXPECT_TRUE(CellTarget(pgc, cmdtest::Param1(pgc.GetPreCommands().GetCommand(firstLine + i))) == cellTargets[i]);
    }
    for (std::uint32_t i = 0; i < programTargets.size(); ++i) {
      SCOPED_TRACE("Link Program " + std::to_string(i + 1));
      const std::uint16_t p = cmdtest::Param1(pgc.GetPreCommands().GetCommand(firstLine + cells + i));
      EXPECT_TRUE(ProgramHolds(pgc, p, programTargets[i]));
    }
    std::size_t k = 0;
    for (std::uint32_t t = 0; t < owner.titles->GetCount(); ++t)
      for (std::uint32_t c = 0; c < owner.titles->GetTitle(t)->GetChapterCount(); ++c, ++k) {
        SCOPED_TRACE("title " + std::to_string(t + 1) + " chapter " + std::to_string(c + 1));
        EXPECT_TRUE(chapterHolds(owner.titles->GetTitle(t)->GetChapter(c), chapterTargets[k]));
      }

    // The edited tables, written into a copy of the title set, read back with libdvdread.
    Bytes pgcTable(owner.pgcs->GetIfoSize(), 0), titleTable(owner.titles->GetIfoSize(), 0);
    ASSERT_TRUE(owner.pgcs->WriteIfo(sink, pgcTable.data(), pgcTable.size()));
    ASSERT_TRUE(owner.titles->WriteIfo(sink, titleTable.data(), titleTable.size()));
    pgctest::ReplaceTable(ifo, kIfoTitlePgcTable, pgcTable);
    pgctest::ReplaceTable(ifo, kIfoPartOfTitleTable, titleTable);
    testsupport::TempDir dir;
    for (const auto& entry : fs::directory_iterator(d.videoTs))
      if (entry.path().extension() == ".VOB" || entry.path().filename().string().rfind("VIDEO_TS", 0) == 0)
        fs::create_symlink(entry.path(), dir / entry.path().filename().string());
    pgctest::WriteIfoAndBackup(dir.Path(), d.ifoName, ifo);

    const testsupport::DvdReadDisc dvd(dir.Path());
    ASSERT_TRUE(dvd);
    const testsupport::IfoHandle handle = dvd.Open(d.vts);
    ASSERT_TRUE(handle);
    ASSERT_NE(handle->vts_pgcit, nullptr);
    ASSERT_EQ(handle->vts_pgcit->nr_of_pgci_srp, owner.pgcs->GetCount());
    for (std::uint32_t i = 0; i < owner.pgcs->GetCount(); ++i) {
      const CPgc& ours = *owner.pgcs->GetPgc(i);
      const pgc_t* theirs = handle->vts_pgcit->pgci_srp[i].pgc;
      EXPECT_EQ(theirs->nr_of_cells, ours.GetCellCount());
      ASSERT_EQ(theirs->nr_of_programs, ours.GetProgramCount());
      for (std::uint32_t p = 0; p < ours.GetProgramCount(); ++p)
        EXPECT_EQ(theirs->program_map[p], ours.GetFirstCellOfBlock(ours.GetProgramMap()[p]) + 1);
    }
    ASSERT_NE(handle->vts_ptt_srpt, nullptr);
    ASSERT_EQ(handle->vts_ptt_srpt->nr_of_srpts, owner.titles->GetCount());
    for (std::uint32_t t = 0; t < owner.titles->GetCount(); ++t)
      for (std::uint32_t c = 0; c < handle->vts_ptt_srpt->title[t].nr_of_ptts; ++c) {
        const ptt_info_t& entry = handle->vts_ptt_srpt->title[t].ptt[c];
        EXPECT_EQ(entry.pgcn, owner.titles->GetTitle(t)->GetChapter(c).pgc + 1u);
        EXPECT_EQ(entry.pgn, owner.titles->GetTitle(t)->GetChapter(c).program + 1u);
        EXPECT_NE(entry.pgn, 0);
        if (entry.pgcn) {
          EXPECT_LE(entry.pgn, handle->vts_pgcit->pgci_srp[entry.pgcn - 1].pgc->nr_of_programs);
        }
      }
    ++edited;
  }
  if (edited == 0) GTEST_SKIP() << "no test discs";
}
