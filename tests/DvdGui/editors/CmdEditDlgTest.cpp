// The "Command Edit" dialog: the panels of each kind in their order, the rules that tie them
// together, and every command form of every domain coming back unchanged from OK.
#include "DvdGui/editors/CmdEditDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DVD/commands/NavCommand.h"
#include "DvdGui/editors/CmdInstructionPanel.h"
#include "DvdGui/editors/CmdOperationPanel.h"
#include "DvdGui/editors/CmdSystemSetPanel.h"
#include "DvdGui/editors/CmdValueEdit.h"
#include "tests/DvdGui/structure/CmdEditTestSupport.h"
#include "tests/support/QtTestSupport.h"

using namespace cmdedittest;

namespace {

// The panels shown, ordered by where they stand from the top.
std::vector<std::string> PanelsTopDown(const CCmdEditDlg& dialog) {
  std::vector<CCmdEditorPanel*> panels = dialog.GetShownPanels();
  std::sort(panels.begin(), panels.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
  std::vector<std::string> names;
  for (CCmdEditorPanel* panel : panels) {
    EXPECT_FALSE(panel->isHidden());
    names.push_back(panel->objectName().toStdString());
  }
  return names;
}

std::string Text(const CCmdEditDlg& dialog) {
  return Control<QLineEdit>(&dialog, CCmdEditDlg::kTextId)->text().toStdString();
}

TEST(CmdEditDlgTest, EachKindShowsItsPanelsInOrder) {
  struct Case {
    std::uint8_t kind;
    std::vector<std::string> panels;
  };
  const Case cases[] = {
      {0, {"Condition", "Instruction"}},
      {1, {"Condition", "Instruction"}},
      {2, {"Condition", "Instruction"}},
      {3, {"Condition", "System Set", "Instruction"}},
      {4, {"Condition", "Set", "Instruction"}},
      {5, {"Set", "Condition", "Instruction"}},
      {6, {"Condition", "Set", "Instruction"}},
      {7, {"Condition", "Set", "Instruction"}},
  };
  CNavCommand command(DOMAIN_TT);
  command.SetKind(0);
  CCmdEditDlg dialog(command, 0, nullptr);
  EXPECT_EQ(dialog.objectName().toStdString(), "Command Edit");
  auto* kinds = Control<QComboBox>(&dialog, CCmdEditDlg::kKindId);
  ASSERT_EQ(kinds->count(), 8);
  EXPECT_EQ(kinds->itemText(6).toStdString(), "Compare -> (Set and Link Sub-Instruction)");
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    Choose(kinds, c.kind);
    EXPECT_EQ(dialog.GetCommand().GetKind(), c.kind);
    EXPECT_EQ(PanelsTopDown(dialog), c.panels);
    const auto* first = dialog.GetShownPanels().front();
    EXPECT_LT(first->x(), kinds->x());  // left of the combo, below it
    EXPECT_GT(first->y(), kinds->geometry().bottom());
  }
  // From kind 3 back to 0 the instruction moves up under the condition.
  Choose(kinds, 3);
  const int instructionTop3 = dialog.GetInstructionPanel()->y();
  Choose(kinds, 0);
  EXPECT_TRUE(dialog.GetSystemSetPanel()->isHidden());
  EXPECT_LT(dialog.GetInstructionPanel()->y(), instructionTop3);
  EXPECT_EQ(dialog.GetInstructionPanel()->y(), dialog.GetConditionPanel()->geometry().bottom() + 1);
}

// A command as the editor builds it.
CCommandBytes MakeCommand(std::uint32_t domain, std::uint8_t kind, auto&& fill) {
  CNavCommand command(domain);
  command.SetKind(kind);
  fill(command);
  return command.Encode();
}

TEST(CmdEditDlgTest, RulesBetweenThePanels) {
  // Kind 3 with a condition and a link: the condition is switched off on opening.
  {
    CNavCommand command(DOMAIN_TT);
    command.SetKind(NAV_KIND_SYSTEM_SET);
    command.Compare().m_operator = 2;
    command.Compare().m_left = 1;
    command.Compare().m_right = 2;
    command.Instruction().SetIndex(INSTR_LINK_PGC);
    command.Instruction().SetParam1(3);
    CCmdEditDlg dialog(command, 0, nullptr);
    EXPECT_FALSE(dialog.GetConditionPanel()->IsOperationChecked());
    EXPECT_TRUE(dialog.GetInstructionPanel()->IsEnabled());
    EXPECT_EQ(dialog.GetCommand().Compare().m_operator, 0);
    // Checking the condition switches the instruction off, and the reverse.
    Control<QCheckBox>(dialog.GetConditionPanel(), CCmdOperationPanel::kCheckId)->click();
    EXPECT_FALSE(dialog.GetInstructionPanel()->IsEnabled());
    Control<QCheckBox>(dialog.GetInstructionPanel(), CCmdInstructionPanel::kCheckId)->click();
    EXPECT_FALSE(dialog.GetConditionPanel()->IsOperationChecked());
  }
  // Kind 4: the set cannot be switched off.
  {
    const CCommandBytes bytes = MakeCommand(DOMAIN_TT, NAV_KIND_SET, [](CNavCommand& c) {
      c.SetOp().m_operator = 3;
      c.SetOp().m_left = 4;
      c.SetOp().m_right = 9;
    });
    CCmdEditDlg dialog(CNavCommand(DOMAIN_TT, bytes), 0, nullptr);
    Control<QCheckBox>(dialog.GetSetPanel(), CCmdOperationPanel::kCheckId)->click();
    EXPECT_TRUE(dialog.GetSetPanel()->IsOperationChecked());
    EXPECT_EQ(dialog.GetCommand().SetOp().m_operator, 3);
  }
  // Kind 5: the compare's left register and the set's destination stay the same, both ways.
  {
    const CCommandBytes bytes = MakeCommand(DOMAIN_TT | DOMAIN_BUTTON, NAV_KIND_SET_COMPARE_LINK, [](CNavCommand& c) {
      c.SetOp().m_operator = 1;
      c.SetOp().m_left = 2;
      c.SetOp().m_right = 7;
      c.Compare().m_operator = 7;
      c.Compare().m_left = 2;
      c.Compare().m_right = 5;
    });
    CCmdEditDlg dialog(CNavCommand(DOMAIN_TT | DOMAIN_BUTTON, bytes), 0, nullptr);
    Choose(Control<QComboBox>(dialog.GetConditionPanel(), CCmdOperationPanel::kLeftId), 9);
    EXPECT_EQ(dialog.GetCommand().SetOp().m_left, 9);
    EXPECT_EQ(Control<QComboBox>(dialog.GetSetPanel(), CCmdOperationPanel::kLeftId)->currentData().toInt(), 9);
    Choose(Control<QComboBox>(dialog.GetSetPanel(), CCmdOperationPanel::kLeftId), 11);
    EXPECT_EQ(dialog.GetCommand().Compare().m_left, 11);
  }
  // Kinds 6 and 7: a value on the condition's right makes the set's source general register 0, and
  // in kind 7 the condition cannot be switched off.
  for (std::uint8_t kind : {NAV_KIND_COMPARE_SET_LINK, NAV_KIND_COMPARE_SET_ALWAYS_LINK}) {
    SCOPED_TRACE(int(kind));
    const CCommandBytes bytes = MakeCommand(DOMAIN_TT | DOMAIN_BUTTON, kind, [](CNavCommand& c) {
      c.Compare().m_operator = 2;
      c.Compare().m_left = 1;
      c.Compare().m_immediate = 0;
      c.Compare().m_right = 3;
      c.SetOp().m_operator = 1;
      c.SetOp().m_left = 4;
      c.SetOp().m_immediate = 1;
      c.SetOp().m_right = 500;
    });
    CNavCommand decoded(DOMAIN_TT | DOMAIN_BUTTON, bytes);
    decoded.Compare().m_allowedKinds |= OPERAND_IMMEDIATE;  // as decoded from a disc that uses it
    CCmdEditDlg dialog(decoded, 0, nullptr);
    Choose(Control<QComboBox>(dialog.GetConditionPanel(), CCmdOperationPanel::kRightId), -1);
    EXPECT_EQ(dialog.GetCommand().Compare().m_immediate, 1);
    EXPECT_EQ(dialog.GetCommand().SetOp().m_immediate, 0);
    EXPECT_EQ(dialog.GetCommand().SetOp().m_right, 0);
    Control<QCheckBox>(dialog.GetConditionPanel(), CCmdOperationPanel::kCheckId)->click();
    EXPECT_EQ(dialog.GetConditionPanel()->IsOperationChecked(), kind == NAV_KIND_COMPARE_SET_ALWAYS_LINK);
  }
}

TEST(CmdEditDlgTest, OkRefusesWhatTheFieldsOrTheRegistersCannotHold) {
  testsupport::MessageBoxAnswers boxes;
  // A link compares with a system register: offered on the left and accepted. Turned into the kind
  // whose left field has 4 bits (a cell command, which needs no link), the left operand the dialog
  // gives back is a general register: the system register cannot stand there.
  for (const bool narrowed : {false, true}) {
    SCOPED_TRACE(narrowed ? "set-compare-link" : "link");
    CNavCommand command(DOMAIN_TT | DOMAIN_BUTTON);
    command.SetKind(NAV_KIND_LINK);
    command.Compare().m_operator = 2;
    command.Compare().m_left = SystemRegisterCode(SPRM_VMG_TITLE);
    command.Instruction().SetIndex(INSTR_LINK_PGC);
    command.Instruction().SetParam1(1);
    CCmdEditDlg dialog(command, 0, nullptr);
    auto* left = Control<QComboBox>(dialog.GetConditionPanel(), CCmdOperationPanel::kLeftId);
    EXPECT_EQ(left->currentData().toInt(), SystemRegisterCode(SPRM_VMG_TITLE));
    if (narrowed) Choose(Control<QComboBox>(&dialog, CCmdEditDlg::kKindId), NAV_KIND_SET_COMPARE_LINK);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.Texts().empty());
    const std::uint8_t given = dialog.GetCommand().Compare().m_left;
    EXPECT_EQ(given < 16, narrowed) << int(given);
  }
  // 70000 in a 16-bit value, 256 in the 8-bit line of a goto.
  struct Case {
    const char* name;
    std::uint8_t kind;
    int panel;  // 0 condition, 1 instruction
    int fieldId;
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {"compare value", NAV_KIND_SPECIAL, 0, CCmdOperationPanel::kValueId, "70000", "\"Condition value\""},
      {"goto line", NAV_KIND_SPECIAL, 1, CCmdInstructionPanel::kFirstArgumentId, "256", "\"Line #\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNavCommand command(DOMAIN_TT);
    command.SetKind(c.kind);
    command.Compare().m_operator = 2;
    command.Compare().m_immediate = 1;
    command.Instruction().SetIndex(INSTR_GOTO_LINE);
    command.Instruction().SetParam1(1);
    CCmdEditDlg dialog(CNavCommand(DOMAIN_TT, command.Encode()), 0, nullptr);
    QWidget* panel = c.panel == 0 ? static_cast<QWidget*>(dialog.GetConditionPanel()) : dialog.GetInstructionPanel();
    Type(Control<QLineEdit>(panel, c.fieldId), c.text);
    const std::size_t before = boxes.Texts().size();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.Texts().size(), before + 1);
    EXPECT_NE(boxes.Texts().back().find(c.field), std::string::npos) << boxes.Texts().back();
    EXPECT_NE(boxes.Texts().back().find(c.text), std::string::npos) << boxes.Texts().back();
  }
}

