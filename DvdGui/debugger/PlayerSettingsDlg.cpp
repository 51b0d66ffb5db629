/*
 * Edits named player profiles in memory and writes them to the program's settings only on OK. The
 * constructor builds the controls, loads the stored values and then fills the list and the fields,
 * in that order. From then on m_selected names the profile that the field handlers write straight
 * into, while ShowProfile works the other way, from a profile to the controls. List rows and
 * m_profiles must keep the same order, and at least one profile must exist, because Selected()
 * indexes without a check.
 */
#include "DvdGui/debugger/PlayerSettingsDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdlib>

#include "DVD/ifo/DVDTypes.h"
#include "DvdGui/common/ComboBoxes.h"
#include "DvdGui/common/PopupMenus.h"
#include "DvdGui/common/WindowPlacement.h"
#include "Shared/DataStream.h"
#include "controls/IconListBox.h"
#include "platform/qt/Profile.h"

namespace {

constexpr const char* kSection = "Settings";
constexpr const char* kPlacement = "DbgSetDlg";
constexpr const char* kDefaultName = "Default";
// Entry i is the audioCapabilities bit behind check box i, and kAudioTexts[i] is its caption, so
// the two arrays must keep one order.
constexpr std::uint16_t kAudioBits[4] = {0x0400, 0x0800, 0x1000, 0x4000};
constexpr const char* kAudioTexts[4] = {"SDDS (AC3)", "DTS", "MPEG", "Dolby Surround"};

// The name of "profile %d" grows with every profile added while the program runs.
int g_addedProfiles = 0;

struct ComboItem {
  const char* text;
  int data;
};
constexpr ComboItem kAudioExtensions[] = {
    {"not specified", 0}, {"normal", 1}, {"for visually impaired", 2}, {"director comments", 3},
    {"alternate director comments", 4}};
// The codes have gaps, so a row is not its code: "large captions" stands in row 5 but stores 6.
// That is why selections are set and read by item data, not by row.
constexpr ComboItem kSubpictureExtensions[] = {
    {"not specified", 0},      {"normal", 1},           {"large", 2},
    {"children", 3},           {"normal captions", 5},  {"large captions", 6},
    {"childrens captions", 7}, {"forced", 9},           {"director comments", 13},
    {"large director comments", 14}, {"director comments for children", 15}};

template <std::size_t N>
QComboBox* MakeCombo(QWidget* parent, const ComboItem (&items)[N]) {
  auto* combo = new QComboBox(parent);
  for (const ComboItem& item : items) combo->addItem(item.text, item.data);
  return combo;
}

QString LanguageName(const std::uint8_t code[2]) { return QString::fromStdString(GetLanguageName(FindLanguage(code))); }

QPixmap ProfileIcon() { return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32); }

}  // namespace

CPlayerSettingsDlg::CPlayerSettingsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Player Settings");
  setObjectName("Player Settings");
  BuildControls();
  LoadProfiles();
  // Adding rows and setting the current one can raise currentRowChanged; the guard keeps the
  // handler from replacing the stored selection with a row that is current only for a moment.
  m_showing = true;
  for (const auto& profile : m_profiles) AddListItem(*profile);
  m_list->setCurrentRow(m_selected);
  m_showBox->setChecked(m_showAtStart);
  SelectComboByData(m_history, m_historySize);
  m_showing = false;
  ShowProfile(m_selected);
}

// m_list is a child widget, so it outlives this class's members and goes only with the QWidget
// base. A row handler running then would reach a destroyed m_profiles.
CPlayerSettingsDlg::~CPlayerSettingsDlg() {
  // The list reports its rows going away while the base class destroys it.
  QObject::disconnect(m_list, nullptr, this, nullptr);
}

