// The menu button edits the views offer: each is one undo step with the name the history shows, on
// the button or its set; a refused edit makes no step and changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/edit/ButtonOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/ButtonSet.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/button.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/ChangeRecorder.h"
#include "tests/DVD/edit/FreshDiscTest.h"
#include "tests/support/TestDiscs.h"

namespace {

using Step = dvdtest::ChangeRecorder::Step;

class ButtonOperationsTest : public dvdtest::FreshDiscTest {
public:
  // A fresh import of the disc: the title set's root menu has one button set of three buttons.
  void SetUp() override {
    ImportFresh("pal_menus");
    if (!dvd) return;
    CAngleBlockList& menus = dvd->GetVts(0)->GetMenuBlocks();
    ASSERT_GT(menus.GetBlockCount(), 0u);
    CVobCell& cell = *menus.GetBlock(0)->GetCell(0);
    ASSERT_GT(cell.GetButtonSets().GetCount(), 0u);
    set = cell.GetButtonSets()[0];
    ASSERT_GE(set->GetButtonCount(), 3u);
  }

  CMenuButton& Button(std::uint32_t i) { return *set->GetButton(i); }
  static CCommandBytes Command(std::uint8_t last) { return CCommandBytes(0x30, 0x02, 0, 0, 0, last, 0, 0); }

  // Adds a copy of the first button: true when it was added, or refused without the reason given.
  static bool AddOrTell(ButtonOperationsTest& t, const std::string& reason) {
    EXPECT_FALSE(t.set->CanAddButton());
    CMessageSink sink;
    if (AddMenuButton(*t.set, t.Button(0), &sink) >= 0) return true;
    const bool told = sink.GetMessages().GetCount() == 1 && sink.GetMessages()[0]->text->rfind(reason, 0) == 0;
    EXPECT_TRUE(told) << (sink.GetMessages().GetCount() > 0 ? *sink.GetMessages()[0]->text : "(nothing said)");
    return !told;
  }

