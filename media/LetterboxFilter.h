#pragma once
// Scales decoded frames (format 8) to the size of the picture the preview paints, with the bilinear
// plane scaler. Every caller asks for the whole target: no bars.
#include <cstdint>
#include <memory>

class CImageBuffer;

struct CLetterboxParams {
  std::int32_t targetWidth = 0;
  std::int32_t targetHeight = 0;
  std::int32_t unused = 0;
  bool letterbox = false;
  double aspect1 = 0.0;
  double aspect2 = 1.0;
};

class CLetterboxFilter {
public:
  CLetterboxFilter() = default;
  ~CLetterboxFilter();
  // A target narrower or lower than 4 pixels leaves the filter off.
  void Setup(const CLetterboxParams& params);
  // Scales source into target (both format 8); false when the filter is off or the formats or
  // sizes do not fit.
  bool Apply(const CImageBuffer& source, CImageBuffer& target);
  void Free();
  bool IsSetUp() const { return m_setUp; }

private:
  struct CBars {
    bool filled = false;
    std::int32_t top = 0, left = 0, right = 0, bottom = 0;
  };
  bool m_setUp = false;
  std::int32_t m_pictureWidth = 0, m_pictureHeight = 0;
  std::int32_t m_pictureX = 0, m_pictureY = 0;
  std::int32_t m_barTop = 0, m_barLeft = 0, m_barRight = 0, m_barBottom = 0;
  CLetterboxParams m_params;
  std::unique_ptr<CBars> m_bars;
};
