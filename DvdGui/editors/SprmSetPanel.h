#pragma once
// Sub-panel of the System Set panel for a system set that writes one system register: the karaoke
// audio mixing mode or the highlighted button, from a typed value or a register.
#include <cstdint>
#include <memory>
#include <string>

#include "DvdGui/editors/CmdEditorPanel.h"

class CCmdValueEdit;
class CNavSystemSet;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

class CSprmSetPanel : public CCmdEditorPanel {
public:
  enum : int { kLabelId = 17028, kSourceId = 16267, kValueId = 16441, kValueMenuId = 17048 };

  // registerName: the register the kind writes; buttonMenu: "..." offers the button numbers.
  CSprmSetPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback, QWidget* parent,
                const std::string& registerName, bool buttonMenu);

  void Fill() override;
  std::unique_ptr<QMenu> CreateValueMenu();
  // A "Button %d" command puts the button number times 1024 into the value field.
  void OnValueMenuCommand(int id);

private:
  void OnSourceChanged();

  CNavSystemSet* m_part;
  bool m_buttonMenu;
  QLabel* m_label;
  QComboBox* m_source;
  CCmdValueEdit* m_value;
  QPushButton* m_valueMenu;
};
