/*
 * Keeps one navigation command and the panels that edit it consistent with each other. The panels
 * get pointers into m_command, change it in place and report through the callback to
 * UpdateCommandText, which applies the kind's rules, possibly changing another panel, and rewrites
 * the text line. A new kind goes through OnKindChanged to RecalcLayout, which refills the panels,
 * rebuilds m_shown and has PlacePanels stack them. On OK, accept checks the number fields, the
 * operands and the encoded form before the dialog closes.
 */
#include "DvdGui/editors/CmdEditDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/editors/CmdInstructionPanel.h"
#include "DvdGui/editors/CmdOperationPanel.h"
#include "DvdGui/editors/CmdSystemSetPanel.h"
#include "controls/MessageBox.h"

namespace {

// Dialog units of the dialog's font: a quarter of the average character width across, an eighth of
// the character height down.
int HorizontalUnits(const QFontMetrics& metrics, int units) { return units * metrics.averageCharWidth() / 4; }
int VerticalUnits(const QFontMetrics& metrics, int units) { return units * metrics.height() / 8; }

}  // namespace

// The panels keep the addresses of parts of m_command and of the callback, so both must exist
// before the panels are created and stay in place as long as the panels are used.
CCmdEditDlg::CCmdEditDlg(const CNavCommand& command, std::uint16_t usedMask, QWidget* parent)
    : QDialog(parent),
      m_command(command),
      m_usedMask(usedMask),
      m_callback(std::make_unique<CMemberCallback<CCmdEditorPanel*, CCmdEditDlg>>(this, &CCmdEditDlg::UpdateCommandText)) {
  setObjectName("Command Edit");
  setWindowTitle("Command Edit");
  auto* layout = new QVBoxLayout(this);
  m_text = new QLineEdit(this);
  m_text->setObjectName(QString::number(kTextId));
  m_text->setReadOnly(true);
  m_text->setAlignment(Qt::AlignCenter);
  m_text->setMinimumWidth(m_text->fontMetrics().averageCharWidth() * 60);
  layout->addWidget(m_text);

  m_frame = new QFrame(this);
  m_frame->setObjectName(QString::number(kFrameId));
  m_frame->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(m_frame);
  m_kind = new QComboBox(m_frame);
  m_kind->setObjectName(QString::number(kKindId));
  for (int kind = 0; kind < NAV_KIND_COUNT; ++kind) m_kind->addItem(m_command.GetKindName(kind), kind);

  m_condition = new CCmdOperationPanel("Condition", &m_command.Compare(), usedMask, m_callback.get(), m_frame);
  m_set = new CCmdOperationPanel("Set", &m_command.SetOp(), usedMask, m_callback.get(), m_frame);
  m_systemSet = new CCmdSystemSetPanel(&m_command.SystemSet(), usedMask, m_callback.get(), m_frame);
  m_instruction = new CCmdInstructionPanel(&m_command.Instruction(), m_callback.get(), m_frame);
  for (CCmdEditorPanel* panel : std::initializer_list<CCmdEditorPanel*>{m_condition, m_set, m_systemSet, m_instruction}) {
    panel->hide();
    // The panels stand in no layout, so eventFilter watches their layout requests to learn that
    // their contents changed size.
    panel->installEventFilter(this);
  }
  // Until here UpdateCommandText returns at once, because it goes through the panel pointers,
  // which are not all set while the panels are being created.
  m_ready = true;

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  SelectComboByData(m_kind, m_command.GetKind());
  // The activated signal is sent for a choice by the user, not for a selection made in code, so
  // selecting the command's kind above does not count as a change of kind.
  QObject::connect(m_kind, &QComboBox::activated, this, [this](int) { OnKindChanged(); });
  RecalcLayout();
  layout->setSizeConstraint(QLayout::SetFixedSize);  // not resizable by the user
}

CCmdEditDlg::~CCmdEditDlg() = default;

