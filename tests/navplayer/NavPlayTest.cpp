// The headless walk of quillmoor-bench navplay against libdvdnav's walk of the same test disc with
// the same presses: the same cells (domain, title set, title, chapter, PGC, program, cell), the same
// button activations and the same end. A walk that our player ends as a loop (or at its state limit)
// must agree with libdvdnav's for as far as it went. The discs' First Play draws random numbers, so
// the walk is run with a few seeds; libdvdnav's path must be one of ours. Besides the test discs, a
// disc made from one by rewriting its commands through the model and exporting it walks the menu
// jumps and calls both players must agree on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/support/DiscPlayback.h"
#include "tests/support/TestDiscs.h"
#include "tests/support/TestSupport.h"

namespace {

struct Walk {
  std::vector<std::string> lines;  // without the closing "end reason=..." line
  std::string reason;
};

// The walk of the disc in the folder that holds VIDEO_TS.
Walk NavPlay(const std::filesystem::path& disc, const std::string& options, int seed) {
  std::string output;
  const std::string command =
      std::string(QUILLMOOR_BENCH) + " navplay " + options + " -s " + std::to_string(seed) + " '" + disc.string() + "'";
  Walk walk;
  if (testsupport::RunCommand(command, &output) != 0) {
    walk.reason = "navplay failed";
    return walk;
  }
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("end reason=", 0) == 0)
      walk.reason = line.substr(11, line.find(' ', 11) - 11);
    else
      walk.lines.push_back(line);
  }
  return walk;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The keys of a comma-separated list, as navplay -k takes them.
std::vector<std::string> SplitKeys(const std::string& list) {
  std::vector<std::string> keys;
  std::istringstream in(list);
  for (std::string key; std::getline(in, key, ',');) keys.push_back(key);
  return keys;
}

// libdvdnav's path pressing keys, or dvdnavKeys where its keys differ; its Escape (the key that
// resumes from a menu) stands for our key pressed at the same place.
std::vector<std::string> PathWithKeys(const std::filesystem::path& disc, const std::string& keys, const char* dvdnavKeys,
                                      std::size_t maxLines) {
  const std::vector<std::string> ours = SplitKeys(keys);
  const std::vector<std::string> theirs = dvdnavKeys ? SplitKeys(dvdnavKeys) : ours;
  std::vector<std::string> reference = testsupport::NavigationPath(disc, false, 0, maxLines, theirs);
  std::size_t pressed = 0;
  for (std::string& line : reference) {
    if (line.rfind("KEY ", 0) != 0) continue;
    if (line.rfind("KEY escape", 0) == 0 && pressed < ours.size()) line = "KEY " + ours[pressed] + line.substr(10);
    ++pressed;
  }
  return reference;
}

// Our walk as far as it went against libdvdnav's: whole for a stop or wait, else the common part.
bool SamePath(const Walk& ours, const std::vector<std::string>& reference) {
  if (ours.reason == "stop" || ours.reason == "wait") return ours.lines == reference;
  std::vector<std::string> lines = ours.lines;
  if (!lines.empty() && lines.back() == "LOOP") lines.pop_back();
  return reference.size() >= lines.size() && std::equal(lines.begin(), lines.end(), reference.begin());
}

