// The panels of the command editor, each alone on a command part: what the user sets in the controls
// is what the part holds.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DVD/commands/NavCommandText.h"
#include "DVD/ifo/DVDTypes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/editors/CmdInstructionPanel.h"
#include "DvdGui/editors/CmdOperationPanel.h"
#include "DvdGui/editors/CmdSystemSetPanel.h"
#include "DvdGui/editors/CmdValueEdit.h"
#include "DvdGui/editors/GprmSetPanel.h"
#include "DvdGui/editors/NavTimerPanel.h"
#include "DvdGui/editors/SetStnPanel.h"
#include "DvdGui/editors/SprmSetPanel.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"

using namespace cmdedittest;

namespace {

// Counts the callbacks and remembers their senders.
class Recorder : public CCmdPanelCallback {
public:
  // The sender is kept as a bare pointer and is only compared with a panel's address, so the
  // recorder owns nothing.
  std::int64_t Invoke(CCmdEditorPanel* sender) override {
    senders.push_back(sender);
    return 0;
  }
  std::vector<CCmdEditorPanel*> senders;
};

// The action with the command id anywhere in the menu.
QAction* FindAction(QMenu* menu, int id) {
  // Depth-first search in menu order. An entry that opens a submenu is not returned even when its
  // id matches; the search goes on inside it. Null means that no entry at any depth has the id.
  for (QAction* action : menu->actions()) {
    if (GetMenuCommandId(action) == id && !action->menu()) return action;
    if (action->menu())
      if (QAction* found = FindAction(action->menu(), id)) return found;
  }
  return nullptr;
}

// Each case gets its own command, recorder and panel, so nothing carries over. The lambda works
// the controls, and the four fields of the compare part are then read straight from the command.
TEST(CmdOperationPanelTest, ControlSettingsGoToTheOperationFields) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::function<void(QWidget*)> settings;
    std::uint8_t left, op, immediate;
    std::uint16_t right;
  };
  using P = CCmdOperationPanel;
  const Case cases[] = {
      {"left, operator and a typed value", NAV_KIND_LINK,
       [](QWidget* w) {
         Control<QCheckBox>(w, P::kCheckId)->click();
         Choose(Control<QComboBox>(w, P::kLeftId), 3);
         Choose(Control<QComboBox>(w, P::kOperatorId), 4);
         // Entry -1 stands for a typed value instead of a register. It sets m_immediate to 1, and
         // m_right then comes from the line edit.
         Choose(Control<QComboBox>(w, P::kRightId), -1);
         Type(Control<QLineEdit>(w, P::kValueId), "1234");
       },
       3, 4, 1, 1234},
      {"a system register on the right", NAV_KIND_SPECIAL,
       [](QWidget* w) {
         Control<QCheckBox>(w, P::kCheckId)->click();
         Choose(Control<QComboBox>(w, P::kOperatorId), 2);
         // The data of a register entry is what gets stored: 0x88 goes into m_right unchanged, and
         // m_immediate stays 0.
         Choose(Control<QComboBox>(w, P::kRightId), 0x88);
       },
       0, 2, 0, 0x88},
      {"a negative value is stored in 16 bits", NAV_KIND_SPECIAL,
       [](QWidget* w) {
         Control<QCheckBox>(w, P::kCheckId)->click();
         Choose(Control<QComboBox>(w, P::kRightId), -1);
         // -1 becomes 0xFFFF in the 16-bit field. No operator is chosen in this case, so the
         // expected 1 is the operator that checking the box brings by itself.
         Type(Control<QLineEdit>(w, P::kValueId), "-1");
       },
       0, 1, 1, 0xFFFF},
      {"unchecking clears the operator", NAV_KIND_SPECIAL,
       [](QWidget* w) {
         Control<QCheckBox>(w, P::kCheckId)->click();
         Choose(Control<QComboBox>(w, P::kOperatorId), 5);
         // The second click unchecks the box, which writes operator 0 over the 5 chosen before.
         Control<QCheckBox>(w, P::kCheckId)->click();
       },
       0, 0, 0, 0},
      {"checking again takes the operator shown", NAV_KIND_SPECIAL,
       [](QWidget* w) {
         Control<QCheckBox>(w, P::kCheckId)->click();
         Choose(Control<QComboBox>(w, P::kOperatorId), 6);
         Control<QCheckBox>(w, P::kCheckId)->click();
         // The clicks go on, off, on. The operator box keeps showing 6 while the part holds 0, and
         // the last click copies that 6 back into the part.
         Control<QCheckBox>(w, P::kCheckId)->click();
       },
       0, 6, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The panel is given pointers into the command and to the recorder, so both are declared
    // before it and destroyed after it.
    CNavCommand command(DOMAIN_TT);
    command.SetKind(c.kind);
    Recorder recorder;
    CCmdOperationPanel panel("Condition", &command.Compare(), 0, &recorder, nullptr);
    panel.Fill();
    // A new command has no compare operator, so the panel starts unchecked. The cases rely on
    // this: their first click on the check box means "on".
    EXPECT_FALSE(panel.IsOperationChecked());
    c.settings(&panel);
    EXPECT_EQ(command.Compare().m_left, c.left);
    EXPECT_EQ(command.Compare().m_operator, c.op);
    EXPECT_EQ(command.Compare().m_immediate, c.immediate);
    EXPECT_EQ(command.Compare().m_right, c.right);
    EXPECT_FALSE(recorder.senders.empty());
    // How many callbacks one setting causes is left open; there must be at least one, and each
    // must name this panel.
    for (CCmdEditorPanel* sender : recorder.senders) EXPECT_EQ(sender, &panel);
  }
}

