#pragma once
// The debugger's "Playback history" pane: the history list under a toolbar that toggles the notes and
// goes to the previous or next branch, the previous or next user selection, and the first, previous,
// next and last stored step. The toolbar only asks: the debugger frame breaks the run and goes there.
#include <QWidget>

#include <cstdint>

class CPlaybackHistoryCtrl;
class QAction;
class QToolBar;

class CPlaybackHistoryDlg : public QWidget {
public:
  // Toolbar commands.
  static constexpr int kShowNotes = 7730;
  static constexpr int kNextBranch = 7731;
  static constexpr int kPreviousBranch = 7732;
  static constexpr int kPreviousUserSelection = 7733;
  static constexpr int kNextUserSelection = 7735;
  static constexpr int kFirstStep = 7740;
  static constexpr int kPreviousStep = 7741;
  static constexpr int kNextStep = 7742;
  static constexpr int kLastStep = 7743;

  explicit CPlaybackHistoryDlg(QWidget* parent = nullptr);

  CPlaybackHistoryCtrl* GetList() const { return m_list; }
  QAction* GetAction(int command) const;
  // The state index a toolbar command goes to; -1 when it cannot act now (the button is disabled).
  std::int32_t GetTarget(int command) const;
  // Runs a toolbar command.
  void OnCommand(int command);
  // Enables the buttons by the player's state; the frame calls it after every change.
  void UpdateToolbar();

private:
  CPlaybackHistoryCtrl* m_list = nullptr;
  QToolBar* m_toolbar = nullptr;
};
