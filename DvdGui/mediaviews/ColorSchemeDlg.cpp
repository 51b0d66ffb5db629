/*
 * Edits a private copy of a highlight colour table, one combination of scheme and mode at a time.
 * The same eight line edits serve all six combinations: StoreScheme parses them into m_table and
 * LoadScheme fills them from it. m_shownScheme and m_shownMode record which combination the edits
 * hold, and during a tab change they still name the old one, so storing must come before loading.
 * Export and OK store first as well, since typed text is not in the table until then. The caller's
 * own table is not written to.
 */
#include "DvdGui/mediaviews/ColorSchemeDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <cstring>

#include "DVD/vob/HighlightInfo.h"
#include "DvdGui/common/FileNamePrompt.h"
#include "Shared/MessageSink.h"
#include "Shared/PassOnSink.h"
#include "controls/MessageBox.h"

namespace {

constexpr const char* kFilter = "DVD menu color table files (*.mct)|*.mct||";
// The edits from the top: emphasis 2, emphasis 1, pattern, background (pixel types 3 to 0).
constexpr const char* kNames[4] = {"emphasis 2", "emphasis 1", "pattern", "background"};

}  // namespace

CColorSchemeDlg::CColorSchemeDlg(const std::uint8_t table[kTableSize], QWidget* parent) : QDialog(parent) {
  setObjectName("Color Scheme");
  setWindowTitle("Color Scheme");
  std::memcpy(m_table, table, kTableSize);
  auto* layout = new QVBoxLayout(this);
  m_schemes = new QTabBar(this);
  m_schemes->setObjectName(QString::number(kSchemeTabsId));
  for (const char* name : {"Scheme 1", "Scheme 2", "Scheme 3"}) m_schemes->addTab(name);
  m_modes = new QTabBar(this);
  m_modes->setObjectName(QString::number(kModeTabsId));
  m_modes->addTab("Selection");
  m_modes->addTab("Action");
  layout->addWidget(m_schemes);
  layout->addWidget(m_modes);
  auto* values = new QWidget(this);
  auto* grid = new QGridLayout(values);
  grid->addWidget(new QLabel("color index", values), 0, 1);
  grid->addWidget(new QLabel("transparency", values), 0, 2);
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(kNames[i], values), i + 1, 0);
    m_colors[i] = new QLineEdit(values);
    m_colors[i]->setObjectName(QString::number(kFirstColorId + i));
    m_contrasts[i] = new QLineEdit(values);
    m_contrasts[i]->setObjectName(QString::number(kFirstContrastId + i));
    grid->addWidget(m_colors[i], i + 1, 1);
    grid->addWidget(m_contrasts[i], i + 1, 2);
  }
  layout->addWidget(values);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The action role keeps the dialog open: a click on such a button emits neither accepted nor
  // rejected.
  QPushButton* import = buttons->addButton("&Import ...", QDialogButtonBox::ActionRole);
  import->setObjectName(QString::number(kImportId));
  QPushButton* exportButton = buttons->addButton("Export ...", QDialogButtonBox::ActionRole);
  exportButton->setObjectName(QString::number(kExportId));
  connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &CColorSchemeDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CColorSchemeDlg::reject);
  layout->addWidget(buttons);
  // Connected after the tabs were added, because a QTabBar reports a changed tab when it gets its
  // first one. OnTabChanged would then have run before the line edits existed.
  connect(m_schemes, &QTabBar::currentChanged, this, [this] { OnTabChanged(); });
  connect(m_modes, &QTabBar::currentChanged, this, [this] { OnTabChanged(); });
  LoadScheme();
}

void CColorSchemeDlg::OnTabChanged() {
  StoreScheme();
  LoadScheme();
}

void CColorSchemeDlg::LoadScheme() {
  m_shownScheme = m_schemes->currentIndex();
  m_shownMode = m_modes->currentIndex();
  // Each scheme takes 8 bytes, so the third one starts at byte 16.
  const std::uint8_t* scheme = m_table + 8 * m_shownScheme;
  for (int i = 0; i < 4; ++i) {
    // Rows run down while pixel types run up: row 0 shows type 3 and row 3 shows type 0.
    m_colors[i]->setText(QString::number(GetSchemeColor(scheme, 3 - i, m_shownMode)));
    m_contrasts[i]->setText(QString::number(GetSchemeContrast(scheme, 3 - i, m_shownMode)));
  }
}

// Each edit's number as typed; only its low 4 bits are kept.
void CColorSchemeDlg::StoreScheme() {
  std::uint8_t* scheme = m_table + 8 * m_shownScheme;
  for (int i = 0; i < 4; ++i) {
    // Text that is no number counts as 0, and larger numbers wrap: 20 is stored as 4.
    SetSchemeColor(scheme, 3 - i, m_shownMode, static_cast<std::uint8_t>(m_colors[i]->text().toInt() & 0x0F));
    SetSchemeContrast(scheme, 3 - i, m_shownMode, static_cast<std::uint8_t>(m_contrasts[i]->text().toInt() & 0x0F));
  }
}

void CColorSchemeDlg::OnImport() {
  const std::string path = PromptFileName(this, "Import", kFilter, "mct", true);
  if (path.empty()) return;
  CMessageSink sink;
  // The reader takes a table only when all of it parsed.
  if (!ImportColorSchemesFile(path, m_table, sink)) {
    CMessageBox::Show("Error importing color table.");
    return;
  }
  // Replaces what was typed but not yet stored. After a failed import the edits keep their text.
  LoadScheme();
}

void CColorSchemeDlg::OnExport() {
  const std::string path = PromptFileName(this, "Export", kFilter, "mct", false);
  if (path.empty()) return;
  // Puts the values on show into the table, so the file holds what the user sees.
  StoreScheme();
  // The export's message, with the reason when the file could not be written.
  CPassOnSink sink(nullptr);
  if (!ExportColorSchemesFile(path, m_table, sink)) CMessageBox::Show(sink.GetFirstError());
}

void CColorSchemeDlg::accept() {
  StoreScheme();
  QDialog::accept();
}
