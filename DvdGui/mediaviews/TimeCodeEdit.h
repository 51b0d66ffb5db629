#pragma once
// A masked edit for a playback time "hh:mm:ss.ff" at the frame rate of the time code it was made
// with (25 or 30 frames a second). What is typed is clamped when it is read and when the focus
// leaves: minutes and seconds to 59, frames below the rate, and the whole time to the largest that a
// 32-bit 90 kHz count holds; 99:59:59 stays the undefined time.
#include "DVD/ifo/TimeCode.h"
#include "controls/MaskedEdit.h"

class CTimeCodeEdit : public COXMaskedEdit {
public:
  explicit CTimeCodeEdit(const CTimeCode& timeCode, QWidget* parent = nullptr);

  void SetTimeCode(const CTimeCode& timeCode);
  CTimeCode GetTimeCode() const;
  // Rewrites the text clamped as GetTimeCode reads it; always accepts.
  bool ValidateText() override;

  // The clamping of GetTimeCode on four typed numbers at a rate of 25 (else 30).
  static CTimeCode Clamp(int hours, int minutes, int seconds, int frames, bool pal);

private:
  bool m_pal;
};
