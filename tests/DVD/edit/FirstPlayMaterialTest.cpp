// What the edits that put material into First Play or a new menu leave there, as the export writes it
// (hidden blocks bypassed, the checker walking the disc first, as Export DVD does): the bypass writes
// only commands the domain takes, deleting First Play takes the blocks only it played, and material
// put into a PGC that selected no stream is heard. libdvdread reads each export and libdvdnav plays it
// from First Play; the disc an undo gives back exports as the unedited disc did.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/check/DvdChecker.h"
#include "DVD/commands/CommandGroup.h"
#include "DVD/commands/NavCommand.h"
#include "DVD/edit/BlockOperations.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/DomainOperations.h"
#include "DVD/edit/PgcBlockOperations.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "Shared/DynArray.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/edit/FirstPlayDiscTest.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

class FirstPlayMaterialTest : public dvdtest::FirstPlayDiscTest {
public:
  // A fresh import of the disc with its first title PGC copied. pal_simple: a VMG without menus
  // whose First Play plays no cell (it jumps to title 1); the title plays three cells of one AC-3
  // stream.
  void Start(const char* disc) {
    ClearClipboard();
    ImportFresh(disc);
    if (!dvd) return;
    CopyPgc(Title());
  }

  // A new VMG menu language unit with the copied PGC added; First Play jumps to it.
  CPgc* CopiedPgcInANewVmgMenu() {
    CLanguageUnit* unit = AddMenuLanguageUnit(Vmg().GetLanguageUnits());
    bool differ = false;
    if (!unit || !AddCopiedPgcs(*unit, differ)) return nullptr;
    FirstPlay().GetPreCommands().RemoveAll();
    FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_PGC, 1));
    return unit->GetPgc(0);
  }
};

// The disc written into folder/VIDEO_TS as Export DVD writes it: hidden blocks bypassed on a copy of
// the disc, the checker's findings reported in the sink before the files are written.
bool ExportAsTheProgramDoes(const CDvd& disc, const fs::path& folder, CMessageSink& sink) {
  CDvd copy(disc);
  copy.BypassHiddenBlocks(&sink);
  fs::create_directories(folder / "VIDEO_TS");
  CDvdChecker checker;
  return copy.ExportFolder(sink, (folder / "VIDEO_TS").string(), false, nullptr, true, &checker) && !sink.m_error;
}

// Exports the disc an undo of the edit gives back (the snapshot taken before it) and the unedited
// disc: the same files.
void ExpectUndoExportsTheUneditedDisc(const CDvd& snapshot, const std::string& disc, const fs::path& temp) {
  const std::unique_ptr<CDvd> unedited = dvdtest::ImportDisc(disc);
  ASSERT_NE(unedited, nullptr);
  CMessageSink sink;
  ASSERT_TRUE(ExportAsTheProgramDoes(snapshot, temp / "undone", sink)) << dvdtest::MessagesOf(sink, LOG_ERROR);
  ASSERT_TRUE(ExportAsTheProgramDoes(*unedited, temp / "unedited", sink)) << dvdtest::MessagesOf(sink, LOG_ERROR);
  EXPECT_EQ(testsupport::FilesThatDiffer(temp / "undone" / "VIDEO_TS", temp / "unedited" / "VIDEO_TS"),
            std::vector<std::string>{});
}

}  // namespace