  CButtonSet* set = nullptr;
  // What a case keeps from before its edit.
  CMenuButton* kept = nullptr;
  std::uint32_t count = 0;
};

TEST_F(ButtonOperationsTest, EachEditIsOneNamedStepOnTheButtonOrItsSet) {
  struct Case {
    const char* name;
    std::function<bool(ButtonOperationsTest&)> edit;
    bool onButton;  // the step is on button 1, else on the set
    std::function<bool(ButtonOperationsTest&)> done;
  };
  const std::vector<Case> cases = {
      {"add button",
       [](auto& t) {
         t.count = t.set->GetButtonCount();
         return AddMenuButton(*t.set, t.Button(0)) == static_cast<int>(t.count);
       },
       false, [](auto& t) { return t.set->GetButtonCount() == t.count + 1 && t.set->IsModified(); }},
      {"edit button",
       [](auto& t) {
         CMenuButton edited(t.Button(1), nullptr);
         edited.SetX1(edited.GetGroupCount(), 4);
         return EditMenuButton(t.Button(1), edited);
       },
       true, [](auto& t) { return t.Button(1).GetGroup(0).x1 == 4 && t.set->IsModified(); }},
      {"edit command", [](auto& t) { return EditButtonCommand(t.Button(1), -1, Command(7)); }, true,
       [](auto& t) { return t.Button(1).GetGroup(0).command == Command(7) && t.set->IsModified(); }},
      {"change button command", [](auto& t) { return PasteButtonCommand(t.Button(1), Command(9)); }, true,
       [](auto& t) { return t.Button(1).GetGroup(0).command == Command(9); }},
      {"delete button",
       [](auto& t) {
         t.count = t.set->GetButtonCount();
         return DeleteMenuButton(*t.set, 1);
       },
       false, [](auto& t) { return t.set->GetButtonCount() == t.count - 1; }},
      {"hide button",
       [](auto& t) {
         t.count = t.set->GetButtonCount();
         return HideMenuButton(*t.set, 1);
       },
       false, [](auto& t) { return t.set->GetButtonCount() == t.count; }},
      {"move button down",
       [](auto& t) {
         t.kept = &t.Button(0);
         return MoveMenuButton(*t.set, 0, +1);
       },
       false, [](auto& t) { return &t.Button(1) == t.kept; }},
      {"Edit menu color table",
       [](auto& t) {
         std::uint8_t table[CButtonSet::kColorTableSize] = {};
         table[5] = 0x5A;
         return EditMenuColorTable(*t.set, table);
       },
       false, [](auto& t) { return t.set->GetColorTable()[5] == 0x5A; }},
      {"edit button set attributes", [](auto& t) { return EditButtonSetAttributes(*t.set, {0, 10, 1, 2, 5}); },
       false,
       [](auto& t) {
         return t.set->GetHighlightEnd() == 10 && t.set->GetForcedSelect() == 1 && t.set->GetForcedAction() == 2 &&
                t.set->GetSelectEnd() == 5;
       }},
      {"import buttons",
       [](auto& t) {
         COwningArray<CMenuButton> buttons;
         buttons.Add(new CMenuButton(t.Button(0), nullptr));
         CMessageSink sink;
         return ImportMenuButtons(*t.set, buttons, sink);
       },
       false, [](auto& t) { return t.set->GetButtonCount() == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    set->ClearModified();
    CDvdNode* node = c.onButton ? static_cast<CDvdNode*>(&Button(1)) : set;
    dvdtest::ChangeRecorder recorder(*dvd);
    ASSERT_TRUE(c.edit(*this));
    EXPECT_EQ(recorder.Steps(), (std::vector<Step>{{c.name, node, node->GetPath()}}));
    EXPECT_TRUE(c.done(*this));
  }
}

TEST_F(ButtonOperationsTest, RefusedEditsMakeNoStepAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<bool(ButtonOperationsTest&)> edit;
    std::function<void(ButtonOperationsTest&)> prepare = nullptr;  // the set before the edit
  };
  // The set filled with copies of its first button, given that many display groups, up to its limit.
  auto fill = [](int groups) {
    return [groups](ButtonOperationsTest& t) {
      t.Button(0).SetGroupCount(groups);
      while (t.set->GetButtonCount() < static_cast<std::uint32_t>(CHighlightInfo::kMaxButtons / groups))
        t.set->AddButton(new CMenuButton(t.Button(0), t.set));
    };
  };
  const std::vector<Case> cases = {
      // The full set's limit is told; a view greys "Add button" by the same answer.
      {"an add to a set of 36 buttons",
       [](auto& t) { return AddOrTell(t, "A button set holds at most 36 buttons; "); }, fill(1)},
      {"an add to a set of 18 buttons in 2 display groups",
       [](auto& t) { return AddOrTell(t, "A button set of 2 display groups holds at most 18 buttons; "); }, fill(2)},
      {"a move above the first", [](auto& t) { return MoveMenuButton(*t.set, 0, -1); }},
      {"a move below the last",
       [](auto& t) { return MoveMenuButton(*t.set, static_cast<int>(t.set->GetButtonCount()) - 1, +1); }},
      {"a button outside the set", [](auto& t) { return DeleteMenuButton(*t.set, 99) || HideMenuButton(*t.set, -1); }},
      {"an import of more buttons than a menu holds",
       [](auto& t) {
         COwningArray<CMenuButton> buttons;
         for (int i = 0; i < 37; ++i) buttons.Add(new CMenuButton(t.Button(0), nullptr));
         CMessageSink sink;
         return ImportMenuButtons(*t.set, buttons, sink);
       }},
      {"a disc in a debug run",
       [](auto& t) {
         t.dvd->SetEditable(false);
         return AddMenuButton(*t.set, t.Button(0)) >= 0 || EditButtonCommand(t.Button(0), -1, Command(1)) ||
                DeleteMenuButton(*t.set, 0) || MoveMenuButton(*t.set, 0, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    if (c.prepare) c.prepare(*this);
    const std::uint32_t buttons = set->GetButtonCount();
    CMenuButton* first = &Button(0);
    const CCommandBytes command = first->GetGroup(0).command;
    dvdtest::ChangeRecorder recorder(*dvd);
    EXPECT_FALSE(c.edit(*this));
    EXPECT_TRUE(recorder.changes.empty());
    EXPECT_EQ(set->GetButtonCount(), buttons);
    EXPECT_EQ(&Button(0), first);
    EXPECT_EQ(Button(0).GetGroup(0).command, command);
  }
}

// An edit no count foresaw that leaves the set past its display groups' share (20 buttons, its first
// given a second group: 18 fit) ends with the reason in its end notice; the project takes it back.
TEST_F(ButtonOperationsTest, AnEditPastTheGroupsShareSaysWhyAtItsEnd) {
  while (set->GetButtonCount() < 20) set->AddButton(new CMenuButton(Button(0), set));
  CMenuButton edited(Button(0), nullptr);
  edited.SetGroupCount(2);
  dvdtest::ChangeRecorder recorder(*dvd);
  ASSERT_TRUE(EditMenuButton(Button(0), edited));
  ASSERT_EQ(recorder.Steps().size(), 1u);
  EXPECT_EQ(recorder.changes.back().refusal,
            set->GetPath() + " would hold 20 buttons; a button set of 2 display groups holds at most 18 buttons. The "
                             "edit was refused: nothing was changed.");
}

}  // namespace
