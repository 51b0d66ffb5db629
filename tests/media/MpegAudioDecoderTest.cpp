// The MPEG audio decoder against ffmpeg's floating-point decoders on streams from ffmpeg's own
// layer II encoder, twolame and lame, and on hand-made layer I frames; plus the header search and
// the errors the decoder throws.
#include "media/MpegAudioDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "media/AudioFileDecoder.h"
#include "media/MpegAudioMemoryInput.h"
#include "media/MpegAudioTables.h"
#include "tests/media/AudioTestSupport.h"

namespace {

using audiotest::CScratchFolder;

// Two seconds of a chirp, a steady tone and a little noise; the channels differ.
std::string TestSignal(int rate, int channels) {
  // Over the two seconds the chirp's frequency, 200 + 1800t Hz, climbs from 200 to 3800 Hz. The
  // peaks add up to 0.35 + 0.2 + 0.01 = 0.56 at most, so clipping plays no part in the comparison.
  const std::string left = "0.35*sin(2*PI*(200+900*t)*t)+0.2*sin(2*PI*3150*t)+0.02*(random(0)-0.5)";
  // This chirp falls instead, from 6000 Hz towards 0, and the noise uses another generator, so
  // swapped or mixed-up channels can't pass unnoticed.
  const std::string right = "0.3*sin(2*PI*523*t)+0.15*sin(2*PI*(6000-1500*t)*t)+0.02*(random(1)-0.5)";
  // In aevalsrc a bar separates the expressions of the channels; the single-channel signal is the
  // left one alone.
  return "-f lavfi -i \"aevalsrc=" + (channels == 1 ? left : left + "|" + right) + ":s=" + std::to_string(rate) +
         ":d=2\"";
}

struct CEncodeCase {
  const char* name;
  const char* codec;  // ffmpeg encoder and its options
  int rate;
  int channels;
  // Also decides the container: CheckAgainstFfmpeg writes an mp3 stream when this name contains
  // "mp3", otherwise mp2.
  const char* referenceDecoder;
  bool exact;  // layers I and II: within one LSB; layer III: by SNR
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description instead of
// the raw bytes of the struct.
void PrintTo(const CEncodeCase& c, std::ostream* out) { *out << c.name; }

// Tone bursts with sharp attacks between stretches of silence, and clicks of noise: the encoder
// switches to short blocks at the attacks, and whole granules are silent while the sound before
// them dies away.
std::string BurstSignal(int rate, int channels) {
  // The tone sounds for the first 30 ms of every 0.4 s, and the 4 ms noise clicks fall halfway
  // between, at 0.2 s, 0.6 s and so on. The commas inside the expressions need a backslash,
  // because a bare comma ends a filter in ffmpeg's filter syntax.
  const std::string left =
      "0.6*sin(2*PI*2500*t)*lt(mod(t\\,0.4)\\,0.03)+0.5*(random(0)-0.5)*lt(mod(t+0.2\\,0.4)\\,0.004)";
  // Silent for the first 0.35 s of each 0.7 s, then sounding for the rest, so its onsets mostly
  // fall at other times than the left channel's.
  const std::string right = "0.4*sin(2*PI*440*t)*gte(mod(t\\,0.7)\\,0.35)";
  return "-f lavfi -i \"aevalsrc=" + (channels == 1 ? left : left + "|" + right) + ":s=" + std::to_string(rate) +
         ":d=2\"";
}

// Encodes the signal once, decodes the same file with ffmpeg and with our decoder, and compares
// the two sets of 16-bit samples. A failed ASSERT leaves only this function, so a caller that went
// on to do more work would have to check for it.
void CheckAgainstFfmpeg(const CEncodeCase& c, const std::string& signal) {
  CScratchFolder folder;
  ASSERT_TRUE(folder.Valid());
  const std::string stream = folder.File("stream.bin"), reference = folder.File("reference.raw");
  // The muxer name carries an option along: without -write_xing 0 ffmpeg puts an information frame
  // before the audio, which is not part of the encoded signal.
  const std::string format = std::string(c.referenceDecoder).find("mp3") != std::string::npos ? "mp3 -write_xing 0" : "mp2";
  ASSERT_TRUE(audiotest::RunFfmpeg(signal + " -ac " + std::to_string(c.channels) + " " + c.codec +
                                   " -f " + format + " " + stream));
  // The decoder is named before -i, so it applies to the input. The mp3 demuxer is forced for
  // layer II as well, since the .bin extension says nothing about the format.
  ASSERT_TRUE(audiotest::RunFfmpeg("-c:a " + std::string(c.referenceDecoder) + " -f mp3 -i " +
                                   stream + " -f s16le " + reference));
  const std::vector<std::uint8_t> bytes = audiotest::ReadBytes(stream);
  const std::vector<std::int16_t> expected = audiotest::ReadPcm(reference);
  CDecodedAudio ours;
  ASSERT_TRUE(DecodeMpegAudioStream(bytes.data(), bytes.size(), ours));
  EXPECT_TRUE(HoldsAudio(ours));
  EXPECT_EQ(ours.sampleRate, c.rate);
  EXPECT_EQ(ours.channels, c.channels);
  // An empty or cut-off reference would make the 90 percent check below meaningless. Even the
  // shortest case, two seconds of mono at 16 kHz, has about 32000 samples.
  ASSERT_GT(expected.size(), 10000u);
  const audiotest::CComparison cmp = audiotest::Compare(ours.samples, expected, c.channels);
  // Good agreement over a short overlap proves little, so the aligned stretch has to cover nearly
  // the whole reference.
  EXPECT_GE(cmp.compared, expected.size() * 90 / 100);
  // ffmpeg's reader drops the first frame of some streams; nothing else may be out of line.
  EXPECT_LE(std::abs(cmp.offset), 1152 * c.channels);
  if (c.exact) {
    EXPECT_GE(cmp.withinOneLsb, 0.999) << "SNR " << cmp.snrDb;
  } else {
    // At 80 dB the error is a ten-thousandth of the signal: for a signal with an RMS of 9000
    // steps, an RMS error of 0.9 step.
    EXPECT_GE(cmp.snrDb, 80.0) << "offset " << cmp.offset;
  }
}

// Each case is a test of its own, so the encoder runs go side by side.
class MpegAudioAgainstFfmpeg : public ::testing::TestWithParam<CEncodeCase> {};

// Runs for the layer II and the layer III cases alike; the exact flag of the case picks the
// criterion.
TEST_P(MpegAudioAgainstFfmpeg, DecodesLikeFfmpeg) {
  SCOPED_TRACE(GetParam().name);
  CheckAgainstFfmpeg(GetParam(), TestSignal(GetParam().rate, GetParam().channels));
}

// The sample rate and the bit rate per channel together select the allocation table, hence the
// spread: 384 kbit/s stereo is 192 per channel, 64 kbit/s stereo only 32. Joint stereo is covered
// by the libtwolame entries.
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
// No name generator is given, so the tests are numbered by position in the array; inserting a case
// in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(LayerTwo, MpegAudioAgainstFfmpeg, ::testing::ValuesIn(kLayerTwoCases));

// The rates of 24 kHz and below use the MPEG-2 frame layout, with 576 samples per channel in a
// frame instead of 1152. Options with -q:a give a variable bit rate, those with -b:a a constant
// one.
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

// A fixture of its own, because a second TEST_P on MpegAudioAgainstFfmpeg would run the burst
// signal with every layer II and layer III case too.
class MpegAudioBurstsAgainstFfmpeg : public ::testing::TestWithParam<CEncodeCase> {};

TEST_P(MpegAudioBurstsAgainstFfmpeg, DecodesLikeFfmpeg) {
  SCOPED_TRACE(GetParam().name);
  CheckAgainstFfmpeg(GetParam(), BurstSignal(GetParam().rate, GetParam().channels));
}

const CEncodeCase kBurstCases[] = {
    {"CBR 128 kbit/s joint stereo 44.1 kHz", "-c:a libmp3lame -b:a 128k", 44100, 2, "mp3float", false},
    {"VBR stereo 48 kHz", "-c:a libmp3lame -q:a 1 -joint_stereo 0", 48000, 2, "mp3float", false},
    {"MPEG-2 22.05 kHz mono", "-c:a libmp3lame -b:a 48k", 22050, 1, "mp3float", false},
};
INSTANTIATE_TEST_SUITE_P(LayerThree, MpegAudioBurstsAgainstFfmpeg, ::testing::ValuesIn(kBurstCases));

// Walks each code tree bit by bit and checks that the lookup table, which the decoder uses for
// speed, gives the same value and length as the tree for every code.
TEST(MpegAudioDecoderTest, EveryHuffmanCodeResolvesThroughTheLookup) {
  const CMpegAudioTables& t = MpegAudioTables();
  struct CTable {
    const char* name;
    const CMpaHuffmanTree* tree;
  };
  std::vector<CTable> tables = {{"count1 A", &t.count1A}};
  static const char* const kNames[32] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                         "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21",
                                         "22", "23", "24", "25", "26", "27", "28", "29", "30", "31"};
  // Table numbers without a tree are left out, since the walk reads the root node at once.
  for (int ts = 0; ts < 32; ++ts)
    if (!t.huffman[ts].tree.empty()) tables.push_back({kNames[ts], &t.huffman[ts]});
  std::mt19937_64 random(7);
  for (const CTable& table : tables) {
    SCOPED_TRACE(table.name);
    // Every leaf of the tree, with the bits that lead to it; a code followed by any bits decodes to
    // the leaf's value and length.
    int leaves = 0, longest = 0;
    // Node n has its two branches at entries 2n and 2n + 1. A negative entry is a leaf holding
    // value v as -v - 1, so value 0 is stored as -1; a positive entry is the next node; zero marks
    // a code that does not exist, which is unambiguous because the root, node 0, is nobody's
    // child. It is a std::function because the lambda calls itself.
    std::function<void(int, std::uint64_t, int)> walk = [&](int node, std::uint64_t code, int length) {
      for (int side = 0; side < 2; ++side) {
        const int child = table.tree->tree[std::size_t(2 * node + side)];
        const std::uint64_t bits = code << 1 | std::uint64_t(side);
        if (child < 0) {
          ++leaves;
          longest = std::max(longest, length + 1);
          for (int trial = 0; trial < 4; ++trial) {
            // The bits after the code are all zeros, all ones, then random twice, so a lookup that
            // lets following bits influence the result is caught.
            const std::uint64_t tail = trial == 0 ? 0 : trial == 1 ? ~std::uint64_t(0) : random();
            // The code is length + 1 bits long and goes to the top of the word, with the tail
            // filling the rest. For a three-bit code length is 2: the code is shifted left by 61
            // and the tail right by 3.
            const std::uint64_t word = bits << (63 - length) | (tail >> (length + 1));
            int decodedLength = 0;
            EXPECT_EQ(MpaDecodeHuffman(table.tree->lookup.data(), word, decodedLength), -child - 1);
            EXPECT_EQ(decodedLength, length + 1);
          }
        } else if (child > 0) {
          walk(child, bits, length + 1);
        } else {
          // A code that does not exist is refused, however it goes on.
          int decodedLength = 0;
          EXPECT_THROW(MpaDecodeHuffman(table.tree->lookup.data(), bits << (63 - length), decodedLength), int);
        }
      }
    };
    // Starts at the root with no bits read.
    walk(0, 0, 0);
    EXPECT_GT(leaves, 0);
    // The longest code in the Layer III tables has 19 bits; a longer path would mean a wrongly
    // built tree.
    EXPECT_LE(longest, 19);
  }
}

TEST(MpegAudioDecoderTest, HandMadeLayerOneFramesMatchFfmpeg) {
  struct Case {
    const char* name;
    // In joint stereo the bound is 4 * (modeExtension + 1), so 1 gives 8 and 3 gives 16. Mode 3 is
    // the one that yields a single channel.
    int mode, modeExtension, channels;
  } cases[] = {
      {"stereo", 0, 0, 2},
      {"joint stereo, bound 8", 1, 1, 2},
      {"joint stereo, bound 16", 1, 3, 2},
      {"single channel", 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CScratchFolder folder;
    ASSERT_TRUE(folder.Valid());
    // The seed differs for each case (1, 18, 20 and 49), so each gets its own content and still
    // repeats from run to run.
    audiotest::CLayerOneFrameMaker maker(unsigned(c.mode * 16 + c.modeExtension + 1));
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 150; ++i) {
      const std::vector<std::uint8_t> frame = maker.Make(c.mode, c.modeExtension);
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const std::string path = folder.File("stream.mp1"), reference = folder.File("reference.raw");
    {
      // The inner block closes the file, and so flushes it, before ffmpeg opens it.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }
    ASSERT_TRUE(audiotest::RunFfmpeg("-c:a mp1float -f mp3 -i " + path + " -f s16le " + reference));
    const std::vector<std::int16_t> expected = audiotest::ReadPcm(reference);
    CDecodedAudio ours;
    ASSERT_TRUE(DecodeMpegAudioStream(stream.data(), stream.size(), ours));
    EXPECT_EQ(ours.frames, 150);
    EXPECT_EQ(ours.failedFrames, 0);
    EXPECT_EQ(ours.samples.size(), std::size_t(150 * 384 * c.channels));
    const audiotest::CComparison cmp = audiotest::Compare(ours.samples, expected, c.channels, 400);
    EXPECT_LE(std::abs(cmp.offset), 384 * c.channels);
    EXPECT_GE(cmp.withinOneLsb, 0.999) << "SNR " << cmp.snrDb;
  }
}

// Intensity stereo as the standard lays it out for each kind of block, on hand-made frames (see
// CLayerThreeFrameMaker) compared with ffmpeg's decoding: the right channel has sound only in
// some bands; above them the left channel's values are spread over both channels by the right
// channel's scale factors (intensity positions 0..6).
namespace intensity {

// 48 kHz band edges in lines.
constexpr int kLongBands[23] = {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576};
constexpr int kShortBands[14] = {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192};

// The short band and window of a stored line of a short (or the short part of a mixed) block.
void ShortPosition(int line, int* sfb, int* window) {
  for (int b = 0; b < 13; ++b) {
    const int width = kShortBands[b + 1] - kShortBands[b];
    if (line < 3 * kShortBands[b + 1]) {
      *sfb = b;
      *window = (line - 3 * kShortBands[b]) / width;
      return;
    }
  }
  *sfb = 13;
  *window = 0;
}

struct CCase {
  const char* name;
  int modeExtension;  // 1 intensity, 3 intensity and mid/side
  // 0 for long blocks, 2 for short ones; with mixed set, the lowest lines of a type 2 block are
  // still coded as long.
  int blockType;
  bool mixed;
  bool (*rightSounds)(int line);  // lines (in stored order) where the right channel has values
};

bool BelowLongBand10(int line) { return line < kLongBands[10]; }
// Window 0 has sound in bands 0 to 2, window 1 in 0 to 4 and window 2 in 0 to 6, so intensity has
// to start at a different band in each window.
bool ShortWindowsDiffer(int line) {
  int sfb = 0, w = 0;
  ShortPosition(line, &sfb, &w);
  return sfb < 3 + 2 * w;
}
bool InLongBands0And1(int line) { return line < kLongBands[2]; }
bool LongBands0And1AndOneShortWindow(int line) {
  if (line < 36) return line < kLongBands[2];
  int sfb = 0, w = 0;
  ShortPosition(line, &sfb, &w);
  return sfb == 4 && w == 1;
}

}  // namespace intensity

TEST(MpegAudioDecoderTest, IntensityStereoMatchesFfmpeg) {
  // The two cases with mode extension 0 check the block layouts by themselves, so a failure there
  // points away from the intensity code.
  const intensity::CCase cases[] = {
      {"mixed block without intensity (mode extension 0)", 0, 2, true, intensity::InLongBands0And1},
      {"short blocks without intensity (mode extension 0)", 0, 2, false, intensity::InLongBands0And1},
      {"long blocks, intensity from band 10", 1, 0, false, intensity::BelowLongBand10},
      {"long blocks, intensity and mid/side", 3, 0, false, intensity::BelowLongBand10},
      {"short blocks, each window from its own band", 1, 2, false, intensity::ShortWindowsDiffer},
      {"short blocks, intensity and mid/side", 3, 2, false, intensity::ShortWindowsDiffer},
      {"mixed block, intensity from long band 2 on", 1, 2, true, intensity::InLongBands0And1},
      {"mixed block, intensity from long band 2 on, and mid/side", 3, 2, true, intensity::InLongBands0And1},
      {"mixed block, a short window with sound keeps the long part", 1, 2, true,
       intensity::LongBands0And1AndOneShortWindow},
  };
  constexpr int kFrames = 24;
  for (const intensity::CCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The seed comes from the case's name, so renaming a case changes its data. std::hash may also
    // differ between standard libraries, and the data with it.
    std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(c.name)));
    // Yields 0 and 1 two times in five each and -1 one time in five.
    auto value = [&] {
      const unsigned r = random() % 5;
      return r < 2 ? 0 : (r < 4 ? 1 : -1);
    };
    audiotest::CLayerThreeFrameMaker maker;
    std::vector<std::uint8_t> stream;
    for (int f = 0; f < kFrames; ++f) {
      audiotest::CLayerThreeChannel granules[2][2];
      for (auto& granule : granules) {
        for (int ch = 0; ch < 2; ++ch) {
          audiotest::CLayerThreeChannel& g = granule[ch];
          g.blockType = c.blockType;
          g.mixed = c.mixed;
          // The left channel gets values on every line up to 479, the right one only where the
          // case lets it sound. A value is drawn only for lines that are filled, so changing a
          // predicate also shifts the random values that follow.
          for (int i = 0; i < 480; ++i)
            if (ch == 0 || c.rightSounds(i)) g.values[std::size_t(i)] = value();
        }
        audiotest::CLayerThreeChannel& right = granule[1];
        // In bands where the right channel is silent these factors act as intensity positions; in
        // its sounding bands they are ordinary scale factors. The remainder by 7 keeps them at 0
        // to 6, since position 7 means that a band is not intensity coded.
        right.writeScalefactors = true;
        for (int& s : right.longFactors) s = int(random() % 7);
        for (auto& band : right.shortFactors)
          for (int& s : band) s = int(random() % 7);
      }
      const std::vector<std::uint8_t> frame = maker.Make(c.modeExtension, granules);
      ASSERT_EQ(frame.size(), std::size_t(audiotest::CLayerThreeFrameMaker::kFrameBytes));
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    CScratchFolder folder;
    ASSERT_TRUE(folder.Valid());
    const std::string path = folder.File("stream.mp3"), reference = folder.File("reference.raw");
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }
    ASSERT_TRUE(audiotest::RunFfmpeg("-c:a mp3float -f mp3 -i " + path + " -f s16le " + reference));
    const std::vector<std::int16_t> expected = audiotest::ReadPcm(reference);
    CDecodedAudio ours;
    ASSERT_TRUE(DecodeMpegAudioStream(stream.data(), stream.size(), ours));
    EXPECT_EQ(ours.frames, kFrames);
    EXPECT_EQ(ours.failedFrames, 0);
    // Demands at least half of the frames in the reference: 12 * 1152 * 2 = 27648 values.
    ASSERT_GT(expected.size(), std::size_t(kFrames / 2 * 1152 * 2));
    const audiotest::CComparison cmp = audiotest::Compare(ours.samples, expected, 2);
    EXPECT_LE(std::abs(cmp.offset), 1152 * 2);
    EXPECT_GE(cmp.snrDb, 80.0) << "offset " << cmp.offset;
  }
}

// Feeds bytes to a decoder and reports what ReadHeader and DecodeFrame did.
struct CFrameResult {
  int thrown = 0;  // 0 when nothing was thrown
  int count = 0;
  int frameLength = 0;
};

// Sets up a fresh decoder for each call, with input and output attached before the first read.
// Fields filled before an exception keep their values: when ReadHeader succeeds and DecodeFrame
// throws, frameLength is set while count stays 0. With decode false only the header is read.
CFrameResult DecodeOne(const std::vector<std::uint8_t>& bytes, bool decode = true) {
  CMpegAudioMemoryInput input;
  input.Set(bytes.data(), bytes.size());
  std::unique_ptr<CMpegAudioDecoder> decoder(CreateMpegAudioDecoder());
  decoder->Reset();
  decoder->SetInput(&input);
  std::int16_t pcm[CMpegAudioDecoder::kMaxSamples];
  decoder->SetOutput(pcm);
  CFrameResult r;
  try {
    decoder->ReadHeader();
    r.frameLength = decoder->GetFrameLength();
    if (decode) decoder->DecodeFrame();
    r.count = decoder->GetCount();
  } catch (int code) {
    r.thrown = code;
  }
  return r;
}

TEST(MpegAudioDecoderTest, HeaderSearchLengthsAndErrors) {
  // The frame is 144 * 192000 / 48000 = 576 bytes. The length expected below, 572, leaves out the
  // four header bytes.
  std::vector<std::uint8_t> layer2(576, 0);  // 48 kHz, 192 kbit/s, stereo, no CRC: all allocations 0
  layer2[0] = 0xFF, layer2[1] = 0xFD, layer2[2] = 0xA4, layer2[3] = 0x00;
  std::vector<std::uint8_t> layer2Padded = layer2;
  // Sets the padding bit, which lengthens a layer II frame by one byte; hence the extra byte
  // appended and the expected length of 573.
  layer2Padded[2] |= 0x02;
  layer2Padded.push_back(0);
  std::vector<std::uint8_t> layer2Mono = layer2;
  layer2Mono[3] = 0xC0;
  std::vector<std::uint8_t> slid = {0x00, 0xFF, 0xFB, 0x90};  // layer III 44.1 kHz 128 kbit/s after one stray byte
  // 144 * 128000 / 44100 is 417.96, rounded down to 417. Less 4 header bytes and 32 bytes of
  // stereo side information, that leaves the 381 expected below.
  slid.resize(1 + 417, 0);
  std::vector<std::uint8_t> layer1(32, 0);  // 44.1 kHz, 32 kbit/s, single channel
  layer1[0] = 0xFF, layer1[1] = 0xFF, layer1[2] = 0x10, layer1[3] = 0xC0;
  // Two channels of 32 subbands at 4 bits each make 256 bits, or 32 bytes; a single channel needs
  // only 16 and fits.
  std::vector<std::uint8_t> layer1Stereo = layer1;  // its 256 allocation bits do not fit in 28 bytes
  layer1Stereo[3] = 0x00;
  // The cleared lowest bit of the second byte announces a checksum after the header, but the data
  // ends with the header.
  const std::vector<std::uint8_t> crcMissing = {0xFF, 0xFC, 0xA4, 0x00};
  std::vector<std::uint8_t> reservoir(417, 0);  // first layer III frame reaching back 10 bytes
  reservoir[0] = 0xFF, reservoir[1] = 0xFB, reservoir[2] = 0x90, reservoir[3] = 0x00;
  // The distance back is a nine-bit number whose lowest bit sits at the top of the next byte: 10
  // is stored as 5 and 0.
  reservoir[4] = 10 >> 1, reservoir[5] = std::uint8_t((10 & 1) << 7);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int thrown, count, frameLength;
  } cases[] = {
      {"layer II stereo frame of 576 bytes", layer2, 0, 2304, 572},
      {"padded layer II frame", layer2Padded, 0, 2304, 573},
      {"layer II single channel", layer2Mono, 0, 1152, 572},
      {"a stray byte before FF FB 90 is slid over", slid, 0, 2304, 381},
      {"layer I 44.1 kHz 32 kbit/s", layer1, 0, 384, 28},
      {"layer I stereo allocation longer than its frame", layer1Stereo, 8, 0, 28},
      {"CRC announced but missing", crcMissing, 2, 0, 0},
      {"first layer III frame reaching into an empty reservoir", reservoir, 8, 0, 381},
      {"no header at all", std::vector<std::uint8_t>(64, 0x12), 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CFrameResult r = DecodeOne(c.bytes);
    EXPECT_EQ(r.thrown, c.thrown);
    EXPECT_EQ(r.count, c.count);
    // With codes 1 and 2 ReadHeader itself has thrown, so there is no frame length to compare.
    if (c.thrown != 1 && c.thrown != 2) {
      EXPECT_EQ(r.frameLength, c.frameLength);
    }
  }
  CMpegAudioDecoder decoder;
  for (int code : {1, 2, 7, 8}) EXPECT_STREQ(decoder.GetErrorText(code), "Error");
}

// Random bytes hold a frame header here and there; what they decode to is no audio stream.
TEST(MpegAudioDecoderTest, RandomBytesHoldNoAudio) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(200 * 1024);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    CDecodedAudio audio;
    // Refusing the bytes is as good as decoding them to something that HoldsAudio rejects. By
    // chance the 11 set bits of a frame sync turn up at about 100 of the 204800 byte positions, so
    // the header search has plenty to trip over.
    if (DecodeAudioData(bytes.data(), bytes.size(), audio)) {
      EXPECT_FALSE(HoldsAudio(audio)) << audio.frames;
    }
  }
}