// Must run whenever the kind changes, as the kind decides which panels are shown and in what
// order. Filling comes before placing, since the contents determine the size hints that
// PlacePanels reads.
void CCmdEditDlg::RecalcLayout() {
  for (CCmdEditorPanel* panel : m_shown) panel->hide();
  m_shown.clear();
  switch (m_command.GetKind()) {
    case NAV_KIND_SPECIAL:
    case NAV_KIND_LINK:
    case NAV_KIND_JUMP:
      m_condition->Fill();
      m_instruction->FillInstructions();
      m_shown = {m_condition, m_instruction};
      break;
    case NAV_KIND_SYSTEM_SET:
      m_condition->Fill();
      m_instruction->FillInstructions();
      m_shown = {m_condition, m_systemSet, m_instruction};
      break;
    case NAV_KIND_SET_COMPARE_LINK:
      m_set->Fill();
      m_condition->Fill();
      m_instruction->FillInstructions();
      m_shown = {m_set, m_condition, m_instruction};
      break;
    case NAV_KIND_COMPARE_SET_LINK:
    case NAV_KIND_COMPARE_SET_ALWAYS_LINK:
      // The compare may take the command's one value while the set's source is a register, as the
      // command read back from the disc offers it; the rules of UpdateCommandText keep it to one.
      if (!(m_command.Compare().m_allowedKinds & OPERAND_IMMEDIATE)) {
        // The flag is set aside and put back so that allowing a value does not alter which operand
        // the command uses now. This has to happen before the Fill below, which reads
        // m_allowedKinds to decide whether the right-hand list offers a value.
        const std::uint8_t immediate = m_command.Compare().m_immediate;
        m_command.Compare().AllowImmediate(true);
        m_command.Compare().m_immediate = immediate;
      }
      [[fallthrough]];
    case NAV_KIND_SET:
      m_condition->Fill();
      m_set->Fill();
      m_instruction->FillInstructions();
      m_shown = {m_condition, m_set, m_instruction};
      break;
    default:
      break;
  }

  PlacePanels();
  // Without a sender the condition gives way in a conflict: it is switched off beside an active
  // instruction, takes the set's left register, or loses its value when the set has one too,
  // depending on the kind.
  UpdateCommandText(nullptr);
}

void CCmdEditDlg::PlacePanels() {
  // The first panel 3 units left of the kind combo and 2 units below it, the others stacked under it.
  const QFontMetrics metrics = fontMetrics();
  m_kind->resize(m_kind->sizeHint());
  m_kind->move(HorizontalUnits(metrics, 8), VerticalUnits(metrics, 4));
  int x = m_kind->x() - HorizontalUnits(metrics, 3);
  // QRect's bottom() is the last row inside the rectangle, so one is added to get the first row
  // below the combo.
  int y = m_kind->geometry().bottom() + 1 + VerticalUnits(metrics, 2);
  int right = m_kind->geometry().right();
  // The panels of a kind stand as one column of equal width.
  int width = 0;
  // The widest panel sets the width for the whole column, so it has to be found before any panel
  // is resized.
  for (CCmdEditorPanel* panel : m_shown) width = std::max(width, panel->sizeHint().expandedTo(panel->minimumSizeHint()).width());
  for (CCmdEditorPanel* panel : m_shown) {
    panel->resize(width, panel->sizeHint().expandedTo(panel->minimumSizeHint()).height());
    panel->move(x, y);
    panel->show();
    y += panel->height();
    right = std::max(right, x + panel->width());
  }
  m_kind->raise();
  // The frame's fixed size is what makes the dialog follow the panels, through the outer layout's
  // own fixed size constraint.
  m_frame->setFixedSize(right + HorizontalUnits(metrics, 8), y + VerticalUnits(metrics, 4));
}

bool CCmdEditDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::LayoutRequest &&
      std::find(m_shown.begin(), m_shown.end(), watched) != m_shown.end()) {
    auto* panel = static_cast<CCmdEditorPanel*>(watched);
    // Placing gives the panel this very height, so the layout requests that follow find no
    // difference and do not place it again. A change in width alone places nothing.
    if (panel->height() != panel->sizeHint().expandedTo(panel->minimumSizeHint()).height()) PlacePanels();
  }
  return QDialog::eventFilter(watched, event);
}

// The kind is stored first because both calls below read it. RecalcLayout ends with another
// UpdateCommandText, so the final text reflects the refilled panels.
void CCmdEditDlg::OnKindChanged() {
  m_command.SetKind(static_cast<std::uint8_t>(GetComboSelData(m_kind)));
  UpdateCommandText(nullptr);
  RecalcLayout();
}

