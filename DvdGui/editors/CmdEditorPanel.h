#pragma once
// Base of the panels of the "Command Edit" dialog: each edits one part of the dialog's command in
// place and reports every change it makes through the dialog's callback, with itself as the sender.
#include <QWidget>

#include <cstdint>
#include <string>

#include "Shared/Callback.h"

class CCmdEditorPanel;
class CCmdValueEdit;
class QComboBox;

using CCmdPanelCallback = CCallback<CCmdEditorPanel*>;

class CCmdEditorPanel : public QWidget {
public:
  // usedMask: the general registers used on the disc, marked with "*" in the register lists; a null
  // callback is skipped.
  CCmdEditorPanel(std::uint16_t usedMask, CCmdPanelCallback* callback, QWidget* parent);

  std::uint16_t GetUsedMask() const { return m_usedMask; }
  // Shows the part in the controls (the System Set panel fills its sub-panel when it shows it).
  virtual void Fill() {}

  // Checks the number fields the panel shows and uses against the widths of their command fields;
  // false with a message naming the first field that does not hold its number.
  bool CheckValues(std::string* message) const;

  // Object names of the controls: their control ids.
  static QString IdName(int id) { return QString::number(id); }

protected:
  // Reports a change of the part to the dialog.
  void Changed();
  // A source combo ("value" or a register) with its value field: the immediate flag says whether
  // "value" is chosen, the field is shown only then and checked against the command field's width
  // in bits; returns what the command field holds, the typed number or the register.
  static std::uint16_t ReadSource(const QComboBox* source, CCmdValueEdit* value, int bits, std::uint8_t* immediate);
  // Tooltips wrap at 300 pixels.
  static QString WrapTip(const std::string& text);

  std::uint16_t m_usedMask;
  CCmdPanelCallback* m_callback;
};
