#pragma once
// "Select title": one title of a title set, to which the disc tree assigns a PGC, and whether the
// PGC becomes that title's entry PGC.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;

class CTitleSelDlg : public QDialog {
public:
  static constexpr int kListId = 17641;
  static constexpr int kEntryBoxId = 16405;

  // initial: the title index chosen at the start (-1 or out of range: the first).
  CTitleSelDlg(std::uint32_t titleCount, int initial, QWidget* parent);

  QComboBox* GetList() const { return m_list; }
  QCheckBox* GetEntryBox() const { return m_entry; }
  // After OK: the chosen title's index, and the entry flag (only with a valid index).
  int GetTitle() const { return m_title; }
  bool IsEntry() const { return m_isEntry; }

  void accept() override;

private:
  QComboBox* m_list = nullptr;
  QCheckBox* m_entry = nullptr;
  std::uint32_t m_count;
  int m_title = -1;
  bool m_isEntry = false;
};
