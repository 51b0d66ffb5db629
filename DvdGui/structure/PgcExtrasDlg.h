#pragma once
// "Program Chain Extras Dialog": a PGC's Next, Prev and Go Up links, its still time and its program
// playback mode. The links offer the PGCs a link may name (all of a menu's list, the PGCs of the
// same title for a title PGC, none for First Play); a stored link the list does not offer is shown as
// an extra entry and kept unless the user picks another. Random and shuffle playback take 2 to
// min(128, the PGC's programs) programs; OK refuses other counts with a message.
#include <QDialog>

#include <cstdint>

class CPgc;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CPgcExtrasDlg : public QDialog {
public:
  static constexpr int kNextCombo = 17037;
  static constexpr int kPrevCombo = 17040;
  static constexpr int kGoUpCombo = 17041;
  static constexpr int kStillCombo = 17042;
  static constexpr int kSequential = 17043;
  static constexpr int kRandom = 17044;
  static constexpr int kShuffle = 17045;
  static constexpr int kProgramCount = 17046;
  static constexpr int kProgramsLabel = 17047;
  // The most programs random or shuffle playback may name (seven bits, count minus one).
  static constexpr std::uint32_t kMaxPlaybackPrograms = 128;

  CPgcExtrasDlg(const CPgc& pgc, QWidget* parent);

  std::uint16_t m_next;
  std::uint16_t m_previous;
  std::uint16_t m_goUp;
  std::uint8_t m_stillTime;
  std::uint8_t m_playbackMode;

  void accept() override;

private:
  QComboBox* AddLinkCombo(const char* label, int id, std::uint16_t value, bool resume);
  // Shows the mode's kind and count; the field and its label only for random and shuffle.
  void UpdatePlaybackMode();
  void OnKind(std::uint8_t kind);
  void OnCountEdited();

  const CPgc& m_pgc;
  std::uint8_t m_kind;
  std::uint32_t m_count;
  bool m_updating = false;
  QComboBox* m_links[3] = {};
  QComboBox* m_still = nullptr;
  QRadioButton* m_kinds[3] = {};  // sequential, shuffle, random (as the kind values)
  QLineEdit* m_countField = nullptr;
  QLabel* m_countLabel = nullptr;
};
