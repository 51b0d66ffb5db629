// The PGC edits the views offer: each is one undo step with the name the history shows, on the
// node whose state the step keeps; a refused edit makes no step and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/edit/Clipboard.h"
#include "DVD/edit/PgcOperations.h"
#include "DVD/ifo/ParentalManagementTable.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/edit/FreshDiscTest.h"
#include "tests/support/TestDiscs.h"

namespace {

using Step = dvdtest::ChangeRecorder::Step;

class PgcOperationsTest : public dvdtest::FreshDiscTest {
public:
  static void TearDownTestSuite() { ClearCopiedPgcs(); }

  // A fresh import of the disc (each case of a table starts from one): title set 1 has two title
  // PGCs, one per title, and one menu language unit.
  void SetUp() override {
    ImportFresh("pal_menus");
    if (!dvd) return;
    ASSERT_EQ(Pgcs().GetCount(), 2u);
    ASSERT_GE(Vts().GetLanguageUnits().GetCount(), 1u);
  }

  CVts& Vts() { return *dvd->GetVts(0); }
  CPgcList& Pgcs() { return Vts().GetPgcs(); }
  CPgc& Title(std::uint32_t i) { return *Pgcs().GetPgc(i); }
  CLanguageUnit& Unit() { return *Vts().GetLanguageUnits().GetUnit(0); }
  CLanguageUnitList& Units() { return Vts().GetLanguageUnits(); }
  CVmg& Vmg() { return dvd->GetVmg(); }

