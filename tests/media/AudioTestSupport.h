#pragma once
// Helpers of the audio tests: a scratch folder removed afterwards, ffmpeg runs, raw PCM files and
// the comparison of two decodes of one stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

// A folder of its own under the temporary folder, deleted with everything in it.
class CScratchFolder {
public:
  CScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmoor-audio-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~CScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  CScratchFolder(const CScratchFolder&) = delete;
  CScratchFolder& operator=(const CScratchFolder&) = delete;
  std::string File(const std::string& name) const { return (m_path / name).string(); }
  bool Valid() const { return !m_path.empty(); }

private:
  std::filesystem::path m_path;
};

// Runs ffmpeg quietly with the arguments; true when it succeeded.
inline bool RunFfmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
  return std::system(command.c_str()) == 0;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::int16_t> ReadPcm(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  std::vector<std::int16_t> pcm(bytes.size() / 2);
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return pcm;
}

struct CComparison {
  long offset = 0;          // samples (all channels) dropped from the start of ours
  std::size_t compared = 0;
  double withinOneLsb = 0;  // fraction of samples that differ by at most 1
  double snrDb = 0;         // reference power over difference power
};

// Lines up ours against the reference (searching whole frames of offset in either direction,
// since decoders differ in the priming they drop) and measures the difference.
inline CComparison Compare(const std::vector<std::int16_t>& ours, const std::vector<std::int16_t>& reference,
                           int channels, long maxOffsetFrames = 2400) {
  auto measure = [&](long offset, std::size_t first, std::size_t limit) {
    CComparison c;
    c.offset = offset;
    double signal = 0, noise = 0;
    std::size_t within = 0;
    for (std::size_t i = first; i < limit; ++i) {
      const long j = long(i) + offset;
      if (j < 0 || std::size_t(j) >= ours.size()) break;
      const double d = double(ours[std::size_t(j)]) - double(reference[i]);
      signal += double(reference[i]) * reference[i];
      noise += d * d;
      within += std::abs(d) <= 1 ? 1 : 0;
      ++c.compared;
    }
    c.withinOneLsb = c.compared ? double(within) / double(c.compared) : 0;
    c.snrDb = noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
    return c;
  };
  CComparison best;
  best.snrDb = -1e9;
  // Line up on a stretch from the middle of the reference, where there is sound.
  const std::size_t first = reference.size() / 2, last = std::min(reference.size(), first + 2000);
  for (long f = -maxOffsetFrames; f <= maxOffsetFrames; ++f) {
    CComparison c = measure(f * channels, first, last);
    if (c.compared > 1000 && c.snrDb > best.snrDb) best = c;
  }
  // The first two frames are the decoders' warm-up: a reference that dropped a frame starts its
  // filter bank afresh there.
  return measure(best.offset, std::min<std::size_t>(reference.size(), 2 * 1152 * std::size_t(channels)), reference.size());
}

// One pack of a program stream as a DVD holds it: 2048 bytes with one audio packet (MPEG audio, or
// private stream 1 with its substream id and the three bytes of the DVD audio header) and a
// padding packet. Times are in 90 kHz units.
struct CAudioPack {
  std::int64_t clock = 0;
  std::uint8_t streamId = 0xBD;
  std::uint8_t substreamId = 0x80;
  bool hasTime = true;
  std::int64_t presentationTime = 0;
  std::vector<std::uint8_t> payload;
};

