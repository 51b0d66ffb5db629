#include "DvdGui/editors/CmdEditorPanel.h"

#include <QComboBox>

#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/editors/CmdValueEdit.h"

CCmdEditorPanel::CCmdEditorPanel(std::uint16_t usedMask, CCmdPanelCallback* callback, QWidget* parent)
    : QWidget(parent), m_usedMask(usedMask), m_callback(callback) {}

bool CCmdEditorPanel::CheckValues(std::string* message) const {
  // A field counts when it would be seen with the panel and can be typed in: a hidden value field
  // (a register chosen instead), a switched-off part or a hidden sub-panel stores nothing.
  for (const CCmdValueEdit* field : findChildren<CCmdValueEdit*>()) {
    if (!field->isVisibleTo(this) || !field->isEnabled()) continue;
    if (!field->Check(message)) return false;
  }
  return true;
}

void CCmdEditorPanel::Changed() {
  if (m_callback) m_callback->Invoke(this);
}

std::uint16_t CCmdEditorPanel::ReadSource(const QComboBox* source, CCmdValueEdit* value, int bits,
                                          std::uint8_t* immediate) {
  const int selected = GetComboSelData(source);
  *immediate = selected == -1 ? 1 : 0;
  value->setVisible(*immediate != 0);
  value->SetBits(bits);
  return *immediate ? value->GetNumber() : static_cast<std::uint16_t>(selected);
}

QString CCmdEditorPanel::WrapTip(const std::string& text) {
  if (text.empty()) return QString();
  // Rich text wraps; a table cell of fixed width holds the lines to 300 pixels.
  return QString("<table width=\"300\"><tr><td>%1</td></tr></table>").arg(QString::fromStdString(text).toHtmlEscaped());
}