TEST(CmdOperationPanelTest, APartWithoutImmediateOffersNoValue) {
  CNavCommand command(DOMAIN_TT);
  command.SetKind(NAV_KIND_JUMP);  // compares a register with a register
  CCmdOperationPanel panel("Condition", &command.Compare(), 0, nullptr, nullptr);
  panel.Fill();
  using P = CCmdOperationPanel;
  std::vector<int> entries = Entries(Control<QComboBox>(&panel, P::kRightId));
  // -1 is the entry for a typed value, so a part that cannot hold an immediate must not list it.
  // What remains is 16 general and 23 system registers, 39 entries.
  EXPECT_EQ(std::count(entries.begin(), entries.end(), -1), 0);
  EXPECT_EQ(entries.size(), 16u + 23u);
  // The panel is never shown, so isVisible() would be false for every control and prove nothing.
  // isVisibleTo() tells whether the control would appear if the panel did.
  EXPECT_FALSE(Control<QLineEdit>(&panel, P::kValueId)->isVisibleTo(&panel));
  EXPECT_FALSE(Control<QWidget>(&panel, P::kValueMenuId)->isVisibleTo(&panel));
  // The left operand of this compare lies in a byte: system registers may stand there too.
  EXPECT_EQ(Control<QComboBox>(&panel, P::kLeftId)->count(), 16 + 23);
  // Where the command keeps it in 4 bits, only general registers are offered.
  command.SetKind(NAV_KIND_SET_COMPARE_LINK);
  // The kind was changed in the command, behind the panel's back, so the panel has to be filled
  // again before its left list shrinks from 39 to 16 entries.
  panel.Fill();
  EXPECT_EQ(Control<QComboBox>(&panel, P::kLeftId)->count(), 16);
}

