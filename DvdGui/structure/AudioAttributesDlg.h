#pragma once
// "Audio Track Attributes": the first 7 bytes of an audio attribute record (language, description,
// coding mode, sample rate, channels, quantization).
#include <cstdint>

#include "DvdGui/structure/TrackAttributesDlg.h"

class CAudioAttributesDlg : public CTrackAttributesDlg {
public:
  static constexpr std::size_t kRecordSize = 7;
  CAudioAttributesDlg(const std::uint8_t record[kRecordSize], QWidget* parent);
};
