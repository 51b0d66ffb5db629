// Every record the project load refuses is a disc no edit may leave: each row breaks one rule of the
// load inside an undo step and asks the end of the step why it is refused, then shows that the load
// and the save's read-back refuse the disc so broken.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/CommandGroup.h"
#include "DVD/ifo/AddressTables.h"
#include "DVD/node/ScopedChange.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/PgcList.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/edit/FreshDiscTest.h"

namespace {

class EditLimitsTest : public dvdtest::FreshDiscTest {
public:
  // Title set 1 plays two title PGCs of four cells each, every cell with a cell command of its own,
  // and has a root menu with buttons.
  void SetUp() override {
    ImportFresh("pal_menus");
    if (!dvd) return;
    ASSERT_EQ(Title(0).GetBlocks().GetCount(), 4u);
    ASSERT_GE(Title(0).GetCellCommands().GetCount(), 4u);
    ASSERT_NE(MenuButtons(), nullptr);
  }

  CVts& Vts() { return *dvd->GetVts(0); }
  CPgc& Title(std::uint32_t i) { return *Vts().GetPgcs().GetPgc(i); }
  CPgcBlock& Block(std::uint32_t b) { return *Title(0).GetBlock(b); }
  CAngleBlock& AngleBlock() { return *Block(0).GetAngleBlock(); }
  // The first button set of the title set's menus.
  CButtonSet* MenuButtons() {
    const CAngleBlockList& menus = Vts().GetMenuBlocks();
    for (std::uint32_t b = 0; b < menus.GetBlockCount(); ++b)
      for (CButtonSet* set : menus.GetBlock(b)->GetCell(0)->GetButtonSets())
        if (set->GetButtonCount() > 0) return set;
    return nullptr;
  }
  // A copy of the first block's cell under another cell id, as an angle of its own.
  CVobCell* AddAngleCopy() {
    auto* copy = new CVobCell(*AngleBlock().GetCell(0), nullptr);
    copy->SetCellId(200);
    EXPECT_EQ(AngleBlock().TryAddAngle(copy, nullptr), ADD_ANGLE_ADDED);
    return copy;
  }
};

TEST_F(EditLimitsTest, EveryRecordTheLoadRefusesIsAnEditRefused) {
  struct Case {
    const char* name;
    std::function<void(EditLimitsTest&)> prepare;  // before the step; may be empty
    std::function<void(EditLimitsTest&)> edit;     // inside the step
    const char* rule;                              // what the refusal says
  };
  const std::vector<Case> cases = {
      {"a disc of 100 title sets",
       [](auto& t) {
         while (t.dvd->GetVtsCount() < kMaxTitleSets) t.dvd->AddVtsCopy(t.Vts());
       },
       [](auto& t) { t.dvd->AddVtsCopy(t.Vts()); }, "DVD would hold 100 title sets; a disc holds at most 99 title sets."},
      {"a command group of 256 commands (the PGC as far past 128 as it was)",
       [](auto& t) {
         CPgc& pgc = t.Title(1);
         pgc.GetPreCommands().RemoveAll();
         pgc.GetPostCommands().RemoveAll();
         pgc.GetCellCommands().RemoveAll();
         for (CPgcBlock* block : pgc.GetBlocks().GetBlocks()) block->SetCommandNumber(0);
         for (int k = 0; k < 255; ++k) pgc.GetPreCommands().Add(CCommandBytes{});
         pgc.GetPostCommands().Add(CCommandBytes{});
       },
       [](auto& t) {
         t.Title(1).GetPreCommands().RemoveAll();
         for (int k = 0; k < 255; ++k) t.Title(1).GetPostCommands().Add(CCommandBytes{});
       },
       "would hold 256 commands; a command group holds at most 255 commands."},
      {"a block running a cell command past the group", nullptr,
       [](auto& t) { t.Block(0).SetCommandNumber(static_cast<std::uint8_t>(t.Title(0).GetCellCommands().GetCount() + 1)); },
       "a cell command number names a line of the cell commands."},
      {"a program starting past the blocks", nullptr, [](auto& t) { t.Title(0).GetProgramMap()[0] = 9; },
       "would start program 1 at block 10 of 4; a program starts at a block of the PGC."},
      {"a block playing no angle", nullptr, [](auto& t) { t.Block(1).GetAngles().RemoveAll(); },
       "would play 0 angles; a block plays at least one angle and at most 9."},
      {"a block playing an angle its angle block lacks", nullptr, [](auto& t) { t.Block(1).GetAngles()[0] = 4; },
       "would play angle 5 of 1; every angle a block plays is one its angle block holds."},
      {"two angles of one block with one (VOB id, cell id)", [](auto& t) { t.AddAngleCopy(); },
       [](auto& t) { t.AngleBlock().GetCell(1)->SetCellId(t.AngleBlock().GetCell(0)->GetCellId()); },
       "twice; two angles of one block never share (VOB id, cell id)."},
      {"a cell past the end of its VOB files", nullptr,
       [](auto& t) {
         CVobData* data = t.AngleBlock().GetCell(0)->GetVobData();
         CCellAddress address;
         address.m_vobId = t.AngleBlock().GetCell(0)->GetVobId();
         address.m_cellId = 201;
         address.m_firstSector = static_cast<std::uint32_t>(data->GetSectorCount());
         address.m_lastSector = address.m_firstSector + 1;
         CVobuAddressList vobus;
         vobus.Add(address.m_firstSector);
         EXPECT_EQ(t.AngleBlock().TryAddAngle(new CVobCell(data, address, vobus, nullptr), nullptr), ADD_ANGLE_ADDED);
       },
       "the pieces of a cell lie inside its files one after the other, and its VOBUs ascend inside them."},
      {"button sets leaving the first VOBU out", nullptr, [](auto& t) { t.MenuButtons()->SetFirstVobu(1); },
       "the button sets of a cell cover its VOBUs one after the other."},
      {"a button set of 37 buttons", nullptr,
       [](auto& t) {
         CButtonSet* set = t.MenuButtons();
         while (set->GetButtonCount() < 37) set->AddButton(new CMenuButton(set));
       },
       "would hold 37 buttons; the highlight table of a button set holds at most 36 buttons."},
      {"a link past the buttons a menu numbers", nullptr, [](auto& t) { t.MenuButtons()->GetButton(0)->SetLink(0, 0, 70); },
       "would link to a button past the 63 a menu numbers; a link names one of them, or none."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    if (c.prepare) c.prepare(*this);
    ASSERT_FALSE(HasFatalFailure());
    {
      dvdtest::ChangeRecorder recorder(*dvd);
      {
        CScopedChange change(dvd.get(), "break a rule");
        c.edit(*this);
      }
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_EQ(recorder.Steps().size(), 1u);
      const std::string& refusal = recorder.changes.back().refusal;
      EXPECT_NE(refusal.find(c.rule), std::string::npos) << refusal;
      EXPECT_NE(refusal.find("The edit was refused: nothing was changed."), std::string::npos) << refusal;
    }
    // The load refuses the disc so broken (when its save writes it at all), and so does the save's
    // read-back, which keeps less of what it reads.
    CMessageSink sink;
    CMemoryOutStream saved;
    if (dvd->Save(sink, saved, nullptr)) {
      CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
      CDvd loaded;
      EXPECT_FALSE(loaded.Load(sink, in, nullptr));
      CMemoryInStream again(saved.GetBytes().data(), saved.GetBytes().size());
      EXPECT_FALSE(dvd->ReadsBack(sink, again, nullptr));
    }
  }
}

// The same step that keeps every rule, or leaves a part as far past one as the disc was read with,
// stands.
TEST_F(EditLimitsTest, AnEditThatKeepsTheRulesStands) {
  ASSERT_FALSE(HasFatalFailure());
  if (!dvd) return;
  CVobCell* copy = AddAngleCopy();
  Block(0).SetCommandNumber(0);
  dvdtest::ChangeRecorder recorder(*dvd);
  {
    CScopedChange change(dvd.get(), "keep the rules");
    Block(1).SetCommandNumber(static_cast<std::uint8_t>(Title(0).GetCellCommands().GetCount()));
    Title(0).GetProgramMap()[0] = 0;
    copy->SetCellId(202);
    MenuButtons()->GetButton(0)->SetLink(0, 0, -1);
  }
  ASSERT_EQ(recorder.Steps().size(), 1u);
  EXPECT_EQ(recorder.changes.back().refusal, "");
  CMessageSink sink;
  CMemoryOutStream saved;
  ASSERT_TRUE(dvd->Save(sink, saved, nullptr));
  CMemoryInStream in(saved.GetBytes().data(), saved.GetBytes().size());
  EXPECT_TRUE(dvd->ReadsBack(sink, in, nullptr));
}

}  // namespace