// Kinds 5 to 7 end in a link sub-instruction, which a pre or post command must have (only a button
// or cell command may leave it out: LinkNoLink); OK refuses one without it and takes it with Resume.
TEST(CmdEditDlgTest, OkRefusesAPreOrPostCommandWithoutTheLinkItsKindNeeds) {
  testsupport::MessageBoxAnswers boxes;
  struct Case {
    const char* name;
    std::uint32_t domain;
    bool refused;
  };
  const Case cases[] = {{"title pre command", DOMAIN_TT, true},
                        {"VMG menu post command", DOMAIN_VMGM, true},
                        {"title button or cell command", DOMAIN_TT | DOMAIN_BUTTON, false}};
  for (const Case& c : cases) {
    for (std::uint8_t kind : {NAV_KIND_SET_COMPARE_LINK, NAV_KIND_COMPARE_SET_LINK, NAV_KIND_COMPARE_SET_ALWAYS_LINK}) {
      SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
      CNavCommand command(c.domain);
      command.SetKind(NAV_KIND_SPECIAL);
      CCmdEditDlg dialog(command, 0, nullptr);
      Choose(Control<QComboBox>(&dialog, CCmdEditDlg::kKindId), kind);
      Choose(Control<QComboBox>(dialog.GetSetPanel(), CCmdOperationPanel::kOperatorId), 1);
      if (dialog.GetInstructionPanel()->IsEnabled())
        Control<QCheckBox>(dialog.GetInstructionPanel(), CCmdInstructionPanel::kCheckId)->click();
      ASSERT_TRUE(dialog.GetCommand().Instruction().IsNone());
      const std::size_t shown = boxes.Texts().size();
      dialog.accept();
      EXPECT_EQ(dialog.result() != QDialog::Accepted, c.refused);
      ASSERT_EQ(boxes.Texts().size(), shown + (c.refused ? 1 : 0));
      if (!c.refused) continue;
      EXPECT_EQ(boxes.Texts().back(),
                "A pre or post command of this kind needs a link sub-instruction: choose one in the Instruction panel.");
      // The only link such a command may have is offered, and taken.
      Control<QCheckBox>(dialog.GetInstructionPanel(), CCmdInstructionPanel::kCheckId)->click();
      EXPECT_EQ(Entries(Control<QComboBox>(dialog.GetInstructionPanel(), CCmdInstructionPanel::kInstructionId)),
                std::vector<int>{INSTR_RESUME});
      dialog.accept();
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      const CNavCommand stored(c.domain, dialog.GetCommand().Encode());
      EXPECT_EQ(stored.Instruction().GetIndex(), INSTR_RESUME);
      EXPECT_TRUE(stored.IsExecutedInDomain(c.domain));
    }
  }
}