TEST(CmdOperationPanelTest, TheValueMenuPutsLanguageCodesAndButtonNumbers) {
  CNavCommand command(DOMAIN_TT);
  command.SetKind(NAV_KIND_SET);
  CCmdOperationPanel panel("Set", &command.SetOp(), 0x0005, nullptr, nullptr);
  panel.Fill();
  // Bit 2 is set in the 0x0005 given to the constructor, and the entry of register 2 carries a
  // star after its name.
  EXPECT_EQ(Control<QComboBox>(&panel, CCmdOperationPanel::kLeftId)->itemText(2).toStdString(), RegisterName(2) + "*");
  // The caller owns the menu. The actions found in it below are valid only as long as it lives.
  std::unique_ptr<QMenu> menu = panel.CreateValueMenu();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text().toStdString(), "Language Code");
  EXPECT_EQ(menu->actions()[1]->text().toStdString(), "Button");
  auto* value = Control<QLineEdit>(&panel, CCmdOperationPanel::kValueId);

  // Language ids follow kLanguageMenuUndefined in table order, so the language at index 0 has the
  // id one above it.
  const int english = kLanguageMenuUndefined + 1 + FindLanguage("en");
  QAction* en = FindAction(menu.get(), english);
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(en->text().toStdString(), "English");
  // The id is handed to the panel directly, because running the menu would wait for a user. The
  // panel also has no callback here and must cope with that.
  panel.OnValueMenuCommand(english);
  // The two letters are packed with the first in the high byte: 'e' is 101 and 'n' is 110, which
  // gives 25966, the number shown in the field.
  EXPECT_EQ(command.SetOp().m_right, 101 * 256 + 110);
  EXPECT_EQ(value->text().toStdString(), "25966");

  QAction* button3 = FindAction(menu.get(), kButtonMenuFirst + 2);
  ASSERT_NE(button3, nullptr);
  EXPECT_EQ(button3->text().toStdString(), "Button 3");
  // Button ids count from 0 while buttons count from 1, so offset 2 is button 3. Its number is
  // stored times 1024: 3 * 1024 = 3072.
  panel.OnValueMenuCommand(kButtonMenuFirst + 2);
  EXPECT_EQ(command.SetOp().m_right, 3072);
  EXPECT_EQ(value->text().toStdString(), "3072");
}

TEST(CmdInstructionPanelTest, ChoosingCheckingAndArguments) {
  CNavCommand command(DOMAIN_TT);
  command.SetKind(NAV_KIND_LINK);
  command.Instruction().SetIndex(INSTR_LINK_CHAPTER);
  command.Instruction().SetParam1(7);
  Recorder recorder;
  CCmdInstructionPanel panel(&command.Instruction(), &recorder, nullptr);
  panel.FillInstructions();
  using P = CCmdInstructionPanel;
  EXPECT_TRUE(panel.IsEnabled());
  EXPECT_EQ(Control<QLineEdit>(&panel, P::kFirstArgumentId)->text().toStdString(), "7");
  EXPECT_EQ(Control<QLabel>(&panel, P::kFirstLabelId)->text().toStdString(), "chapter #");
  // The argument fields have consecutive ids. The chapter link uses two of the three, and the
  // unused one is hidden.
  EXPECT_TRUE(Control<QLineEdit>(&panel, P::kFirstArgumentId + 1)->isVisibleTo(&panel));
  EXPECT_FALSE(Control<QLineEdit>(&panel, P::kFirstArgumentId + 2)->isVisibleTo(&panel));
  EXPECT_TRUE(Control<QLineEdit>(&panel, P::kFirstArgumentId)->toolTip().contains("width=\"300\""));

  // Asserted because the checks that follow would otherwise be about the chapter link still
  // selected.
  ASSERT_TRUE(Choose(Control<QComboBox>(&panel, P::kInstructionId), INSTR_LINK_PGC));
  Type(Control<QLineEdit>(&panel, P::kFirstArgumentId), "300");
  EXPECT_EQ(command.Instruction().GetIndex(), INSTR_LINK_PGC);
  // 300 does not fit in a byte (it would come back as 44), so this also shows that the argument is
  // not cut to 8 bits.
  EXPECT_EQ(command.Instruction().Param1(), 300);
  EXPECT_FALSE(Control<QLineEdit>(&panel, P::kFirstArgumentId + 1)->isVisibleTo(&panel));

  Control<QCheckBox>(&panel, P::kCheckId)->click();
  EXPECT_EQ(command.Instruction().GetIndex(), INSTR_NONE);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Control<QLineEdit>(&panel, P::kFirstArgumentId + i)->isVisibleTo(&panel));
  // The box still remembers the PGC link while the part holds INSTR_NONE, so checking again
  // restores it.
  Control<QCheckBox>(&panel, P::kCheckId)->click();
  EXPECT_EQ(command.Instruction().GetIndex(), INSTR_LINK_PGC);
  // Four user actions are the minimum: the choice, the typing and two clicks. Further callbacks
  // are allowed.
  EXPECT_GE(recorder.senders.size(), 4u);
}

TEST(CmdInstructionPanelTest, AnInstructionTheDomainRefusesBecomesNone) {
  CNavCommand command(DOMAIN_TT);
  command.SetKind(NAV_KIND_JUMP);
  command.Instruction().SetIndex(INSTR_JUMP_VMG_TITLE);  // offered in the VMG only
  CCmdInstructionPanel panel(&command.Instruction(), nullptr, nullptr);
  // Filling does more than display: it writes INSTR_NONE into the command when the domain does not
  // offer the instruction.
  panel.FillInstructions();
  EXPECT_EQ(command.Instruction().GetIndex(), INSTR_NONE);
  EXPECT_FALSE(panel.IsEnabled());
}

