/*
 * Builds the import and export settings tab and carries its values from the stored options to the
 * controls and back. The constructor copies the stored values into members, fills the controls
 * from them and connects each control so that a user's change goes straight into its member.
 * Validate and SaveValues therefore work on the members and don't read the controls again. The
 * folder rows are handled by loops that index the row table, the folder strings, the edits and the
 * buttons with the same Folder number.
 */
#include "DvdGui/app/OptionsImportExportPage.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "DvdGui/app/DvdGuiApp.h"
#include "DvdGui/app/OptionsPageParts.h"
#include "DvdGui/common/Options.h"
#include "controls/ControlAnchors.h"
#include "controls/SkinCheckBox.h"
#include "controls/SkinComboBox.h"
#include "controls/SkinEdit.h"

namespace {

// Entry n of this list belongs to value n of kBovValues, so both tables must keep the same length
// and order.
const char* const kBovEntries[] = {".5 sec", "1.5 sec", "3 sec", "9 sec", "15 sec", "no BOV"};
// The first five values count half seconds: "1.5 sec" is stored as 3 and "15 sec" as 30. The 1000
// of "no BOV" lies above them all.
constexpr int kBovValues[] = {1, 3, 6, 18, 30, 1000};

// The member pointer says which option a row edits, which lets one loop load all the folders and
// another save them.
struct CFolderRow {
  const char* label;
  const char* title;
  std::string COptionValues::* option;
};
// The rows must stay in the order of the Folder enum, whose values index this table.
constexpr CFolderRow kFolderRows[] = {
    {"Import", "Select default directory for DVD import", &COptionValues::importFolder},
    {"Export", "Select default directory for DVD export", &COptionValues::exportFolder},
    {"Test export ", "Select default directory for test DVD export", &COptionValues::testExportFolder},
    {"Modified export", "Select default directory for modified files export", &COptionValues::modifiedExportFolder},
};

}  // namespace

// Rounds a duration up to the next listed one: 4 is above 3 but not above 6, so it gives entry 2,
// "3 sec". Zero and negative durations give entry 0.
int COptionsImportExportPage::BovEntryOf(int duration) {
  for (int entry = 0; entry < 5; ++entry)
    if (duration <= kBovValues[entry]) return entry;
  // Above 30 there is no listed length left, so 31 and 1000 alike show as "no BOV".
  return 5;
}

// An index outside the list, such as the -1 a combo box reports when nothing is selected, counts
// as "no BOV".
int COptionsImportExportPage::BovValueOf(int entry) { return entry >= 0 && entry < 6 ? kBovValues[entry] : 1000; }

