#pragma once
// "Video Track Attributes": the two bytes of a domain's video attributes as coding mode, aspect
// ratio, automatic conversions to 4:3, closed captions, bit rate, resolution, letterboxing and
// source. The television system is shown, never changed. The dialog edits a copy; after OK the
// caller reads it back. A field whose controls the user left alone keeps its bits, also a value
// no item of its control names.
#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

class CVideoAttributesDlg : public QDialog {
public:
  CVideoAttributesDlg(const std::uint8_t attributes[2], QWidget* parent);

  const std::uint8_t* GetAttributes() const { return m_bytes; }
  void accept() override;

private:
  // Enables the controls of the chosen aspect ratio.
  void ApplyAspectRule();
  bool IsWide() const;

  std::uint8_t m_bytes[2];
  bool m_pal;
  QComboBox* m_coding;
  QRadioButton* m_palRadio;
  QRadioButton* m_ntscRadio;
  QRadioButton* m_normal;
  QRadioButton* m_wide;
  QGroupBox* m_conversion;
  QCheckBox* m_panScan;
  QCheckBox* m_letterbox;
  QGroupBox* m_captions;
  QCheckBox* m_field1;
  QCheckBox* m_field2;
  QComboBox* m_bitRate;
  QComboBox* m_resolution;
  QCheckBox* m_letterboxed;
  QLabel* m_modeLabel;
  QComboBox* m_mode;
  // The controls as they opened, to tell what the user changed.
  int m_startCoding, m_startBitRate, m_startResolution, m_startMode;
  bool m_startWide, m_startPanScan, m_startLetterbox, m_startLetterboxed, m_startField1, m_startField2;
};
