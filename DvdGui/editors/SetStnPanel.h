#pragma once
// Sub-panel of the System Set panel for "Set audio/sub-picture/angle": for each of the three streams
// whether it is set and to which stream, given directly or as a general register.
#include <cstdint>

#include "DvdGui/editors/CmdEditorPanel.h"

class CNavSystemSet;
class QCheckBox;
class QComboBox;
class QRadioButton;

class CSetStnPanel : public CCmdEditorPanel {
public:
  enum : int {
    kAudioCheckId = 16280,
    kSubpictureCheckId = 16281,
    kAngleCheckId = 16282,
    kIndirectId = 17027,
    kDirectId = 17026,
    kAudioId = 16446,
    kSubpictureId = 16447,
    kAngleId = 16448,
  };
  // Bit 7 of a stream entry's low byte: the stream is set.
  static constexpr std::uint16_t kStreamSet = 0x80;

  CSetStnPanel(CNavSystemSet* part, std::uint16_t usedMask, CCmdPanelCallback* callback, QWidget* parent);

  void Fill() override;

private:
  enum Stream { kAudio, kSubpicture, kAngle, kStreamCount };

  std::uint16_t& Value(int stream);
  // Fills the stream's list for the mode and selects the entry of its low seven bits (in the
  // register lists general register 0 when there is no such register).
  void FillList(int stream);
  // The stream's entry from its check box and list; its list is enabled only when checked.
  void Store(int stream);
  void OnModeClicked();

  CNavSystemSet* m_part;
  QCheckBox* m_checks[kStreamCount];
  QComboBox* m_lists[kStreamCount];
  QRadioButton* m_indirect;
  QRadioButton* m_direct;
};