TEST(NavPlay, PathsAgreeWithLibdvdnav) {
  struct Case {
    std::string disc;
    bool cyclic;
    int angle;
  };
  std::vector<Case> cases;
  for (const char* disc : testsupport::kTestDiscs) {
    cases.push_back({disc, false, 0});
    cases.push_back({disc, true, 0});
  }
  for (int angle = 1; angle <= 3; ++angle) cases.push_back({"multiangle", false, angle});
  int checked = 0;
  for (const Case& c : cases) {
    if (!testsupport::DiscPresent(c.disc)) continue;
    const std::string name = c.disc + (c.cyclic ? " cyclic" : " button 1") + (c.angle ? " angle " + std::to_string(c.angle) : "");
    SCOPED_TRACE(name);
    const std::string options = std::string(c.cyclic ? "-c" : "") + (c.angle ? " -a " + std::to_string(c.angle) : "");
    const std::vector<std::string> reference =
        testsupport::NavigationPath(testsupport::DiscDir(c.disc).parent_path(), c.cyclic, c.angle, 2000);
    Walk first;
    bool matched = false;
    for (int seed = 1; seed <= 16 && !matched; ++seed) {
      const Walk walk = NavPlay(testsupport::DiscDir(c.disc).parent_path(), options, seed);
      if (seed == 1) first = walk;
      ASSERT_NE(walk.reason, "navplay failed");
      matched = SamePath(walk, reference);
    }
    EXPECT_TRUE(matched) << "navplay (" << first.reason << "):\n" << Join(first.lines) << "libdvdnav:\n" << Join(reference);
    // Every walk starts at least one cell.
    EXPECT_NE(Join(first.lines).find("CELL "), std::string::npos);
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no test disc built";
}

// The button commands of every button set of the PGC's cells: button i (from 0) gets command.
void SetButtonCommand(CPgc& pgc, std::uint32_t i, const CCommandBytes& command) {
  for (std::uint32_t b = 0; b < pgc.GetBlockCount(); ++b) {
    CVobCell* cell = pgc.GetBlock(b)->GetCell(0);
    for (std::uint32_t s = 0; cell && s < cell->GetButtonSets().GetCount(); ++s) {
      CButtonSet& set = *cell->GetButtonSets()[s];
      if (i >= set.GetButtonCount()) continue;
      set.GetButton(i)->SetCommand(CMenuButton::kMaxGroups, command);
      set.GetButton(i)->SetModified();
      set.SetModified();
    }
    if (cell) cell->SetModified();
  }
}

// pal_menus rewritten so that one walk pressing button 1 meets each rule of menu jumps and calls:
//   First Play jumps to title 1 (not to the VMG menu). After its cells (g2 is 1 then), title 1 calls
//   the VMG title menu, to come back at cell 2. The title menu's pre-commands, while g2 is 1, set it
//   to 2 and jump to the title menu itself: it starts again (no resume). Its button 1 jumps to the
//   title set's root menu with title 2, which makes the VMG title register 2; the root menu's
//   pre-commands resume when it is 2. The resume point is the call's, so title 1 plays again from
//   cell 2 (the jumps saved none).
std::unique_ptr<CDvd> MenuJumpDisc() {
  auto dvd = std::make_unique<CDvd>();
  CMessageSink sink;
  if (!CVobData::CreateStockMaterial() || !dvd->ImportFolder(sink, testsupport::DiscDir("pal_menus").string(), nullptr))
    return nullptr;
  CCommandGroup& firstPlay = dvd->GetVmg().GetFirstPlayPgc()->GetPreCommands();
  EXPECT_EQ(cmdtest::Instruction(firstPlay.GetCommand(firstPlay.GetCount() - 1)), INSTR_JUMP_VMG_PGC);
  firstPlay.SetCommand(firstPlay.GetCount() - 1, cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));

  // Each rewrite goes in front of the group's commands: "if (g <> n) goto" skips it when it is not
  // its turn (a jump or call holds no immediate to compare with).
  const CCommandBytes call[] = {
      CCommandBytes::MakeConditional(NAV_KIND_SPECIAL, 2, COMPARE_NOT_EQUAL, 1, INSTR_GOTO_LINE, 3),
      cmdtest::Jump(INSTR_CALL_VMG_TITLE_MENU, 2),
  };
  dvd->GetVts(0)->GetPgcs().GetPgc(0)->GetPostCommands().InsertRun(0, call, 2);

  CPgc& titleMenu = *dvd->GetVmg().GetLanguageUnits().GetUnit(0)->FindMenu(MENU_TITLE);
  const CCommandBytes once[] = {
      CCommandBytes::MakeConditional(NAV_KIND_SPECIAL, 2, COMPARE_NOT_EQUAL, 1, INSTR_GOTO_LINE, 4),
      CCommandBytes::MakeSet(2, SET_ASSIGN, 2, true),
      cmdtest::Jump(INSTR_JUMP_VMG_TITLE_MENU),
  };
  titleMenu.GetPreCommands().InsertRun(0, once, 3);
  SetButtonCommand(titleMenu, 0, cmdtest::Jump(INSTR_JUMP_VTS_MENU, 1, MENU_ROOT, 2));

  CPgc& root = *dvd->GetVts(0)->GetLanguageUnits().GetUnit(0)->FindMenu(MENU_ROOT);
  // The compare reads the system register itself, as players let a compare do.
  const CCommandBytes resume[] = {
      CCommandBytes::MakeConditional(NAV_KIND_SPECIAL, SystemRegisterCode(SPRM_VMG_TITLE), COMPARE_NOT_EQUAL, 2,
                                     INSTR_GOTO_LINE, 3),
      cmdtest::Link(INSTR_RESUME),
  };
  root.GetPreCommands().InsertRun(0, resume, 2);
  return dvd;
}

