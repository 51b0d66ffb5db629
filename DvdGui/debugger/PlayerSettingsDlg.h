#pragma once
// "Player Settings": the named player profiles (languages, country and parental level, regions,
// audio capabilities, what system register 7 counts), which one is selected, how many player steps
// the debugger keeps, and whether the dialog comes up when debugging starts. Constructing the dialog
// loads all of it from the "Settings" section; OK writes it back, Cancel writes nothing. The object
// serves unshown too: the debugger reads the selected profile and the history size from it.
//
// DSD_AR holds the profiles as hexadecimal text of these bytes (numbers little-endian):
//   1        version, 1
//   2        number of profiles P
//   P times  the profile's 22-byte settings record, then its name (32-bit length L counting a
//            terminating zero, then the L bytes)
#include <QDialog>

#include <cstdint>
#include <string>

#include "DvdGui/debugger/PlayerProfile.h"

class CIconListBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CPlayerSettingsDlg : public QDialog {
public:
  static constexpr std::uint8_t kProfilesVersion = 1;
  static constexpr int kDefaultHistorySize = 1000;
  // The history sizes the dialog offers; a stored size reads as the nearest of them.
  static constexpr int kHistorySizes[] = {500, 1000, 5000, 10000};
  // The longest profile name a stored record may carry.
  static constexpr std::uint32_t kMaxNameLength = 2047;

  explicit CPlayerSettingsDlg(QWidget* parent = nullptr);
  ~CPlayerSettingsDlg() override;

  void LoadProfiles();
  void SaveProfiles();
  // The profiles of a DSD_AR text: those before the first damaged record (all of them when none is);
  // none for an empty or unreadable text or another version.
  static CPlayerProfileArray ReadProfiles(const std::string& text);
  static std::string WriteProfiles(const CPlayerProfileArray& profiles);
  static int NearestHistorySize(int stored);

  void ShowProfile(int index);
  void OnAdd();
  void OnDelete();
  void OnNameChanged(const QString& text);
  // Commands of the language pop-up (3024 "undefined", 3025 + index) for the picker target, and of
  // the country pop-up (7024, 7025 + index).
  void OnLanguageCommand(int id);
  void OnCountryCommand(int id);
  void SetLanguageTarget(int target) { m_languageTarget = target; }

  const CPlayerProfileArray& GetProfiles() const { return m_profiles; }
  int GetSelectedIndex() const { return m_selected; }
  const CPlayerSettings& GetSelectedSettings() const { return m_profiles[static_cast<std::size_t>(m_selected)]->m_settings; }
  bool GetShowAtStart() const { return m_showAtStart; }
  int GetHistorySize() const { return m_historySize; }
  CIconListBox* GetProfileList() const { return m_list; }
  QLineEdit* GetNameEdit() const { return m_name; }
  QLineEdit* GetLanguageEdit(int target) const;
  QLineEdit* GetCountryEdit() const { return m_country; }
  QComboBox* GetHistoryCombo() const { return m_history; }
  QCheckBox* GetShowAtStartBox() const { return m_showBox; }
  QCheckBox* GetAudioBox(int i) const { return m_audio[i]; }
  QCheckBox* GetRegionBox(int i) const { return m_regions[i]; }

  void accept() override;

protected:
  // Wider up to the desktop, never taller than its first size.
  void showEvent(QShowEvent* event) override;

private:
  void BuildControls();
  CPlayerSettings& Selected() { return m_profiles[static_cast<std::size_t>(m_selected)]->m_settings; }
  void AddListItem(const CPlayerProfile& profile);
  void OpenLanguageMenu(int target, QPushButton* button);
  void OnRegionClicked();
  void OnAudioClicked();

  CIconListBox* m_list = nullptr;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_languages[3] = {};
  QComboBox* m_audioExtension = nullptr;
  QComboBox* m_subpictureExtension = nullptr;
  QLineEdit* m_country = nullptr;
  QComboBox* m_level = nullptr;
  QCheckBox* m_regions[8] = {};
  QCheckBox* m_audio[4] = {};
  QRadioButton* m_chapterMode = nullptr;
  QRadioButton* m_programMode = nullptr;
  QComboBox* m_history = nullptr;
  QCheckBox* m_showBox = nullptr;

  CPlayerProfileArray m_profiles;
  int m_selected = 0;
  int m_languageTarget = 0;
  bool m_showAtStart = false;
  int m_historySize = kDefaultHistorySize;
  bool m_showing = false;  // ShowProfile fills the controls; their change signals are not edits
};
