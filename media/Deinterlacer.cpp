/*
 * Picks the treatment of each frame from the format the frame itself reports: 4:2:0 frames have
 * their lines averaged into the target, RGB32 frames write nothing there, others are converted.
 */
#include "media/Deinterlacer.h"

#include "media/ImageBuffer.h"
#include "media/PreviewFilters.h"

void CDeinterlacer::Setup(std::int32_t width, std::int32_t height, std::uint32_t format, std::int32_t mode,
                          std::int32_t threshold) {
  m_width = width;
  m_height = height;
  m_format = format;
  m_mode = mode;
  m_threshold = threshold;
  m_setUp = true;
}

bool CDeinterlacer::Process(const CImageBuffer& source, CImageBuffer& target) {
  if (source.GetFormat() == kFormatYuv420) {
    AverageLinesYuv420(source, target);
  } else if (source.GetFormat() != kFormatRgb32) {
    target.ConvertFrom(source);
  }
  return true;
}
