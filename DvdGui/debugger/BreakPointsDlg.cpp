/*
 * Holds the user's choices for a debugger run and turns each new player state into the action to
 * take. The constructor builds the controls, loads the choices from the profile and only then
 * fills the controls from them; afterwards each change by the user updates the member and the
 * profile together. GetStepAction reads only the members, so it does not depend on the controls.
 * The breakpoint list is a snapshot of the disc tree that FillList has to renew.
 */
#include "DvdGui/debugger/BreakPointsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "DVD/check/BreakpointCollector.h"
#include "DVD/node/ProblemList.h"
#include "DVD/tree/VisitNode.h"
#include "DvdGui/common/ComboBoxes.h"
#include "navplayer/NavPlayerState.h"
#include "platform/qt/Profile.h"

namespace {

constexpr const char* kSection = "Settings";

struct ActionItem {
  int action;
  const char* text;
};

constexpr ActionItem kCommandActions[] = {
    {STEP_DONT_SHOW, "don't show"}, {STEP_PAUSE_100MS, "pause .1 sec"}, {STEP_PAUSE_500MS, "pause .5 sec"},
    {STEP_PAUSE_1S, "pause 1 sec"}, {STEP_PAUSE_2S, "pause 2 sec"},     {STEP_BREAK, "breakpoint"},
};

// The order here is only the display order, because each item carries its action as data: row 0
// holds STEP_FASTFORWARD_5S, which is 10. Every action offered has to lie in the range
// LoadSettings accepts, or the choice is lost at the next start.
constexpr ActionItem kCellActions[] = {
    {STEP_FASTFORWARD_5S, "fastforward for 5 sec"}, {STEP_FASTFORWARD_10S, "fastforward for 10 sec"},
    {STEP_FASTFORWARD, "fastforward"},              {STEP_PLAY_5S, "play for 5 sec"},
    {STEP_PLAY_10S, "play for 10 sec"},             {STEP_PLAY, "play"},
    {STEP_BREAK, "breakpoint"},
};

template <std::size_t N>
void FillActions(QComboBox* combo, const ActionItem (&items)[N], int selected) {
  combo->clear();
  for (const ActionItem& item : items) combo->addItem(item.text, item.action);
  // Selects by action and not by row, since the two differ in the cell list.
  SelectComboByData(combo, selected);
}

// The node that holds a location: its PGC for a command group or a block, else its parent.
const CDvdNode* Container(const CDvdNode* node) {
  // The search starts at the parent, so a PGC is not its own container. Two blocks of one PGC give
  // the same pointer, which is what GetStepAction compares.
  for (const CDvdNode* n = node ? node->GetParent() : nullptr; n; n = n->GetParent())
    if (const CPgc* pgc = NodeOfClass<CPgc>(n)) return pgc;
  // Outside any PGC the direct parent stands in; a null node or one without a parent gives null.
  return node ? node->GetParent() : nullptr;
}

}  // namespace

