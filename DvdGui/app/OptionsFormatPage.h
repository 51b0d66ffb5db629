#pragma once
// The "Format" page of the options: the options font, the domain content and block previews, the
// undo depth, the buttons pane, the disc tree and the target size. Its values are read when it is
// made and written by SaveValues only after the sheet's OK.
#include <QWidget>
#include <cstdint>
#include <string>

#include "controls/ColorFont.h"

class CControlAnchors;
class CSkinCheckBox;
class CSkinComboBox;
class CSkinEdit;
class QLabel;
class QPushButton;

class COptionsFormatPage : public QWidget {
public:
  explicit COptionsFormatPage(QWidget* parent = nullptr);

  // An empty message when the values may be saved; otherwise why not (the control has the focus).
  std::string Validate();
  // Writes the options: this page's from its controls, the others as stored; and the options font.
  void SaveValues();

  CSkinComboBox* GetTargetSizeList() const { return m_sizeList; }
  CSkinEdit* GetTargetSizeEdit() const { return m_sizeEdit; }
  CSkinComboBox* GetRevisionsList() const { return m_revisionsList; }
  CSkinComboBox* GetLinkPointersList() const { return m_linksList; }
  QLabel* GetSample() const { return m_sample; }
  QPushButton* GetChangeFontButton() const { return m_change; }
  QPushButton* GetResetFontButton() const { return m_reset; }
  CSkinCheckBox* GetCheckBox(int id) const;
  const CColorFont& GetFont() const { return m_font; }
  std::int32_t GetTargetSize() const { return m_targetSize; }

private:
  void OnTargetSizeChanged();
  void OnChangeFont();
  void OnResetFont();

  std::int32_t m_customSize;
  std::int32_t m_targetSize;
  bool m_skipBlankFrames;
  std::int32_t m_buttonLinkPointers;
  CColorFont m_font;
  bool m_showSizes;
  bool m_showPreviewInfo;
  bool m_showSegmentInfo;
  bool m_highlightErrors;
  bool m_showGotoPgc;
  bool m_showPgcsUsingBlocks;
  std::int32_t m_revisions;

  QLabel* m_sample = nullptr;
  QPushButton* m_change = nullptr;
  QPushButton* m_reset = nullptr;
  CSkinComboBox* m_sizeList = nullptr;
  CSkinEdit* m_sizeEdit = nullptr;
  CSkinComboBox* m_revisionsList = nullptr;
  CSkinComboBox* m_linksList = nullptr;
  struct CCheck {
    int id;
    CSkinCheckBox* box;
  };
  std::vector<CCheck> m_checks;
};
