#pragma once
// Removes combing from interlaced frames while the preview plays: every line becomes the average of
// itself and the line below (format 8); other formats are converted unchanged.
#include <cstdint>

class CImageBuffer;

class CDeinterlacer {
public:
  CDeinterlacer() = default;
  ~CDeinterlacer() { Free(); }
  void Setup(std::int32_t width, std::int32_t height, std::uint32_t format, std::int32_t mode, std::int32_t threshold);
  bool Process(const CImageBuffer& source, CImageBuffer& target);
  void Free() { m_setUp = false; }

private:
  bool m_setUp = false;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::uint32_t m_format = 0;
  std::int32_t m_mode = 0;
  std::int32_t m_threshold = 0;
};