// The members have to be filled before the controls are made, because each control takes its first
// state from its member.
COptionsImportExportPage::COptionsImportExportPage(QWidget* parent) : QWidget(parent) {
  const COptionValues stored = LoadOptions();
  for (int folder = kImport; folder <= kModifiedExport; ++folder) m_folders[folder] = stored.*kFolderRows[folder].option;
  m_cutMotionMenus = stored.cutMotionMenus;
  m_sceneCutSeconds = stored.testCutDuration;
  // The loaded length is kept a second time, since typing overwrites m_menuCutSeconds and
  // SaveValues may need the old one.
  m_menuCutSeconds = m_loadedMenuCutSeconds = stored.testMenuCutDuration;
  m_shortestBov = stored.shortestBovDuration;
  m_bypassHidden = stored.bypassHiddenParts;

  setMinimumSize(options_page::kPageWidth, options_page::kPageHeight);
  resize(options_page::kPageWidth, options_page::kPageHeight);
  auto group = [this](const char* title, QRect r) { return options_page::AddGroup(this, title, r); };
  auto label = [this](const char* text, QRect r) { return options_page::AddLabel(this, text, r); };
  // Makes an edit tied to one of the page's members through its address. The edit is a child of
  // the page, so the pointer stays valid for as long as the edit can send signals.
  auto secondsEdit = [this](QRect r, std::int32_t* value) {
    auto* edit = new CSkinEdit(this);
    edit->setGeometry(r);
    // Nine digits at most keep a typed number below the 32-bit limit. An empty edit is allowed
    // while typing; it is read as 0, which Validate turns down where the value is needed.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,9}"), edit));
    edit->setText(QString::number(static_cast<std::uint32_t>(*value)));
    connect(edit, &QLineEdit::textChanged, this, [value](const QString& text) { *value = options_page::NumberIn(text); });
    return edit;
  };

  QWidget* bovGroup = group("Button Over Video (BOV) search  mode", options_page::Place(8, 8, 207, 62));
  label("Shortest BOV duration", options_page::Place(16, 34, 120, 20));
  m_bovList = new CSkinComboBox(this);
  m_bovList->setGeometry(options_page::Place(140, 31, 70, 26));
  for (const char* entry : kBovEntries) m_bovList->addItem(entry);
  // The entry is set before the signal is connected, so a stored duration between two entries
  // survives an untouched list: 4 shows as "3 sec" but is saved as 4, not 6.
  m_bovList->setCurrentIndex(BovEntryOf(m_shortestBov));
  connect(m_bovList, &QComboBox::currentIndexChanged, this, [this](int entry) { m_shortestBov = BovValueOf(entry); });

  QWidget* bypassGroup = group("Auto bypass", options_page::Place(8, 78, 207, 50));
  m_bypass = new CSkinCheckBox("Bypass hidden parts before export", this);
  m_bypass->setGeometry(options_page::Place(16, 100, 196, 20));
  m_bypass->setChecked(m_bypassHidden);
  // The clicked signal comes from clicks and not from setChecked, so setting the box in code
  // leaves the member as it is.
  connect(m_bypass, &QCheckBox::clicked, this, [this] { m_bypassHidden = m_bypass->isChecked(); });

  QWidget* testGroup = group("Test DVD export", options_page::Place(225, 8, 207, 120));
  QLabel* sceneLabel = label("Cut scenes at     ", options_page::Place(233, 36, 110, 20));
  m_sceneCut = secondsEdit(options_page::Place(345, 34, 50, 24), &m_sceneCutSeconds);
  QLabel* sceneSec = label("sec", options_page::Place(400, 36, 28, 20));
  m_cutMenus = new CSkinCheckBox("Cut motion menus at ", this);
  m_cutMenus->setGeometry(options_page::Place(233, 72, 110, 20));
  m_cutMenus->setChecked(m_cutMotionMenus);
  m_menuCut = secondsEdit(options_page::Place(345, 70, 50, 24), &m_menuCutSeconds);
  // The length can be edited only while the cut is on. The click handler below keeps this in step
  // with the box.
  m_menuCut->setEnabled(m_cutMotionMenus);
  QLabel* menuSec = label("sec", options_page::Place(400, 72, 28, 20));
  connect(m_cutMenus, &QCheckBox::clicked, this, [this] {
    m_cutMotionMenus = m_cutMenus->isChecked();
    m_menuCut->setEnabled(m_cutMotionMenus);
  });

  QWidget* foldersGroup = group("Default directories", options_page::Place(8, 136, 424, 186));
  auto* anchors = new CControlAnchors(this);
  for (int folder = kImport; folder <= kModifiedExport; ++folder) {
    // The four rows start at 160, 200, 240 and 280. The last edit ends at 304, inside the group
    // that reaches down to 322.
    const int y = 160 + 40 * folder;
    label(kFolderRows[folder].label, options_page::Place(16, y + 2, 96, 20));
    m_folderEdits[folder] = new CSkinEdit(this);
    m_folderEdits[folder]->setGeometry(options_page::Place(112, y, 228, 24));
    m_folderEdits[folder]->setText(QString::fromStdString(m_folders[folder]));
    // The row number is captured by value because the loop variable is gone by the time the signal
    // arrives.
    connect(m_folderEdits[folder], &QLineEdit::textChanged, this,
            [this, folder](const QString& text) { m_folders[folder] = text.toStdString(); });
    m_folderButtons[folder] = new QPushButton("Select...", this);
    m_folderButtons[folder]->setGeometry(options_page::Place(346, y - 1, 78, 26));
    connect(m_folderButtons[folder], &QPushButton::clicked, this,
            [this, folder] { OnSelectFolder(static_cast<Folder>(folder)); });
    anchors->AddHorizontal(m_folderEdits[folder], 0, 100);
    anchors->AddHorizontal(m_folderButtons[folder], 100, 100);
  }

  anchors->AddHorizontal(bovGroup, 0, 50);
  anchors->AddHorizontal(bypassGroup, 0, 50);
  anchors->AddHorizontal(m_bovList, 35, 50);
  anchors->AddHorizontal(testGroup, 50, 100);
  anchors->AddHorizontal(sceneLabel, 50, 85);
  anchors->AddHorizontal(m_cutMenus, 50, 85);
  anchors->AddHorizontal(m_sceneCut, 85, 100);
  anchors->AddHorizontal(m_menuCut, 85, 100);
  anchors->AddHorizontal(sceneSec, 100, 100);
  anchors->AddHorizontal(menuSec, 100, 100);
  anchors->AddHorizontal(foldersGroup, 0, 100);
}

// Starts from the folder the row holds now, including one typed but not yet saved. An empty result
// leaves the row unchanged.
void COptionsImportExportPage::OnSelectFolder(Folder folder) {
  const std::string chosen = SelectFolder(kFolderRows[folder].title, m_folders[folder], window());
  if (chosen.empty()) return;
  m_folders[folder] = chosen;
  // Changing the text also runs the textChanged handler, which stores the same folder once more.
  m_folderEdits[folder]->setText(QString::fromStdString(chosen));
}

// Reports the first problem found and puts the focus in its edit. The folders are not checked, so
// an empty one passes.
std::string COptionsImportExportPage::Validate() {
  if (m_sceneCutSeconds < 1) {
    m_sceneCut->setFocus();
    return "Please enter a scene cut of at least 1 second.";
  }
  // The length counts only while the cut is on; its edit is disabled otherwise and could not take
  // the focus.
  if (m_cutMotionMenus && m_menuCutSeconds < 1) {
    m_menuCut->setFocus();
    return "Please enter a motion menu cut of at least 1 second.";
  }
  return std::string();
}

void COptionsImportExportPage::SaveValues() {
  // The options are loaded afresh, not kept from the constructor, so that what another page has
  // saved since then is not overwritten with older values.
  COptionValues values = LoadOptions();
  values.testCutDuration = m_sceneCutSeconds;
  values.cutMotionMenus = m_cutMotionMenus;
  // A cut that was switched off with an unusable length keeps the length it had.
  values.testMenuCutDuration = m_menuCutSeconds >= 1 ? m_menuCutSeconds : m_loadedMenuCutSeconds;
  values.shortestBovDuration = m_shortestBov;
  values.bypassHiddenParts = m_bypassHidden;
  for (int folder = kImport; folder <= kModifiedExport; ++folder) values.*kFolderRows[folder].option = m_folders[folder];
  SaveOptions(values);
}
