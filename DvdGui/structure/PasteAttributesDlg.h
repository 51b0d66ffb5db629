#pragma once
// "Select attributes to paste": which parts of the last copied PGC the disc tree pastes into a PGC,
// as a set of flags (PgcAttributePart bits of the model's paste operation). All boxes start unchecked.
#include <QDialog>

#include <array>
#include <cstdint>

class QCheckBox;

class CPasteAttributesDlg : public QDialog {
public:
  static constexpr int kSelectAllId = 3;
  static constexpr int kClearAllId = 4;
  struct CBox {
    int id;
    const char* label;
    const char* group;
    std::uint16_t flag;
  };
  static constexpr std::size_t kBoxCount = 10;
  static const std::array<CBox, kBoxCount>& Boxes();

  explicit CPasteAttributesDlg(QWidget* parent);

  QCheckBox* GetBox(int id) const;
  void CheckAll(bool checked);
  // After OK: one flag per checked box (0 when none).
  std::uint16_t GetAttributes() const { return m_attributes; }

  void accept() override;

private:
  std::array<QCheckBox*, kBoxCount> m_boxes{};
  std::uint16_t m_attributes = 0;
};