// Kinds 6 and 7 hold one value, the condition's or the set's: a new command of the kind offers the
// condition's value at once, and choosing it makes the set's source a register. The text shows what
// is typed, or why OK refuses it, never a number cut to its field.
TEST(CmdEditDlgTest, TheConditionsValueIsOfferedAtOnceAndTheTextNeverCutsANumber) {
  testsupport::MessageBoxAnswers boxes;
  for (std::uint8_t kind : {NAV_KIND_COMPARE_SET_LINK, NAV_KIND_COMPARE_SET_ALWAYS_LINK}) {
    SCOPED_TRACE(int(kind));
    CNavCommand command(DOMAIN_TT | DOMAIN_BUTTON);
    command.SetKind(NAV_KIND_SPECIAL);
    CCmdEditDlg dialog(command, 0, nullptr);
    Choose(Control<QComboBox>(&dialog, CCmdEditDlg::kKindId), kind);
    CCmdOperationPanel* condition = dialog.GetConditionPanel();
    CCmdOperationPanel* set = dialog.GetSetPanel();
    if (!condition->IsOperationChecked()) Control<QCheckBox>(condition, CCmdOperationPanel::kCheckId)->click();
    Choose(Control<QComboBox>(set, CCmdOperationPanel::kOperatorId), 1);
    ASSERT_TRUE(Choose(Control<QComboBox>(set, CCmdOperationPanel::kRightId), 5));
    ASSERT_TRUE(Choose(Control<QComboBox>(condition, CCmdOperationPanel::kRightId), -1));
    EXPECT_EQ(dialog.GetCommand().SetOp().m_immediate, 0);
    Type(Control<QLineEdit>(condition, CCmdOperationPanel::kValueId), "300");
    EXPECT_NE(Text(dialog).find("300"), std::string::npos) << Text(dialog);
    Type(Control<QLineEdit>(condition, CCmdOperationPanel::kValueId), "70000");
    EXPECT_EQ(Text(dialog).find("4464"), std::string::npos) << Text(dialog);
    EXPECT_NE(Text(dialog).find("\"70000\" does not fit"), std::string::npos) << Text(dialog);
    Type(Control<QLineEdit>(condition, CCmdOperationPanel::kValueId), "300");
    // Back to a value on the set: the condition's value goes to a register.
    ASSERT_TRUE(Choose(Control<QComboBox>(set, CCmdOperationPanel::kRightId), -1));
    EXPECT_EQ(dialog.GetCommand().Compare().m_immediate, 0);
    ASSERT_TRUE(Choose(Control<QComboBox>(set, CCmdOperationPanel::kRightId), 5));
    ASSERT_TRUE(Choose(Control<QComboBox>(condition, CCmdOperationPanel::kRightId), -1));
    Type(Control<QLineEdit>(condition, CCmdOperationPanel::kValueId), "300");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const CNavCommand stored(DOMAIN_TT | DOMAIN_BUTTON, dialog.GetCommand().Encode());
    EXPECT_EQ(stored.Compare().m_immediate, 1);
    EXPECT_EQ(stored.Compare().m_right, 300);
    EXPECT_EQ(stored.SetOp().m_immediate, 0);
    EXPECT_EQ(stored.SetOp().m_right, 5);
  }
  EXPECT_TRUE(boxes.Texts().empty());
}