// Makes the connections before any profile is loaded. That works because clicked, activated and
// textEdited are not raised by values that code sets; currentRowChanged is, and so needs the
// m_showing guard.
void CPlayerSettingsDlg::BuildControls() {
  auto* top = new QHBoxLayout;
  // The profiles.
  auto* profilesGroup = new QGroupBox("Profiles", this);
  auto* profilesLayout = new QVBoxLayout(profilesGroup);
  m_list = new CIconListBox(profilesGroup);
  profilesLayout->addWidget(m_list, 1);
  auto* profileButtons = new QHBoxLayout;
  auto* remove = new QPushButton("&Delete", profilesGroup);
  auto* add = new QPushButton("&Add", profilesGroup);
  profileButtons->addStretch(1);
  profileButtons->addWidget(remove);
  profileButtons->addWidget(add);
  profileButtons->addStretch(1);
  profilesLayout->addLayout(profileButtons);
  top->addWidget(profilesGroup, 1);

  // The selected profile.
  auto* fields = new QVBoxLayout;
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel("Profile Name", this));
  m_name = new QLineEdit(this);
  nameRow->addWidget(m_name, 1);
  fields->addLayout(nameRow);

  auto* languages = new QGroupBox("Preferred Language", this);
  auto* languageGrid = new QGridLayout(languages);
  const char* languageLabels[3] = {"Menu", "Audio", "Sub-picture"};
  for (int i = 0; i < 3; ++i) {
    languageGrid->addWidget(new QLabel(languageLabels[i], languages), i, 0);
    m_languages[i] = new QLineEdit(languages);
    m_languages[i]->setReadOnly(true);
    m_languages[i]->setObjectName(languageLabels[i]);
    languageGrid->addWidget(m_languages[i], i, 1);
    auto* pick = new QPushButton("...", languages);
    pick->setFixedWidth(28);
    languageGrid->addWidget(pick, i, 2);
    // Targets count from 1 (menu, audio, sub-picture), one more than the row and the m_languages
    // index; 0 is left to mean that no picker was used yet.
    connect(pick, &QPushButton::clicked, this, [this, i, pick] { OpenLanguageMenu(i + 1, pick); });
  }
  m_audioExtension = MakeCombo(languages, kAudioExtensions);
  m_subpictureExtension = MakeCombo(languages, kSubpictureExtensions);
  languageGrid->addWidget(m_audioExtension, 1, 3);
  languageGrid->addWidget(m_subpictureExtension, 2, 3);
  fields->addWidget(languages);

  auto* video = new QGroupBox("Preferred VIdeo", this);
  auto* videoLayout = new QHBoxLayout(video);
  const char* videoTexts[4] = {"undefined", "16:9", "4:3 (Pan/Scan)", "4:3 (Letterbox)"};
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(videoTexts[i], video);
    radio->setChecked(i == 0);
    radio->setEnabled(i == 0);
    videoLayout->addWidget(radio);
  }
  fields->addWidget(video);

  auto* parental = new QGroupBox("Parental Management", this);
  auto* parentalGrid = new QGridLayout(parental);
  parentalGrid->addWidget(new QLabel("Country", parental), 0, 0);
  m_country = new QLineEdit(parental);
  m_country->setReadOnly(true);
  parentalGrid->addWidget(m_country, 0, 1);
  auto* countryPick = new QPushButton("...", parental);
  countryPick->setFixedWidth(28);
  parentalGrid->addWidget(countryPick, 0, 2);
  parentalGrid->addWidget(new QLabel("Level", parental), 1, 0);
  m_level = new QComboBox(parental);
  m_level->addItem("Not set", 15);
  for (int level = 8; level >= 1; --level) m_level->addItem(QString::asprintf(" %d ", level), level);
  parentalGrid->addWidget(m_level, 1, 1, 1, 2);
  fields->addWidget(parental);

  auto* regions = new QGroupBox("Region Code", this);
  auto* regionLayout = new QHBoxLayout(regions);
  regionLayout->addWidget(new QLabel("Allow zones", regions));
  for (int i = 0; i < 8; ++i) {
    // Box i is bit i of regionMask and is captioned i + 1: zone 1 is bit 0, zone 8 is bit 7.
    m_regions[i] = new QCheckBox(QString::number(i + 1), regions);
    regionLayout->addWidget(m_regions[i]);
    connect(m_regions[i], &QCheckBox::clicked, this, [this] { OnRegionClicked(); });
  }
  fields->addWidget(regions);

  auto* lower = new QHBoxLayout;
  auto* audio = new QGroupBox("Supported Audio", this);
  auto* audioLayout = new QVBoxLayout(audio);
  for (int i = 0; i < 4; ++i) {
    m_audio[i] = new QCheckBox(kAudioTexts[i], audio);
    audioLayout->addWidget(m_audio[i]);
    connect(m_audio[i], &QCheckBox::clicked, this, [this] { OnAudioClicked(); });
  }
  lower->addWidget(audio);
  auto* sprm7 = new QGroupBox("SPRM 7", this);
  auto* sprm7Layout = new QVBoxLayout(sprm7);
  m_chapterMode = new QRadioButton("chapter #", sprm7);
  m_programMode = new QRadioButton("program #", sprm7);
  sprm7Layout->addWidget(m_chapterMode);
  sprm7Layout->addWidget(m_programMode);
  lower->addWidget(sprm7);
  fields->addLayout(lower);
  top->addLayout(fields);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  auto* history = new QGroupBox("Playback history", this);
  auto* historyLayout = new QHBoxLayout(history);
  historyLayout->addWidget(new QLabel("Maximum amount of stored playback steps", history));
  m_history = new QComboBox(history);
  for (int size : kHistorySizes) m_history->addItem(QString::number(size), size);
  historyLayout->addWidget(m_history);
  layout->addWidget(history);
  auto* bottom = new QHBoxLayout;
  m_showBox = new QCheckBox("Show this dialog when debug session is started", this);
  bottom->addWidget(m_showBox, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  bottom->addWidget(buttons);
  layout->addLayout(bottom);

  // accept is virtual, so OK reaches this class's accept() and its saving although the connection
  // names QDialog. Cancel runs the plain QDialog::reject.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
  // Row -1 means that no row is current, as in an emptied list, and must not become m_selected,
  // which serves as an index.
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (m_showing || row < 0 || row == m_selected) return;
    m_selected = row;
    ShowProfile(row);
  });
  connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { OnNameChanged(text); });
  connect(countryPick, &QPushButton::clicked, this, [this, countryPick] {
    std::unique_ptr<QMenu> menu = CreateCountryMenu(this, Selected().countryCode);
    if (QAction* chosen = menu->exec(countryPick->mapToGlobal(countryPick->rect().topRight())))
      OnCountryCommand(GetMenuCommandId(chosen));
  });
  connect(m_audioExtension, &QComboBox::activated, this,
          [this] { Selected().audioExtension = static_cast<std::uint16_t>(GetComboSelData(m_audioExtension)); });
  connect(m_subpictureExtension, &QComboBox::activated, this, [this] {
    Selected().subpictureExtension = static_cast<std::uint16_t>(GetComboSelData(m_subpictureExtension));
  });
  connect(m_level, &QComboBox::activated, this,
          [this] { Selected().parentalLevel = static_cast<std::uint16_t>(GetComboSelData(m_level)); });
  connect(m_chapterMode, &QRadioButton::clicked, this, [this] { Selected().sprm7Mode = 1; });
  connect(m_programMode, &QRadioButton::clicked, this, [this] { Selected().sprm7Mode = 0; });
  RestoreWindowPlacement(this, kPlacement);
}