// The sender is the panel the user just changed, and its choice wins over the other panel's. The
// panel methods called here change controls and command without reporting back, so the rules do
// not set off another round.
std::int64_t CCmdEditDlg::UpdateCommandText(CCmdEditorPanel* sender) {
  if (!m_ready) return 0;
  const std::uint8_t kind = m_command.GetKind();
  const CCmdEditorPanel* condition = m_condition;
  const CCmdEditorPanel* set = m_set;
  const CCmdEditorPanel* instruction = m_instruction;
  // In the kinds below, a report from the set panel ends with the set switched on. Clearing its
  // check box therefore does not last: UpdateControls(true) ticks it again and restores the
  // operator from the combo.
  if (kind == NAV_KIND_SYSTEM_SET || kind == NAV_KIND_SET) {
    // A condition and a link instruction exclude each other.
    if (sender == set) m_set->UpdateControls(true);
    if (sender == condition && m_condition->IsOperationChecked()) m_instruction->UpdateControls(false);
    if (sender == instruction && m_instruction->IsEnabled()) m_condition->UpdateControls(false);
    // Covers the calls in which neither part is the sender, such as the one after opening, when
    // both may be on.
    if (m_condition->IsOperationChecked() && m_instruction->IsEnabled()) m_condition->UpdateControls(false);
  } else if (kind == NAV_KIND_SET_COMPARE_LINK) {
    // The compare and the set share their left register.
    if (sender == set) m_set->UpdateControls(true);
    // The left register is copied away from the panel that changed. For any sender other than the
    // condition, the set's register is the one that counts.
    if (sender == condition)
      m_set->SelectLeftOperand(m_command.Compare().m_left);
    else
      m_condition->SelectLeftOperand(m_command.SetOp().m_left);
  } else if (kind == NAV_KIND_COMPARE_SET_LINK || kind == NAV_KIND_COMPARE_SET_ALWAYS_LINK) {
    // In this kind the condition cannot stay switched off: a cleared check box is ticked again at
    // once.
    if (kind == NAV_KIND_COMPARE_SET_ALWAYS_LINK && sender == condition) m_condition->UpdateControls(true);
    // At most one of the compare and the set takes an immediate value.
    if (sender == set) m_set->UpdateControls(true);
    // Passing false asks for a register. If the set holds the value 5 and the user picks a value
    // in the condition, the set's right operand changes to the list entry with data 0.
    if (sender == condition && m_command.Compare().m_immediate) m_set->SetRightIsRegister(false);
    if (sender == set && m_command.SetOp().m_immediate) m_condition->SetRightIsRegister(false);
    // Still both immediate when neither panel was the sender; the set keeps its value then.
    if (m_command.Compare().m_immediate && m_command.SetOp().m_immediate) m_condition->SetRightIsRegister(false);
  }
  // A number its field cannot hold is not shown cut to the field: the text says why OK refuses it.
  std::string refusal;
  // Stops at the first panel with a bad number, so the text names the topmost one.
  for (const CCmdEditorPanel* panel : m_shown)
    if (!panel->CheckValues(&refusal)) break;
  m_text->setText(QString::fromStdString(refusal.empty() ? m_command.GetText() : refusal));
  return 0;
}

bool CCmdEditDlg::CheckStoredForm(std::string* message) const {
  // What the disc will hold: the command as encoded, read back in its domain.
  const std::uint32_t domain = m_command.GetDomain();
  const CNavCommand stored(domain, m_command.Encode());
  if (stored.IsExecutedInDomain(domain)) return true;
  const std::uint8_t kind = m_command.GetKind();
  const bool subInstruction =
      kind == NAV_KIND_SET_COMPARE_LINK || kind == NAV_KIND_COMPARE_SET_LINK || kind == NAV_KIND_COMPARE_SET_ALWAYS_LINK;
  // A missing link gets a message of its own because the user can cure it in the Instruction
  // panel; other causes get the general text.
  if (subInstruction && m_command.Instruction().IsNone())
    *message = "A pre or post command of this kind needs a link sub-instruction: choose one in the Instruction panel.";
  else
    *message = "This command is not allowed in this domain.";
  return false;
}

// The number fields are checked first, then the operand rules, then the encoded command. A failure
// returns before QDialog::accept, which leaves the dialog open with the edits intact.
void CCmdEditDlg::accept() {
  std::string message;
  for (CCmdEditorPanel* panel : m_shown) {
    if (!panel->CheckValues(&message)) {
      CMessageBox::Show(message);
      return;
    }
  }
  // Operator 0 marks a part that is switched off, so operands left over in it do not block OK.
  if (m_command.Compare().m_operator && !m_command.Compare().Check(&message)) {
    CMessageBox::Show(message);
    return;
  }
  if (m_command.SetOp().m_operator && !m_command.SetOp().Check(&message)) {
    CMessageBox::Show(message);
    return;
  }
  if (!CheckStoredForm(&message)) {
    CMessageBox::Show(message);
    return;
  }
  QDialog::accept();
}
