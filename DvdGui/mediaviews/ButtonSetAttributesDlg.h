#pragma once
// The modal "Button Set Attributes" dialog: the highlight start and end of a button set, the button
// selected when the menu starts and the button activated after a time, as typed time codes at the
// menu's frame rate. The caller applies the results after OK.
#include <QDialog>

#include <cstdint>

#include "DVD/ifo/TimeCode.h"

class CButtonSet;
class CTimeCodeEdit;
class QComboBox;
class QLabel;

class CButtonSetAttributesDlg : public QDialog {
public:
  enum : int {
    kDurationId = 17624,
    kStartId = 17625,
    kAutoSelectId = 17627,
    kAutoActivateId = 17630,
    kAfterId = 17633,
    kEndId = 17634,
  };

  // duration: the playback time of the set's VOBUs; its rate is the rate of every edit.
  CButtonSetAttributesDlg(const CButtonSet& set, const CTimeCode& duration, QWidget* parent);

  // After OK: 90 kHz counts (-1 no time) and button indexes (-1 none).
  std::int32_t GetHighlightStart() const { return m_highlightStart; }
  std::int32_t GetHighlightEnd() const { return m_highlightEnd; }
  std::int32_t GetAfterTime() const { return m_afterTime; }
  std::int32_t GetAutoSelectButton() const { return m_autoSelect; }
  std::int32_t GetAutoActivateButton() const { return m_autoActivate; }

  CTimeCodeEdit* GetEdit(int id) const;
  QComboBox* GetAutoSelect() const { return m_autoSelectCombo; }
  QComboBox* GetAutoActivate() const { return m_autoActivateCombo; }

  // Refuses an end before the start with a message and stays open.
  void accept() override;

private:
  void UpdateAfter();

  CTimeCodeEdit* m_duration;
  CTimeCodeEdit* m_start;
  CTimeCodeEdit* m_end;
  CTimeCodeEdit* m_after;
  QLabel* m_afterLabel;
  QComboBox* m_autoSelectCombo;
  QComboBox* m_autoActivateCombo;
  std::int32_t m_highlightStart = -1;
  std::int32_t m_highlightEnd = -1;
  std::int32_t m_afterTime = -1;
  std::int32_t m_autoSelect = -1;
  std::int32_t m_autoActivate = -1;
};