TEST(CmdSystemSetPanelTest, SubPanelSettingsGoToTheSystemSetFields) {
  struct Case {
    const char* name;
    std::uint32_t domain;
    std::uint8_t kind;
    std::function<void(CCmdEditorPanel*)> settings;
    std::uint8_t immediate;
    std::uint16_t a, b, c;
  };
  const Case cases[] = {
      {"streams direct", DOMAIN_TT, SYSSET_STREAMS,
       [](CCmdEditorPanel* w) {
         Control<QRadioButton>(w, CSetStnPanel::kDirectId)->click();
         // A checked stream is stored as 0x80 plus its number and an unchecked one as 0. Audio 3
         // gives 0x83, subpicture 69 gives 0xC5, and the untouched angle stays 0.
         Control<QCheckBox>(w, CSetStnPanel::kAudioCheckId)->click();
         Choose(Control<QComboBox>(w, CSetStnPanel::kAudioId), 3);
         Control<QCheckBox>(w, CSetStnPanel::kSubpictureCheckId)->click();
         Choose(Control<QComboBox>(w, CSetStnPanel::kSubpictureId), 64 + 5);
       },
       1, 0x83, 0x80 | 69, 0},
      {"streams direct to indirect keep their numbers as registers", DOMAIN_TT, SYSSET_STREAMS,
       [](CCmdEditorPanel* w) {
         Control<QRadioButton>(w, CSetStnPanel::kDirectId)->click();
         Control<QCheckBox>(w, CSetStnPanel::kAudioCheckId)->click();
         Choose(Control<QComboBox>(w, CSetStnPanel::kAudioId), 3);
         Control<QCheckBox>(w, CSetStnPanel::kSubpictureCheckId)->click();
         Choose(Control<QComboBox>(w, CSetStnPanel::kSubpictureId), 62);  // " NO": no register 62
         Control<QCheckBox>(w, CSetStnPanel::kAngleCheckId)->click();
         Choose(Control<QComboBox>(w, CSetStnPanel::kAngleId), 8);
         // The numbers are now read as registers: audio 3 stays 0x83 and angle 8 gives 0x88.
         // Subpicture 62 has no matching register and falls back to register 0, which leaves 0x80.
         Control<QRadioButton>(w, CSetStnPanel::kIndirectId)->click();
         EXPECT_EQ(Control<QComboBox>(w, CSetStnPanel::kAngleId)->currentText().toStdString(), RegisterName(8));
       },
       0, 0x83, 0x80, 0x88},
      {"navigation timer", DOMAIN_TT, SYSSET_NAV_TIMER,
       [](CCmdEditorPanel* w) {
         Choose(Control<QComboBox>(w, CNavTimerPanel::kSourceId), -1);
         Type(Control<QLineEdit>(w, CNavTimerPanel::kValueId), "600");
         Type(Control<QLineEdit>(w, CNavTimerPanel::kPgcId), "4");
       },
       1, 600, 4, 0},
      {"register value and mode: register source, counter", DOMAIN_VMGM, SYSSET_REGISTER_MODE,
       [](CCmdEditorPanel* w) {
         Choose(Control<QComboBox>(w, CGprmSetPanel::kTargetId), 2);
         Choose(Control<QComboBox>(w, CGprmSetPanel::kSourceId), 5);
         // The mode goes to m_c, 1 for the counter. The target register is in m_a and the source
         // in m_b, with m_immediate 0 because the source is a register.
         Control<QRadioButton>(w, CGprmSetPanel::kCounterModeId)->click();
         EXPECT_FALSE(Control<QLineEdit>(w, CGprmSetPanel::kValueId)->isVisibleTo(w));
       },
       0, 2, 5, 1},
      {"karaoke from a system register", DOMAIN_VTSM, SYSSET_KARAOKE,
       [](CCmdEditorPanel* w) { Choose(Control<QComboBox>(w, CSprmSetPanel::kSourceId), 0x81); },
       0, 0x81, 0, 0},
      {"highlighted button from the button menu", DOMAIN_FP, SYSSET_HIGHLIGHT,
       [](CCmdEditorPanel* w) {
         Choose(Control<QComboBox>(w, CSprmSetPanel::kSourceId), -1);
         // The sub-panel arrives as the base type. The cast holds because the highlight kind shows
         // a CSprmSetPanel.
         static_cast<CSprmSetPanel*>(w)->OnValueMenuCommand(kButtonMenuFirst + 2);
       },
       1, 3072, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNavCommand command(c.domain);
    command.SetKind(NAV_KIND_SYSTEM_SET);
    // The kind must be set before the panel is built: no fill is called here, and the constructor
    // already picks the sub-panel from it.
    command.SystemSet().m_kind = c.kind;
    command.SystemSet().m_immediate = 0;
    CCmdSystemSetPanel panel(&command.SystemSet(), 0, nullptr, nullptr);
    CCmdEditorPanel* sub = panel.GetShownSubPanel();
    ASSERT_NE(sub, nullptr);
    c.settings(sub);
    const CNavSystemSet& s = command.SystemSet();
    EXPECT_EQ(s.m_kind, c.kind);
    EXPECT_EQ(s.m_immediate, c.immediate);
    EXPECT_EQ(s.m_a, c.a);
    EXPECT_EQ(s.m_b, c.b);
    EXPECT_EQ(s.m_c, c.c);
  }
}

TEST(CmdSystemSetPanelTest, KindsFollowTheDomainAndAKindNotOfferedFallsBackToTheFirst) {
  struct Case {
    const char* name;
    std::uint32_t domain;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {"title", DOMAIN_TT, {1, 2, 3, 4, 6}},
      {"VTS menu", DOMAIN_VTSM, {1, 3, 4, 6}},
      {"VMG menu", DOMAIN_VMGM, {3, 4, 6}},
      {"First Play", DOMAIN_FP, {3, 4, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNavCommand command(c.domain);
    command.SetKind(NAV_KIND_SYSTEM_SET);
    command.SystemSet().m_kind = SYSSET_NAV_TIMER;
    CCmdSystemSetPanel panel(&command.SystemSet(), 0, nullptr, nullptr);
    EXPECT_EQ(Entries(Control<QComboBox>(&panel, CCmdSystemSetPanel::kKindId)), c.kinds);
    // The navigation timer survives only in the title domain. Elsewhere building the panel is
    // enough to replace it in the command: by 1 in the VTS menu, by 3 in the VMG menu and First
    // Play.
    EXPECT_EQ(command.SystemSet().m_kind, c.domain == DOMAIN_TT ? SYSSET_NAV_TIMER : c.kinds.front());
    EXPECT_EQ(Control<QComboBox>(&panel, CCmdSystemSetPanel::kKindId)->currentData().toInt(), command.SystemSet().m_kind);
  }
}

// A 16-bit field takes -32768 to 65535, signed and unsigned alike, while -1 is refused in 8 bits.
// Empty text and text with other characters never fit.
TEST(CmdValueEditTest, ANumberMustFitItsField) {
  struct Case {
    const char* text;
    int bits;
    bool fits;
    std::uint16_t number;
  };
  const Case cases[] = {
      {"65535", 16, true, 65535}, {"70000", 16, false, 4464}, {"-32768", 16, true, 0x8000},
      {"-32769", 16, false, 0x7FFF}, {"255", 8, true, 255},    {"256", 8, false, 256},
      {"-1", 8, false, 0xFFFF},     {"", 16, false, 0},        {"12a", 16, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CCmdValueEdit field("line #", c.bits, nullptr);
    field.setText(c.text);
    std::string message;
    EXPECT_EQ(field.Check(&message), c.fits);
    // GetNumber answers even when Check fails, with the low 16 bits: 70000 - 65536 = 4464. It does
    // not cut to the field's width, as 256 in 8 bits shows, and gives 0 for text that is no
    // number. Only Check tells whether the value may be used.
    EXPECT_EQ(field.GetNumber(), c.number);
    if (!c.fits) {
      // The message must quote the field's label, so that the user can tell which field is meant.
      EXPECT_NE(message.find("\"line #\""), std::string::npos) << message;
    }
  }
}

}  // namespace
