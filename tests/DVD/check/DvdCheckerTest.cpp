// The structure checker on the test discs: every clean disc gives no problem, a disc with seeded
// faults gives one "path >> message" line per fault, and the edges of the rules.
#include "DVD/check/DvdChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DVD/check/DiscProblems.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/support/TestDiscs.h"

using cmdtest::Jump;
using cmdtest::Link;
using cmdtest::Special;

namespace {

// Splits the formatted list at its line ends. An empty text gives no line at all, so a clean check
// compares equal to an empty vector.
std::vector<std::string> Lines(const CProblemList& list) {
  std::vector<std::string> lines;
  std::istringstream text(list.Format(list.GetCount()));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// Walks the tree from the disc down. The lines stay in walk order, which the expected lists have
// to follow.
std::vector<std::string> CheckWholeDisc(CDvd& dvd) {
  CDvdChecker checker;
  CProblemList problems;
  dvd.Accept(checker, &problems);
  return Lines(problems);
}

// The lines of one reference checked alone, as the panes of the views check one field.
std::vector<std::string> CheckField(const CFieldRef& field) {
  CDvdChecker checker;
  CProblemList problems;
  // Visit is called directly instead of through Accept, so no tree walk starts and the result is
  // that of this one reference.
  checker.Visit(field, &problems);
  return Lines(problems);
}

class DvdCheckerTest : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, so the stock material exists before a disc is
  // imported or a CDvd is made.
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
  // Frees the cached discs when the suite ends instead of at static destruction, whose order
  // across source files is not defined.
  static void TearDownTestSuite() { s_imported.clear(); }

  // A copy of the test disc as imported (each disc is read once per run); null when it was not built.
  static std::unique_ptr<CDvd> Import(const std::string& disc) {
    // Asked before the map is touched, so a disc that was not built leaves no entry behind.
    if (!testsupport::DiscPresent(disc)) return nullptr;
    // A reference to the slot in the map: operator[] makes a null entry on first use, and the
    // assignment below fills the cache through it.
    std::unique_ptr<CDvd>& imported = s_imported[disc];
    if (!imported) {
      CMessageSink sink;
      imported = std::make_unique<CDvd>();
      if (!imported->ImportFolder(sink, testsupport::DiscDir(disc).string(), nullptr)) {
        ADD_FAILURE() << disc << " was not imported";
        // Empties the slot again, so a later call retries the import instead of handing out copies
        // of a half-read disc.
        imported.reset();
        return nullptr;
      }
    }
    // The caller owns the copy and may seed faults in it; the cached disc stays as it was
    // imported.
    return std::make_unique<CDvd>(*imported);
  }

  // Imported discs by disc name. Static because googletest makes a new fixture object for each
  // test, and a plain member would lose the discs in between.
  static std::map<std::string, std::unique_ptr<CDvd>> s_imported;
};

std::map<std::string, std::unique_ptr<CDvd>> DvdCheckerTest::s_imported;

// The first button set in the first cell of the first menu block. Nothing is checked on the way,
// so the list must have such a set; the reference points into the disc and lives no longer than
// it.
CButtonSet& MenuButtons(CAngleBlockList& blocks) { return *blocks.GetBlock(0)->GetCell(0)->GetButtonSets()[0]; }

// Appends PGC blocks that play the angle block of the PGC's first block, each starting a program
// when programs is set.
void AddBlocks(CPgc& pgc, std::uint32_t count, bool programs) {
  // The new blocks share this angle block instead of getting their own, so the PGC must already
  // have a block to take it from.
  CAngleBlock* angleBlock = pgc.GetBlock(0)->GetAngleBlock();
  for (std::uint32_t i = 0; i < count; ++i) {
    CDynArray<std::uint8_t> angles;
    angles.Add(0);
    const std::uint32_t b = pgc.GetBlocks().Add(std::make_unique<CPgcBlock>(1, 0, 0, 0, angleBlock, angles, &pgc));
    // The number Add returned goes into the map as a byte and would wrap above 255. The calls that
    // set programs stop at 100 programs.
    if (programs) pgc.GetProgramMap().Add(static_cast<std::uint8_t>(b));
  }
}

// Faults made through the model on a real disc: links and counts of PGCs, commands leading nowhere,
// titles and buttons.
void SeedFaults(CDvd& disc) {
  // Indexes in this function count from 0 and reported names from 1: GetVts(0) is VTS 1 and
  // GetPgc(1) is its PGC 2. Link and command operands already count from 1 and are reported as
  // they stand.
  CVmg& vmg = disc.GetVmg();
  CVts& vts1 = *disc.GetVts(0);
  CVts& vts2 = *disc.GetVts(1);
  CPgc& title1 = *vts1.GetPgcs().GetPgc(0);
  CPgc& title2 = *vts1.GetPgcs().GetPgc(1);
  CPgc& set2 = *vts2.GetPgcs().GetPgc(0);
  CPgc& vmgMenu = *vmg.GetLanguageUnits().GetUnit(0)->GetPgc(0);
  CPgc& vtsMenu = *vts1.GetLanguageUnits().GetUnit(0)->GetPgc(0);
  CButtonSet& vmgButtons = MenuButtons(vmg.GetMenuBlocks());
  CButtonSet& vtsButtons = MenuButtons(vts1.GetMenuBlocks());

  // Links and counts of PGCs.
  title1.Fields().next = 9;
  AddBlocks(title1, 97, true);                         // 100 programs
  // Fills the PGC to one cell above the limit: with 2 cells to begin with, 256 - 2 = 254 are
  // added. No programs are added, so the program count stays at 2, which the chapter and program
  // faults of this PGC rely on.
  AddBlocks(title2, kMaxPgcCells + 1 - title2.GetCellCount(), false);
  // Clears the entry bit alone and keeps the title number. The PGC still belongs to title 1, and
  // the fault is reported at the title, not at the PGC.
  set2.Fields().category &= static_cast<std::uint8_t>(~kPgcEntryBit);  // title 1 of VTS 2 loses its entry
  set2.Fields().audio[3].available = 1;                // the title set has one audio stream
  // Cell command numbers count from 1, and the PGC has 4 of them.
  title1.GetBlock(0)->SetCommandNumber(9);
  // Commands leading nowhere.
  title1.GetPostCommands().Add(Link(INSTR_LINK_PGC, 9));
  // PGC 2 has 2 programs, so program 7 does not exist.
  title2.GetPostCommands().Add(Link(INSTR_LINK_PROGRAM, 7));
  set2.GetPreCommands().Add(Link(INSTR_LINK_CELL, 9));
  vtsMenu.GetPreCommands().Add(Jump(INSTR_JUMP_VTS_TITLE, 5));
  vmgMenu.GetPreCommands().Add(Jump(INSTR_JUMP_VTS_TITLE, 1));  // no VTS title jump from the VMG
  const std::uint32_t loop = title2.GetPreCommands().GetCount();
  title2.GetPreCommands().Add(Special(INSTR_GOTO_LINE, static_cast<std::uint16_t>(loop + 1)));
  // Titles.
  vmg.GetVmgTitles().SetEntry(1, CVmgTitleEntry{0, 6});
  // Chapter 2 of title 2 now names PGC 2, program 9, both stored counting from 0 as 1 and 8.
  vts1.GetTitles().GetTitle(1)->SetChapter(1, CChapter{1, 8});
  // Buttons.
  vmgButtons.GetButton(0)->SetLink(0, BUTTON_UP, 7);
  // Button indexes count from 0, so 4 is the first one past the menu's 4 buttons and is reported
  // as button 5.
  vmgButtons.SetForcedSelect(4);
  // Title 1 exists but has 3 chapters, so the chapter is the part reported.
  vtsButtons.GetButton(1)->SetCommand(0, Jump(INSTR_JUMP_VTS_TITLE_CHAPTER, 1, 9));
  // Colour schemes are numbered 1 to 3, so 5 is reported unchanged, unlike a button index.
  vtsButtons.GetButton(2)->SetColorScheme(0, 5);
}

}  // namespace