TEST(NavPlay, MenuJumpsAndCallsAgreeWithLibdvdnav) {
  if (!testsupport::DiscPresent("pal_menus")) GTEST_SKIP() << "pal_menus not built";
  std::unique_ptr<CDvd> dvd = MenuJumpDisc();
  ASSERT_NE(dvd, nullptr);
  testsupport::TempDir made;
  std::filesystem::create_directories(made / "VIDEO_TS");
  CMessageSink sink;
  ASSERT_TRUE(dvd->ExportFolder(sink, (made / "VIDEO_TS").string(), false, nullptr, true));
  // Title 1's cell commands count up, so the walk repeats no state: ours stops after 200 states, well
  // inside libdvdnav's 400 lines.
  const std::vector<std::string> reference = testsupport::NavigationPath(made.Path(), false, 0, 400);
  // libdvdnav's own walk goes the way the disc was made for: the title menu waits once, and its button
  // resumes title 1 at cell 2.
  const std::vector<std::string> expected = {"CELL dom=VMGM pgcn=1 cell=1", "ACTIVATE button=1 visit=1",
                                             "CELL dom=TT vts=1 title=1 part=1 pgcn=1 pgn=1 cell=2"};
  EXPECT_NE(std::search(reference.begin(), reference.end(), expected.begin(), expected.end()), reference.end())
      << Join(reference);
  Walk first;
  bool matched = false;
  for (int seed = 1; seed <= 16 && !matched; ++seed) {
    const Walk walk = NavPlay(made.Path(), "-n 200", seed);
    if (seed == 1) first = walk;
    ASSERT_NE(walk.reason, "navplay failed");
    matched = SamePath(walk, reference);
  }
  EXPECT_TRUE(matched) << "navplay (" << first.reason << "):\n" << Join(first.lines) << "libdvdnav:\n" << Join(reference);
}

// A test disc rewritten through the model by edit and exported into folder; the folder that holds
// VIDEO_TS, empty when the import or the export fails.
std::filesystem::path RewrittenDisc(const char* disc, const testsupport::TempDir& folder,
                                    const std::function<void(CDvd&)>& edit) {
  auto dvd = std::make_unique<CDvd>();
  CMessageSink sink;
  if (!CVobData::CreateStockMaterial() || !dvd->ImportFolder(sink, testsupport::DiscDir(disc).string(), nullptr))
    return {};
  edit(*dvd);
  std::filesystem::create_directories(folder / "VIDEO_TS");
  if (!dvd->ExportFolder(sink, (folder / "VIDEO_TS").string(), false, nullptr, true)) return {};
  return folder.Path();
}