TEST(MpegAudioDecoderTest, FullScaleSineClipsInsteadOfWrapping) {
  CScratchFolder folder;
  ASSERT_TRUE(folder.Valid());
  const std::string stream = folder.File("loud.mp2");
  // The amplitude of 1.3 goes beyond full scale. Half a second at 1 kHz has 500 periods, so the
  // 100 samples asked for at each limit are fewer than one per period.
  ASSERT_TRUE(audiotest::RunFfmpeg("-f lavfi -i \"aevalsrc=1.3*sin(2*PI*1000*t):s=48000:d=0.5\" -c:a mp2 -b:a 192k -f mp2 " + stream));
  const std::vector<std::uint8_t> bytes = audiotest::ReadBytes(stream);
  CDecodedAudio ours;
  ASSERT_TRUE(DecodeMpegAudioStream(bytes.data(), bytes.size(), ours));
  int top = 0, bottom = 0;
  // Starts at 1 because each sample is compared with the one before it. The sine itself moves by
  // at most about 5600 between neighbours (1.3 * 32768 * 2 * pi * 1000 / 48000), far below the
  // limit of 30000.
  for (std::size_t i = 1; i < ours.samples.size(); ++i) {
    top += ours.samples[i] == 32767;
    bottom += ours.samples[i] == -32768;
    // A wrapped sample would jump across the whole range between neighbours.
    ASSERT_LT(std::abs(int(ours.samples[i]) - int(ours.samples[i - 1])), 30000) << i;
  }
  EXPECT_GT(top, 100);
  EXPECT_GT(bottom, 100);
}

