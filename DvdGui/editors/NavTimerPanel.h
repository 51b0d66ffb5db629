#pragma once
// Sub-panel of the System Set panel for "Set navigation timer": the seconds to count down (a value or
// a register) and the PGC played when the timer runs out.
#include <cstdint>

#include "DvdGui/editors/CmdEditorPanel.h"

class CCmdValueEdit;
class CNavSystemSet;
class QComboBox;

class CNavTimerPanel : public CCmdEditorPanel {
public:
  enum : int { kSourceId = 16267, kValueId = 16441, kPgcId = 16442 };

  CNavTimerPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback, QWidget* parent);

  void Fill() override;

private:
  void Store();

  CNavSystemSet* m_part;
  QComboBox* m_source;
  CCmdValueEdit* m_value;
  CCmdValueEdit* m_pgc;
};
