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

}  // namespace audiotest
