// The title and chapter edits the views offer: each is one undo step with the name the history
// shows, on the node whose state the step keeps; a limit keeps what fitted and warns; a refused edit
// makes no step and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/edit/TitleOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/Vmg.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/DVD/edit/FreshDiscTest.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace {

using Step = dvdtest::ChangeRecorder::Step;

CDynArray<std::uint16_t> Numbers(std::initializer_list<std::uint16_t> numbers) {
  CDynArray<std::uint16_t> array;
  for (std::uint16_t n : numbers) array.Add(n);
  return array;
}

class TitleOperationsTest : public dvdtest::FreshDiscTest {
public:
  // A fresh import of the disc: title set 1 has two titles; the VMG's table names three titles.
  void SetUp() override {
    ImportFresh("pal_menus");
    if (!dvd) return;
    ASSERT_EQ(Titles().GetCount(), 2u);
    ASSERT_GE(Table().GetCount(), 2u);
  }

  CTitleList& Titles() { return dvd->GetVts(0)->GetTitles(); }
  CTitle& Title(std::uint32_t t) { return *Titles().GetTitle(t); }
  CVmgTitles& Table() { return dvd->GetVmg().GetVmgTitles(); }

  std::uint32_t count = 0;  // kept by a case before its edit
  CMessageSink warnings;
};

TEST_F(TitleOperationsTest, EachEditIsOneNamedStepOnItsNode) {
  struct Case {
    const char* name;
    std::function<bool(TitleOperationsTest&)> edit;
    std::function<CDvdNode*(TitleOperationsTest&)> node;
    std::function<std::string(TitleOperationsTest&)> place;
    std::function<bool(TitleOperationsTest&)> done;
  };
  auto table = [](TitleOperationsTest& t) -> CDvdNode* { return &t.Table(); };
  auto first = [](TitleOperationsTest& t) -> CDvdNode* { return &t.Title(0); };
  auto at = [](TitleOperationsTest& t) { return std::string(); };  // the node's own path
  const std::vector<Case> cases = {
      {"add VMG title",
       [](auto& t) {
         t.count = t.Table().GetCount();
         return AddVmgTitles(t.Table(), 1, Numbers({2, 1}), &t.warnings) == static_cast<int>(t.count) + 1;
       },
       table, at,
       [](auto& t) { return t.Table().GetCount() == t.count + 2 && t.Table().GetEntry(t.count).title == 2; }},
      {"edit VMG title", [](auto& t) { return EditVmgTitle(t.Table(), 0, 1, 2); }, table, at,
       [](auto& t) { return t.Table().GetEntry(0).titleSet == 1 && t.Table().GetEntry(0).title == 2; }},
      {"delete VMG title(s)",
       [](auto& t) {
         t.count = t.Table().GetCount();
         return DeleteVmgTitles(t.Table(), {0, 1}) == 0;
       },
       table, at, [](auto& t) { return t.Table().GetCount() == t.count - 2; }},
      {"add title", [](auto& t) { return AddVtsTitle(t.Titles(), 1, Numbers({1, 2})) == 2; },
       [](auto& t) -> CDvdNode* { return &t.Titles(); }, at,
       [](auto& t) { return t.Titles().GetCount() == 3 && t.Title(2).GetChapterCount() == 2; }},
      {"add chapter",
       [](auto& t) {
         t.count = t.Title(0).GetChapterCount();
         return AddChapters(t.Title(0), 1, Numbers({1, 1}), &t.warnings) == static_cast<int>(t.count) + 1;
       },
       first, at, [](auto& t) { return t.Title(0).GetChapterCount() == t.count + 2; }},
      {"insert chapter",
       [](auto& t) {
         t.count = t.Title(0).GetChapterCount();
         return InsertChapters(t.Title(0), 0, 1, Numbers({1}), &t.warnings) == 0;
       },
       first, at, [](auto& t) { return t.Title(0).GetChapterCount() == t.count + 1; }},
      {"edit chapter", [](auto& t) { return EditChapter(t.Title(0), 0, CChapter{1, 2}); }, first, at,
       [](auto& t) { return t.Title(0).GetChapter(0) == CChapter{1, 2}; }},
      // The disc's step: the VMG table and the jumps to later titles change with the title list.
      {"delete VTS title", [](auto& t) { return DeleteVtsTitle(t.Titles(), 0, false, nullptr); },
       [](auto& t) -> CDvdNode* { return t.dvd.get(); }, [](auto& t) { return t.Title(0).GetPath(); },
       [](auto& t) { return t.Titles().GetCount() == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    CDvdNode* node = c.node(*this);
    std::string place = c.place(*this);
    if (place.empty()) place = node->GetPath();
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(c.edit(*this));
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{c.name, node, place}}));
    EXPECT_TRUE(c.done(*this));
    EXPECT_FALSE(warnings.m_warning);
  }
}

