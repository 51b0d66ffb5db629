#pragma once
// "Select Entry PGC": the PGCs of one title, the current entry PGC marked " (entry)" and chosen at
// the start.
#include <QDialog>

#include <cstdint>

class CPgcList;
class QComboBox;
class QPushButton;

class CEntryPgcSelDlg : public QDialog {
public:
  CEntryPgcSelDlg(std::uint32_t titleIndex, const CPgcList* pgcs, QWidget* parent);

  std::uint16_t GetPgc() const { return m_pgc; }

  void accept() override;

private:
  QComboBox* m_combo = nullptr;
  QPushButton* m_ok = nullptr;
  std::uint16_t m_pgc = 0;
};
