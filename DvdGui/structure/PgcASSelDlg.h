#pragma once
// "Select stream for PGC audio track": which audio stream a PGC's track plays and whether it is
// enabled. The track's format is shown; streams absent from the material are offered as "not
// available" and can still be chosen.
#include <QDialog>

#include <cstdint>

#include "DVD/tree/Pgc.h"

class QCheckBox;
class QComboBox;
class QLabel;

class CPgcASSelDlg : public QDialog {
public:
  static constexpr int kEnabled = 16405;
  static constexpr int kFormatLabel = 17587;
  static constexpr int kFormat = 17586;
  static constexpr int kStreamLabel = 17585;
  static constexpr int kStreamCombo = 17584;

  // attributes: the track's audio attribute bytes (at least 2); codings: the coding mode seen for
  // each of the 8 streams, 255 for a stream the material does not hold.
  CPgcASSelDlg(const std::uint8_t* attributes, const std::uint8_t codings[8], const CAudioControl& entry,
               QWidget* parent);

  CAudioControl m_entry;

  void accept() override;

private:
  void UpdateControls(bool enabled);

  QCheckBox* m_enabled = nullptr;
  QLabel* m_streamLabel = nullptr;
  QComboBox* m_stream = nullptr;
};
