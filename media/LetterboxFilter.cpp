/*
 * Setup fixes the picture rectangle from the wanted target size, and Apply then scales each frame
 * into it and passes the frame's time, duration and kind on to the target. Until Setup has
 * accepted a size, Apply returns false.
 */
#include "media/LetterboxFilter.h"

#include "media/ImageBuffer.h"
#include "media/PreviewFilters.h"

CLetterboxFilter::~CLetterboxFilter() { Free(); }

void CLetterboxFilter::Free() {
  m_bars.reset();
  m_setUp = false;
}

void CLetterboxFilter::Setup(const CLetterboxParams& params) {
  // Freeing first means that a refused size switches off a filter that was working before.
  Free();
  m_params = params;
  if (params.targetWidth < 4 || params.targetHeight < 4) return;
  m_pictureWidth = params.targetWidth;
  m_pictureHeight = params.targetHeight;
  m_pictureX = m_pictureY = 0;
  m_barTop = m_barLeft = m_barRight = m_barBottom = 0;
  m_bars = std::make_unique<CBars>();
  m_setUp = true;
}

bool CLetterboxFilter::Apply(const CImageBuffer& source, CImageBuffer& target) {
  if (!m_setUp || source.GetFormat() != kFormatYuv420 || target.GetFormat() != kFormatYuv420) return false;
  // The target may be larger than the picture but not smaller: after Setup with 320 x 240, a 320 x
  // 238 target is refused.
  if (static_cast<std::int32_t>(target.GetWidth()) < m_pictureX + m_pictureWidth ||
      static_cast<std::int32_t>(target.GetHeight()) < m_pictureY + m_pictureHeight || source.GetWidth() < 2 ||
      source.GetHeight() < 2)
    return false;
  ScaleYuv420Frame(source, target, m_pictureX, m_pictureY, m_pictureWidth, m_pictureHeight);
  if (m_barTop || m_barLeft || m_barRight || m_barBottom) FillYuv420Bars(target, m_barTop, m_barLeft, m_barRight, m_barBottom);
  target.SetPresentationTime(source.GetPresentationTime());
  target.SetDuration(source.GetDuration());
  target.SetKind(source.GetKind());
  return true;
}
