#pragma once
// The debugger's "BreakPoints" pane: what the debugger does after each player step of a run (go on
// without showing it, pause, play or fast-forward the cell, break), whether a new PGC or a new domain
// breaks the run, and the list of the breakpoints set in the disc with "&Clear All". The choices live
// in the "Settings" section (DBG_BP_CMD, DBG_BP_CELL, DBG_BP_DM, DBG_BP_PGC) and are written at every
// change, so a change made during a run applies from the next step on.
#include <QWidget>

#include <cstdint>

class CDvdNode;
class CNavPlayerState;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

// What the debugger does after a step (the item data of the two action lists).
enum StepAction : int {
  STEP_DONT_SHOW = 0,
  STEP_PAUSE_100MS = 1,
  STEP_PAUSE_500MS = 2,
  STEP_PAUSE_1S = 3,
  STEP_PAUSE_2S = 4,
  STEP_BREAK = 5,
  STEP_PLAY = 6,
  STEP_PLAY_5S = 7,
  STEP_PLAY_10S = 8,
  STEP_FASTFORWARD = 9,
  STEP_FASTFORWARD_5S = 10,
  STEP_FASTFORWARD_10S = 11,
};

class CBreakPointsDlg : public QWidget {
public:
  static constexpr int kDefaultCommandAction = STEP_DONT_SHOW;
  static constexpr int kDefaultCellAction = STEP_PLAY_10S;

  explicit CBreakPointsDlg(QWidget* parent = nullptr);

  // Reads the four settings; values outside their ranges read as the defaults (not written back).
  void LoadSettings();
  // Refills the breakpoint list from the disc (none empties it).
  void FillList(CDvdNode* disc);
  // The action for a new current state s; previous is the state before it in the history, or null.
  int GetStepAction(const CNavPlayerState* s, const CNavPlayerState* previous) const;
  // Clears every breakpoint of the disc of the listed ones (also while the disc is locked).
  void OnClearAll();

  int GetCommandAction() const { return m_commandAction; }
  int GetCellAction() const { return m_cellAction; }
  bool GetBreakOnNewDomain() const { return m_breakOnDomain; }
  bool GetBreakOnNewPgc() const { return m_breakOnPgc; }
  QComboBox* GetCommandList() const { return m_commands; }
  QComboBox* GetCellList() const { return m_cells; }
  QCheckBox* GetPgcBox() const { return m_pgc; }
  QCheckBox* GetDomainBox() const { return m_domain; }
  QListWidget* GetBreakpointList() const { return m_list; }
  QPushButton* GetClearAllButton() const { return m_clearAll; }

private:
  void OnCommandActionChanged();
  void OnCellActionChanged();
  void OnDomainClicked();
  void OnPgcClicked();

  QCheckBox* m_pgc = nullptr;
  QCheckBox* m_domain = nullptr;
  QComboBox* m_commands = nullptr;
  QComboBox* m_cells = nullptr;
  QListWidget* m_list = nullptr;
  QPushButton* m_clearAll = nullptr;
  int m_commandAction = kDefaultCommandAction;
  int m_cellAction = kDefaultCellAction;
  bool m_breakOnDomain = false;
  bool m_breakOnPgc = false;
};