QLineEdit* CPlayerSettingsDlg::GetLanguageEdit(int target) const {
  return target >= 1 && target <= 3 ? m_languages[target - 1] : nullptr;
}

// Empty text, a failed header read or a version above kProfilesVersion gives an empty list. The
// count only limits the loop and reserves nothing: if it says 5 and the third record fails, two
// profiles come back.
CPlayerProfileArray CPlayerSettingsDlg::ReadProfiles(const std::string& text) {
  CPlayerProfileArray profiles;
  if (text.empty()) return profiles;
  CHexInStream in(text);
  std::uint8_t version = 0;
  std::uint16_t count = 0;
  if (!in.TransferValue(version) || version > kProfilesVersion || !in.TransferValue(count)) return profiles;
  for (std::uint16_t i = 0; i < count; ++i) {
    CPlayerSettings settings;
    std::string name;
    // A damaged record ends the list; the profiles before it stay.
    if (!settings.Read(in) || !in.ReadString(name, kMaxNameLength)) break;
    profiles.push_back(std::make_unique<CPlayerProfile>(settings, name));
  }
  return profiles;
}

// The text has no field marks, so values must be written in the order and widths that ReadProfiles
// reads: version, count, then settings and name for each profile.
std::string CPlayerSettingsDlg::WriteProfiles(const CPlayerProfileArray& profiles) {
  CHexOutStream out;
  out.TransferValue(kProfilesVersion);
  out.TransferValue(static_cast<std::uint16_t>(profiles.size()));
  for (const auto& profile : profiles) {
    profile->m_settings.Write(out);
    out.WriteString(profile->m_name);
  }
  return out.GetText();
}

// The strict comparison keeps the smaller size on a tie: 750 is 250 away from both 500 and 1000
// and gives 500. The differences are taken as long long because an int subtraction could overflow
// for an extreme stored value.
int CPlayerSettingsDlg::NearestHistorySize(int stored) {
  int best = kHistorySizes[0];
  for (int size : kHistorySizes)
    if (std::abs(static_cast<long long>(size) - stored) < std::abs(static_cast<long long>(best) - stored)) best = size;
  return best;
}