// Hidden blocks at the end of First Play are left by a "Link Cell" to the last of them (First Play
// takes no LinkTailPGC); a single one, or a blank program, plays as the blank it is. The checker finds
// nothing in what the bypass wrote, and a player plays the cells left and then the title. Menus and
// titles still leave such a run with LinkTailPGC, which they take.
TEST_F(FirstPlayMaterialTest, TheBypassOfHiddenBlocksWritesOnlyCommandsTheDomainTakes) {
  struct Case {
    const char* name;
    std::function<bool(FirstPlayMaterialTest&)> edit;  // on pal_simple with its title PGC copied
    const char* played;                                // the walk's lines of the edited PGC's cells
    long cells;                                        // how many
    std::uint8_t tail;  // the instruction that leaves the hidden run at the end, or INSTR_NONE
  };
  auto appended = [](FirstPlayMaterialTest& t) {
    t.PlayFirstPlayCells();
    return AppendCopiedPgc(t.FirstPlay());
  };
  const Case cases[] = {
      {"First Play: the last appended block hidden",
       [&](auto& t) { return appended(t) && HidePgcBlocks(t.FirstPlay(), {2}); }, "CELL dom=FP ", 3, INSTR_NONE},
      {"First Play: a blank program after the appended blocks",
       [&](auto& t) { return appended(t) && AddPgcProgram(t.FirstPlay()) == 3; }, "CELL dom=FP ", 4, INSTR_NONE},
      {"First Play: the last two appended blocks hidden",
       [&](auto& t) { return appended(t) && HidePgcBlocks(t.FirstPlay(), {1, 2}); }, "CELL dom=FP ", 2,
       INSTR_LINK_CELL},
      {"First Play: the first and the last appended block hidden",
       [&](auto& t) { return appended(t) && HidePgcBlocks(t.FirstPlay(), {0, 2}); }, "CELL dom=FP ", 2, INSTR_NONE},
      {"VMG menu: the last block of a copied title PGC hidden",
       [](auto& t) {
         CPgc* menu = t.CopiedPgcInANewVmgMenu();
         return menu && HidePgcBlocks(*menu, {2});
       },
       "CELL dom=VMGM pgcn=1 ", 2, INSTR_LINK_TAIL_PGC},
      {"title: its last block hidden", [](auto& t) { return HidePgcBlocks(t.Title(), {2}); }, "CELL dom=TT ", 2,
       INSTR_LINK_TAIL_PGC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("pal_simple");
    ASSERT_FALSE(HasFatalFailure());
    const CDvd snapshot(*dvd);
    ASSERT_TRUE(c.edit(*this));
    testsupport::TempDir temp;
    CMessageSink sink;
    ASSERT_TRUE(ExportAsTheProgramDoes(*dvd, temp / "edited", sink)) << dvdtest::MessagesOf(sink, LOG_ERROR);
    EXPECT_EQ(dvdtest::MessagesOf(sink, LOG_WARNING), "");

    // The command that leaves the run at the end is the last cell command the bypass wrote.
    CDvd bypassed(*dvd);
    bypassed.BypassHiddenBlocks(nullptr);
    const bool firstPlay = std::string(c.played) == "CELL dom=FP ";
    const CPgc* pgc = firstPlay ? bypassed.GetVmg().GetFirstPlayPgc()
                      : std::string(c.played) == "CELL dom=TT " ? bypassed.GetVts(0)->GetPgcs().GetPgc(0)
                                                                : bypassed.GetVmg().GetLanguageUnits().GetUnit(0)->GetPgc(0);
    const CCommandGroup& cellCommands = pgc->GetCellCommands();
    std::uint8_t tail = INSTR_NONE;
    if (cellCommands.GetCount() > 0) {
      CNavCommand last(cellCommands.GetCommandDomain());
      ASSERT_TRUE(last.Decode(cellCommands.GetCommand(cellCommands.GetCount() - 1)));
      tail = last.Instruction().GetIndex();
    }
    EXPECT_EQ(int{tail}, int{c.tail});

    const testsupport::DvdReadDisc reader(temp / "edited");
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader.Open(0));
    const std::vector<std::string> path = testsupport::NavigationPath(temp / "edited", false, 1, 40);
    EXPECT_EQ(dvdtest::CountLines(path, c.played), c.cells) << ::testing::PrintToString(path);
    if (firstPlay) {
      EXPECT_GT(dvdtest::CountLines(path, "CELL dom=TT "), 0) << ::testing::PrintToString(path);
    }
    ExpectUndoExportsTheUneditedDisc(snapshot, "pal_simple", temp.Path());
  }
}