// pal_menus with an endless still on the third cell (program 2 of 3) of title 1: a title that waits
// for input, where Prev and Next have programs to go to and the menu keys save a resume point.
std::filesystem::path TitleStillDisc(const testsupport::TempDir& folder) {
  return RewrittenDisc("pal_menus", folder, [](CDvd& dvd) {
    CPgcBlock& still = *dvd.GetVts(0)->GetPgcs().GetPgc(0)->GetBlock(2);
    still.SetStillTime(255);
    still.SetModified();
  });
}

// Title 1's PGC, its last cell given an endless still.
CPgc& EndlessStillOnTheLastCellOfTitle1(CDvd& dvd) {
  CPgc& title = *dvd.GetVts(0)->GetPgcs().GetPgc(0);
  CPgcBlock& last = *title.GetBlock(title.GetBlockCount() - 1);
  last.SetStillTime(255);
  last.SetModified();
  return title;
}

// pal_menus waiting at the end of PGCs that have post-commands: an endless still on the last cell
// (program 3 of 3) of title 1, and the title set's root menu waiting in an endless PGC still (its cell
// has none) with post-commands that jump to the VMG title menu.
std::filesystem::path PgcEndStillDisc(const testsupport::TempDir& folder) {
  return RewrittenDisc("pal_menus", folder, [](CDvd& dvd) {
    EndlessStillOnTheLastCellOfTitle1(dvd);
    CPgc& root = *dvd.GetVts(0)->GetLanguageUnits().GetUnit(0)->FindMenu(MENU_ROOT);
    for (std::uint32_t b = 0; b < root.GetBlockCount(); ++b) {
      root.GetBlock(b)->SetStillTime(0);
      root.GetBlock(b)->SetModified();
    }
    root.SetStillTime(255);
    const CCommandBytes back[] = {cmdtest::Jump(INSTR_JUMP_VMG_TITLE_MENU)};
    root.GetPostCommands().InsertRun(0, back, 1);
  });
}

