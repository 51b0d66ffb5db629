// The audio chain's stages: pull buffers that never overrun and hand out silence for what is
// missing, the leveller's curve and gain, and the resampler's block sizes and accuracy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "media/AudioLeveler.h"
#include "media/AudioPullBuffer.h"
#include "media/AudioResampler.h"

namespace {

// Stereo blocks of a sine (or a constant) of a given size, for a given number of blocks.
class CToneSource final : public CAudioSource {
public:
  CToneSource(int blockBytes, int blocks, double amplitude, double cyclesPerSample = 0.01)
      : m_blockBytes(blockBytes), m_blocks(blocks), m_amplitude(amplitude), m_step(cyclesPerSample) {}
  int Read(std::int16_t* destination) override {
    if (m_blocks == 0) return 0;
    --m_blocks;
    for (int i = 0; i < m_blockBytes / 4; ++i, ++m_sample) {
      const auto v = static_cast<std::int16_t>(std::lround(m_amplitude * std::sin(2 * M_PI * m_step * double(m_sample))));
      destination[2 * i] = destination[2 * i + 1] = m_step == 0 ? static_cast<std::int16_t>(m_amplitude) : v;
    }
    return m_blockBytes;
  }
  int GetMaxReadBytes() const override { return m_blockBytes; }

private:
  int m_blockBytes;
  int m_blocks;
  double m_amplitude;
  double m_step;
  long m_sample = 0;
};

// Chunks of constant samples in the sizes given, like a renderer's chunks of stream time.
class CChunkSource final : public CAudioSource {
public:
  explicit CChunkSource(std::vector<int> sizes) : m_sizes(std::move(sizes)) {}
  int Read(std::int16_t* destination) override {
    if (m_next == m_sizes.size()) return 0;
    const int bytes = m_sizes[m_next++];
    for (int i = 0; i < bytes / 2; ++i) destination[i] = 1000;
    return bytes;
  }
  int GetMaxReadBytes() const override { return *std::max_element(m_sizes.begin(), m_sizes.end()); }

private:
  std::vector<int> m_sizes;
  std::size_t m_next = 0;
};

TEST(AudioPullBufferTest, LargestChunkOnANearlyFullBufferFitsAndShortfallIsSilence) {
  struct Case {
    const char* name;
    std::vector<int> chunks;
    int target;
  } cases[] = {
      // A 1.5 s chunk at 48 kHz (288,000 bytes) on top of a fill 4 bytes short of the target.
      {"1.5 s chunk on a nearly full buffer", {255996, 288000, 192000}, 256000},
      {"one-second chunks", {192000, 192000, 192000, 192000}, 256000},
      {"small blocks", std::vector<int>(50, 2000), 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CChunkSource source(c.chunks);
    CAudioPullBuffer buffer;
    buffer.Init(&source, c.target, 1);
    long delivered = 0;
    long total = 0;
    for (int size : c.chunks) total += size;
    // Read on past the end: the rest comes as silence.
    while (delivered < total + 100000) {
      std::uint8_t* p = nullptr;
      buffer.Read(&p, 32768);
      ASSERT_NE(p, nullptr);
      const auto* s = reinterpret_cast<const std::int16_t*>(p);
      for (int i = 0; i < 32768 / 2; ++i, delivered += 2) {
        const int expected = delivered < total ? 1000 : 0;
        ASSERT_EQ(s[i], expected) << "byte " << delivered;
      }
    }
  }
}

TEST(AudioPullBufferTest, ExhaustedSourceReportsZeroAndStillHandsOutABlock) {
  CToneSource source(4000, 1, 500, 0);
  CAudioPullBuffer buffer;
  buffer.Init(&source, 2000, 20);
  std::uint8_t* p = nullptr;
  EXPECT_EQ(buffer.Read(&p, 3000), 0);  // the source's last call gave nothing
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<std::int16_t*>(p)[0], 500);
  p = nullptr;
  EXPECT_EQ(buffer.Read(&p, 3000), 0);
  ASSERT_NE(p, nullptr);
  const auto* s = reinterpret_cast<const std::int16_t*>(p);
  EXPECT_EQ(s[0], 500);     // the last 1000 bytes of the source
  EXPECT_EQ(s[500], 0);     // then silence
  EXPECT_EQ(s[1499], 0);
}

TEST(AudioLevelerTest, OffPassesBlocksThrough) {
  CToneSource source(2000, 5, 12000, 0.013);
  CToneSource reference(2000, 5, 12000, 0.013);
  CAudioPullBuffer buffer;
  buffer.Init(&source, 2000, 20);
  CAudioLeveler leveler;
  leveler.SetSource(&buffer);
  leveler.SetOn(false);
  std::int16_t out[1000], expected[1000];
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(leveler.Read(out), 2000);
    reference.Read(expected);
    ASSERT_EQ(std::memcmp(out, expected, sizeof out), 0);
  }
}