CBreakPointsDlg::CBreakPointsDlg(QWidget* parent) : QWidget(parent) {
  setObjectName("BreakPoints");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Break playback on new ", this);
  auto* groupLayout = new QHBoxLayout(group);
  m_domain = new QCheckBox("VM Domain", group);
  m_pgc = new QCheckBox("PGC", group);
  groupLayout->addWidget(m_domain, 1);
  groupLayout->addWidget(m_pgc, 1);
  layout->addWidget(group);

  auto* actions = new QGridLayout;
  actions->addWidget(new QLabel("Commands", this), 0, 0);
  m_commands = new QComboBox(this);
  actions->addWidget(m_commands, 0, 1);
  actions->addWidget(new QLabel("Cells", this), 1, 0);
  m_cells = new QComboBox(this);
  actions->addWidget(m_cells, 1, 1);
  actions->setColumnStretch(1, 1);
  layout->addLayout(actions);

  auto* listGroup = new QGroupBox("Breakpoints", this);
  auto* listLayout = new QVBoxLayout(listGroup);
  m_list = new QListWidget(listGroup);
  m_list->setSortingEnabled(true);
  listLayout->addWidget(m_list);
  layout->addWidget(listGroup, 1);
  m_clearAll = new QPushButton("&Clear All", this);
  layout->addWidget(m_clearAll, 0, Qt::AlignRight);

  // Has to precede the filling below, which selects the loaded values.
  LoadSettings();
  FillActions(m_commands, kCommandActions, m_commandAction);
  FillActions(m_cells, kCellActions, m_cellAction);
  m_domain->setChecked(m_breakOnDomain);
  m_pgc->setChecked(m_breakOnPgc);

  // activated and clicked come only from the user, so the filling and setChecked calls above write
  // nothing to the profile.
  connect(m_commands, &QComboBox::activated, this, [this] { OnCommandActionChanged(); });
  connect(m_cells, &QComboBox::activated, this, [this] { OnCellActionChanged(); });
  connect(m_domain, &QCheckBox::clicked, this, [this] { OnDomainClicked(); });
  connect(m_pgc, &QCheckBox::clicked, this, [this] { OnPgcClicked(); });
  connect(m_clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
}

void CBreakPointsDlg::LoadSettings() {
  m_commandAction = platform::GetProfileInt(kSection, "DBG_BP_CMD", kDefaultCommandAction);
  // The two range checks rely on the enum's order: command actions are 0 to 5 and cell actions 5
  // to 11, with STEP_BREAK (5) shared by both. A new StepAction value has to keep each group
  // contiguous.
  if (m_commandAction < STEP_DONT_SHOW || m_commandAction > STEP_BREAK) m_commandAction = kDefaultCommandAction;
  m_cellAction = platform::GetProfileInt(kSection, "DBG_BP_CELL", kDefaultCellAction);
  if (m_cellAction < STEP_BREAK || m_cellAction > STEP_FASTFORWARD_10S) m_cellAction = kDefaultCellAction;
  m_breakOnDomain = platform::GetProfileInt(kSection, "DBG_BP_DM", 0) != 0;
  m_breakOnPgc = platform::GetProfileInt(kSection, "DBG_BP_PGC", 0) != 0;
}

void CBreakPointsDlg::OnCommandActionChanged() {
  m_commandAction = GetComboSelData(m_commands);
  platform::WriteProfileInt(kSection, "DBG_BP_CMD", m_commandAction);
}

void CBreakPointsDlg::OnCellActionChanged() {
  m_cellAction = GetComboSelData(m_cells);
  platform::WriteProfileInt(kSection, "DBG_BP_CELL", m_cellAction);
}

void CBreakPointsDlg::OnDomainClicked() {
  // The click has already toggled the box; flipping the member follows it, and setChecked keeps
  // the two equal even if they had drifted apart.
  m_breakOnDomain = !m_breakOnDomain;
  m_domain->setChecked(m_breakOnDomain);
  platform::WriteProfileInt(kSection, "DBG_BP_DM", m_breakOnDomain ? 1 : 0);
}

void CBreakPointsDlg::OnPgcClicked() {
  m_breakOnPgc = !m_breakOnPgc;
  m_pgc->setChecked(m_breakOnPgc);
  platform::WriteProfileInt(kSection, "DBG_BP_PGC", m_breakOnPgc ? 1 : 0);
}

void CBreakPointsDlg::FillList(CDvdNode* disc) {
  m_list->clear();
  if (!disc) return;
  CBreakpointCollector collector;
  CProblemList breakpoints;
  // The collector walks the tree and adds one entry per breakpoint to the list passed along.
  disc->Accept(collector, &breakpoints);
  for (std::uint32_t i = 0; i < breakpoints.GetCount(); ++i) {
    const CFieldRef& field = breakpoints.GetItem(i)->GetField();
    auto* item = new QListWidgetItem(QString::fromStdString(field.GetText()));
    // The bare node address is for OnClearAll. It does not keep the node alive, so the list must
    // be refilled whenever the tree changes, as CDbgFrame::OnModelChanged does.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(field.m_node)));
    m_list->addItem(item);
  }
}

void CBreakPointsDlg::OnClearAll() {
  if (m_list->count() == 0) return;
  // Any listed node will do, because it only serves to reach the root; the notification then goes
  // out from there for the whole disc. An empty list means there is nothing to clear.
  auto* node = reinterpret_cast<CDvdNode*>(m_list->item(0)->data(Qt::UserRole).value<quintptr>());
  if (!node) return;
  // No edit permission is asked: breakpoints are no part of the disc's content.
  if (CDvdNode* root = node->GetRoot()) root->Notify(node, NOTIFY_CLEAR_BREAKPOINTS, nullptr, nullptr);
  node->NotifyChanged();
}

// The tests run from strongest to weakest: a missing location or a breakpoint hit, then a new PGC
// or domain, then the choice for this kind of step. An earlier one wins, so a breakpoint stops the
// run even when commands are set to "don't show".
int CBreakPointsDlg::GetStepAction(const CNavPlayerState* s, const CNavPlayerState* previous) const {
  if (!s || !s->location.m_node || s->breakpointHit) return STEP_BREAK;
  const CDvdNode* node = s->location.m_node;
  // The first state of a history has nothing to compare with, so it does not count as a new PGC or
  // domain.
  if (previous && previous->location.m_node) {
    const CDvdNode* before = previous->location.m_node;
    if (m_breakOnPgc && Container(node) != Container(before)) return STEP_BREAK;
    const CDvdNode* holder = Container(node);
    if (m_breakOnDomain && before->GetDomainOwner() != (holder ? holder->GetDomainOwner() : nullptr))
      return STEP_BREAK;
  }
  // Locations not handled below, such as another field of a block, break the run.
  int action = STEP_BREAK;
  VisitNode(
      *node, [&](const CCommandGroup&) { action = m_commandAction; },
      [&](const CPgcBlock&) {
        // A block stands for both its cell and its cell command; the field id tells which choice
        // applies.
        if (s->location.m_fieldId == LOC_CELL) action = m_cellAction;
        if (s->location.m_fieldId == LOC_CELL_COMMAND) action = m_commandAction;
      });
  return action;
}