// Fills the members only and leaves the controls alone; the constructor brings those up to date
// afterwards. Each value has a fallback for a setting that was never stored.
void CPlayerSettingsDlg::LoadProfiles() {
  m_profiles = ReadProfiles(platform::GetProfileString(kSection, "DSD_AR"));
  if (m_profiles.size() > 0xFFFF) m_profiles.resize(0xFFFF);
  if (m_profiles.empty()) m_profiles.push_back(std::make_unique<CPlayerProfile>(CPlayerSettings{}, kDefaultName));
  m_selected = platform::GetProfileInt(kSection, "DSD_LST", 0);
  // A damaged record may have cut the list since the index was stored, so an index out of range
  // falls back to the first profile.
  if (m_selected < 0 || m_selected >= static_cast<int>(m_profiles.size())) m_selected = 0;
  m_showAtStart = platform::GetProfileInt(kSection, "DSD_SH", 1) != 0;
  m_historySize = NearestHistorySize(platform::GetProfileInt(kSection, "DSD_HSZ", kDefaultHistorySize));
}

// The profile fields were stored as they were edited. The show box and the history combo have no
// handlers, so their state is read here, and the members are updated for the getters.
void CPlayerSettingsDlg::SaveProfiles() {
  platform::WriteProfileString(kSection, "DSD_AR", WriteProfiles(m_profiles));
  platform::WriteProfileInt(kSection, "DSD_LST", m_selected);
  m_showAtStart = m_showBox->isChecked();
  platform::WriteProfileInt(kSection, "DSD_SH", m_showAtStart ? 1 : 0);
  m_historySize = GetComboSelData(m_history);
  platform::WriteProfileInt(kSection, "DSD_HSZ", m_historySize);
}

// Saves first, while the window still stands at the place to be remembered; QDialog::accept() then
// hides it.
void CPlayerSettingsDlg::accept() {
  SaveProfiles();
  SaveWindowPlacement(this, kPlacement);
  QDialog::accept();
}

void CPlayerSettingsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  setMaximumHeight(sizeHint().height());
}

void CPlayerSettingsDlg::AddListItem(const CPlayerProfile& profile) {
  m_list->AddItem(QString::fromStdString(profile.m_name), ProfileIcon());
}

// An index out of range leaves the controls as they are. The method ends by clearing m_showing
// outright instead of restoring the earlier value, so a caller must finish its own guarded work
// first. It does not change m_selected.
void CPlayerSettingsDlg::ShowProfile(int index) {
  if (index < 0 || index >= static_cast<int>(m_profiles.size())) return;
  m_showing = true;
  const CPlayerSettings& p = m_profiles[static_cast<std::size_t>(index)]->m_settings;
  m_name->setText(QString::fromStdString(m_profiles[static_cast<std::size_t>(index)]->m_name));
  m_languages[0]->setText(LanguageName(reinterpret_cast<const std::uint8_t*>(p.menuLanguage)));
  m_languages[1]->setText(LanguageName(p.audioLanguage));
  m_languages[2]->setText(LanguageName(p.subpictureLanguage));
  SelectComboByData(m_audioExtension, p.audioExtension);
  SelectComboByData(m_subpictureExtension, p.subpictureExtension);
  SelectComboByData(m_level, p.parentalLevel);
  m_country->setText(QString::fromStdString(GetCountryName(FindCountry(p.countryCode))));
  for (int i = 0; i < 8; ++i) m_regions[i]->setChecked((p.regionMask >> i) & 1);
  for (int i = 0; i < 4; ++i) m_audio[i]->setChecked((p.audioCapabilities & kAudioBits[i]) != 0);
  // Both buttons must be set. They exclude each other, and Qt ignores unchecking the one that is
  // checked, so it is checking "program #" that turns "chapter #" off. A mode other than 1 counts
  // as program.
  m_chapterMode->setChecked(p.sprm7Mode == 1);
  m_programMode->setChecked(p.sprm7Mode != 1);
  m_showing = false;
}

// Names need not be unique or filled: profiles are told apart by position alone, and the same
// position serves for the list row.
void CPlayerSettingsDlg::OnNameChanged(const QString& text) {
  m_profiles[static_cast<std::size_t>(m_selected)]->m_name = text.toStdString();
  m_list->RenameItem(m_selected, text);
  update();
}