inline std::vector<std::uint8_t> MakeAudioPack(const CAudioPack& p) {
  std::vector<std::uint8_t> pack;
  const std::uint64_t scr = std::uint64_t(p.clock);
  const std::uint32_t mux = 25200;  // 10.08 Mbit/s
  const std::uint8_t header[14] = {0, 0, 1, 0xBA,
                                   std::uint8_t(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03)),
                                   std::uint8_t(scr >> 20),
                                   std::uint8_t(((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03)),
                                   std::uint8_t(scr >> 5),
                                   std::uint8_t(((scr << 3) & 0xF8) | 0x04),
                                   0x01,
                                   std::uint8_t(mux >> 14), std::uint8_t(mux >> 6), std::uint8_t(((mux << 2) & 0xFC) | 0x03),
                                   0xF8};
  pack.assign(header, header + 14);
  const bool privateStream = p.streamId == 0xBD;
  const int headerData = p.hasTime ? 5 : 0;
  const std::size_t length = 3 + headerData + (privateStream ? 4 : 0) + p.payload.size();
  const std::uint8_t pes[9] = {0, 0, 1, p.streamId, std::uint8_t(length >> 8), std::uint8_t(length), 0x81,
                               std::uint8_t(p.hasTime ? 0x80 : 0x00), std::uint8_t(headerData)};
  pack.insert(pack.end(), pes, pes + 9);
  if (p.hasTime) {
    const std::uint64_t t = std::uint64_t(p.presentationTime);
    const std::uint8_t pts[5] = {std::uint8_t(0x21 | ((t >> 29) & 0x0E)), std::uint8_t(t >> 22), std::uint8_t(((t >> 14) & 0xFE) | 1),
                                 std::uint8_t(t >> 7), std::uint8_t(((t << 1) & 0xFE) | 1)};
    pack.insert(pack.end(), pts, pts + 5);
  }
  if (privateStream) {
    const std::uint8_t dvd[4] = {p.substreamId, 1, 0, 1};
    pack.insert(pack.end(), dvd, dvd + 4);
  }
  pack.insert(pack.end(), p.payload.begin(), p.payload.end());
  const std::size_t rest = 2048 - pack.size();
  const std::uint8_t padding[6] = {0, 0, 1, 0xBE, std::uint8_t((rest - 6) >> 8), std::uint8_t(rest - 6)};
  pack.insert(pack.end(), padding, padding + 6);
  pack.resize(2048, 0xFF);
  return pack;
}

// Writes MPEG-1 layer I frames bit by bit: random allocations, scale factors and samples within
// what a frame of the bitrate holds, as no encoder at hand makes layer I.
class CLayerOneFrameMaker {
public:
  explicit CLayerOneFrameMaker(unsigned seed) : m_state(seed) {}

  // mode 0 stereo, 1 joint stereo (bound from modeExtension), 3 single channel. 48 kHz, 384 kbit/s.
  std::vector<std::uint8_t> Make(int mode, int modeExtension) {
    const int channels = mode == 3 ? 1 : 2;
    const int bound = mode == 1 ? 4 * modeExtension + 4 : 32;
    std::vector<std::uint8_t> frame(384, 0);
    m_bits = &frame;
    m_position = 0;
    Put(0xFFF, 12), Put(1, 1), Put(3, 2), Put(1, 1);  // sync, MPEG-1, layer I, no CRC
    Put(12, 4), Put(1, 2), Put(0, 1), Put(0, 1);      // 384 kbit/s, 48 kHz, no padding
    Put(mode, 2), Put(modeExtension, 2), Put(0, 4);
    int allocation[2][32] = {};
    for (int sb = 0; sb < 32; ++sb)
      for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch) {
        allocation[ch][sb] = sb < 20 ? int(Next() % 7) : 0;
        if (sb >= bound) allocation[1][sb] = allocation[0][sb];
        Put(allocation[ch][sb], 4);
      }
    for (int sb = 0; sb < 32; ++sb)
      for (int ch = 0; ch < channels; ++ch)
        if (allocation[ch][sb]) Put(20 + int(Next() % 40), 6);
    for (int s = 0; s < 12; ++s)
      for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
          if (allocation[ch][sb]) {
            const int bits = allocation[ch][sb] + 1;
            Put(int(Next() % ((1u << bits) - 1)), bits);  // never the all-ones code
          }
    return frame;
  }

private:
  unsigned Next() {
    m_state = m_state * 1103515245u + 12345u;
    return m_state >> 8;
  }
  void Put(int value, int bits) {
    for (int b = bits - 1; b >= 0; --b, ++m_position)
      if ((value >> b) & 1) (*m_bits)[m_position >> 3] |= std::uint8_t(0x80 >> (m_position & 7));
  }
  unsigned m_state;
  std::vector<std::uint8_t>* m_bits = nullptr;
  std::size_t m_position = 0;
};

// Writes MPEG-1 layer III frames bit by bit in joint stereo with intensity stereo, which no encoder
// at hand writes: 48 kHz, 320 kbit/s, no CRC, each frame's main data in the frame itself
// (main_data_begin 0). Every spectral value is -1, 0 or 1 and coded in the count1 region with
// table B (four bits and the signs), so any pattern of lines can be written.
struct CLayerThreeChannel {
  int blockType = 0;  // 0 long blocks, 2 short blocks
  bool mixed = false;
  int globalGain = 176;
  // Lines in the order the granule stores them (short blocks: band by band, window by window).
  std::vector<int> values = std::vector<int>(576, 0);
  // Scale factors, written with slen1 = slen2 = 3 (scalefac_compress 13); all zero when unused.
  bool writeScalefactors = false;
  int longFactors[21] = {};
  int shortFactors[12][3] = {};
};