// Every test disc was authored to play: the checker finds nothing on any of them.
TEST_F(DvdCheckerTest, CleanTestDiscsHaveNoProblem) {
  int checked = 0;
  for (const char* disc : testsupport::kTestDiscs) {
    std::unique_ptr<CDvd> dvd = Import(disc);
    // A disc that was not built is passed over; one that failed to import has already been
    // recorded as a failure by Import.
    if (!dvd) continue;
    SCOPED_TRACE(disc);
    EXPECT_EQ(CheckWholeDisc(*dvd), std::vector<std::string>());
    ++checked;
  }
  // Without this the test would pass on a machine where no disc was built, having checked nothing.
  EXPECT_GT(checked, 0) << "no test disc was built";
}

// Faults made through the model on a real disc, each reported once with its field and the message
// that says what is wrong.
TEST_F(DvdCheckerTest, SeededFaultsGiveOneLineEach) {
  std::unique_ptr<CDvd> dvd = Import("pal_menus");
  if (!dvd) GTEST_SKIP() << "pal_menus was not built";
  SeedFaults(*dvd);

  // The 18 seeded faults give 18 lines, in the order of the walk and not of SeedFaults: the VMG,
  // then VTS 1, then VTS 2. A line for a new fault belongs where the walk reaches its node, since
  // the comparison is not sorted.
  const std::vector<std::string> expected = {
      "VMG/menu block 1/BTN SEG 1:force select button >> Force select button is 5 while there are only 4 Button(s) "
      "in this menu.",
      "VMG/menu block 1/BTN SEG 1/BTN 1:GRP 1: link up >> Reference to Button 8 while there are only 4 Button(s) in "
      "this menu.",
      "VMG/Menu en/PGC 1/pre cmd 6 >> Invalid command format or command is not allowed in this domain",
      "VMG/Titles:VMG title 2 >> Reference to Title 7 in VTS 1 while there are only 2 Title(s) in the VTS",
      "VTS 1/menu block 1/BTN SEG 1/BTN 2:GRP 1: CMD >> Reference to Chapter 9 while there are only 3 Chapter(s) "
      "available in Title 1.",
      "VTS 1/menu block 1/BTN SEG 1/BTN 3:GRP 1: color table id >> Reference to Color Scheme 5 while there are only 3 "
      "Color Schemes (numbered 1 to 3) in menu.",
      "VTS 1/Menu en/PGC 1/pre cmd 4 >> Reference to Title 5 while there are only 2 Title(s) available in the VTS.",
      "VTS 1/Title 2:chapter 2 >> Reference to Program 9 while there are only 2 Program(s) available in PGC 2.",
      "VTS 1/PGC 1 >> Too many programs in the PGC (max 99)",
      "VTS 1/PGC 1/post cmd 7 >> Reference to PGC 9 while there are only 2 Program Chain(s) available.",
      "VTS 1/PGC 1/ c1 >> Reference to Cell Command 9 while there are only 4 Cell Commands(s).",
      "VTS 1/PGC 1:NextPgc >> Invalid NextPGC destination",
      "VTS 1/PGC 2 >> Too many cells in the PGC (max 255)",
      "VTS 1/PGC 2/pre cmd 8 >> Infinite loop. Command points to itself.",
      "VTS 1/PGC 2/post cmd 5 >> Reference to program 7 while there are only 2 program(s) available.",
      "VTS 2/Title 1 >> Title 1 has no entry PGC set.",
      "VTS 2/PGC 1/pre cmd 2 >> Reference to block 9 while there are only 2 block(s) available.",
      "VTS 2/PGC 1:audio 4 >> There are only 1 audio tracks defined in this domain",
  };
  EXPECT_EQ(CheckWholeDisc(*dvd), expected);
}