// Sample values of the system-set kinds: a typed value and a register source.
struct SystemSetSample {
  std::uint8_t kind, immediate;
  std::uint16_t a, b, c;
};
const SystemSetSample kSystemSetSamples[] = {
    {SYSSET_STREAMS, 1, 0x80 | 2, 0x80 | 67, 0},      {SYSSET_STREAMS, 0, 0x80 | 5, 0, 0x80 | 7},
    {SYSSET_NAV_TIMER, 1, 300, 4, 0},                 {SYSSET_NAV_TIMER, 0, 3, 9, 0},
    {SYSSET_REGISTER_MODE, 1, 2, 1000, 1},            {SYSSET_REGISTER_MODE, 0, 6, 0x85, 0},
    {SYSSET_KARAOKE, 1, 5, 0, 0},                     {SYSSET_KARAOKE, 0, 0x81, 0, 0},
    {SYSSET_HIGHLIGHT, 1, 3072, 0, 0},                {SYSSET_HIGHLIGHT, 0, 7, 0, 0},
};

// Every instruction each kind offers in the domain, with parameters that fill their fields, and every
// system-set kind the domain offers, with the compare and set parts the kind takes.
std::vector<CCommandBytes> Corpus(std::uint32_t domain) {
  std::vector<CCommandBytes> corpus;
  for (std::uint8_t kind = 0; kind < NAV_KIND_COUNT; ++kind) {
    CNavCommand probe(domain);
    probe.SetKind(kind);
    std::vector<int> instructions(probe.Instruction().GetList().begin(), probe.Instruction().GetList().end());
    instructions.push_back(INSTR_NONE);
    for (int index : instructions) {
      auto build = [&](bool withCompare, const SystemSetSample* sample) {
        CNavCommand c(domain);
        c.SetKind(kind);
        c.Instruction().SetIndex(static_cast<std::uint8_t>(index));
        for (int p = 0; p < c.Instruction().GetParamCount(); ++p) {
          const int bits = c.Instruction().GetParamBits(p);
          c.Instruction().SetParam(p, static_cast<std::uint16_t>(((1u << bits) - 1) / 3 + p));
        }
        if (withCompare) {
          c.Compare().m_operator = static_cast<std::uint8_t>(1 + index % 7);
          c.Compare().m_left = 3;
          c.Compare().m_right = c.Compare().m_immediate ? 4660 : 0x8A;
        }
        if (kind >= NAV_KIND_SET) {
          c.SetOp().m_operator = static_cast<std::uint8_t>(1 + index % 11);
          c.SetOp().m_left = 3;  // kind 5 shares it with the compare
          c.SetOp().m_immediate = kind == NAV_KIND_SET_COMPARE_LINK || !withCompare ? 1 : 0;
          c.SetOp().m_right = c.SetOp().m_immediate ? 777 : 12;
          if (c.SetOp().m_immediate && kind >= NAV_KIND_COMPARE_SET_LINK) c.Compare().m_right = 5;
          if (c.SetOp().m_immediate && c.SetOp().m_operator == 2) c.SetOp().m_operator = 3;  // a swap needs a register
        }
        if (sample) {
          c.SystemSet().m_kind = sample->kind;
          c.SystemSet().m_immediate = sample->immediate;
          c.SystemSet().m_a = sample->a;
          c.SystemSet().m_b = sample->b;
          c.SystemSet().m_c = sample->c;
        }
        corpus.push_back(c.Encode());
      };
      // Kinds 3 and 4 carry a compare or a link, not both.
      const bool exclusive = kind == NAV_KIND_SYSTEM_SET || kind == NAV_KIND_SET;
      const bool compare = !exclusive || index == INSTR_NONE;
      if (kind == NAV_KIND_SYSTEM_SET) {
        for (const SystemSetSample& sample : kSystemSetSamples)
          if (probe.SystemSet().IsAllowedInDomain(domain, sample.kind)) {
            std::uint8_t offered = 0;
            for (std::uint8_t k : probe.SystemSet().GetAllowedKinds()) offered |= k == sample.kind;
            if (offered) build(compare, &sample);
          }
      } else {
        build(compare, nullptr);
        if (compare) build(false, nullptr);
      }
    }
  }
  return corpus;
}

