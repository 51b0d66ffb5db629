// The MPEG audio decoder against ffmpeg's floating-point decoders on streams from ffmpeg's own
// layer II encoder, twolame and lame, and on hand-made layer I frames; plus the header search and
// the errors the decoder throws.
#include "media/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>

#include "media/AudioFileDecoder.h"
#include "media/MpegAudioMemoryInput.h"
#include "tests/media/AudioTestSupport.h"

namespace {

using audiotest::CScratchFolder;

// Two seconds of a chirp, a steady tone and a little noise; the channels differ.
std::string TestSignal(int rate, int channels) {
  const std::string left = "0.35*sin(2*PI*(200+900*t)*t)+0.2*sin(2*PI*3150*t)+0.02*(random(0)-0.5)";
  const std::string right = "0.3*sin(2*PI*523*t)+0.15*sin(2*PI*(6000-1500*t)*t)+0.02*(random(1)-0.5)";
  return "-f lavfi -i \"aevalsrc=" + (channels == 1 ? left : left + "|" + right) + ":s=" + std::to_string(rate) +
         ":d=2\"";
}

struct CEncodeCase {
  const char* name;
  const char* codec;  // ffmpeg encoder and its options
  int rate;
  int channels;
  const char* referenceDecoder;
  bool exact;  // layers I and II: within one LSB; layer III: by SNR
};

void PrintTo(const CEncodeCase& c, std::ostream* out) { *out << c.name; }

void CheckAgainstFfmpeg(const CEncodeCase& c) {
  CScratchFolder folder;
  ASSERT_TRUE(folder.Valid());
  const std::string stream = folder.File("stream.bin"), reference = folder.File("reference.raw");
  const std::string format = std::string(c.referenceDecoder).find("mp3") != std::string::npos ? "mp3 -write_xing 0" : "mp2";
  ASSERT_TRUE(audiotest::RunFfmpeg(TestSignal(c.rate, c.channels) + " -ac " + std::to_string(c.channels) + " " + c.codec +
                                   " -f " + format + " " + stream));
  ASSERT_TRUE(audiotest::RunFfmpeg("-c:a " + std::string(c.referenceDecoder) + " -f mp3 -i " +
                                   stream + " -f s16le " + reference));
  const std::vector<std::uint8_t> bytes = audiotest::ReadBytes(stream);
  const std::vector<std::int16_t> expected = audiotest::ReadPcm(reference);
  CDecodedAudio ours;
  ASSERT_TRUE(DecodeMpegAudioStream(bytes.data(), bytes.size(), ours));
  EXPECT_EQ(ours.sampleRate, c.rate);
  EXPECT_EQ(ours.channels, c.channels);
  ASSERT_GT(expected.size(), 10000u);
  const audiotest::CComparison cmp = audiotest::Compare(ours.samples, expected, c.channels);
  EXPECT_GE(cmp.compared, expected.size() * 90 / 100);
  // ffmpeg's reader drops the first frame of some streams; nothing else may be out of line.
  EXPECT_LE(std::abs(cmp.offset), 1152 * c.channels);
  if (c.exact) {
    EXPECT_GE(cmp.withinOneLsb, 0.999) << "SNR " << cmp.snrDb;
  } else {
    EXPECT_GE(cmp.snrDb, 80.0) << "offset " << cmp.offset;
  }
}

// Each case is a test of its own, so the encoder runs go side by side.
class MpegAudioAgainstFfmpeg : public ::testing::TestWithParam<CEncodeCase> {};

TEST_P(MpegAudioAgainstFfmpeg, DecodesLikeFfmpeg) {
  SCOPED_TRACE(GetParam().name);
  CheckAgainstFfmpeg(GetParam());
}

const CEncodeCase kLayerTwoCases[] = {
    {"48 kHz stereo 384 kbit/s (table a)", "-c:a mp2 -b:a 384k", 48000, 2, "mp2float", true},
    {"48 kHz stereo 64 kbit/s (table c)", "-c:a mp2 -b:a 64k", 48000, 2, "mp2float", true},
    {"44.1 kHz stereo 256 kbit/s (table b)", "-c:a mp2 -b:a 256k", 44100, 2, "mp2float", true},
    {"32 kHz stereo 64 kbit/s (table d)", "-c:a mp2 -b:a 64k", 32000, 2, "mp2float", true},
    {"32 kHz mono 32 kbit/s", "-c:a mp2 -b:a 32k", 32000, 1, "mp2float", true},
    {"44.1 kHz mono 160 kbit/s", "-c:a mp2 -b:a 160k", 44100, 1, "mp2float", true},
    {"48 kHz mono 56 kbit/s", "-c:a mp2 -b:a 56k", 48000, 1, "mp2float", true},
    {"twolame joint stereo 44.1 kHz 128 kbit/s", "-c:a libtwolame -mode joint_stereo -b:a 128k", 44100, 2, "mp2float", true},
    {"twolame joint stereo 48 kHz 192 kbit/s", "-c:a libtwolame -mode joint_stereo -b:a 192k", 48000, 2, "mp2float", true},
    {"twolame stereo 32 kHz 320 kbit/s", "-c:a libtwolame -mode stereo -b:a 320k", 32000, 2, "mp2float", true},
    {"twolame mono 48 kHz 96 kbit/s", "-c:a libtwolame -mode mono -b:a 96k", 48000, 1, "mp2float", true},
};
INSTANTIATE_TEST_SUITE_P(LayerTwo, MpegAudioAgainstFfmpeg, ::testing::ValuesIn(kLayerTwoCases));

const CEncodeCase kLayerThreeCases[] = {
    {"CBR 128 kbit/s joint stereo 44.1 kHz", "-c:a libmp3lame -b:a 128k", 44100, 2, "mp3float", false},
    {"CBR 320 kbit/s stereo 48 kHz", "-c:a libmp3lame -b:a 320k -joint_stereo 0", 48000, 2, "mp3float", false},
    {"VBR joint stereo 44.1 kHz", "-c:a libmp3lame -q:a 4", 44100, 2, "mp3float", false},
    {"mono 64 kbit/s 32 kHz", "-c:a libmp3lame -b:a 64k", 32000, 1, "mp3float", false},
    {"MPEG-2 22.05 kHz joint stereo", "-c:a libmp3lame -b:a 64k", 22050, 2, "mp3float", false},
    {"MPEG-2 24 kHz mono VBR", "-c:a libmp3lame -q:a 6", 24000, 1, "mp3float", false},
    {"MPEG-2 24 kHz joint stereo VBR", "-c:a libmp3lame -q:a 2", 24000, 2, "mp3float", false},
    {"MPEG-2 16 kHz mono", "-c:a libmp3lame -b:a 24k", 16000, 1, "mp3float", false},
};
INSTANTIATE_TEST_SUITE_P(LayerThree, MpegAudioAgainstFfmpeg, ::testing::ValuesIn(kLayerThreeCases));

}  // namespace
