#pragma once
// Sub-panel of the System Set panel for "Set register value and mode": a general register, the value
// or register it takes, and whether it then counts (one a second) or keeps the value.
#include <cstdint>

#include "DvdGui/editors/CmdEditorPanel.h"

class CCmdValueEdit;
class CNavSystemSet;
class QComboBox;
class QRadioButton;

class CGprmSetPanel : public CCmdEditorPanel {
public:
  enum : int { kTargetId = 16275, kSourceId = 16267, kValueId = 16441, kRegisterModeId = 16443, kCounterModeId = 16445 };

  CGprmSetPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback, QWidget* parent);

  void Fill() override;

private:
  void StoreSource();
  void StoreMode();

  CNavSystemSet* m_part;
  QComboBox* m_target;
  QComboBox* m_source;
  CCmdValueEdit* m_value;
  QRadioButton* m_registerMode;
  QRadioButton* m_counterMode;
};
