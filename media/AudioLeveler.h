#pragma once
// A loudness leveller for stereo PCM: it measures each block of 500 frames, looks up the level it
// should have on a compression curve, and moves a smoothed gain towards the difference. When off it
// passes its source's blocks through unchanged.
#include <cstdint>

#include "media/AudioPullBuffer.h"
#include "media/AudioSource.h"

class CAudioLeveler final : public CAudioSource {
public:
  static constexpr int kBlockBytes = 2000;  // 500 stereo frames
  static constexpr int kPointCount = 5;

  // Reads from the pull buffer; rebuilds the curve with amount 5 and clears the gain.
  void SetSource(CAudioPullBuffer* source);
  // Strength 0 (levels unchanged) to 49 (every curve point almost at 0 dB); clamped.
  void SetAmount(int amount);
  void SetOn(bool on) { m_on = on; }
  bool IsOn() const { return m_on; }
  float GetGain() const { return m_gain; }

  int Read(std::int16_t* destination) override;
  int GetMaxReadBytes() const override { return kBlockBytes; }

  // Levels one block of 500 stereo frames in place.
  void Process(std::int16_t* frames);

  // Level of a block in dB below full scale, from its mid signal.
  static double MeasureLevel(const std::int16_t* frames);
  // The level the curve asks for at the measured level.
  double TargetLevel(double level) const;

private:
  struct CCurvePoint {
    float input;   // dB
    float output;  // dB
  };
  CCurvePoint m_points[kPointCount] = {};
  float m_gain = 0;  // dB, smoothed
  CAudioPullBuffer* m_source = nullptr;
  bool m_on = false;
};
