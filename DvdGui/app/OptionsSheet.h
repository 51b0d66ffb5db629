#pragma once
// The options sheet: the "Import/Export" and "Format" pages with OK and Cancel. It can be widened
// but not made taller than it opened. After OK the caller saves the pages, the Format page first.
#include <QDialog>
#include <string>

class COptionsFormatPage;
class COptionsImportExportPage;
class QTabWidget;

class COptionsSheet : public QDialog {
public:
  static constexpr const char* kCaption = "Quillmoor Pro options";

  COptionsSheet(const std::string& caption, QWidget* parent);

  // 1 after OK, 2 after Cancel.
  int DoModal();
  COptionsFormatPage& GetFormatPage() const { return *m_format; }
  COptionsImportExportPage& GetImportExportPage() const { return *m_importExport; }
  QTabWidget* GetTabs() const { return m_tabs; }

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QTabWidget* m_tabs;
  COptionsImportExportPage* m_importExport;
  COptionsFormatPage* m_format;
  bool m_limitsSet = false;
};