// The edges of single rules, each checked on its field of a fresh copy of a real disc.
TEST_F(DvdCheckerTest, RuleEdges) {
  // Asked once here, so that a null disc in the loop below means a failed import and not a missing
  // disc.
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus was not built";
  // These helpers look their node up in the disc passed in, because each case runs on its own copy
  // and a pointer kept from another copy would be wrong.
  auto titlePgc = [](CDvd& dvd, std::uint32_t p) { return dvd.GetVts(0)->GetPgcs().GetPgc(p); };
  auto vtsMenu = [](CDvd& dvd, std::uint32_t p) { return dvd.GetVts(0)->GetLanguageUnits().GetUnit(0)->GetPgc(p); };
  auto vmgMenu = [](CDvd& dvd) { return dvd.GetVmg().GetLanguageUnits().GetUnit(0)->GetPgc(0); };
  auto vmgButtons = [](CDvd& dvd) -> CButtonSet& { return MenuButtons(dvd.GetVmg().GetMenuBlocks()); };
  // The last line of the PGC's cell commands, given to its last block.
  auto lastCellCommand = [](CPgc& pgc, const CCommandBytes& command) {
    // Add returns the index from 0, while blocks name commands from 1. The PGC has 4 cell
    // commands, so the new one has index 4 and number 5.
    const std::uint32_t line = pgc.GetCellCommands().Add(command);
    // Naming the command from the last block makes it one that runs after the last cell, which is
    // what the LinkNextProgram and LinkNextCell cases are about.
    pgc.GetBlock(pgc.GetBlockCount() - 1)->SetCommandNumber(static_cast<std::uint8_t>(line + 1));
    return pgc.GetCellCommands().MakeCommandRef(line);
  };
  // One edge of one rule: what it is, how to make it and what the checker says about it.
  struct Case {
    const char* name;
    std::function<CFieldRef(CDvd&)> seed;  // makes the edge, returns the field to check
    // The exact report expected; empty where the edge is still allowed.
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a menu PGC whose category holds no title number",
       [&](CDvd& dvd) {
         // The same value on a title PGC is a problem further down: the rule that a PGC needs a
         // title does not hold for menus.
         vtsMenu(dvd, 0)->Fields().category = 0x00;
         return CFieldRef(vtsMenu(dvd, 0));
       },
       {}},
      {"a menu PGC whose category names a title the title set lacks",
       [&](CDvd& dvd) {
         vtsMenu(dvd, 0)->Fields().category = 0x87;
         return CFieldRef(vtsMenu(dvd, 0));
       },
       {}},
      {"the First Play PGC, which belongs to no title",
       [&](CDvd& dvd) { return CFieldRef(dvd.GetVmg().GetFirstPlayPgc()); }, {}},
      {"a title PGC without a title",
       [&](CDvd& dvd) {
         titlePgc(dvd, 1)->Fields().category = 0x00;
         return CFieldRef(titlePgc(dvd, 1));
       },
       {"VTS 1/PGC 2 >> PGC is not assigned to any title"}},
      {"a title PGC of a title beyond the title set's",
       [&](CDvd& dvd) {
         // One past the title set's 2 titles.
         titlePgc(dvd, 1)->Fields().category = 3;
         return CFieldRef(titlePgc(dvd, 1));
       },
       {"VTS 1/PGC 2 >> PGC is assigned to title 3 while there are only 2 titles in VTS"}},
      {"exactly 255 cells",
       [&](CDvd& dvd) {
         CPgc& pgc = *titlePgc(dvd, 1);
         // Lands exactly on the limit, where SeedFaults goes one above it.
         AddBlocks(pgc, kMaxPgcCells - pgc.GetCellCount(), false);
         return CFieldRef(&pgc);
       },
       {}},
      {"exactly 99 programs",
       [&](CDvd& dvd) {
         CPgc& pgc = *titlePgc(dvd, 1);
         // PGC 2 has 2 programs, so 97 are added. SeedFaults adds as many to PGC 1 and gets 100,
         // which is reported.
         AddBlocks(pgc, 99 - pgc.GetProgramCount(), true);
         return CFieldRef(&pgc);
       },
       {}},
      {"audio track 8, which no PGC can use",
       [&](CDvd& dvd) { return CFieldRef::OfPgc(titlePgc(dvd, 0), PGC_FIELD_AUDIO, 8); },
       {"VTS 1/PGC 1:audio 9 >> Track 8 requested while there could be only 8 audio tracks (0-7)."}},
      {"sub-picture track 32",
       [&](CDvd& dvd) { return CFieldRef::OfPgc(titlePgc(dvd, 0), PGC_FIELD_SUBPICTURE, 32); },
       {"VTS 1/PGC 1:subs 33 >> Track 32 requested while there could be only 32 subpicture tracks (0-31)."}},
      {"an audio track beyond the streams that the PGC does not use",
       [&](CDvd& dvd) { return CFieldRef::OfPgc(titlePgc(dvd, 0), PGC_FIELD_AUDIO, 5); }, {}},
      {"the last audio stream of the title set in use",
       [&](CDvd& dvd) {
         // Index 1 is the second and last stream, so using it is fine. Track 5 in the case before
         // lies beyond the streams but is not marked available, and so is not reported.
         titlePgc(dvd, 0)->Fields().audio[1].available = 1;
         return CFieldRef::OfPgc(titlePgc(dvd, 0), PGC_FIELD_AUDIO, 1);
       },
       {}},
      {"a sub-picture track beyond the streams in use",
       [&](CDvd& dvd) {
         // Index 2 is the third track where 2 are defined; it is reported as "subs 3".
         titlePgc(dvd, 0)->Fields().subpictures[2].available = 1;
         return CFieldRef::OfPgc(titlePgc(dvd, 0), PGC_FIELD_SUBPICTURE, 2);
       },
       {"VTS 1/PGC 1:subs 3 >> There are only 2 sub-picture tracks defined in this domain"}},
      {"random playback without programs",
       [&](CDvd& dvd) {
         // The second menu PGC has no programs to pick from. The next case sets the same mode on a
         // title PGC that has some, and it passes.
         vtsMenu(dvd, 1)->Fields().playbackMode = MakePlaybackMode(PLAYBACK_RANDOM, 2);
         return CFieldRef::OfPgc(vtsMenu(dvd, 1), PGC_FIELD_PLAYBACK_MODE, 0);
       },
       {"VTS 1/Menu en/PGC 2:playback mode >> PGC containing no programs has non sequential playback mode"}},
      {"random playback over programs",
       [&](CDvd& dvd) {
         titlePgc(dvd, 0)->Fields().playbackMode = MakePlaybackMode(PLAYBACK_RANDOM, 2);
         return CFieldRef::OfPgc(titlePgc(dvd, 0), PGC_FIELD_PLAYBACK_MODE, 0);
       },
       {}},
      {"a Prev link of a menu entry PGC to itself",
       [&](CDvd& dvd) {
         // PGC links count from 1, so this is the PGC's own number. The target exists; what is
         // refused is that an entry PGC of a menu has a Prev link at all.
         vmgMenu(dvd)->Fields().previous = 1;
         return CFieldRef::OfPgc(vmgMenu(dvd), PGC_FIELD_PREVIOUS, 0);
       },
       {"VMG/Menu en/PGC 1:PrevPgc >> Entry PGC in menu domain can't have Prev PGC link"}},
      {"a Prev link of a menu PGC that is no entry",
       [&](CDvd& dvd) {
         // Clearing the category takes the entry bit away. The link to itself is then accepted, so
         // the rule hangs on the entry bit and not on the target.
         vtsMenu(dvd, 1)->Fields().category = 0x00;
         vtsMenu(dvd, 1)->Fields().previous = 2;
         return CFieldRef::OfPgc(vtsMenu(dvd, 1), PGC_FIELD_PREVIOUS, 0);
       },
       {}},
      {"a GoUp link beyond the menus",
       [&](CDvd& dvd) {
         vtsMenu(dvd, 1)->Fields().goUp = 3;
         return CFieldRef::OfPgc(vtsMenu(dvd, 1), PGC_FIELD_GO_UP, 0);
       },
       {"VTS 1/Menu en/PGC 2:GoUpPgc >> Invalid GoUpPGC destination"}},
      {"goto its own line in the cell commands",
       [&](CDvd& dvd) { return lastCellCommand(*titlePgc(dvd, 0), Special(INSTR_GOTO_LINE, 5)); },
       {"VTS 1/PGC 1/cell cmd 5 >> Infinite loop. Command points to itself."}},
      {"goto the line before",
       [&](CDvd& dvd) { return lastCellCommand(*titlePgc(dvd, 0), Special(INSTR_GOTO_LINE, 4)); }, {}},
      {"LinkNextProgram in the last program without a Next link",
       [&](CDvd& dvd) { return lastCellCommand(*titlePgc(dvd, 0), Link(INSTR_LINK_NEXT_PROGRAM)); }, {}},
      {"LinkNextCell in the last cell without a Next link",
       [&](CDvd& dvd) { return lastCellCommand(*titlePgc(dvd, 0), Link(INSTR_LINK_NEXT_CELL)); }, {}},
      {"LinkNextPGC without a Next link",
       [&](CDvd& dvd) { return lastCellCommand(*titlePgc(dvd, 0), Link(INSTR_LINK_NEXT_PGC)); },
       {"VTS 1/PGC 1/cell cmd 5 >> NextPGC is not set"}},
      {"the last cell command named by a block",
       [&](CDvd& dvd) {
         CPgcBlock* block = titlePgc(dvd, 0)->GetBlock(0);
         // Numbers count from 1 and the PGC has 4 cell commands, so 4 names the last one and 5 in
         // the next case is the first to fail.
         block->SetCommandNumber(4);
         return CFieldRef(block);
       },
       {}},
      {"a cell command one beyond the group",
       [&](CDvd& dvd) {
         CPgcBlock* block = titlePgc(dvd, 0)->GetBlock(0);
         block->SetCommandNumber(5);
         return CFieldRef(block);
       },
       {"VTS 1/PGC 1/ c1 >> Reference to Cell Command 5 while there are only 4 Cell Commands(s)."}},
      {"a forced action button beyond the buttons while no selection ends",
       [&](CDvd& dvd) {
         // -1 stands for no selection end. The forced action button is then not checked, although
         // index 7 is past the 4 buttons.
         vmgButtons(dvd).SetSelectEnd(-1);
         vmgButtons(dvd).SetForcedAction(7);
         return CFieldRef::OfButtonSet(&vmgButtons(dvd), BUTTON_SET_FIELD_FORCED_ACTION);
       },
       {}},
      {"a forced action button beyond the buttons with a selection end",
       [&](CDvd& dvd) {
         // With an end set the same index 7 is checked and reported as button 8.
         vmgButtons(dvd).SetSelectEnd(100);
         vmgButtons(dvd).SetForcedAction(7);
         return CFieldRef::OfButtonSet(&vmgButtons(dvd), BUTTON_SET_FIELD_FORCED_ACTION);
       },
       {"VMG/menu block 1/BTN SEG 1:force action button >> Force action button is 8 while there are only 4 Button(s) "
        "in this menu."}},
      {"the last button forced to be selected",
       [&](CDvd& dvd) {
         // Index 3 is BTN 4, the last valid one; SeedFaults sets 4, the first that fails.
         vmgButtons(dvd).SetForcedSelect(3);
         return CFieldRef::OfButtonSet(&vmgButtons(dvd), BUTTON_SET_FIELD_FORCED_SELECT);
       },
       {}},
      {"a link to no button",
       [&](CDvd& dvd) {
         // Index -1 is reported as button 0: the lower bound is checked as well as the upper one.
         vmgButtons(dvd).GetButton(3)->SetLink(0, BUTTON_RIGHT, -1);
         return CFieldRef::ButtonLink(vmgButtons(dvd).GetButton(3), 0, BUTTON_RIGHT);
       },
       {"VMG/menu block 1/BTN SEG 1/BTN 4:GRP 1: link right >> Reference to Button 0 while there are only 4 Button(s) "
        "in this menu."}},
      {"a link to the largest button number a 32-bit link holds",
       [&](CDvd& dvd) {
         // The reported number is the index plus 1, and 2147483647 + 1 does not fit a signed
         // 32-bit integer. The checker has to add in a wider or unsigned type, or the message
         // would show a negative number and the comparison could wrongly pass.
         vmgButtons(dvd).GetButton(3)->SetLink(0, BUTTON_RIGHT, 0x7FFFFFFF);
         return CFieldRef::ButtonLink(vmgButtons(dvd).GetButton(3), 0, BUTTON_RIGHT);
       },
       {"VMG/menu block 1/BTN SEG 1/BTN 4:GRP 1: link right >> Reference to Button 2147483648 while there are only 4 "
        "Button(s) in this menu."}},
      {"the largest forced button a 32-bit number holds",
       [&](CDvd& dvd) {
         // The same overflow at the edge, for the forced button, whose message is a different one.
         vmgButtons(dvd).SetForcedSelect(0x7FFFFFFF);
         return CFieldRef::OfButtonSet(&vmgButtons(dvd), BUTTON_SET_FIELD_FORCED_SELECT);
       },
       {"VMG/menu block 1/BTN SEG 1:force select button >> Force select button is 2147483648 while there are only 4 "
        "Button(s) in this menu."}},
      {"a title PGC's GoUp link past the PGCs",
       [&](CDvd& dvd) {
         titlePgc(dvd, 0)->Fields().goUp = 0x7FFF;
         return CFieldRef::OfPgc(titlePgc(dvd, 0), PGC_FIELD_GO_UP, 0);
       },
       {"VTS 1/PGC 1:GoUpPgc >> Invalid GoUpPGC destination"}},
      {"a negative colour scheme",
       [&](CDvd& dvd) {
         // Colour schemes are reported as stored, so -1 stays -1 where a button link of -1 becomes
         // 0.
         vmgButtons(dvd).GetButton(0)->SetColorScheme(0, -1);
         return CFieldRef::OfButton(vmgButtons(dvd).GetButton(0), BUTTON_FIELD_COLOR_SCHEME, 0);
       },
       {"VMG/menu block 1/BTN SEG 1/BTN 1:GRP 1: color table id >> Reference to Color Scheme -1 while there are only 3 "
        "Color Schemes (numbered 1 to 3) in menu."}},
      {"colour scheme 3",
       [&](CDvd& dvd) {
         // The upper bound belongs to the range: 3 is valid.
         vmgButtons(dvd).GetButton(0)->SetColorScheme(0, 3);
         return CFieldRef::OfButton(vmgButtons(dvd).GetButton(0), BUTTON_FIELD_COLOR_SCHEME, 0);
       },
       {}},
      {"1000 chapters",
       [&](CDvd& dvd) {
         // The loop below ends at 1000 chapters, one above the limit. The added ones name PGC 1,
         // program 1, which exists, so the count is what is wrong with the title.
         CTitle& title = *dvd.GetVts(0)->GetTitles().GetTitle(0);
         while (title.GetChapterCount() < 1000) title.AddChapter(CChapter{0, 0});
         return CFieldRef(&title);
       },
       {"VTS 1/Title 1 >> Too many chapters in the title (max 999)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps the seeds from adding up.
    std::unique_ptr<CDvd> dvd = Import("pal_menus");
    ASSERT_TRUE(dvd);
    // The reference returned by seed points into *dvd, so the disc must stay alive until the check
    // is done.
    EXPECT_EQ(CheckField(c.seed(*dvd)), c.lines);
  }
}

// A disc holds at most 99 title sets.
TEST_F(DvdCheckerTest, NinetyNineTitleSets) {
  // The loop below copies the title set at index 0, so a newly made CDvd must already have one.
  // This test imports nothing and runs without the test discs.
  CDvd dvd;
  while (dvd.GetVtsCount() < kMaxTitleSets) dvd.AddVtsCopy(*dvd.GetVts(0));
  EXPECT_EQ(CheckField(CFieldRef(&dvd)), std::vector<std::string>());
  // The hundredth title set is the first above the limit.
  dvd.AddVtsCopy(*dvd.GetVts(0));
  EXPECT_EQ(CheckField(CFieldRef(&dvd)), std::vector<std::string>{"DVD >> Too many Title Sets (max 99)"});
}

// One walk of the whole disc answers for each node what the node's own walk finds, for every node of
// the disc tree: through the parents, and through the cells a PGC plays (which are no children of
// it), here a menu button leading nowhere in a block that two PGCs play. The same walk taken a step
// at a time (as the disc tree takes it, between paints) finds the same.
TEST_F(DvdCheckerTest, OneWalkOfTheDiscAnswersEachNodesWalk) {
  std::unique_ptr<CDvd> dvd = Import("pal_menus");
  if (!dvd) GTEST_SKIP() << "pal_menus was not built";
  SeedFaults(*dvd);
  CLanguageUnit& unit = *dvd->GetVts(0)->GetLanguageUnits().GetUnit(0);
  // The test needs a second menu PGC to share the first one's block with; GetPgc(1) below relies
  // on it.
  ASSERT_GT(unit.GetCount(), 1u);
  CPgc& second = *unit.GetPgc(1);
  CDynArray<std::uint8_t> angles;
  angles.Add(0);
  // The new block belongs to the second PGC, but its angle block is the one the first PGC plays.
  // The button fault seeded in that menu can now be reached through both PGCs.
  second.GetBlocks().Add(
      std::make_unique<CPgcBlock>(1, 0, 0, 0, unit.GetPgc(0)->GetBlock(0)->GetAngleBlock(), angles, &second));

  const CDiscProblems whole(*dvd);
  // Built for slices, it has not finished its walk yet; Continue takes it further and returns true
  // once it is done.
  CDiscProblems stepped(*dvd, CDiscProblems::InSlices{});
  EXPECT_FALSE(stepped.IsDone());
  // Starts at 1 to count the last call, which returns true and so does not run the loop body:
  // false, false, true gives 3 slices. The zero time budget makes each call stop at its first
  // chance to pause.
  std::uint32_t slices = 1;
  while (!stepped.Continue(std::chrono::steady_clock::duration::zero())) ++slices;
  // At least a pause between the PGCs of each title set.
  EXPECT_GT(slices, dvd->GetVts(0)->GetPgcs().GetCount() + dvd->GetVts(1)->GetPgcs().GetCount());
  // Calling Continue again after the end must do no harm and still answer true.
  EXPECT_TRUE(stepped.Continue(std::chrono::steady_clock::duration::zero()));
  // Takes the lines by value and sorts the copy. It is used where the findings must agree but
  // their order need not.
  auto sorted = [](std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  // The cast gives both list elements the same type: &stepped alone is a pointer to non-const, and
  // the element type could not be deduced.
  for (const CDiscProblems* found : {&whole, static_cast<const CDiscProblems*>(&stepped)}) {
    SCOPED_TRACE(found == &whole ? "whole" : "a step at a time");
    // Not sorted here: for the whole disc the order has to agree as well.
    EXPECT_EQ(Lines(found->GetAll()), CheckWholeDisc(*dvd));
    int withFindings = 0;
    // A std::function and not auto, because the lambda calls itself by name for the children.
    std::function<void(CDvdNode&)> compare = [&](CDvdNode& node) {
      SCOPED_TRACE(node.GetPath());
      CDvdChecker checker;
      CProblemList alone;
      node.Accept(checker, &alone);
      CProblemList collected;
      // Collect's return value must say whether the node's own walk finds something, and the list
      // it fills must hold the same lines.
      EXPECT_EQ(found->Collect(node, collected), !alone.IsEmpty());
      EXPECT_EQ(sorted(Lines(collected)), sorted(Lines(alone)));
      // A node counts when its walk finds something, so a faulty PGC counts and so do the nodes
      // above it.
      withFindings += alone.IsEmpty() ? 0 : 1;
      for (int i = 0; i < node.GetChildCount(); ++i)
        if (CDvdNode* child = node.GetChild(i)) compare(*child);
    };
    compare(*dvd);
    // Guards against a comparison of empty lists with empty lists throughout, which would pass
    // without proving anything.
    EXPECT_GE(withFindings, 10);
    CProblemList ofSecond;
    ASSERT_TRUE(found->Collect(second, ofSecond));
    const std::vector<std::string> lines = Lines(ofSecond);
    // The button's command fault must come up for the second PGC although the button is no child
    // of it, and exactly once although two PGCs play the block.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("BTN 2:GRP 1: CMD >>") != std::string::npos; }),
              1);
  }
}
