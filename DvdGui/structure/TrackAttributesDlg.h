#pragma once
// What the sub-picture and audio attribute dialogs share: a copy of the record being edited, its
// language (a read-only name and a "..." pop-up of the language table) and its description combo.
// A combo writes its bits when the user changes it; a language code not in the table stays until
// the user picks another.
#include <QDialog>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

class CTrackAttributesDlg : public QDialog {
public:
  using CItems = std::vector<std::pair<const char*, int>>;
  ~CTrackAttributesDlg() override;

  const std::uint8_t* GetRecord() const { return m_record.data(); }
  // Sets the language to an index of the table (-1 "undefined"), as the pop-up's entries do.
  void SetLanguage(int index);
  // A command of the language pop-up: 3024 "undefined", 3025 + index; others are ignored.
  void OnLanguageCommand(int id);

protected:
  // languageShift: where the record's two language-type bits lie in byte 0.
  CTrackAttributesDlg(const std::uint8_t* record, std::size_t size, int languageShift, const char* title,
                      const char* placement, const CItems& descriptions, QWidget* parent);

  // A labelled combo below the others whose selection writes value << shift into the bits of byte.
  QComboBox* AddCombo(const char* label, const CItems& items, int byte, int shift, int width, int valueOffset = 0);
  void done(int result) override;
  void showEvent(QShowEvent* event) override;

  std::vector<std::uint8_t> m_record;

private:
  void ShowLanguageName();

  int m_languageShift;
  std::string m_placement;
  QGridLayout* m_grid = nullptr;
  QLineEdit* m_language = nullptr;
  QPushButton* m_pick = nullptr;
};
