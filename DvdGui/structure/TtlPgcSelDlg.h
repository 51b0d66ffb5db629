#pragma once
// "Select PGC(s)": the title PGCs a title can be given: neither used by another title's chapters nor
// already of this title. With exactly one chosen, "set as entry PGC" makes it the title's entry.
#include <QDialog>

#include <cstdint>

#include "Shared/DynArray.h"

class CTitle;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class CTtlPgcSelDlg : public QDialog {
public:
  CTtlPgcSelDlg(const CTitle* title, QWidget* parent);
  ~CTtlPgcSelDlg() override;

  // PGC indexes in list order.
  const CDynArray<std::uint16_t>& GetPgcs() const { return m_pgcs; }
  bool GetEntry() const { return m_entry; }
  // Why the list is empty ("" while it lists PGCs).
  QString GetEmptyReason() const;

  void accept() override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void UpdateControls();

  QListWidget* m_list = nullptr;
  QLabel* m_emptyNote = nullptr;  // over the empty list, saying why nothing can be chosen
  QCheckBox* m_entryBox = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  CDynArray<std::uint16_t> m_pgcs;
  bool m_entry = false;
};