  std::uint8_t command = 0;  // kept by a case before its edit
  std::uint32_t count = 0;   // a count kept by a case before its edit
};

TEST_F(PgcOperationsTest, EachEditIsOneNamedStepOnItsNode) {
  struct Case {
    const char* name;
    std::function<bool(PgcOperationsTest&)> edit;
    std::function<CDvdNode*(PgcOperationsTest&)> node;
    std::function<bool(PgcOperationsTest&)> done;
    // Where the step is placed; by default at its node, the title PGCs for a step of the title set.
    std::function<CDvdNode*(PgcOperationsTest&)> place = nullptr;
  };
  auto titleSet = [](PgcOperationsTest& t) -> CDvdNode* { return &t.Vts(); };
  auto firstTitle = [](PgcOperationsTest& t) -> CDvdNode* { return &t.Title(0); };
  auto titlePgcs = [](PgcOperationsTest& t) -> CDvdNode* { return &t.Pgcs(); };
  const std::vector<Case> cases = {
      {"edit color",
       [](auto& t) {
         CClut table = t.Title(0).Fields().clut;
         table[2][1] = 0x42;
         return EditPgcColor(t.Title(0), table);
       },
       firstTitle, [](auto& t) { return t.Title(0).Fields().clut[2][1] == 0x42 && t.Title(0).IsModified(); }},
      {"import CLUT", [](auto& t) { return ImportPgcClut(t.Title(0), CClut{}); }, firstTitle,
       [](auto& t) { return t.Title(0).Fields().clut == CClut{}; }},
      {"edit PGC attributes", [](auto& t) { return EditPgcAttributes(t.Title(0), {2, 0, 0, 30, 0x81}); }, firstTitle,
       [](auto& t) {
         const CPgcPlayback p = GetPgcPlayback(t.Title(0));
         return p.next == 2 && p.previous == 0 && p.stillTime == 30 && p.playbackMode == 0x81;
       }},
      // Only the value the user changed is written.
      {"edit selected blocks attributes",
       [](auto& t) {
         t.command = t.Title(0).GetBlock(0)->GetCommandNumber();
         CPgcBlockAttributes changes;
         changes.stillTime = 7;
         return EditPgcBlockAttributes(t.Title(0), {0}, changes);
       },
       firstTitle,
       [](auto& t) {
         const CPgcBlock& block = *t.Title(0).GetBlock(0);
         return block.GetStillTime() == 7 && block.GetCommandNumber() == t.command && block.IsModified();
       }},
      {"Set Entry PGC for title 1", [](auto& t) { return SetTitleEntryPgc(t.Pgcs(), t.Title(0), 0); }, titlePgcs,
       [](auto& t) { return t.Pgcs().FindTitleEntry(0) == 0; }},
      // Title 2's only PGC joins title 1 as its entry: title 2 is left without PGCs, title 1 has
      // exactly one entry.
      {"Assign PGCs to title 1",
       [](auto& t) {
         CDynArray<std::uint16_t> chosen;
         chosen.Add(1);
         return AssignPgcsToTitle(t.Pgcs(), 0, chosen, true);
       },
       titlePgcs,
       [](auto& t) {
         return t.Title(1).GetTitleNumber() == 1 && t.Pgcs().FindTitleEntry(0) == 1 &&
                !(t.Title(0).Fields().category & kPgcEntryBit);
       }},
      {"add pgc", [](auto& t) { return AddPgc(t.Pgcs()) != nullptr; }, titleSet,
       [](auto& t) { return t.Pgcs().GetCount() == 3 && t.Title(2).GetProgramCount() == 1; }},
      {"duplicate", [](auto& t) { return DuplicatePgc(t.Title(0)) != nullptr; }, firstTitle,
       [](auto& t) {
         // Still title 1's, but not its entry.
         return t.Pgcs().GetCount() == 3 && t.Title(2).Fields().category == t.Title(0).GetTitleNumber();
       }},
      {"set language code", [](auto& t) { return SetLanguageCode(t.Unit(), 'd' << 8 | 'e'); },
       [](auto& t) -> CDvdNode* { return &t.Unit(); },
       [](auto& t) { return t.Unit().GetLanguageCode() == ('d' << 8 | 'e') && t.Unit().IsModified(); }},
      {"add copied pgc",
       [](auto& t) {
         t.Title(1).SetParentalMask(0x0F00);
         ClearCopiedPgcs();
         CopyPgc(t.Title(1));
         bool streamsDiffer = true;
         const bool made = AddCopiedPgcs(t.Pgcs(), streamsDiffer) != nullptr;
         return made && !streamsDiffer;
       },
       titleSet,
       [](auto& t) {
         // A copy is no title's PGC and keeps the parental mask.
         return t.Pgcs().GetCount() == 3 && t.Title(2).Fields().category == 0 &&
                t.Title(2).Fields().parentalMask == 0x0F00;
       }},
      // The cells follow the PGC's word.
      {"set operations", [](auto& t) { return SetPgcProhibitedOperations(t.Title(0), 1u << 22); }, titleSet,
       [](auto& t) {
         return GetBigEndian32(t.Title(0).Fields().userOperations) == 1u << 22 &&
                t.Title(0).GetBlock(0)->GetAngleBlock()->GetCell(0)->GetUserOperations() == 1u << 22;
       },
       firstTitle},
      {"add pgc",
       [](auto& t) {
         t.Vmg().DeleteFirstPlayPgc();
         return AddFirstPlayPgc(t.Vmg()) != nullptr;
       },
       [](auto& t) -> CDvdNode* { return &t.Vmg(); }, [](auto& t) { return t.Vmg().GetFirstPlayPgc() != nullptr; }},
      {"delete pgc", [](auto& t) { return DeletePgc(t.Title(0)); }, titleSet,
       [](auto& t) { return t.Pgcs().GetCount() == 1; }},
      {"delete all pgcs in ", [](auto& t) { return DeleteAllTitlePgcs(t.Pgcs()); }, titleSet,
       [](auto& t) { return t.Pgcs().GetCount() == 0; }, titleSet},
      {"append copied pgc",
       [](auto& t) {
         ClearCopiedPgcs();
         // The PGC's own copy: the same streams and track assignments, nothing to warn about.
         CopyPgc(t.Title(0));
         t.count = 2 * t.Title(0).GetBlockCount();
         CMessageSink warnings;
         return AppendCopiedPgc(t.Title(0), &warnings) && !warnings.m_warning;
       },
       titleSet, [](auto& t) { return t.Title(0).GetBlockCount() == t.count; }, firstTitle},
      // Title 2's PGC, taken from its title, becomes title 1's entry; the PGC that was is no more.
      {"Assign to title 1",
       [](auto& t) {
         t.Title(1).SetCategory(0);
         return AssignPgcToTitle(t.Title(1), 0, true);
       },
       [](auto& t) -> CDvdNode* { return &t.Title(1); },
       [](auto& t) {
         return t.Title(1).Fields().category == (kPgcEntryBit | 1) && t.Pgcs().FindTitleEntry(0) == 1 &&
                !(t.Title(0).Fields().category & kPgcEntryBit);
       }},
      {"set menu type", [](auto& t) { return SetPgcMenuType(*t.Unit().GetPgc(0), MENU_AUDIO); },
       [](auto& t) -> CDvdNode* { return &t.Unit(); },
       [](auto& t) { return t.Unit().GetPgc(0)->GetMenuType() == MENU_AUDIO; },
       [](auto& t) -> CDvdNode* { return t.Unit().GetPgc(0); }},
      {"add post to pre commands",
       [](auto& t) {
         t.count = t.Title(0).GetPreCommands().GetCount() + t.Title(0).GetPostCommands().GetCount();
         return AddPostCommandsToPre(t.Title(0));
       },
       firstTitle, [](auto& t) { return t.Title(0).GetPreCommands().GetCount() == t.count; }},
      {"add LU",
       [](auto& t) {
         t.count = t.Units().GetCount();
         return AddMenuLanguageUnit(t.Units()) != nullptr;
       },
       titleSet, [](auto& t) { return t.Units().GetCount() == t.count + 1; }, titleSet},
      {"delete LU",
       [](auto& t) {
         t.count = t.Units().GetCount();
         return DeleteMenuLanguageUnit(t.Unit());
       },
       titleSet, [](auto& t) { return t.Units().GetCount() == t.count - 1; },
       [](auto& t) -> CDvdNode* { return &t.Units(); }},
      {"move LU down",
       [](auto& t) {
         t.Units().AddLanguageUnit()->SetLanguageCode('d' << 8 | 'e');
         return MoveMenuLanguageUnit(t.Unit(), +1);
       },
       [](auto& t) -> CDvdNode* { return &t.Units(); },
       [](auto& t) { return t.Units().GetUnit(t.Units().GetCount() - 2)->GetLanguageCode() == ('d' << 8 | 'e'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    CDvdNode* node = c.node(*this);
    const std::string place = c.place ? c.place(*this)->GetPath() : node == &Vts() ? Pgcs().GetPath() : node->GetPath();
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(c.edit(*this));
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{c.name, node, place}}));
    EXPECT_TRUE(c.done(*this));
  }
}

TEST_F(PgcOperationsTest, RefusedEditsMakeNoStepAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<bool(PgcOperationsTest&)> edit;
  };
  const std::vector<Case> cases = {
      {"no part chosen", [](auto& t) { return PastePgcAttributes(t.Title(0), t.Title(1), 0); }},
      {"no PGC chosen", [](auto& t) { return AssignPgcsToTitle(t.Pgcs(), 0, CDynArray<std::uint16_t>(), true); }},
      {"a code another unit has",
       [](auto& t) {
         CLanguageUnit* other = t.Vts().GetLanguageUnits().AddLanguageUnit();
         other->SetLanguageCode('d' << 8 | 'e');
         t.Vts().GetLanguageUnits().ClearModified();
         t.Unit().ClearModified();
         return SetLanguageCode(t.Unit(), 'd' << 8 | 'e');
       }},
      {"nothing copied",
       [](auto& t) {
         ClearCopiedPgcs();
         bool streamsDiffer = false;
         return AddCopiedPgcs(t.Pgcs(), streamsDiffer) != nullptr;
       }},
      {"a First Play PGC the VMG has", [](auto& t) { return AddFirstPlayPgc(t.Vmg()) != nullptr; }},
      {"all PGCs of a language unit", [](auto& t) { return DeleteAllTitlePgcs(t.Unit()); }},
      // The VMG's menus have only the title menu, a title set's menus all but it; titles none.
      {"a title menu among a title set's menus", [](auto& t) { return SetPgcMenuType(*t.Unit().GetPgc(0), MENU_TITLE); }},
      {"a menu type for a title PGC", [](auto& t) { return SetPgcMenuType(t.Title(0), MENU_ROOT); }},
      {"a title the title set has not",
       [](auto& t) {
         t.Title(1).SetCategory(0);
         return AssignPgcToTitle(t.Title(1), 2, false);
       }},
      {"a PGC a chapter plays", [](auto& t) { return AssignPgcToTitle(t.Title(0), 1, false); }},
      {"a unit moved out of its list",
       [](auto& t) { return MoveMenuLanguageUnit(t.Unit(), -1) || MoveMenuLanguageUnit(t.Unit(), +1); }},
      {"nothing copied to append",
       [](auto& t) {
         ClearCopiedPgcs();
         return AppendCopiedPgc(t.Title(0), nullptr);
       }},
      {"a disc in a debug run",
       [](auto& t) {
         t.dvd->SetEditable(false);
         t.Vmg().DeleteFirstPlayPgc();
         CopyPgc(t.Title(0));
         return EditPgcColor(t.Title(0), CClut{}) || EditPgcAttributes(t.Title(0), {}) ||
                PastePgcAttributes(t.Title(0), t.Title(1), PASTE_CLUT) || AddPgc(t.Pgcs()) ||
                DuplicatePgc(t.Title(0)) || SetLanguageCode(t.Unit(), 'f' << 8 | 'r') ||
                SetPgcProhibitedOperations(t.Title(0), 0) || AddFirstPlayPgc(t.Vmg()) || DeletePgc(t.Title(0)) ||
                DeleteAllTitlePgcs(t.Pgcs()) || AppendCopiedPgc(t.Title(0), nullptr) ||
                SetPgcMenuType(*t.Unit().GetPgc(0), MENU_AUDIO) || AddPostCommandsToPre(t.Title(0)) ||
                AddMenuLanguageUnit(t.Units()) || DeleteMenuLanguageUnit(t.Unit());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    const CClut clut = Title(0).Fields().clut;
    const std::uint16_t code = Unit().GetLanguageCode();
    const std::uint32_t cells = Title(0).GetCellCount();
    dvdtest::ChangeRecorder recorder(*dvd);
    EXPECT_FALSE(c.edit(*this));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(Pgcs().GetCount(), 2u);
    EXPECT_EQ(Title(0).Fields().clut, clut);
    EXPECT_EQ(Unit().GetLanguageCode(), code);
    EXPECT_EQ(Title(0).GetCellCount(), cells);
  }
}

// Whatever the edit, the disc it leaves is judged where its step closes: an edit that takes a part
// further past a limit than it was (no count of its own foresaw it) ends with the reason in its end
// notice, for the project to give back the disc as it was; one that leaves a part as far past as it
// was read, or brings it back within, stands.
TEST_F(PgcOperationsTest, TheEndOfAnEditPastALimitSaysWhy) {
  // The pre, post and cell groups hold that many commands; a block naming a cell command the group
  // no longer holds names none, as the load wants it.
  auto give = [](CPgc& pgc, std::uint32_t pre, std::uint32_t post, std::uint32_t cell) {
    for (auto [group, count] : {std::pair{&pgc.GetPreCommands(), pre}, std::pair{&pgc.GetPostCommands(), post},
                                std::pair{&pgc.GetCellCommands(), cell}}) {
      group->RemoveAll();
      for (std::uint32_t k = 0; k < count; ++k) group->Add(CCommandBytes{});
    }
    for (CPgcBlock* block : pgc.GetBlocks().GetBlocks())
      if (!pgc.NamesCellCommand(block->GetCommandNumber())) block->SetCommandNumber(0);
  };
  struct Case {
    const char* name;
    std::function<void(PgcOperationsTest&)> edit;
    const char* refusal;  // null: the edit stands
  };
  const std::vector<Case> cases = {
      {"paste of 73 cell commands onto 3 pre and 71 post commands",
       [&](auto& t) {
         give(t.Title(0), 0, 0, 73);
         give(t.Title(1), 3, 71, 0);
         CopyPgc(t.Title(0));
         ASSERT_TRUE(PastePgcAttributes(t.Title(1), *GetCopiedPgc(GetCopiedPgcCount() - 1u), PASTE_CELL_COMMANDS));
       },
       "would hold 147 commands; a PGC holds at most 128 commands. The edit was refused: nothing was changed."},
      {"paste of 128 commands",
       [&](auto& t) {
         give(t.Title(0), 0, 0, 125);
         give(t.Title(1), 3, 0, 0);
         CopyPgc(t.Title(0));
         ASSERT_TRUE(PastePgcAttributes(t.Title(1), *GetCopiedPgc(GetCopiedPgcCount() - 1u), PASTE_CELL_COMMANDS));
       },
       nullptr},
      {"an edit beside a PGC read with 130 commands",
       [&](auto& t) {
         give(t.Title(0), 130, 0, 0);
         ASSERT_TRUE(EditPgcColor(t.Title(1), CClut{}));
       },
       nullptr},
      {"a paste onto a PGC read with 130 commands that leaves it with fewer",
       [&](auto& t) {
         give(t.Title(1), 0, 0, 130);
         CopyPgc(t.Title(0));
         ASSERT_TRUE(PastePgcAttributes(t.Title(1), *GetCopiedPgc(GetCopiedPgcCount() - 1u), PASTE_CELL_COMMANDS | PASTE_PRE_COMMANDS));
       },
       nullptr},
      {"a copy of a PGC read with 130 commands",
       [&](auto& t) {
         give(t.Title(0), 130, 0, 0);
         ASSERT_NE(DuplicatePgc(t.Title(0)), nullptr);
       },
       "would hold 130 commands; a PGC holds at most 128 commands."},
      {"a block set to run a cell command past the PGC's",
       [&](auto& t) {
         CPgcBlockAttributes changes;
         changes.commandNumber = static_cast<std::uint8_t>(t.Title(0).GetCellCommands().GetCount() + 1);
         ASSERT_TRUE(EditPgcBlockAttributes(t.Title(0), {0}, changes));
       },
       "a cell command number names a line of the cell commands. The edit was refused: nothing was changed."},
      {"a title set past the 99 a disc holds",
       [&](auto& t) {
         while (t.dvd->GetVtsCount() < kMaxTitleSets) t.dvd->AddVtsCopy(t.Vts());
         CScopedChange change(t.dvd.get(), "add title set");
         t.dvd->AddVtsCopy(t.Vts());
       },
       "DVD would hold 100 title sets; a disc holds at most 99 title sets."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    dvdtest::ChangeRecorder recorder(*dvd);
    c.edit(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(recorder.Steps().size(), 1u);
    const std::string& refusal = recorder.changes.back().refusal;
    if (c.refusal)
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    else
      EXPECT_EQ(refusal, "");
  }
}

// Pasted cell commands replace the PGC's: its blocks that ran a line the pasted ones lack run none,
// which the warning names, alone or among every part; the disc so left opens again from its project.
// Appending a PGC and deleting a line of cell commands keep the same rule.
TEST_F(PgcOperationsTest, PastedCellCommandsLeaveNoBlockNamingALineTheyLack) {
  auto numbers = [](const CPgc& pgc) {
    std::vector<int> n;
    for (const CPgcBlock* block : pgc.GetBlocks().GetBlocks()) n.push_back(block->GetCommandNumber());
    return n;
  };
  auto opensAgain = [](CDvd& disc) {
    CMessageSink sink;
    CMemoryOutStream saved;
    if (!disc.Save(sink, saved, nullptr)) return false;
    CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
    CDvd loaded;
    return loaded.Load(sink, in, nullptr);
  };
  ASSERT_EQ(numbers(Title(0)), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(Title(1).GetCellCommands().GetCount(), 2u);
  for (std::uint16_t parts : {std::uint16_t(PASTE_CELL_COMMANDS), std::uint16_t(0x3FF)}) {
    SCOPED_TRACE(parts);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    CopyPgc(Title(1));
    CMessageSink notes;
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(PastePgcAttributes(Title(0), *GetCopiedPgc(GetCopiedPgcCount() - 1u), parts, &notes));
    ASSERT_EQ(recorder.Steps().size(), 1u);
    EXPECT_EQ(recorder.changes.back().refusal, "");
    EXPECT_EQ(numbers(Title(0)), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(Title(0).GetCellCommands().GetCount(), 2u);
    ASSERT_EQ(notes.GetMessages().GetCount(), 1u);
    EXPECT_EQ(*notes.GetMessages()[0]->text,
              "Paste PGC attributes >> " + Title(0).GetPath() + " holds 2 pasted cell commands; these blocks ran a "
              "cell command past them and now run none: block 3 (cell command 3), block 4 (cell command 4).");
    EXPECT_TRUE(opensAgain(*dvd));
  }

  // Second callers: the cell commands of an appended PGC follow the PGC's, and a deleted line names
  // none; neither is refused and both open again.
  SetUp();
  ASSERT_FALSE(HasFatalFailure());
  CopyPgc(Title(1));
  dvdtest::ChangeRecorder recorder(*dvd);
  ASSERT_TRUE(AppendCopiedPgc(Title(0), nullptr));
  EXPECT_EQ(recorder.changes.back().refusal, "");
  EXPECT_EQ(numbers(Title(0)), (std::vector<int>{1, 2, 3, 4, 0, 0, 5, 6}));
  {
    CScopedChange change(&Title(0), "delete command");
    Title(0).GetCellCommands().Delete(0);
  }
  EXPECT_EQ(recorder.changes.back().refusal, "");
  EXPECT_EQ(numbers(Title(0)), (std::vector<int>{0, 1, 2, 3, 0, 0, 4, 5}));
  EXPECT_TRUE(opensAgain(*dvd));
}

// Each part copies exactly its fields; the category byte (title, entry bit, menu type) stays.
TEST_F(PgcOperationsTest, PasteAttributesCopiesExactlyTheChosenParts) {
  // The source differs from the target in every field a part copies.
  CPgc& from = Title(0);
  from.SetParentalMask(0x00F0);
  from.SetAudioControl(5, {3, 1});
  from.SetSubpictureControl(7, {{1, 2, 3, 4}, 1});
  from.SetProhibitedOperations(0x00400001);
  from.Fields().clut[3][1] = 0x77;
  from.SetLink(2, 9);
  from.SetLink(3, 8);
  from.SetLink(4, 7);
  from.SetStillTime(5);
  from.SetPlaybackMode(0x81);
  struct Case {
    const char* name;
    std::uint16_t bit;
    std::function<bool(const CPgc&)> copied;
  };
  const Case cases[] = {
      {"pre", PASTE_PRE_COMMANDS,
       [&](const CPgc& p) { return p.GetPreCommands().GetCount() == from.GetPreCommands().GetCount(); }},
      {"post", PASTE_POST_COMMANDS,
       [&](const CPgc& p) { return p.GetPostCommands().GetCount() == from.GetPostCommands().GetCount(); }},
      {"cell", PASTE_CELL_COMMANDS,
       [&](const CPgc& p) { return p.GetCellCommands().GetCount() == from.GetCellCommands().GetCount(); }},
      {"audio", PASTE_AUDIO, [](const CPgc& p) { return p.Fields().audio[5].stream == 3; }},
      {"sub-picture", PASTE_SUBPICTURES, [](const CPgc& p) { return p.Fields().subpictures[7].streams[3] == 4; }},
      {"user operations", PASTE_USER_OPERATIONS,
       [](const CPgc& p) { return GetBigEndian32(p.Fields().userOperations) == 0x00400001u; }},
      {"colour table", PASTE_CLUT, [](const CPgc& p) { return p.Fields().clut[3][1] == 0x77; }},
      {"links", PASTE_LINKS,
       [](const CPgc& p) { return p.Fields().next == 9 && p.Fields().previous == 8 && p.Fields().goUp == 7; }},
      {"playback", PASTE_PLAYBACK,
       [](const CPgc& p) { return p.Fields().stillTime == 5 && p.Fields().playbackMode == 0x81; }},
      {"parental", PASTE_PARENTAL, [](const CPgc& p) { return p.Fields().parentalMask == 0x00F0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDvd work(*dvd);
    CPgc& target = *work.GetVts(0)->GetPgcs().GetPgc(1);
    const std::uint8_t category = target.Fields().category;
    ASSERT_NE(category, 0);
    target.ClearModified();
    dvdtest::ChangeRecorder recorder(work);
    ASSERT_TRUE(PastePgcAttributes(target, from, c.bit));
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{"Paste PGC attributes", &target, target.GetPath()}}));
    EXPECT_TRUE(c.copied(target));
    EXPECT_EQ(target.Fields().category, category);
    EXPECT_TRUE(target.IsModified());
    for (const Case& other : cases) {
      if (other.bit != c.bit) {
        EXPECT_FALSE(other.copied(target)) << other.name << " was copied too";
      }
    }
  }
}

}  // namespace
