/*
 * Puts the two option pages into tabs and lets the dialog close with OK only when both pages
 * accept their values. It saves nothing itself; the pages keep the edited values for the caller to
 * save after DoModal.
 */
#include "DvdGui/app/OptionsSheet.h"

#include <QDialogButtonBox>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "DvdGui/app/OptionsFormatPage.h"
#include "DvdGui/app/OptionsImportExportPage.h"
#include "controls/MessageBox.h"

COptionsSheet::COptionsSheet(const std::string& caption, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromStdString(caption));
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  // The pages are made without a parent; addTab hands them to the tab widget, which deletes them
  // with the sheet.
  m_importExport = new COptionsImportExportPage;
  m_format = new COptionsFormatPage;
  m_tabs->addTab(m_importExport, "Import/Export");
  m_tabs->addTab(m_format, "Format");
  layout->addWidget(m_tabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // accept is virtual, so this connection reaches the override below with its checks.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int COptionsSheet::DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

void COptionsSheet::accept() {
  // The numbers are checked before anything is saved: a size or a cut of 0 would be stored as is.
  const std::pair<QWidget*, std::string> problems[] = {{m_importExport, m_importExport->Validate()},
                                                       {m_format, m_format->Validate()}};
  // Both pages have been validated by now, but only the first message is shown, with its page
  // brought to the front. The return leaves the sheet open.
  for (const auto& [page, message] : problems) {
    if (message.empty()) continue;
    m_tabs->setCurrentWidget(page);
    CMessageBox::Show(message, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Warning);
    return;
  }
  QDialog::accept();
}

void COptionsSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first showing sets the limits, so the opening height stays the maximum.
  if (m_limitsSet) return;
  m_limitsSet = true;
  // Wider up to the desktop, never taller than it opened.
  const QRect desktop = screen() ? screen()->availableGeometry() : QRect(0, 0, 4096, 4096);
  setMaximumSize(desktop.width(), height());
}