class CLayerThreeFrameMaker {
public:
  static constexpr int kFrameBytes = 960;

  // granules[gr][ch]; modeExtension 1: intensity stereo, 3: intensity and mid/side stereo.
  std::vector<std::uint8_t> Make(int modeExtension, const CLayerThreeChannel (&granules)[2][2]) {
    // The main data first, to know each part's length.
    std::vector<std::uint8_t> main(kFrameBytes, 0);
    m_bits = &main;
    m_position = 0;
    int lengths[2][2] = {};
    for (int gr = 0; gr < 2; ++gr)
      for (int ch = 0; ch < 2; ++ch) {
        const std::size_t start = m_position;
        WriteMainData(granules[gr][ch]);
        lengths[gr][ch] = static_cast<int>(m_position - start);
      }
    const std::size_t mainBytes = (m_position + 7) / 8;
    std::vector<std::uint8_t> frame(kFrameBytes, 0);
    m_bits = &frame;
    m_position = 0;
    Put(0xFFF, 12), Put(1, 1), Put(1, 2), Put(1, 1);  // sync, MPEG-1, layer III, no CRC
    Put(14, 4), Put(1, 2), Put(0, 1), Put(0, 1);      // 320 kbit/s, 48 kHz, no padding
    Put(1, 2), Put(modeExtension, 2), Put(0, 4);      // joint stereo
    Put(0, 9), Put(0, 3), Put(0, 4), Put(0, 4);       // main_data_begin, private bits, scfsi
    for (int gr = 0; gr < 2; ++gr)
      for (int ch = 0; ch < 2; ++ch) {
        const CLayerThreeChannel& c = granules[gr][ch];
        Put(lengths[gr][ch], 12), Put(0, 9), Put(c.globalGain, 8), Put(c.writeScalefactors ? 13 : 0, 4);
        if (c.blockType == 2) {
          Put(1, 1), Put(2, 2), Put(c.mixed ? 1 : 0, 1), Put(0, 5), Put(0, 5), Put(0, 9);
        } else {
          Put(0, 1), Put(0, 15), Put(0, 4), Put(0, 3);
        }
        Put(0, 1), Put(0, 1), Put(1, 1);  // preflag, scalefac_scale, count1 table B
      }
    if (36 + mainBytes > frame.size()) return {};
    std::copy_n(main.begin(), mainBytes, frame.begin() + 36);
    return frame;
  }

private:
  void WriteMainData(const CLayerThreeChannel& c) {
    if (c.writeScalefactors) {
      if (c.blockType == 2) {
        int sfb = 0;
        if (c.mixed) {
          for (; sfb < 8; ++sfb) Put(c.longFactors[sfb], 3);
          sfb = 3;
        }
        for (; sfb < 12; ++sfb)
          for (int w = 0; w < 3; ++w) Put(c.shortFactors[sfb][w], 3);
      } else {
        for (int sfb = 0; sfb < 21; ++sfb) Put(c.longFactors[sfb], 3);
      }
    }
    int last = 0;
    for (int i = 0; i < 576; ++i)
      if (c.values[std::size_t(i)] != 0) last = i + 1;
    for (int i = 0; i < last; i += 4) {
      int code = 0;
      for (int k = 0; k < 4; ++k) code = (code << 1) | (c.values[std::size_t(i + k)] != 0);
      Put(15 - code, 4);
      for (int k = 0; k < 4; ++k)
        if (c.values[std::size_t(i + k)] != 0) Put(c.values[std::size_t(i + k)] < 0, 1);
    }
  }
  void Put(int value, int bits) {
    for (int b = bits - 1; b >= 0; --b, ++m_position)
      if ((value >> b) & 1) (*m_bits)[m_position >> 3] |= std::uint8_t(0x80 >> (m_position & 7));
  }
  std::vector<std::uint8_t>* m_bits = nullptr;
  std::size_t m_position = 0;
};

}  // namespace audiotest