void CPlayerSettingsDlg::OpenLanguageMenu(int target, QPushButton* button) {
  m_languageTarget = target;
  const CPlayerSettings& p = Selected();
  const char* codes[3] = {p.menuLanguage, reinterpret_cast<const char*>(p.audioLanguage),
                          reinterpret_cast<const char*>(p.subpictureLanguage)};
  std::unique_ptr<QMenu> menu = CreateLanguageMenu(this, codes[target - 1]);
  if (QAction* chosen = menu->exec(button->mapToGlobal(button->rect().topRight())))
    OnLanguageCommand(GetMenuCommandId(chosen));
}

// Turns a menu id into a table index: "undefined" (3024) gives -1 and 3027 gives 2. The code and
// the name both come from that index, so the field and the text shown agree. A lower id or a
// target not yet set changes nothing.
void CPlayerSettingsDlg::OnLanguageCommand(int id) {
  if (m_languageTarget < 1 || m_languageTarget > 3 || id < kLanguageMenuUndefined) return;
  const int index = id - (kLanguageMenuUndefined + 1);
  const std::array<char, 2> code = GetLanguageCode(index);
  CPlayerSettings& p = Selected();
  std::uint8_t* field = m_languageTarget == 1   ? reinterpret_cast<std::uint8_t*>(p.menuLanguage)
                        : m_languageTarget == 2 ? p.audioLanguage
                                                : p.subpictureLanguage;
  field[0] = static_cast<std::uint8_t>(code[0]);
  field[1] = static_cast<std::uint8_t>(code[1]);
  m_languages[m_languageTarget - 1]->setText(QString::fromStdString(GetLanguageName(index)));
}

// The profile stores the country's number, not its index in the table.
void CPlayerSettingsDlg::OnCountryCommand(int id) {
  if (id < kCountryMenuUndefined) return;
  const int index = id - (kCountryMenuUndefined + 1);
  Selected().countryCode = GetCountryNumber(index);
  m_country->setText(QString::fromStdString(GetCountryName(index)));
}

// Rebuilds the whole mask from the boxes rather than flipping one bit: zones 1 and 4 ticked give
// 0x01 | 0x08 = 0x09, and none ticked gives 0.
void CPlayerSettingsDlg::OnRegionClicked() {
  std::uint16_t mask = 0;
  for (int i = 0; i < 8; ++i)
    if (m_regions[i]->isChecked()) mask = static_cast<std::uint16_t>(mask | (1u << i));
  Selected().regionMask = mask;
}

void CPlayerSettingsDlg::OnAudioClicked() {
  std::uint16_t bits = 0;
  for (int i = 0; i < 4; ++i)
    if (m_audio[i]->isChecked()) bits = static_cast<std::uint16_t>(bits | kAudioBits[i]);
  Selected().audioCapabilities = bits;
}

// Starts from default settings, not from a copy of the selected profile. The guard silences the
// row handler, so ShowProfile is called directly to fill the fields.
void CPlayerSettingsDlg::OnAdd() {
  m_profiles.push_back(std::make_unique<CPlayerProfile>(CPlayerSettings{}, "profile " + std::to_string(++g_addedProfiles)));
  AddListItem(*m_profiles.back());
  m_selected = static_cast<int>(m_profiles.size()) - 1;
  m_showing = true;
  m_list->setCurrentRow(m_selected);
  m_showing = false;
  ShowProfile(m_selected);
}

// m_selected stays where it was, so the next profile moves into it: with three profiles, deleting
// index 1 selects the former third. Deleting index 2 leaves two, and the index drops to 1.
void CPlayerSettingsDlg::OnDelete() {
  if (m_selected >= 0 && m_selected < static_cast<int>(m_profiles.size())) {
    m_profiles.erase(m_profiles.begin() + m_selected);
    // Removing the current row makes the list pick another one, and its notice could change
    // m_selected in the middle of the deletion.
    m_showing = true;
    m_list->RemoveItem(m_selected);
    m_showing = false;
  }
  // Selected() needs an entry, so deleting the only remaining profile puts a default one in its
  // place.
  if (m_profiles.empty()) {
    m_profiles.push_back(std::make_unique<CPlayerProfile>(CPlayerSettings{}, kDefaultName));
    AddListItem(*m_profiles.back());
  }
  if (m_selected >= static_cast<int>(m_profiles.size())) m_selected = static_cast<int>(m_profiles.size()) - 1;
  m_showing = true;
  m_list->setCurrentRow(m_selected);
  m_showing = false;
  ShowProfile(m_selected);
}