// "Delete PGC" on First Play takes the blocks only First Play played, as a deleted menu or title PGC's
// go: the menu VOB keeps the blocks the VMG's menus play and nothing else. The disc exports, also
// after its project was saved and opened again, and libdvdread reads it.
TEST_F(FirstPlayMaterialTest, DeletingFirstPlayTakesTheBlocksOnlyItPlayed) {
  struct Case {
    const char* name;
    const char* disc;
    std::function<bool(FirstPlayMaterialTest&)> edit;  // what First Play is given before it is deleted
  };
  const Case cases[] = {
      {"title cells appended", "pal_simple", [](auto& t) { return AppendCopiedPgc(t.FirstPlay()); }},
      {"a blank program", "pal_simple", [](auto& t) { return AddPgcProgram(t.FirstPlay()) == 0; }},
      {"a blank program, in a VMG with menus", "pal_menus", [](auto& t) { return AddPgcProgram(t.FirstPlay()) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.disc);
    ASSERT_FALSE(HasFatalFailure());
    const std::uint32_t menuBlocks = Vmg().GetMenuBlocks().GetBlockCount();
    ASSERT_TRUE(c.edit(*this));
    ASSERT_GT(Vmg().GetMenuBlocks().GetBlockCount(), menuBlocks);
    const CDvd snapshot(*dvd);
    ASSERT_TRUE(DeletePgc(FirstPlay()));
    ASSERT_EQ(Vmg().GetFirstPlayPgc(), nullptr);
    EXPECT_EQ(Vmg().GetMenuBlocks().GetBlockCount(), menuBlocks);

    testsupport::TempDir temp;
    const std::unique_ptr<CDvd> reopened = dvdtest::Reopened(*dvd);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetVmg().GetMenuBlocks().GetBlockCount(), menuBlocks);
    CMessageSink sink;
    ASSERT_TRUE(ExportAsTheProgramDoes(*dvd, temp / "edited", sink)) << dvdtest::MessagesOf(sink, LOG_ERROR);
    ASSERT_TRUE(ExportAsTheProgramDoes(*reopened, temp / "reopened", sink)) << dvdtest::MessagesOf(sink, LOG_ERROR);
    EXPECT_EQ(testsupport::FilesThatDiffer(temp / "reopened" / "VIDEO_TS", temp / "edited" / "VIDEO_TS"),
              std::vector<std::string>{});
    const testsupport::DvdReadDisc reader(temp / "edited");
    ASSERT_TRUE(reader);
    const testsupport::IfoHandle vmgi = reader.Open(0);
    ASSERT_TRUE(vmgi);
    EXPECT_EQ(vmgi->first_play_pgc, nullptr);
    if (menuBlocks == 0) {
      EXPECT_EQ(vmgi->vmgi_mat->vmgm_vobs, 0u);
      EXPECT_FALSE(fs::exists(temp / "edited" / "VIDEO_TS" / "VIDEO_TS.VOB"));
    } else {
      ASSERT_NE(vmgi->menu_c_adt, nullptr);
      EXPECT_EQ(testsupport::CellAddressCount(*vmgi->menu_c_adt), menuBlocks);
    }

    // Undo gives back First Play with its blocks.
    EXPECT_NE(snapshot.GetVmg().GetFirstPlayPgc(), nullptr);
    EXPECT_GT(snapshot.GetVmg().GetMenuBlocks().GetBlockCount(), menuBlocks);
  }
}

