#pragma once
// The System Set panel of the "Command Edit" dialog: the system-set kinds the command's domain allows
// and, below the kind, the sub-panel of the chosen kind.
#include <cstdint>

#include "DvdGui/editors/CmdEditorPanel.h"

class CGprmSetPanel;
class CNavSystemSet;
class CNavTimerPanel;
class CSetStnPanel;
class CSprmSetPanel;
class QComboBox;
class QGroupBox;

class CCmdSystemSetPanel : public CCmdEditorPanel {
public:
  enum : int { kKindId = 16256, kFrameId = 16431 };

  // Creates the five sub-panels, lists the allowed kinds (a kind the domain does not offer becomes the
  // first it offers) and shows the kind's sub-panel.
  CCmdSystemSetPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback, QWidget* parent);

  // Hides every sub-panel, then shows and fills the kind's (none for another kind).
  void ShowSubPanel(int kind);
  // The sub-panel shown, or null.
  CCmdEditorPanel* GetShownSubPanel() const;

  CNavSystemSet* GetPart() const { return m_part; }

private:
  CNavSystemSet* m_part;
  QGroupBox* m_frame;
  QComboBox* m_kind;
  CSetStnPanel* m_streams;
  CNavTimerPanel* m_timer;
  CGprmSetPanel* m_registerMode;
  CSprmSetPanel* m_karaoke;
  CSprmSetPanel* m_highlight;
};