TEST(CmdEditDlgTest, EveryCommandOfEveryDomainComesBackUnchangedFromOk) {
  testsupport::MessageBoxAnswers boxes;
  const std::pair<const char*, std::uint32_t> domains[] = {
      {"First Play", DOMAIN_FP},      {"title", DOMAIN_TT},
      {"VMG menu", DOMAIN_VMGM},      {"VTS menu", DOMAIN_VTSM},
      {"title cell and button", DOMAIN_TT | DOMAIN_BUTTON},
      {"VMG menu cell and button", DOMAIN_VMGM | DOMAIN_BUTTON},
      {"VTS menu cell and button", DOMAIN_VTSM | DOMAIN_BUTTON},
  };
  std::size_t tried = 0;
  for (const auto& [name, domain] : domains) {
    SCOPED_TRACE(name);
    std::uint32_t kindsSeen = 0;
    for (const CCommandBytes& bytes : Corpus(domain)) {
      CNavCommand decoded(domain);
      // Only well-formed commands that the codec itself writes back as they are.
      if (!decoded.Decode(bytes) || !(decoded.Encode() == bytes)) continue;
      // Kinds 5 to 7 decode "no instruction" as LinkNoLink, which the editor offers on buttons only.
      const CDynArray<std::uint8_t>& offered = decoded.Instruction().GetList();
      if (!decoded.Instruction().IsNone() &&
          std::find(offered.begin(), offered.end(), decoded.Instruction().GetIndex()) == offered.end())
        continue;
      const std::string text = decoded.GetText();
      SCOPED_TRACE(text);
      CCmdEditDlg dialog(decoded, 0x00FF, nullptr);
      EXPECT_EQ(Text(dialog), text);
      dialog.accept();
      ASSERT_EQ(dialog.result(), QDialog::Accepted) << (boxes.Texts().empty() ? "" : boxes.Texts().back());
      EXPECT_EQ(dialog.GetCommand().Encode(), bytes);
      EXPECT_EQ(Text(dialog), text);
      kindsSeen |= 1u << decoded.GetKind();
      ++tried;
    }
    EXPECT_EQ(kindsSeen, 0xFFu);
  }
  EXPECT_GT(tried, 300u);
}

}  // namespace

