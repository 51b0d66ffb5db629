// Merging discs: the checks of a selection, and merges of two and three test discs that libdvdread
// opens and libdvdnav plays: First Play reaches the selection menu, button k plays disc k as it
// played on its own.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "tests/DVD/DvdTestSupport.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace fs = std::filesystem;

namespace {

// A disc with the given title sets and VMG titles, a First Play PGC unless told otherwise.
std::unique_ptr<CDvd> MadeDisc(std::uint32_t titleSets, std::uint32_t vmgTitles, bool firstPlay = true) {
  auto dvd = std::make_unique<CDvd>();
  for (std::uint32_t i = 1; i < titleSets; ++i) dvd->AddVtsCopy(*dvd->GetVts(0));
  for (std::uint32_t i = 0; i < vmgTitles; ++i) dvd->GetVmg().GetVmgTitles().AddEntry({0, 0});
  if (firstPlay) dvd->GetVmg().AddFirstPlayPgc();
  return dvd;
}

// g<reg> = system register 4 (the VMG title number).
CCommandBytes ReadVmgTitle(std::uint8_t reg) { return cmdtest::CopySystemRegister(reg, 4); }

CDynArray<const CDvd*> List(const std::vector<const CDvd*>& discs) {
  CDynArray<const CDvd*> list;
  for (const CDvd* dvd : discs) list.Add(dvd);
  return list;
}

// A walk as the comparison of a disc alone and inside a merge takes it: from the line after the
// last "select" line on; VTS title numbers less offset (the VMG titles of the discs before); without
// the sector counts of VMG menu cells (VIDEO_TS.VOB holds the other discs' menus too, so their cells
// lie elsewhere); without the highlight before the first cell (the highlighted button is the one the
// selection menu activated, until the disc's menus set one).
std::vector<std::string> Comparable(const std::vector<std::string>& walk, int offset) {
  std::vector<std::string> lines;
  for (const std::string& line : walk) {
    if (line.rfind("select ", 0) == 0) {
      lines.clear();
      continue;
    }
    const std::string title = "VTS title ";
    if (line.rfind(title, 0) == 0) {
      const std::size_t end = line.find(' ', title.size());
      const int number = std::stoi(line.substr(title.size(), end - title.size()));
      lines.push_back(title + std::to_string(number - offset) + line.substr(end));
    } else if (line.rfind("VMGM ", 0) == 0) {
      lines.push_back(line.substr(0, line.find(" sectors ")));
    } else {
      lines.push_back(line);
    }
  }
  if (!lines.empty() && lines[0].rfind("highlight ", 0) == 0) lines.erase(lines.begin());
  return lines;
}

class DvdMergeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(CVobData::CreateStockMaterial()); }
};

}  // namespace

