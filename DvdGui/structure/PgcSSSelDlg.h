#pragma once
// "Select stream(s) for PGC subpicture track": which sub-picture stream a PGC's track plays in each
// display mode the domain's video permits (normal for 4:3 material; wide, pan-scan and letterbox for
// 16:9), and whether the track is enabled. Streams absent from the material are offered as "not
// available" and can still be chosen.
#include <QDialog>

#include <cstdint>

#include "DVD/tree/Pgc.h"

class QCheckBox;
class QComboBox;
class QLabel;

class CPgcSSSelDlg : public QDialog {
public:
  static constexpr int kEnabled = 16405;
  static constexpr int kFirstLabel = 17590;
  static constexpr int kFirstCombo = 17591;
  static constexpr int kPanScanLabel = 17593;
  static constexpr int kPanScanCombo = 17592;
  static constexpr int kLetterboxLabel = 17595;
  static constexpr int kLetterboxCombo = 17594;

  // video: the domain's two video attribute bytes; present: bit n set when stream n occurs.
  CPgcSSSelDlg(const std::uint8_t video[2], std::uint32_t present, const CSubpictureControl& entry, QWidget* parent);

  CSubpictureControl m_entry;

  void accept() override;

private:
  void UpdateControls(bool enabled);

  bool m_wide;
  bool m_panScanAllowed;
  bool m_letterboxAllowed;
  QCheckBox* m_enabled = nullptr;
  QLabel* m_labels[3] = {};
  QComboBox* m_combos[3] = {};  // first (normal or wide), pan-scan, letterbox
};
