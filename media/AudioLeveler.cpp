/*
 * Evens out loudness one block at a time. SetSource and SetAmount shape the curve; Read copies a
 * block and, when switched on, has Process measure it, consult the curve and scale it. The gain
 * carries over between blocks until SetSource clears it.
 */
#include "media/AudioLeveler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kFrames = CAudioLeveler::kBlockBytes / 4;
constexpr double kPointStep = -16.666666;  // dB between curve points
}  // namespace

void CAudioLeveler::SetSource(CAudioPullBuffer* source) {
  m_source = source;
  for (int i = 0; i < kPointCount; ++i) m_points[i].input = static_cast<float>((kPointCount - i) * kPointStep);
  SetAmount(5);
  m_gain = 0;
}

void CAudioLeveler::SetAmount(int amount) {
  amount = std::clamp(amount, 0, 49);
  for (CCurvePoint& p : m_points) p.output = static_cast<float>(p.input * (1.0 - 0.02 * amount));
}

double CAudioLeveler::MeasureLevel(const std::int16_t* frames) {
  double sum = 0;
  for (int i = 0; i < kFrames; ++i) {
    const int mid = (frames[2 * i] + frames[2 * i + 1]) / 2;
    sum += double(mid) * double(mid);
  }
  double mean = sum / kFrames;
  // Digital silence would give log10(0); a mean of 10 puts it at about -80.3 dB instead.
  if (mean == 0) mean = 10;
  return 10.0 * std::log10(mean / 1073741824.0);
}

double CAudioLeveler::TargetLevel(double level) const {
  if (level >= 0) return level;
  double x0 = -100, y0 = -100;
  for (const CCurvePoint& p : m_points) {
    if (p.input >= level) return y0 + (p.output - y0) * (level - x0) / (p.input - x0);
    x0 = p.input;
    y0 = p.output;
  }
  // Above the last point the curve is flat up to 0 dB.
  return y0;
}

void CAudioLeveler::Process(std::int16_t* frames) {
  const double level = MeasureLevel(frames);
  // With amount 5, a level of -40 dB lies between the curve points (-50, -45) and (-33.3, -30), so
  // the target is -36; from a gain of 0 the first block gets 0.05 * 4 = 0.2 dB.
  m_gain = static_cast<float>(0.05 * (TargetLevel(level) - level) + 0.95 * m_gain);
  const double factor = std::pow(10.0, m_gain / 20.0);
  for (int i = 0; i < 2 * kFrames; ++i) {
    const double scaled = std::trunc(frames[i] * factor);
    frames[i] = static_cast<std::int16_t>(std::clamp(scaled, -32767.0, 32767.0));
  }
}

int CAudioLeveler::Read(std::int16_t* destination) {
  std::uint8_t* block = nullptr;
  if (!m_source) {
    std::memset(destination, 0, kBlockBytes);
    return kBlockBytes;
  }
  m_source->Read(&block, kBlockBytes);
  std::memcpy(destination, block, kBlockBytes);
  if (m_on) Process(destination);
  return kBlockBytes;
}
