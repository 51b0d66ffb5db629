#pragma once
// The base of the dialogs that pick one element on the left (a PGC, a title set) and one or several
// of its parts on the right (programs, titles). The left list shows every element, the right list the
// parts of the selected element; a change of the left selection refills the right list and selects
// its first entry. The result is the left index and the right indexes in list order.
#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Shared/DynArray.h"

class QLabel;
class QListWidget;
class QPushButton;

class CTwoListSelDlg : public QDialog {
public:
  struct Texts {
    const char* caption;
    const char* leftLabel;
    const char* rightLabel;
    const char* leftItem;   // "%d" with the element's number
    const char* rightItem;  // "%d" with the part's number
    const char* placement;  // the dialog's place in "Wnds"
    int leftId;
    int singleId;
    int multipleId;
  };

  // counts: the number of parts of every left element. initial: (left index, right index).
  CTwoListSelDlg(const Texts& texts, bool multiple, std::vector<std::uint16_t> counts,
                 std::optional<std::pair<std::uint16_t, std::uint16_t>> initial, QWidget* parent);
  ~CTwoListSelDlg() override;

  std::uint16_t GetLeft() const { return m_left; }
  const CDynArray<std::uint16_t>& GetSelected() const { return m_selected; }
  bool IsMultiple() const { return m_multiple; }

  void accept() override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void FillRight();
  void UpdateOk();
  void Layout();

  Texts m_texts;
  bool m_multiple;
  std::vector<std::uint16_t> m_counts;
  int m_initialLeft = 0;
  int m_initialRight = 0;
  QLabel* m_leftLabel = nullptr;
  QLabel* m_rightLabel = nullptr;
  QListWidget* m_leftList = nullptr;
  QListWidget* m_rightList = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  std::uint16_t m_left = 0;
  CDynArray<std::uint16_t> m_selected;
};