// At the limit an edit keeps what fitted, in one step, and says what was left out.
TEST_F(TitleOperationsTest, LimitsKeepWhatFittedAndWarn) {
  while (Table().GetCount() < kMaxTitles - 1) Table().AddEntry(CVmgTitleEntry{1, 1});
  dvdtest::ChangeRecorder recorder(*dvd);
  EXPECT_EQ(AddVmgTitles(Table(), 1, Numbers({1, 2, 1}), &warnings), static_cast<int>(kMaxTitles) - 1);
  EXPECT_EQ(Table().GetCount(), kMaxTitles);
  EXPECT_TRUE(warnings.HasMessage(LOG_WARNING, "Only 99 VMG titles are allowed. Some selected titles were not added."));
  EXPECT_EQ(recorder.Steps().size(), 1u);
  // A full table takes nothing: no step.
  recorder.changes.clear();
  EXPECT_EQ(AddVmgTitles(Table(), 1, Numbers({1}), &warnings), -1);
  EXPECT_TRUE(recorder.changes.empty());
}

TEST_F(TitleOperationsTest, RefusedEditsMakeNoStepAndChangeNothing) {
  while (Title(1).GetChapterCount() > 1) Title(1).DeleteChapter(0);
  const std::uint32_t chapters = Title(0).GetChapterCount();
  dvdtest::ChangeRecorder recorder(*dvd);
  EXPECT_FALSE(DeleteChapter(Title(1), 0)) << "a title keeps its only chapter";
  EXPECT_FALSE(EditChapter(Title(0), chapters, CChapter{1, 1}));
  EXPECT_EQ(InsertChapters(Title(0), chapters, 1, Numbers({1}), nullptr), -1);
  EXPECT_EQ(AddChapters(Title(0), 1, CDynArray<std::uint16_t>(), nullptr), -1);
  EXPECT_EQ(DeleteVmgTitles(Table(), {}), -1);
  dvd->SetEditable(false);
  EXPECT_EQ(AddVtsTitle(Titles(), 1, Numbers({1})), -1);
  EXPECT_FALSE(DeleteVtsTitle(Titles(), 0, true, nullptr));
  EXPECT_FALSE(EditVmgTitle(Table(), 0, 1, 1));
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_EQ(Titles().GetCount(), 2u);
  EXPECT_EQ(Title(0).GetChapterCount(), chapters);
}

// A deleted title takes the VMG titles that played it along (a VMG title naming no title is one
// players cannot play and the export refuses), with a note for each: the later VMG titles and the
// jumps to them move up, a jump to the deleted one names no title, and the export plays in
// libdvdread with one title fewer.
TEST_F(TitleOperationsTest, DeletingATitleDeletesItsVmgTitles) {
  for (const bool withPgcs : {false, true}) {
    SCOPED_TRACE(withPgcs ? "with PGCs" : "alone");
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    warnings.Reset();
    // pal_menus: VMG titles 1 and 2 play titles 1 and 2 of VTS 1, VMG title 3 title 1 of VTS 2.
    ASSERT_EQ(Table().GetCount(), 3u);
    ASSERT_EQ(Table().GetEntry(0), (CVmgTitleEntry{0, 0}));
    CCommandGroup& jumps = dvd->GetVmg().GetFirstPlayPgc()->GetPreCommands();
    jumps.Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 1));
    jumps.Add(cmdtest::Jump(INSTR_JUMP_VMG_TITLE, 3));
    const std::uint32_t added = jumps.GetCount() - 2;

    ASSERT_TRUE(DeleteVtsTitle(Titles(), 0, withPgcs, &warnings));
    EXPECT_EQ(Table().GetCount(), 2u);
    EXPECT_EQ(Table().GetEntry(0), (CVmgTitleEntry{0, 0})) << "the former title 2 of VTS 1";
    EXPECT_EQ(Table().GetEntry(1), (CVmgTitleEntry{1, 0}));
    EXPECT_EQ(cmdtest::Param1(jumps.GetCommand(added)), 0u);
    EXPECT_EQ(cmdtest::Param1(jumps.GetCommand(added + 1)), 2u);
    EXPECT_TRUE(warnings.HasMessage(LOG_INFO, "VMG title 1 played title 1 of VTS 1 and was deleted with it; commands "
                                              "that jumped to it name no title now."));
    EXPECT_FALSE(warnings.m_warning);

    testsupport::TempDir temp;
    const auto out = temp / "VIDEO_TS";
    std::filesystem::create_directories(out);
    CMessageSink sink;
    ASSERT_TRUE(dvd->ExportFolder(sink, out.string(), false, nullptr, true));
    EXPECT_FALSE(sink.m_error);
    const testsupport::DvdReadDisc reader(temp.Path());
    const testsupport::IfoHandle vmg = reader.Open(0);
    ASSERT_TRUE(vmg);
    ASSERT_EQ(vmg->tt_srpt->nr_of_srpts, 2);
    EXPECT_EQ(vmg->tt_srpt->title[0].title_set_nr, 1);
    EXPECT_EQ(vmg->tt_srpt->title[0].vts_ttn, 1);
    EXPECT_EQ(vmg->tt_srpt->title[1].title_set_nr, 2);
    const testsupport::IfoHandle vts = reader.Open(1);
    ASSERT_TRUE(vts);
    EXPECT_EQ(vts->vts_ptt_srpt->nr_of_srpts, 1);
  }
}

}  // namespace