// Material appended, pasted or replaced into a PGC that selected no stream (First Play, a new menu, a
// new title PGC) is heard: the PGC selects the tracks of the PGC it was copied with, or each stream
// of the material in turn, no more than its domain describes (a menu one audio and one sub-picture
// track). A copied PGC added keeps its own. libdvdread reads the tracks in the export.
TEST_F(FirstPlayMaterialTest, MaterialPutIntoAPgcWithoutStreamsIsHeard) {
  struct Case {
    const char* name;
    const char* disc;
    std::function<bool(FirstPlayMaterialTest&)> edit;  // with the disc's first title PGC copied
    int titleSet;                                       // where the PGC lies: 0 the VMG
    int pgc;                                            // 0 First Play, else PGC n (of the first menu unit in the VMG)
    int audio;                                          // the audio tracks it selects: 0 to audio - 1
    int subpictures;                                    // the sub-picture tracks
    bool copied;  // the tracks play the copied PGC's streams (else track t plays stream t)
  };
  auto blankProgram = [](FirstPlayMaterialTest& t) {
    t.PlayFirstPlayCells();
    return AddPgcProgram(t.FirstPlay()) == 0;
  };
  // A new title PGC: one program of a blank.
  auto newTitlePgc = [](FirstPlayMaterialTest& t) { return AddPgc(t.dvd->GetVts(0)->GetPgcs()); };
  const Case cases[] = {
      {"First Play: append copied PGC (disc tree)", "pal_simple",
       [](auto& t) {
         CMessageSink warnings;
         t.PlayFirstPlayCells();
         return AppendCopiedPgc(t.FirstPlay(), &warnings);
       },
       0, 0, 1, 0, true},
      {"First Play: append copied PGC (programs pane)", "pal_simple",
       [](auto& t) {
         t.PlayFirstPlayCells();
         return AppendCopiedPgc(t.FirstPlay());
       },
       0, 0, 1, 0, true},
      {"First Play: paste a title block over a blank program's cell", "pal_simple",
       [&](auto& t) {
         if (!blankProgram(t)) return false;
         CopyBlock(*t.Title().GetBlock(0)->GetAngleBlock());
         CDynArray<CAngleBlock*> targets;
         targets.Add(t.FirstPlay().GetBlock(0)->GetAngleBlock());
         return PasteBlocks(targets, GetCopiedBlocks());
       },
       0, 0, 1, 0, false},
      {"First Play: replace a blank program's cell from the pool", "pal_simple",
       [&](auto& t) {
         return blankProgram(t) && ReplacePgcBlock(t.FirstPlay(), 0, *t.Title().GetBlock(1)->GetAngleBlock());
       },
       0, 0, 1, 0, false},
      {"a new VMG menu PGC: append copied PGC", "pal_simple",
       [](auto& t) {
         CLanguageUnit* unit = AddMenuLanguageUnit(t.Vmg().GetLanguageUnits());
         CPgc* menu = unit ? AddPgc(*unit) : nullptr;
         if (!menu || !AppendCopiedPgc(*menu)) return false;
         t.FirstPlay().GetPreCommands().RemoveAll();
         t.FirstPlay().GetPreCommands().Add(cmdtest::Jump(INSTR_JUMP_VMG_PGC, 1));
         return true;
       },
       0, 1, 1, 0, true},
      {"a new VMG menu language unit: add copied PGC", "pal_simple",
       [](auto& t) { return t.CopiedPgcInANewVmgMenu() != nullptr; }, 0, 1, 1, 0, true},
      // pal_wide's title: AC-3 and MP2, one sub-picture track.
      {"a new title PGC: append copied PGC", "pal_wide",
       [&](auto& t) {
         CPgc* pgc = newTitlePgc(t);
         return pgc && AppendCopiedPgc(*pgc);
       },
       1, 2, 2, 1, true},
      {"a new title PGC: replace its blank from the pool", "pal_wide",
       [&](auto& t) {
         CPgc* pgc = newTitlePgc(t);
         return pgc && ReplacePgcBlock(*pgc, 0, *t.Title().GetBlock(0)->GetAngleBlock());
       },
       1, 2, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.disc);
    ASSERT_FALSE(HasFatalFailure());
    const CDvd snapshot(*dvd);
    ASSERT_TRUE(c.edit(*this));
    const CPgc& pgc = c.titleSet > 0 ? *dvd->GetVts(c.titleSet - 1)->GetPgcs().GetPgc(c.pgc - 1)
                      : c.pgc == 0   ? FirstPlay()
                                     : *Vmg().GetLanguageUnits().GetUnit(0)->GetPgc(c.pgc - 1);
    for (int t = 0; t < 8; ++t) EXPECT_EQ(pgc.Fields().audio[t].available, t < c.audio ? 1 : 0) << "audio track " << t;
    for (int t = 0; t < 32; ++t)
      EXPECT_EQ(pgc.Fields().subpictures[t].available, t < c.subpictures ? 1 : 0) << "sub-picture track " << t;
    for (int t = 0; t < c.subpictures; ++t)
      for (int mode = 0; mode < 4; ++mode)
        EXPECT_EQ(pgc.Fields().subpictures[t].streams[mode],
                  c.copied ? Title().Fields().subpictures[t].streams[mode] : t)
            << "sub-picture track " << t << ", display mode " << mode;

    testsupport::TempDir temp;
    CMessageSink sink;
    ASSERT_TRUE(ExportAsTheProgramDoes(*dvd, temp / "edited", sink)) << dvdtest::MessagesOf(sink, LOG_ERROR);
    const testsupport::DvdReadDisc reader(temp / "edited");
    ASSERT_TRUE(reader);
    const testsupport::IfoHandle ifo = reader.Open(c.titleSet);
    ASSERT_TRUE(ifo);
    const pgc_t* written = nullptr;
    if (c.titleSet > 0) {
      ASSERT_NE(ifo->vts_pgcit, nullptr);
      written = ifo->vts_pgcit->pgci_srp[c.pgc - 1].pgc;
    } else if (c.pgc == 0) {
      written = ifo->first_play_pgc;
    } else {
      ASSERT_NE(ifo->pgci_ut, nullptr);
      written = ifo->pgci_ut->lu[0].pgcit->pgci_srp[c.pgc - 1].pgc;
    }
    ASSERT_NE(written, nullptr);
    for (int t = 0; t < 8; ++t) {
      EXPECT_EQ((written->audio_control[t] & 0x8000) != 0, t < c.audio) << "audio track " << t;
      if (t < c.audio) {
        EXPECT_EQ((written->audio_control[t] >> 8) & 7, t) << "audio track " << t;
      }
    }
    for (int t = 0; t < 32; ++t)
      EXPECT_EQ((written->subp_control[t] & 0x80000000u) != 0, t < c.subpictures) << "sub-picture track " << t;
    if (c.titleSet == 0) {
      const std::vector<std::string> path = testsupport::NavigationPath(temp / "edited", false, 1, 40);
      EXPECT_GT(dvdtest::CountLines(path, c.pgc == 0 ? "CELL dom=FP " : "CELL dom=VMGM "), 0)
          << ::testing::PrintToString(path);
    }
    ExpectUndoExportsTheUneditedDisc(snapshot, c.disc, temp.Path());
  }
}