TEST(AudioLevelerTest, GainApproachesTheCurve) {
  struct Case {
    const char* name;
    double levelDb;
    double gainDb;
  } cases[] = {
      {"quiet signal is raised", -50, 5},
      {"loud signal is lowered to the flat top of the curve", -5, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A constant mid signal of amplitude a measures 20 log10(a / 32768) dB.
    const double amplitude = 32768.0 * std::pow(10.0, c.levelDb / 20.0);
    std::vector<std::int16_t> block(1000, static_cast<std::int16_t>(std::lround(amplitude)));
    CAudioLeveler leveler;
    leveler.SetSource(nullptr);
    leveler.SetOn(true);
    for (int i = 0; i < 400; ++i) {
      std::vector<std::int16_t> copy = block;
      leveler.Process(copy.data());
    }
    EXPECT_NEAR(leveler.GetGain(), c.gainDb, 0.05);
  }
}

TEST(AudioLevelerTest, SilenceMeasuresAsMeanTenAndFullScaleClampsSymmetrically) {
  std::vector<std::int16_t> silent(1000, 0);
  EXPECT_NEAR(CAudioLeveler::MeasureLevel(silent.data()), 10 * std::log10(10.0 / 1073741824.0), 1e-9);
  EXPECT_NEAR(CAudioLeveler::MeasureLevel(silent.data()), -80.3, 0.05);

  CAudioLeveler leveler;
  leveler.SetSource(nullptr);
  leveler.SetAmount(49);
  std::vector<std::int16_t> quiet(1000, 30);
  quiet[0] = 32767;
  quiet[1] = -32768;
  for (int i = 0; i < 50; ++i) {
    std::vector<std::int16_t> copy = quiet;
    leveler.Process(copy.data());
    if (i == 49) {
      EXPECT_GT(leveler.GetGain(), 0);
      EXPECT_EQ(copy[0], 32767);
      EXPECT_EQ(copy[1], -32767);
    }
  }
}

TEST(AudioResamplerTest, BlocksHaveTheRatiosLengthAndFollowTheSignal) {
  struct Case {
    const char* name;
    int inputRate;
    int outputRate;
    int channels;
  } cases[] = {
      {"44.1 to 48 kHz stereo", 44100, 48000, 2},
      {"32 to 48 kHz mono", 32000, 48000, 1},
      {"48 to 44.1 kHz stereo", 48000, 44100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double ratio = double(c.outputRate) / c.inputRate;
    const double cycles = 440.0 / c.inputRate;
    // Mono sources deliver one sample per frame: the tone source's stereo frames halve the bytes.
    CToneSource source(16384, 40, 10000, cycles);
    CAudioPullBuffer input;
    input.Init(&source, 256000, 1);
    CAudioResampler resampler(ratio, c.channels, &input);
    resampler.Allocate();
    std::vector<std::int16_t> out(std::size_t(resampler.GetMaxReadBytes() / 2));
    for (int block = 0; block < 4; ++block) {
      const int bytes = resampler.Read(out.data());
      const int samples = bytes / (2 * c.channels);
      EXPECT_NEAR(samples, 4076 * ratio, 1.0);
    }
    if (c.channels == 2) {
      // Output sample k lies at input position k / ratio: compare with the sine there (linear interpolation of a 440 Hz tone is accurate to ~0.1 %).
      long before = 0;
      CAudioResampler fresh(ratio, 2, &input);
      CToneSource again(16384, 40, 10000, cycles);
      input.Init(&again, 256000, 1);
      fresh.Allocate();
      double worst = 0;
      for (int block = 0; block < 3; ++block) {
        const int samples = fresh.Read(out.data()) / 4;
        for (int k = 0; k < samples; ++k) {
          // The phase advances by a rounded step of 1/32768 sample; the first input sample follows
          // the ten samples of (silent) history.
          const double position = double(before + k) * double(std::lround(32768 / ratio)) / 32768.0;
          const double ideal = 10000 * std::sin(2 * M_PI * cycles * position);
          worst = std::max(worst, std::abs(out[std::size_t(2 * k)] - ideal));
        }
        before += samples;
      }
      EXPECT_LT(worst, 40.0);
    }
  }
}

}  // namespace
