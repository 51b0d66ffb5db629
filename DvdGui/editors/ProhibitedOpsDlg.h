#pragma once
// "Prohibited User Operations": one check box per user operation (UOP 0 to 24) of a PGC's or a
// cell's 32-bit user-operation mask; a checked box prohibits the operation. The mask is kept as the
// model stores it, four bytes in disc order: UOP n is bit n mod 8 of byte 3 - n div 8. Bits 25 to 31
// have no box and come back unchanged. The caller reads the mask after OK and applies it as one
// undoable change.
#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;

class CProhibitedOpsDlg : public QDialog {
public:
  static constexpr int kFirstBoxId = 17405;
  static constexpr int kBoxCount = 25;
  static constexpr int kClearAllId = 3;
  static constexpr int kSetAllId = 4;

  // One box: its control id, label, group box (0 top left, 1 bottom left, 2 top right, 3 bottom
  // right) and UOP number.
  struct CBox {
    int id;
    const char* label;
    int group;
    int uop;
  };
  static const std::array<CBox, kBoxCount>& Boxes();

  // mask: four bytes in disc order, copied.
  CProhibitedOpsDlg(const std::uint8_t* mask, QWidget* parent);

  // Shows the dialog modally over word (host order); after OK word holds the edited mask and the
  // result is true, otherwise word is left as it was.
  static bool EditWord(std::uint32_t& word, QWidget* parent);

  const std::uint8_t* GetMask() const { return m_mask.data(); }
  QCheckBox* GetBox(int id) const;

  // Every box checked (Set All) or cleared (Clear All); the mask changes only with OK.
  void CheckAll(bool checked);
  void accept() override;

private:
  void OnInitDialog();

  std::array<std::uint8_t, 4> m_mask{};
  std::array<QCheckBox*, kBoxCount> m_boxes{};
};
