#pragma once
// The debugger's "Registers" pane: the 16 general registers of the shown player state, as a tall
// table (one row per register) or, when the pane is wider than high, a wide one (one column per
// register). A value that differs from the one shown before is drawn in orange, so the user sees
// what the last step changed. The "System Registers" pane (CSystemRegistersWnd) is the same with the
// system registers 0 to 19.
#include <QWidget>

#include <cstdint>
#include <string>

#include "controls/TreeListItem.h"

class CTreeListCtrl;
struct CPlayerRegisters;

class CRegistersWnd : public QWidget {
public:
  static constexpr std::uint32_t kWideTableId = 5024;
  static constexpr std::uint32_t kTallTableId = 5025;
  static constexpr ColorRef kChangedColor = 0x0080FF;  // orange: red 255, green 128, blue 0
  static constexpr ColorRef kOddColumnColor = 0xF0F0F0;
  static constexpr ColorRef kEvenColumnColor = 0xF8F8F8;

  explicit CRegistersWnd(QWidget* parent = nullptr);
  ~CRegistersWnd() override;

  // Never smaller than the wide table's two rows: the pane shows its values, not only its caption.
  QSize minimumSizeHint() const override;
  void SetFont(const QFont* font);
  // Shows the registers, marking the values that changed since the last update.
  void Update(const CPlayerRegisters& registers);

  CTreeListCtrl* GetTallTable() const { return m_tall; }
  CTreeListCtrl* GetWideTable() const { return m_wide; }
  // The value text shown for register i, and whether it is marked as changed.
  std::string GetValueText(int i) const;
  bool IsMarkedChanged(int i) const;

protected:
  CRegistersWnd(QWidget* parent, int count, const char* labelFormat, const char* caption);
  virtual std::string FormatRegister(const CPlayerRegisters& registers, int i) const;
  virtual std::string RegisterTip(int i) const { return std::string(); }
  // Builds both tables; the subclass calls it once its own table facts are in place.
  void CreateTables();
  void resizeEvent(QResizeEvent* event) override;

private:
  int m_count;
  const char* m_labelFormat;
  const char* m_caption;
  CTreeListCtrl* m_wide = nullptr;
  CTreeListCtrl* m_tall = nullptr;
  CTreeListItem* m_wideValues = nullptr;  // the wide table's value row
};