namespace {

// Every instruction of a jump command, chosen one after another: the panel grows and shrinks with
// its argument rows, and the description box under them stays whole inside the panel and the frame.
TEST(CmdEditDlgTest, TheInstructionPanelHoldsItsArgumentRowsAndDescription) {
  CNavCommand command(DOMAIN_TT);
  command.SetKind(NAV_KIND_JUMP);
  CCmdEditDlg dialog(command, 0, nullptr);
  dialog.show();
  CCmdInstructionPanel* panel = dialog.GetInstructionPanel();
  auto* check = Control<QCheckBox>(panel, CCmdInstructionPanel::kCheckId);
  if (!check->isChecked()) check->click();
  auto* instructions = Control<QComboBox>(panel, CCmdInstructionPanel::kInstructionId);
  const auto* description = Control<QPlainTextEdit>(panel, CCmdInstructionPanel::kDescriptionId);
  const auto* frame = Control<QFrame>(&dialog, CCmdEditDlg::kFrameId);
  ASSERT_GT(instructions->count(), 1);
  for (int i = 0; i < instructions->count(); ++i) {
    SCOPED_TRACE(instructions->itemText(i).toStdString());
    Choose(instructions, instructions->itemData(i).toInt());
    QApplication::processEvents();
    const QRect box(description->mapTo(panel, QPoint(0, 0)), description->size());
    EXPECT_LE(box.bottom(), panel->height() - 1);
    EXPECT_LE(panel->geometry().bottom(), frame->height() - 1);
  }
}

}  // namespace
