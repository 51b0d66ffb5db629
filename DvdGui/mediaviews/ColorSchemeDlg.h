#pragma once
// The modal "Color Scheme" dialog: the 24-byte highlight colour table of a button set (three schemes,
// each with selection and action colours and contrasts) on two rows of tabs, imported from and
// exported to menu colour table files (.mct). The caller takes the table after OK.
#include <QDialog>

#include <cstdint>

class QLineEdit;
class QTabBar;

class CColorSchemeDlg : public QDialog {
public:
  static constexpr int kTableSize = 24;
  enum : int {
    kImportId = 3,
    kExportId = 4,
    kFirstColorId = 16301,     // 16301-16304: emphasis 2, emphasis 1, pattern, background
    kFirstContrastId = 16311,  // 16311-16314: the same order
    kModeTabsId = 16320,
    kSchemeTabsId = 16321,
  };

  CColorSchemeDlg(const std::uint8_t table[kTableSize], QWidget* parent);

  const std::uint8_t* GetTable() const { return m_table; }
  QTabBar* GetSchemeTabs() const { return m_schemes; }
  QTabBar* GetModeTabs() const { return m_modes; }
  QLineEdit* GetColorEdit(int i) const { return m_colors[i]; }
  QLineEdit* GetContrastEdit(int i) const { return m_contrasts[i]; }

  void LoadScheme();
  void StoreScheme();
  void OnImport();
  void OnExport();
  void accept() override;

private:
  void OnTabChanged();

  std::uint8_t m_table[kTableSize] = {};
  QTabBar* m_schemes;
  QTabBar* m_modes;
  QLineEdit* m_colors[4] = {};
  QLineEdit* m_contrasts[4] = {};
  int m_shownScheme = 0;
  int m_shownMode = 0;
};