TEST(MpegAudioDecoderTest, DecodersShareTheirTablesAndKeepTheirOwnState) {
  CScratchFolder folder;
  ASSERT_TRUE(folder.Valid());
  const std::string path = folder.File("tone.mp3");
  ASSERT_TRUE(audiotest::RunFfmpeg(TestSignal(44100, 2) + " -c:a libmp3lame -b:a 128k -f mp3 -write_xing 0 " + path));
  const std::vector<std::uint8_t> bytes = audiotest::ReadBytes(path);
  // Two decoders interleaved frame by frame give what one alone gives.
  CDecodedAudio alone;
  ASSERT_TRUE(DecodeMpegAudioStream(bytes.data(), bytes.size(), alone));
  // Declared before the decoders, which are given pointers to them, so that the inputs are
  // destroyed last.
  CMpegAudioMemoryInput inputs[2];
  std::unique_ptr<CMpegAudioDecoder> decoders[2] = {std::unique_ptr<CMpegAudioDecoder>(CreateMpegAudioDecoder()),
                                                    std::unique_ptr<CMpegAudioDecoder>(CreateMpegAudioDecoder())};
  std::vector<std::int16_t> outputs[2];
  for (int d = 0; d < 2; ++d) {
    inputs[d].Set(bytes.data(), bytes.size());
    decoders[d]->Reset();
    decoders[d]->SetInput(&inputs[d]);
  }
  // One buffer serves both decoders, because each frame is copied to its decoder's output before
  // the other decoder runs.
  std::int16_t pcm[CMpegAudioDecoder::kMaxSamples];
  for (bool more = true; more;) {
    // Both read the same bytes, so decoder 0 is the first to run out, at a point where both have
    // delivered equally many frames.
    for (int d = 0; d < 2 && more; ++d) {
      try {
        decoders[d]->ReadHeader();
      } catch (int) {
        more = false;
        break;
      }
      decoders[d]->SetOutput(pcm);
      int count = 0;
      try {
        if (decoders[d]->DecodeFrame()) count = decoders[d]->GetCount();
      } catch (int) {
      }
      // A frame that failed or gave nothing is replaced by a stereo frame of silence, 1152 * 2
      // values, so that later frames keep their place in the output.
      if (count == 0) {
        std::fill(pcm, pcm + 2304, std::int16_t(0));
        count = 2304;
      }
      outputs[d].insert(outputs[d].end(), pcm, pcm + count);
    }
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  // Has to be an ASSERT: std::equal below takes no end for the second range and would read past it
  // if that one were shorter.
  ASSERT_LE(outputs[0].size(), alone.samples.size());
  EXPECT_TRUE(std::equal(outputs[0].begin(), outputs[0].end(), alone.samples.begin()));
}

}  // namespace
