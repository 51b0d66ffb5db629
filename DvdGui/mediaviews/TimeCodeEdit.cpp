#include "DvdGui/mediaviews/TimeCodeEdit.h"

#include <algorithm>
#include <cstdio>
#include <string>

CTimeCodeEdit::CTimeCodeEdit(const CTimeCode& timeCode, QWidget* parent)
    : COXMaskedEdit("##\\:##\\:##\\.##", false, false, parent), m_pal(timeCode.IsPal()) {
  SetPromptChar('0');
  SetInsertMode(0);
  SetTimeCode(timeCode);
}

void CTimeCodeEdit::SetTimeCode(const CTimeCode& timeCode) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d%02d", timeCode.GetHours(), timeCode.GetMinutes(),
                timeCode.GetSeconds(), timeCode.GetFrames());
  // The prompt character is '0': the digits go in as they are, zeros included.
  SetInputData(text, 0, true);
}

CTimeCode CTimeCodeEdit::Clamp(int hours, int minutes, int seconds, int frames, bool pal) {
  const int rate = static_cast<int>(CTimeCode::WholeFrameRate(pal));
  CTimeCode time(std::clamp(hours, 0, 99), std::clamp(minutes, 0, 59), std::clamp(seconds, 0, 59),
                 std::clamp(frames, 0, rate - 1), rate);
  if (time.IsUndefined()) return time;
  // Past about 13 hours the 90 kHz count leaves 32 bits (and its top value means "no time"): the
  // largest time whose count fits stands in.
  const std::uint64_t lastFrame = (kUndefinedPts - 1) / CTimeCode::TicksPerFrame(pal);
  if (time.ToPts() > kUndefinedPts - 1) time.FromFrames(lastFrame);
  return time;
}

CTimeCode CTimeCodeEdit::GetTimeCode() const {
  const std::string digits = GetInputData();
  auto number = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 2 && i < digits.size(); ++i)
      value = value * 10 + (digits[i] >= '0' && digits[i] <= '9' ? digits[i] - '0' : 0);
    return value;
  };
  return Clamp(number(0), number(2), number(4), number(6), m_pal);
}

bool CTimeCodeEdit::ValidateText() {
  SetTimeCode(GetTimeCode());
  return true;
}
