#pragma once
// "Subpicture Track Attributes": one 6-byte sub-picture attribute record (language and
// description).
#include <cstdint>

#include "DvdGui/structure/TrackAttributesDlg.h"

class CSubpictureAttributesDlg : public CTrackAttributesDlg {
public:
  static constexpr std::size_t kRecordSize = 6;
  CSubpictureAttributesDlg(const std::uint8_t record[kRecordSize], QWidget* parent);
};
