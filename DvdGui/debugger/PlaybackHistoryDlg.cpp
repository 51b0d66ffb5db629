/*
 * Builds the toolbar above the history list and runs its commands. The notes toggle acts on the
 * list and the profile at once, while the other commands get a state index from GetTarget and send
 * it to the owner through the list. UpdateToolbar asks the same GetTarget, so enabling and acting
 * follow one rule. The player is reached through the list, so the step buttons stay disabled until
 * one is attached there.
 */
#include "DvdGui/debugger/PlaybackHistoryDlg.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "DvdGui/debugger/PlaybackHistoryCtrl.h"
#include "navplayer/NavPlayer.h"
#include "platform/qt/Profile.h"

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kShowNotesValue = "DBG_HS_CMD";

struct ToolDesc {
  int command;  // 0: separator
  const char* tip;
  const char* status;
  QStyle::StandardPixmap image;
};

// The table order is the order on the toolbar. The constructor and UpdateToolbar use the result of
// GetAction without a null check, so each command they name needs an entry here.
const ToolDesc kTools[] = {
    {CPlaybackHistoryDlg::kShowNotes, "Show notes", "Toggle playback step notes on/off", QStyle::SP_FileDialogDetailedView},
    {0, nullptr, nullptr, QStyle::SP_CustomBase},
    {CPlaybackHistoryDlg::kPreviousBranch, "Previous branch", "Goto previous branch instruction", QStyle::SP_ArrowBack},
    {CPlaybackHistoryDlg::kNextBranch, "Next branch", "Goto next branch instruction", QStyle::SP_ArrowForward},
    {0, nullptr, nullptr, QStyle::SP_CustomBase},
    {CPlaybackHistoryDlg::kPreviousUserSelection, "Previous user selection", "Goto previous user selection",
     QStyle::SP_ArrowUp},
    {CPlaybackHistoryDlg::kNextUserSelection, "Next user selection", "Goto next user selection", QStyle::SP_ArrowDown},
    {0, nullptr, nullptr, QStyle::SP_CustomBase},
    {CPlaybackHistoryDlg::kFirstStep, "Goto first debug step", "Goto first debug step", QStyle::SP_MediaSkipBackward},
    {CPlaybackHistoryDlg::kPreviousStep, "Undo last debug step", "Undo last debug step", QStyle::SP_MediaSeekBackward},
    {CPlaybackHistoryDlg::kNextStep, "Redo last undone debug step", "Redo last undone debug step",
     QStyle::SP_MediaSeekForward},
    {CPlaybackHistoryDlg::kLastStep, "Goto last debug step", "Goto last debug step", QStyle::SP_MediaSkipForward},
};

}  // namespace

CPlaybackHistoryDlg::CPlaybackHistoryDlg(QWidget* parent) : QWidget(parent) {
  setObjectName("PlaybackHistoryPane");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_toolbar = new QToolBar(this);
  m_toolbar->setIconSize(QSize(16, 15));
  for (const ToolDesc& tool : kTools) {
    if (!tool.command) {
      m_toolbar->addSeparator();
      continue;
    }
    QAction* action = m_toolbar->addAction(style()->standardIcon(tool.image), tool.tip);
    action->setData(tool.command);
    action->setStatusTip(tool.status);
    const int command = tool.command;
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
  }
  GetAction(kShowNotes)->setCheckable(true);
  layout->addWidget(m_toolbar);
  m_list = new CPlaybackHistoryCtrl;
  m_list->CreateList(this);
  layout->addWidget(m_list, 1);

  // The list's own setting is the default when the profile holds no value. No player is attached
  // yet, so Rebuild returns at once here and the choice shows at the next rebuild with a player.
  const bool show = platform::GetProfileInt(kSection, kShowNotesValue, m_list->GetShowNotes() ? 1 : 0) != 0;
  if (show != m_list->GetShowNotes()) {
    m_list->SetShowNotes(show);
    m_list->Rebuild();
  }
  UpdateToolbar();
}

// Separators carry no data and read as 0, which is no command's number. An unknown command gives
// null.
QAction* CPlaybackHistoryDlg::GetAction(int command) const {
  for (QAction* action : m_toolbar->actions())
    if (action->data().toInt() == command) return action;
  return nullptr;
}

// With five stored states and the third current (index 2), first, previous, next and last give 0,
// 1, 3 and 4. At index 4 next and last give -1, at index 0 first and previous do.
std::int32_t CPlaybackHistoryDlg::GetTarget(int command) const {
  const CNavPlayer* player = m_list->GetPlayer();
  if (!player) return -1;
  const std::int32_t current = player->GetCurrentIndex();
  const std::int32_t count = player->GetStateCount();
  switch (command) {
  case kPreviousBranch:
    return player->FindPreviousBranch();
  case kNextBranch:
    return player->FindNextBranch();
  case kPreviousUserSelection:
    return player->FindPreviousUserSelection();
  case kNextUserSelection:
    return player->FindNextUserSelection();
  case kFirstStep:
    return current > 0 ? 0 : -1;
  case kPreviousStep:
    return current > 0 ? current - 1 : -1;
  case kNextStep:
    return current + 1 < count ? current + 1 : -1;
  case kLastStep:
    return current + 1 < count ? count - 1 : -1;
  default:
    return -1;
  }
}

void CPlaybackHistoryDlg::OnCommand(int command) {
  if (command == kShowNotes) {
    m_list->SetShowNotes(!m_list->GetShowNotes());
    // Notes are rows of their own, so switching them means building the list again.
    m_list->Rebuild();
    platform::WriteProfileInt(kSection, kShowNotesValue, m_list->GetShowNotes() ? 1 : 0);
    UpdateToolbar();
    return;
  }
  // The target is worked out again at the moment of the command, so a command that has lost its
  // target since the last UpdateToolbar sends nothing.
  const std::int32_t target = GetTarget(command);
  if (target >= 0) m_list->NotifyOwner(CPlaybackHistoryCtrl::kGoToState, target);
}

void CPlaybackHistoryDlg::UpdateToolbar() {
  // setChecked does not emit triggered, so this cannot run OnCommand again; it also keeps the
  // button right when the command came from code and not from a click.
  GetAction(kShowNotes)->setChecked(m_list->GetShowNotes());
  for (int command : {kPreviousBranch, kNextBranch, kPreviousUserSelection, kNextUserSelection, kFirstStep,
                      kPreviousStep, kNextStep, kLastStep})
    GetAction(command)->setEnabled(GetTarget(command) >= 0);
}