// The checks of a selection, each with its text.
TEST_F(DvdMergeTest, CheckMergeGivesTheTextsOfTheSelection) {
  // Every general register is used, and read from the VMG title register; one register is free.
  auto allRegisters = MadeDisc(1, 1);
  for (std::uint8_t r = 0; r < 16; ++r) allRegisters->GetVmg().GetFirstPlayPgc()->GetPreCommands().Add(ReadVmgTitle(r));
  auto cellReadsTitle = MadeDisc(1, 1);
  cellReadsTitle->GetVmg().GetFirstPlayPgc()->GetCellCommands().Add(ReadVmgTitle(3));
  const auto one = MadeDisc(1, 0);
  const auto oneTitle = MadeDisc(1, 1);
  const auto fifty = MadeDisc(50, 0);
  const auto fortyNine = MadeDisc(49, 0);
  const auto noFirstPlay = MadeDisc(1, 0, false);
  const auto sixtyTitles = MadeDisc(1, 60);
  // VMG menus of half a domain, and of one block less: two of the first are one block too many.
  auto vmgMenus = [](std::uint32_t count) {
    auto dvd = MadeDisc(1, 0);
    CAngleBlockList& menus = dvd->GetVmg().GetMenuBlocks();
    while (menus.GetBlockCount() < count)
      menus.AddBlock(new CVobCell(*CVobData::GetStockCell(0), nullptr), nullptr);
    return dvd;
  };
  const auto halfMenus = vmgMenus(kMaxBlocksInDomain / 2 + 1);
  const auto halfMenusLess = vmgMenus(kMaxBlocksInDomain / 2);
  struct Case {
    const char* name;
    std::vector<const CDvd*> discs;
    bool expected;
    const char* text;
  };
  const Case cases[] = {
      {"one disc", {one.get()}, false, "Select at least two disks for merger.\r\n"},
      {"five discs", {one.get(), one.get(), one.get(), one.get(), one.get()}, false,
       "Select at most 4 disks for merger.\r\n"},
      {"50 and 49 title sets",
       {fifty.get(), fortyNine.get()},
       false,
       "More than 98 TitleSets in selected disks.\r\n"},
      {"49 and 49 title sets", {fortyNine.get(), fortyNine.get()}, true, ""},
      {"a disc without First Play",
       {one.get(), noFirstPlay.get()},
       false,
       "Disk without FirstPlay PGC is selected.\r\n"},
      {"120 VMG titles",
       {sixtyTitles.get(), sixtyTitles.get()},
       false,
       "More than 99 VMG Titles in selected disks.\r\n"},
      {"a register can not stand in a cell command",
       {oneTitle.get(), cellReadsTitle.get()},
       true,
       "vmg_title register is used for navigation in disk 2. Command(s) can not be adjusted automatically\r\n"},
      {"no register left for the VMG title",
       {oneTitle.get(), one.get(), allRegisters.get()},
       false,
       "All 16 general registers are used in disk 3; the commands that read the vmg_title register can not be "
       "adjusted.\r\n"},
      {"a first disc without VMG titles needs no register", {one.get(), allRegisters.get()}, true, ""},
      {"VMG menus of 65536 blocks",
       {halfMenus.get(), halfMenus.get()},
       false,
       "The VMG menus of the selected disks hold 65536 blocks; a domain holds at most 65535.\r\n"},
      {"VMG menus of 65535 blocks", {halfMenus.get(), halfMenusLess.get()}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "old text";
    EXPECT_EQ(CDvd::CheckMerge(List(c.discs), text), c.expected);
    EXPECT_EQ(text, c.text);
  }
}

// Test discs: of both standards, with VMG menus of different streams.
TEST_F(DvdMergeTest, CheckMergeWarnsOfDiscsThatDoNotMatch) {
  auto palMenus = dvdtest::ImportDisc("pal_menus");
  auto palLanguages = dvdtest::ImportDisc("pal_languages");
  auto palWide = dvdtest::ImportDisc("pal_wide");
  auto ntscMenus = dvdtest::ImportDisc("ntsc_menus");
  if (!palMenus || !palLanguages || !palWide || !ntscMenus) GTEST_SKIP() << "test discs not built";
  // pal_menus whose first VMG menu block is a copy of a block of its first title, with that title's
  // streams.
  CDvd otherStreams(*palMenus);
  CDynArray<CAngleBlock*> title;
  title.Add(otherStreams.GetVts(0)->GetTitleBlocks().GetBlock(0));
  CAngleBlockPairs pairs;
  CAngleBlockList& menus = otherStreams.GetVmg().GetMenuBlocks();
  menus.CopyBlocks(title, pairs);
  menus.MoveBlock(menus.GetBlockCount() - 1u, 0);
  // A damaged copy of pal_menus whose VOB files are gone: it plays blank material, and its title sets
  // still say PAL.
  testsupport::TempDir temp;
  const std::filesystem::path damagedDir = testsupport::CopyDisc("pal_menus", temp / "VIDEO_TS");
  for (const auto& entry : std::filesystem::directory_iterator(damagedDir))
    if (entry.path().extension() == ".VOB") std::filesystem::remove(entry.path());
  CDvd damaged;
  CMessageSink importSink;
  ASSERT_TRUE(damaged.ImportFolder(importSink, damagedDir.string(), nullptr));
  struct Case {
    const char* name;
    std::vector<const CDvd*> discs;
    const char* text;
  };
  const Case cases[] = {
      {"two PAL discs", {palMenus.get(), palLanguages.get()}, ""},
      {"a PAL disc without its VOB files and a PAL disc", {&damaged, palLanguages.get()}, ""},
      {"a PAL disc without its VOB files and an NTSC disc",
       {&damaged, ntscMenus.get()},
       "WARNING: PAL and NTSC disks are selected. This may have an undesired effect on the playback of the DVD.\r\n"},
      {"PAL and NTSC",
       {palMenus.get(), ntscMenus.get()},
       "WARNING: PAL and NTSC disks are selected. This may have an undesired effect on the playback of the DVD.\r\n"},
      {"VMG menus of other streams",
       {palLanguages.get(), palWide.get(), &otherStreams},
       "WARNING: Different VMG streams detected. This may have an undesired effect on the playback of the DVD.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    EXPECT_TRUE(CDvd::CheckMerge(List(c.discs), text));
    EXPECT_EQ(text, c.text);
  }
}

// Two PAL discs, three PAL discs, two and three NTSC discs: the merged disc exports; libdvdread opens
// it with the title sets of the discs plus the selection title set; the selection menu plays the stock
// picture with a button per disc; First Play reaches it, and button k plays disc k as it played alone.
TEST_F(DvdMergeTest, MergedTestDiscsPlayEachDiscFromItsButton) {
  struct Case {
    std::vector<std::string> discs;
    int stockCell;
  };
  const Case cases[] = {
      {{"pal_menus", "pal_simple"}, 2},
      {{"pal_simple", "pal_menus", "pal_languages"}, 3},
      {{"ntsc_menus", "ntsc_menus"}, 5},
      {{"ntsc_menus", "ntsc_menus", "ntsc_menus"}, 6},
  };
  int checked = 0;
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& disc : c.discs) name += disc + " ";
    SCOPED_TRACE(name);
    std::vector<std::unique_ptr<CDvd>> sources;
    std::vector<const CDvd*> discs;
    for (const std::string& disc : c.discs) {
      sources.push_back(dvdtest::ImportDisc(disc));
      discs.push_back(sources.back().get());
    }
    if (std::find(discs.begin(), discs.end(), nullptr) != discs.end()) continue;
    std::string text;
    ASSERT_TRUE(CDvd::CheckMerge(List(discs), text)) << text;

    CDvd merged;
    CProgressSink progress;
    CMessageSink mergeSink;
    ASSERT_TRUE(merged.Merge(mergeSink, List(discs), &progress));
    EXPECT_EQ(progress.GetPosition(), progress.GetTotal());
    EXPECT_EQ(mergeSink.GetMessages().GetCount(), 0u) << "discs of one standard merge without a word";
    std::uint32_t titleSets = 0;
    for (const CDvd* dvd : discs) titleSets += dvd->GetVtsCount();
    ASSERT_EQ(merged.GetVtsCount(), titleSets + 1);

    // The selection menu: the stock picture of its button count, the tests of the post commands.
    const CVts& selection = *merged.GetVts(titleSets);
    const CPgc& menu = *selection.GetLanguageUnits().GetUnit(0)->GetPgc(0);
    ASSERT_EQ(menu.GetBlockCount(), 1u);
    EXPECT_EQ(menu.GetBlock(0)->GetAngleBlock()->GetOriginal(0), CVobData::GetStockCell(c.stockCell));
    EXPECT_EQ(menu.GetBlock(0)->GetStillTime(), kInfiniteStill);
    const std::uint32_t n = static_cast<std::uint32_t>(discs.size());
    const CCommandGroup& post = menu.GetPostCommands();
    ASSERT_EQ(post.GetCount(), 1 + 3 * (n - 1) + 2);
    for (std::uint32_t i = 1; i < n; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(cmdtest::Instruction(post.GetCommand(3 * i - 2)), INSTR_GOTO_LINE);
      EXPECT_EQ(cmdtest::Param1(post.GetCommand(3 * i - 2)), 3 * i + 2);
    }
    EXPECT_EQ(menu.GetPreCommands().GetCount(), 17u);

    testsupport::TempDir temp;
    const fs::path out = temp / "VIDEO_TS";
    fs::create_directories(out);
    CMessageSink sink;
    ASSERT_TRUE(merged.ExportFolder(sink, out.string(), false, nullptr, true));
    EXPECT_FALSE(sink.m_error);
    const testsupport::DvdReadDisc reader(temp.Path());
    ASSERT_TRUE(reader);
    const testsupport::IfoHandle vmg = reader.Open(0);
    ASSERT_TRUE(vmg);
    EXPECT_EQ(vmg->vmgi_mat->vmg_nr_of_title_sets, titleSets + 1);
    for (std::uint32_t i = 1; i <= titleSets + 1; ++i) {
      const testsupport::IfoHandle ifo = reader.Open(static_cast<int>(i));
      EXPECT_TRUE(ifo) << "title set " << i;
    }
    // The selection title set declares the discs' standard for its menu and its title, at full size.
    const bool pal = c.stockCell < 5;
    if (const testsupport::IfoHandle ifo = reader.Open(static_cast<int>(titleSets + 1))) {
      for (const video_attr_t* video : {&ifo->vtsi_mat->vtsm_video_attr, &ifo->vtsi_mat->vts_video_attr}) {
        EXPECT_EQ(video->video_format, pal ? 1u : 0u) << (video == &ifo->vtsi_mat->vts_video_attr ? "title" : "menu");
        EXPECT_EQ(video->picture_size, 0u);
      }
    }

    // First Play reaches the selection menu (its title set's root menu, a still with n buttons).
    const std::vector<std::string> start = dvdtest::WalkDisc(temp.Path(), {1});
    ASSERT_GE(start.size(), 4u);
    EXPECT_EQ(start[1].rfind("VTSM title 0 part 3 program 1 cell 1 ", 0), 0u) << ::testing::PrintToString(start);
    EXPECT_EQ(start[2], "still 255");
    EXPECT_EQ(start[3], "select 1");
    int vmgTitles = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
      SCOPED_TRACE("button " + std::to_string(k + 1));
      const std::vector<std::string> alone = dvdtest::WalkDisc(testsupport::DiscDir(c.discs[k]).parent_path());
      const std::vector<std::string> walk = dvdtest::WalkDisc(temp.Path(), {static_cast<int>(k + 1)});
      EXPECT_EQ(Comparable(walk, vmgTitles), Comparable(alone, 0)) << ::testing::PrintToString(walk);
      vmgTitles += static_cast<int>(discs[k]->GetVmg().GetVmgTitles().GetCount());
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no test disc built";
}

// A VMG menu without a go-up PGC keeps that after the merge, while a real go-up target follows its
// PGC; language units of different lengths are evened out so that every disc's former First Play has
// one number in every unit.
TEST_F(DvdMergeTest, MergedVmgMenusKeepTheirTargetsInEveryLanguage) {
  auto first = dvdtest::ImportDisc("pal_languages");
  auto second = dvdtest::ImportDisc("pal_menus");
  if (!first || !second) GTEST_SKIP() << "test discs not built";
  // The first disc's English unit gets a second menu PGC, so its units differ in length.
  CLanguageUnit& english = *first->GetVmg().GetLanguageUnits().GetUnit(0);
  english.Add(english.GetPgc(0)->Clone(&english));
  CPgc& withoutGoUp = *second->GetVmg().GetLanguageUnits().GetUnit(0)->GetPgc(0);
  withoutGoUp.Fields().goUp = kNoMenuGoUp;
  withoutGoUp.Fields().next = 1;

  std::string text;
  ASSERT_TRUE(CDvd::CheckMerge(List({first.get(), second.get()}), text)) << text;
  CDvd merged;
  CMessageSink sink;
  ASSERT_TRUE(merged.Merge(sink, List({first.get(), second.get()}), nullptr));

  const CLanguageUnitList& units = merged.GetVmg().GetLanguageUnits();
  ASSERT_GE(units.GetCount(), 2u);
  const std::uint32_t count = units.GetUnit(0)->GetCount();
  // Per disc the Jump VMG PGC of the selection menu's post commands.
  const CVts& selection = *merged.GetVts(merged.GetVtsCount() - 1);
  const CCommandGroup& post = selection.GetLanguageUnits().GetUnit(0)->GetPgc(0)->GetPostCommands();
  const std::uint16_t firstPlay1 = cmdtest::Param1(post.GetCommand(3));
  const std::uint16_t firstPlay2 = cmdtest::Param1(post.GetCommand(5));
  for (std::uint32_t u = 0; u < units.GetCount(); ++u) {
    const CLanguageUnit& unit = *units.GetUnit(u);
    SCOPED_TRACE(u);
    ASSERT_EQ(unit.GetCount(), count);
    // The former First Play PGCs: their commands are those of the discs' First Play.
    EXPECT_EQ(unit.GetPgc(firstPlay1 - 1)->GetPreCommands().GetCount(),
              first->GetVmg().GetFirstPlayPgc()->GetPreCommands().GetCount());
    EXPECT_EQ(unit.GetPgc(firstPlay2 - 1)->GetPreCommands().GetCount(),
              second->GetVmg().GetFirstPlayPgc()->GetPreCommands().GetCount());
    // The second disc's menu PGC follows the first disc's PGCs: 3 each (two menus or a filler and the
    // First Play copy).
    const CPgc& menu = *unit.GetPgc(3);
    EXPECT_EQ(menu.Fields().goUp, kNoMenuGoUp);
    EXPECT_EQ(menu.Fields().next, 4);
  }
  EXPECT_EQ(firstPlay1, 3);
  EXPECT_EQ(firstPlay2, 5);
}

// The VMG menu streams a disc kept as read (none of its PGCs selects them) stay in the merged disc's
// VMG menus, whichever place the disc takes in the merge; a disc made in the program keeps only the
// menus' first streams.
TEST_F(DvdMergeTest, TheVmgMenuStreamsADiscKeptAsReadStayInTheMerge) {
  const auto made = MadeDisc(1, 1);
  const auto read = MadeDisc(1, 1);
  // A menu read from a disc holds material; as the import notes them.
  read->GetVmg().GetMenuBlocks().AddBlock(new CVobCell(*CVobData::GetStockCell(0), nullptr), nullptr);
  read->GetVmg().GetMenuBlocks().KeepUnselectedStreams();
  ASSERT_EQ(made->GetVmg().GetMenuBlocks().GetAudioStreamMask(), 0x01);
  ASSERT_EQ(read->GetVmg().GetMenuBlocks().GetAudioStreamMask(), 0xFF);
  for (const bool readFirst : {true, false}) {
    SCOPED_TRACE(readFirst ? "the disc as read first" : "the disc as read second");
    const CDynArray<const CDvd*> discs =
        readFirst ? List({read.get(), made.get()}) : List({made.get(), read.get()});
    CDvd merged;
    CMessageSink sink;
    ASSERT_TRUE(merged.Merge(sink, discs, nullptr));
    const CAngleBlockList& menus = merged.GetVmg().GetMenuBlocks();
    EXPECT_EQ(menus.GetAudioStreamMask(), 0xFF);
    EXPECT_EQ(menus.GetSubpictureStreamMask(), 0xFFFFFFFFu);
  }
}

// A PAL and an NTSC disc merge all the same, but the user is told through the sink which disc has
// which standard and which one the selection menu took; its title set declares that one.
TEST_F(DvdMergeTest, MergingPalAndNtscDiscsWarns) {
  auto pal = dvdtest::ImportDisc("pal_menus");
  auto ntsc = dvdtest::ImportDisc("ntsc_menus");
  if (!pal || !ntsc) GTEST_SKIP() << "test discs not built";
  struct Case {
    const char* name;
    std::vector<const CDvd*> discs;
    const char* warning;
  };
  // The selection menu takes the standard of the first VMG menu material, and only pal_menus has any.
  const Case cases[] = {
      {"PAL first", {pal.get(), ntsc.get()},
       "PAL and NTSC disks were merged (disk 1 PAL, disk 2 NTSC); the selection menu is PAL. Players may refuse the "
       "DVD or play parts of it wrongly."},
      {"NTSC first", {ntsc.get(), pal.get()},
       "PAL and NTSC disks were merged (disk 1 NTSC, disk 2 PAL); the selection menu is PAL. Players may refuse the "
       "DVD or play parts of it wrongly."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageSink sink;
    CDvd merged;
    ASSERT_TRUE(merged.Merge(sink, List(c.discs), nullptr));
    EXPECT_TRUE(sink.HasMessage(LOG_WARNING, c.warning));
    EXPECT_EQ(sink.GetMessages().GetCount(), 1u);
    const CVts& selection = *merged.GetVts(merged.GetVtsCount() - 1);
    EXPECT_TRUE(selection.GetTitleBlocks().GetStreamSet().m_video.IsPal());
    EXPECT_TRUE(selection.GetMenuBlocks().GetStreamSet().m_video.IsPal());
  }
}