// Every key of the debugger's remote pressed where playback waits for input, through navplay -k,
// against libdvdnav pressing the same key at the same still: the VMG title menu at the start of
// pal_menus (no title set played yet), the title set's root menu its button 4 leads to, the endless
// still of a title, and the root menu ntsc_menus starts in (a disc without a VMG menu). The walk goes
// on after the keys as before (button 1 at each menu), so what a key led to is compared to the end.
// The arrows are tried where the highlighted button is one of the menu's (the root menu of pal_menus
// keeps the VMG menu's button 4 highlighted, beyond its three).
//
// Title and Menu in a menu of their own type resume the title that called it: libdvdnav's Escape is
// that key. Without a resume point there is nothing to resume and the key is ignored, where
// libdvdnav's Escape would play the root menu again: such a row compares the rest of the walk with
// libdvdnav's walk without the key.
//
// Next at the last program ends the PGC without its still time: the root menu's post-commands go
// back to the VMG title menu. When what follows ends playback before a cell plays (the VMG title
// menu's end, title 1's post-commands leading to title 2, whose pre-commands exit), the key is
// ignored.
TEST(NavPlay, RemoteKeysAtAStillAgreeWithLibdvdnav) {
  if (!testsupport::DiscPresent("pal_menus") || !testsupport::DiscPresent("ntsc_menus"))
    GTEST_SKIP() << "pal_menus or ntsc_menus not built";
  testsupport::TempDir made;
  const std::filesystem::path titleStill = TitleStillDisc(made);
  ASSERT_FALSE(titleStill.empty());
  testsupport::TempDir madeEnd;
  const std::filesystem::path endStill = PgcEndStillDisc(madeEnd);
  ASSERT_FALSE(endStill.empty());
  const std::filesystem::path palMenus = testsupport::DiscDir("pal_menus").parent_path();
  const std::filesystem::path ntscMenus = testsupport::DiscDir("ntsc_menus").parent_path();
  struct Case {
    const char* name;
    std::filesystem::path disc;
    std::string keys;         // navplay -k
    const char* dvdnavKeys;   // libdvdnav's keys when they differ
    const char* ignoredLine;  // our line of a key libdvdnav is not given
  };
  const Case cases[] = {
      {"title menu: Title, nothing to resume", palMenus, "title", "escape", nullptr},
      {"title menu: Menu, no title set yet", palMenus, "menu", nullptr, nullptr},
      {"title menu: Prev", palMenus, "prev", nullptr, nullptr},
      {"title menu: Next", palMenus, "next", nullptr, nullptr},
      {"title menu: Up", palMenus, "up", nullptr, nullptr},
      {"title menu: Down", palMenus, "down", nullptr, nullptr},
      {"title menu: Left", palMenus, "left", nullptr, nullptr},
      {"title menu: Right", palMenus, "right", nullptr, nullptr},
      {"title menu: Select", palMenus, "select", nullptr, nullptr},
      {"title menu: Down, Down, Select", palMenus, "down,down,select", nullptr, nullptr},
      {"root menu: Title", palMenus, "b4,title", nullptr, nullptr},
      {"root menu: Menu, nothing to resume", palMenus, "b4,menu", "b4", "KEY menu ignored"},
      {"root menu: Prev", palMenus, "b4,prev", nullptr, nullptr},
      {"root menu: Next", palMenus, "b4,next", nullptr, nullptr},
      {"title still: Title", titleStill, "b1,title", nullptr, nullptr},
      {"title still: Menu", titleStill, "b1,menu", nullptr, nullptr},
      {"title still: Prev", titleStill, "b1,prev", nullptr, nullptr},
      {"title still: Next", titleStill, "b1,next", nullptr, nullptr},
      {"title still: Up and Select, no buttons", titleStill, "b1,up,select", nullptr, nullptr},
      {"title still: Title, then Title resumes", titleStill, "b1,title,title", "b1,title,escape", nullptr},
      {"title still: Menu, then Menu resumes", titleStill, "b1,menu,menu", "b1,menu,escape", nullptr},
      {"last program still: Next, its post-commands end playback", endStill, "b1,next", nullptr, nullptr},
      {"last program still: Prev", endStill, "b1,prev", nullptr, nullptr},
      {"root menu PGC still: Next runs the post-commands", endStill, "b4,next", nullptr, nullptr},
      {"root menu PGC still: Next, then Next at the title menu", endStill, "b4,next,next", nullptr, nullptr},
      {"root menu PGC still: Prev", endStill, "b4,prev", nullptr, nullptr},
      {"ntsc root menu: Title, no VMG menu", ntscMenus, "title", nullptr, nullptr},
      {"ntsc root menu: Menu, nothing to resume", ntscMenus, "menu", "", "KEY menu ignored"},
      {"ntsc root menu: Prev", ntscMenus, "prev", nullptr, nullptr},
      {"ntsc root menu: Next", ntscMenus, "next", nullptr, nullptr},
      {"ntsc root menu: Left, Select", ntscMenus, "left,select", nullptr, nullptr},
      {"ntsc root menu: Up, Select", ntscMenus, "up,select", nullptr, nullptr},
      {"ntsc root menu: Down, Right, Select", ntscMenus, "down,right,select", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> reference = PathWithKeys(c.disc, c.keys, c.dvdnavKeys, 400);
    Walk first;
    bool matched = false;
    for (int seed = 1; seed <= 16 && !matched; ++seed) {
      Walk walk = NavPlay(c.disc, "-n 300 -k " + c.keys, seed);
      ASSERT_NE(walk.reason, "navplay failed");
      if (c.ignoredLine) {
        auto at = std::find(walk.lines.begin(), walk.lines.end(), c.ignoredLine);
        EXPECT_NE(at, walk.lines.end()) << Join(walk.lines);
        if (at != walk.lines.end()) walk.lines.erase(at);
      }
      if (seed == 1) first = walk;
      matched = SamePath(walk, reference);
    }
    EXPECT_TRUE(matched) << "navplay (" << first.reason << "):\n"
                         << Join(first.lines) << "libdvdnav:\n"
                         << Join(reference);
  }
}

// A title of four PGCs chained by their links, made as episodic discs are (MakeChainedTitleDisc),
// plays its 8 chapters PGC by PGC to the end, each cell with the title, chapter and PGC libdvdnav
// gives it.
TEST(NavPlay, ChainedTitlePgcsPlayEveryChapterAsLibdvdnav) {
  testsupport::TempDir made;
  const std::filesystem::path disc = testsupport::MakeChainedTitleDisc(made.Path());
  ASSERT_FALSE(disc.empty());
  const std::vector<std::string> reference = testsupport::NavigationPath(disc.parent_path(), false, 0, 100);
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(reference.back(), "STOP");
  for (int chapter = 1; chapter <= 8; ++chapter) {
    const std::string line = "CELL dom=TT vts=1 title=1 part=" + std::to_string(chapter) +
                             " pgcn=" + std::to_string((chapter + 1) / 2) + " pgn=" + std::to_string(2 - chapter % 2) +
                             " cell=" + std::to_string(2 - chapter % 2);
    EXPECT_NE(std::find(reference.begin(), reference.end(), line), reference.end()) << line << "\n" << Join(reference);
  }
  const Walk walk = NavPlay(disc.parent_path(), "", 1);
  EXPECT_EQ(walk.reason, "stop");
  EXPECT_EQ(walk.lines, reference) << "navplay:\n" << Join(walk.lines) << "libdvdnav:\n" << Join(reference);
}

// pal_menus with an endless still on title 1's last cell and post-commands that go round for ever
// (a first command "goto 1").
std::filesystem::path EndlessPostCommandsDisc(const testsupport::TempDir& folder) {
  return RewrittenDisc("pal_menus", folder, [](CDvd& dvd) {
    CPgc& title = EndlessStillOnTheLastCellOfTitle1(dvd);
    const CCommandBytes endless[] = {cmdtest::Special(INSTR_GOTO_LINE, 1)};
    title.GetPostCommands().InsertRun(0, endless, 1);
  });
}

// pal_languages, whose audio menu goes back to the root menu that its button 2 enters, without the root
// menu's pre-commands (they highlight button 1 again, so that the return would repeat the first entry,
// a loop for Go): the root menu waits again, now with button 2 highlighted.
std::filesystem::path ReturningMenuDisc(const testsupport::TempDir& folder) {
  return RewrittenDisc("pal_languages", folder, [](CDvd& dvd) {
    dvd.GetVts(0)->GetLanguageUnits().GetUnit(0)->FindMenu(MENU_ROOT)->GetPreCommands().RemoveAll();
  });
}

// The remote's keys where they lead into another PGC or back to a state met before, against
// libdvdnav pressing the same keys, each walk followed at least to where the last key led:
//   - the chained title with endless stills on cells 2, 3, 4, 6 and 8 (the last of PGC 1, both of
//     PGC 2, the last of PGCs 3 and 4): Next crosses through the NextPGC link after a NOP post
//     command, a LinkNextPGC and a LinkPGCN post command; Prev at PGC 2's first program plays PGC
//     1's last, repeating the state that cell started in before, and is played all the same; Next at
//     the title's end, where nothing follows, is refused;
//   - ReturningMenuDisc: the root menu's button 2 enters the audio menu a second time, though that
//     repeats an earlier state;
//   - an endless still whose post-commands go round for ever: Next is refused and the still stays.
// A key starts a run of its own, so what playback does after it may repeat what it did before:
//   - Prev into PGC 1 plays its last cell to its still again, where Next goes on as before;
//   - pal_languages as built: the audio menu goes back to the root menu, whose pre-commands highlight
//     button 1 as on its first entry, and the root menu waits again, twice;
//   - pal_menus: the VMG menu's button 4 and the root menu's button 3 go back and forth, the second
//     round repeating the first;
//   - pal_languages: Menu at the root menu, called by title 1's post command, resumes the title, whose
//     post command calls the same root menu again.
TEST(NavPlay, KeysIntoLinkedPgcsAndBackToEarlierMenusAgreeWithLibdvdnav) {
  if (!testsupport::DiscPresent("pal_languages") || !testsupport::DiscPresent("pal_menus"))
    GTEST_SKIP() << "pal_languages or pal_menus not built";
  testsupport::TempDir made;
  const std::filesystem::path videoTs = testsupport::MakeChainedTitleDisc(made.Path(), {2, 3, 4, 6, 8});
  ASSERT_FALSE(videoTs.empty());
  const std::filesystem::path chained = videoTs.parent_path();
  testsupport::TempDir madeEndless;
  const std::filesystem::path endless = EndlessPostCommandsDisc(madeEndless);
  ASSERT_FALSE(endless.empty());
  testsupport::TempDir madeReturning;
  const std::filesystem::path returning = ReturningMenuDisc(madeReturning);
  ASSERT_FALSE(returning.empty());
  const std::filesystem::path palLanguages = testsupport::DiscDir("pal_languages").parent_path();
  const std::filesystem::path palMenus = testsupport::DiscDir("pal_menus").parent_path();
  struct Case {
    const char* name;
    std::filesystem::path disc;
    const char* keys;
    const char* dvdnavKeys = nullptr;  // libdvdnav's keys when they differ
  };
  const Case cases[] = {
      {"Next at PGC 1's end: NextPGC after a NOP", chained, "next"},
      {"Prev at PGC 2's first program: PGC 1's last", chained, "next,prev"},
      {"Next and Prev within PGC 2", chained, "next,next,prev"},
      {"Next at PGC 2's end: LinkNextPGC", chained, "next,next,next"},
      {"Next at PGC 3's end: LinkPGCN 4", chained, "next,next,next,next"},
      {"Next at the title's end is refused", chained, "next,next,next,next,next"},
      {"the audio menu entered again from the root menu", returning, "b1,b2,b2"},
      {"Next into endless post-commands is refused", endless, "b1,next"},
      {"Prev into PGC 1, its still played again, then Next", chained, "next,prev,next"},
      {"a menu returning to the root menu twice", palLanguages, "b1,b2,b2,b2"},
      {"two menus going back and forth twice", palMenus, "b4,b3,b4,b3,b4"},
      {"Menu resumes a title whose post command calls the menu again", palLanguages, "b1,menu,b2", "b1,escape,b2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> reference = PathWithKeys(c.disc, c.keys, c.dvdnavKeys, 400);
    const Walk walk = NavPlay(c.disc, std::string("-n 300 -k ") + c.keys, 1);
    ASSERT_NE(walk.reason, "navplay failed");
    EXPECT_TRUE(SamePath(walk, reference)) << "navplay (" << walk.reason << "):\n"
                                           << Join(walk.lines) << "libdvdnav:\n"
                                           << Join(reference);
    // The walk went on to the line after the last key's, not into a loop before it.
    std::size_t last = 0;
    for (std::size_t i = 0; i < reference.size(); ++i)
      if (reference[i].rfind("KEY ", 0) == 0) last = i;
    ASSERT_NE(last, 0u) << Join(reference);
    ASSERT_GT(reference.size(), last + 1) << Join(reference);
    ASSERT_GT(walk.lines.size(), last + 1) << Join(walk.lines);
    EXPECT_EQ(walk.lines[last + 1], reference[last + 1]);
  }
}

// A folder that is no disc fails the import, with a non-zero exit.
TEST(NavPlay, ImportFailureExitsNonZero) {
  testsupport::TempDir empty;
  EXPECT_NE(testsupport::RunCommand(std::string(QUILLMOOR_BENCH) + " navplay '" + empty.Path().string() + "' 2>/dev/null"), 0);
}

}  // namespace
