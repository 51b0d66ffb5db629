// The MPEG video decoder against ffmpeg's decode of the same streams: small streams made by ffmpeg
// for each coding tool, and the test discs' VOBs. Frame counts must agree and every frame must be
// within a fraction of a grey level (PSNR) of ffmpeg's; seeking must give the sequential frames.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "media/MemoryByteStream.h"
#include "media/MpegVideoDecoder.h"
#include "tests/media/FieldPictureWriter.h"
#include "tests/media/IdctTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CDecoded {
  int width = 0;
  int height = 0;
  std::vector<Bytes> frames;            // yuv420p of the picture size
  std::vector<std::int64_t> positions;  // where each frame's picture began
  std::vector<std::uint64_t> times;
};

Bytes PictureOf(CImageBuffer& frame, int width, int height) {
  const CImagePlanes p = frame.GetPlanes();
  Bytes out;
  out.reserve(std::size_t(width) * height * 3 / 2);
  auto plane = [&](const std::uint8_t* data, std::uint32_t stride, int w, int h) {
    for (int r = 0; r < h; ++r) out.insert(out.end(), data + std::size_t(r) * stride, data + std::size_t(r) * stride + w);
  };
  plane(p.y, p.width, width, height);
  plane(p.u, p.chromaWidth, width / 2, height / 2);
  plane(p.v, p.chromaWidth, width / 2, height / 2);
  return out;
}

// Decodes from a byte position (0: from the start) up to maxFrames frames.
CDecoded Decode(CMpegVideoDecoder& decoder, std::int64_t position, int maxFrames = 1 << 30) {
  CDecoded d;
  d.width = decoder.HorizontalSize();
  d.height = decoder.VerticalSize();
  CVideoStartParams start;
  start.bytePosition = position;
  EXPECT_EQ(decoder.Start(start), 1);
  CImageBuffer* frame = nullptr;
  while (static_cast<int>(d.frames.size()) < maxFrames && decoder.GetFrame(&frame)) {
    d.frames.push_back(PictureOf(*frame, d.width, d.height));
    d.positions.push_back(decoder.GetOutputPosition());
    d.times.push_back(frame->GetPresentationTime());
    frame->Release();
  }
  decoder.Stop();
  return d;
}

double Psnr(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// ffmpeg's decode of the first video stream as yuv420p frames.
std::vector<Bytes> FfmpegFrames(const std::filesystem::path& file, int width, int height,
                                const testsupport::TempDir& temp) {
  const auto raw = temp / "ffmpeg.yuv";
  const std::string command = "ffmpeg -nostdin -v error -y -threads 1 -i '" + file.string() +
                              "' -map 0:v:0 -f rawvideo -pix_fmt yuv420p '" + raw.string() + "'";
  EXPECT_EQ(testsupport::RunCommand(command), 0) << command;
  const Bytes all = testsupport::ReadFileBytes(raw);
  const std::size_t size = std::size_t(width) * height * 3 / 2;
  std::vector<Bytes> frames;
  for (std::size_t at = 0; at + size <= all.size(); at += size) frames.emplace_back(all.begin() + at, all.begin() + at + size);
  return frames;
}

// A decoder opened on the bytes of a file.
struct COpenedFile {
  explicit COpenedFile(const std::filesystem::path& file) : source(testsupport::ReadFileBytes(file)) {
    params.source = &source;
    opened = decoder.Init(&params);
    if (!opened) ADD_FAILURE() << file << ": " << decoder.GetLastError();
  }
  CMemoryByteStream source;
  CMpegVideoDecoder decoder;
  CVideoDecoderParams params;
  bool opened = false;
};

// Every frame of a file, decoded from its start; none when the decoder refuses the file.
CDecoded DecodeFile(const std::filesystem::path& file) {
  COpenedFile f(file);
  return f.opened ? Decode(f.decoder, 0) : CDecoded{};
}

void ExpectLikeFfmpeg(const std::filesystem::path& file, const testsupport::TempDir& temp) {
  const CDecoded ours = DecodeFile(file);
  const std::vector<Bytes> theirs = FfmpegFrames(file, ours.width, ours.height, temp);
  ASSERT_EQ(ours.frames.size(), theirs.size());
  double sum = 0, lowest = 99;
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    const double p = Psnr(ours.frames[i], theirs[i]);
    sum += p;
    lowest = std::min(lowest, p);
  }
  EXPECT_GE(sum / double(theirs.size()), 48.0);
  EXPECT_GE(lowest, 40.0);
}

// The comparison with the inverse DCT the decoder chooses for itself (the fastest) and again with
// the double-precision reference transform.
void ExpectLikeFfmpegWithEachIdct(const std::filesystem::path& file, const testsupport::TempDir& temp) {
  {
    idcttest::CInstalledIdctGuard guard;
    SelectIdct();
    SCOPED_TRACE("inverse DCT " + idcttest::InstalledIdctName());
    ExpectLikeFfmpeg(file, temp);
  }
  {
    idcttest::CInstalledIdctGuard guard;
    ASSERT_TRUE(InstallIdct("Ref_iDCT"));
    SCOPED_TRACE("inverse DCT Ref_iDCT");
    ExpectLikeFfmpeg(file, temp);
  }
}

struct CStreamCase {
  const char* name;
  const char* encoder;  // ffmpeg output options
  bool scrolling = false;  // the picture moves fast
  const char* muxer = "vob";  // ffmpeg's muxer of the stream: a DVD program stream, or "mpeg" (MPEG-1 system)
};

// One short stream per coding tool.
const CStreamCase kStreams[] = {
    {"progressive I, P and B pictures", "-c:v mpeg2video -g 12 -bf 2 -q:v 4"},
    {"interlaced DCT and field motion, alternate scan, intra VLC table",
     "-c:v mpeg2video -g 12 -bf 2 -q:v 4 -flags +ildct+ilme -top 1 -alternate_scan 1 -intra_vlc 1"},
    {"intra DC precision 10 and non-linear quantiser", "-c:v mpeg2video -g 9 -bf 2 -q:v 2 -qmax 28 -dc 10 -non_linear_quant 1"},
    {"intra DC precision 11, custom matrices, three B pictures",
     "-c:v mpeg2video -g 15 -bf 3 -q:v 3 -dc 11 "
     "-intra_matrix 8,16,19,22,26,27,29,34,16,16,22,24,27,29,34,37,19,22,26,27,29,34,34,38,22,22,26,27,29,34,37,40,"
     "22,26,27,29,32,35,40,48,26,27,29,32,35,40,48,58,26,27,29,34,38,46,56,69,27,29,35,38,46,56,69,83 "
     "-inter_matrix 16,17,18,19,20,21,22,23,17,18,19,20,21,22,23,24,18,19,20,21,22,23,24,25,19,20,21,22,23,24,26,27,"
     "20,21,22,23,25,26,27,28,21,22,23,24,26,27,28,30,22,23,24,26,27,28,30,31,23,24,25,27,28,30,31,33"},
    {"fast motion with long vectors", "-c:v mpeg2video -g 30 -bf 2 -b:v 400k -me_range 64", true},
    {"MPEG-1", "-c:v mpeg1video -g 12 -bf 2 -q:v 4"},
    {"MPEG-1 system stream", "-c:v mpeg1video -g 12 -bf 2 -q:v 4", false, "mpeg"},
};

std::filesystem::path MakeStream(const testsupport::TempDir& temp, const char* encoder, const char* source,
                                 const std::string& name, const char* muxer = "vob") {
  const auto file = temp / (name + "." + muxer);
  const std::string command = std::string("ffmpeg -nostdin -v error -y -f lavfi -i ") + source +
                              " -t 1.2 -threads 1 " + encoder + " -f " + muxer + " '" + file.string() + "'";
  EXPECT_EQ(testsupport::RunCommand(command), 0) << command;
  return file;
}

class MpegVideoStreams : public testing::TestWithParam<CStreamCase> {};

TEST_P(MpegVideoStreams, DecodeLikeFfmpeg) {
  const CStreamCase& c = GetParam();
  SCOPED_TRACE(c.name);
  testsupport::TempDir temp;
  const char* source = c.scrolling ? "testsrc2=size=176x144:rate=25,scroll=horizontal=0.05:vertical=0.03"
                                   : "testsrc2=size=176x144:rate=25";
  ExpectLikeFfmpegWithEachIdct(MakeStream(temp, c.encoder, source, "stream", c.muxer), temp);
}

void PrintTo(const CStreamCase& c, std::ostream* out) { *out << c.name; }

// A test name from the case's description: its words capitalised, everything but letters and
// digits left out ("MPEG-1" gives "MPEG1").
std::string StreamCaseName(const testing::TestParamInfo<CStreamCase>& info) {
  std::string name;
  bool wordStart = true;
  for (const char* p = info.param.name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c)) {
      name += wordStart ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
      wordStart = false;
    } else if (c != '-') {
      wordStart = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(CodingTools, MpegVideoStreams, testing::ValuesIn(kStreams), StreamCaseName);

class MpegVideoDiscs : public testing::TestWithParam<const char*> {};

TEST_P(MpegVideoDiscs, DecodeLikeFfmpeg) {
  testsupport::TempDir temp;
  SCOPED_TRACE("inverse DCT " + idcttest::InstalledIdctName());
  ExpectLikeFfmpeg(testsupport::FixturesDir() / GetParam(), temp);
}

INSTANTIATE_TEST_SUITE_P(TestDiscVobs, MpegVideoDiscs,
                         testing::Values("pal_menus/VIDEO_TS/VIDEO_TS.VOB", "ntsc_menus/VIDEO_TS/VTS_01_0.VOB"));

// A stream of field pictures from `frames` pictures of a moving test picture (176 x 128), every
// frame two fields, top field first: a group of pictures begins every `gop` frames, with a frame
// of two I fields at the start of the stream and, with iAndP, of an I and a P field after it.
std::filesystem::path MakeFieldStream(const testsupport::TempDir& temp, int frames, int gop, bool iAndP) {
  const int width = 176, height = 128;
  const auto raw = temp / "pictures.yuv";
  const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=176x128:rate=25 -frames:v " +
                           std::to_string(frames) + " -f rawvideo -pix_fmt yuv420p '" + raw.string() + "'";
  EXPECT_EQ(testsupport::RunCommand(make), 0) << make;
  const Bytes pictures = testsupport::ReadFileBytes(raw);
  const std::size_t size = std::size_t(width) * height * 3 / 2;
  EXPECT_EQ(pictures.size(), size * std::size_t(frames));

  videotest::CFieldPictureWriter writer(width, height, 7);
  for (int f = 0; f < frames && size * std::size_t(f + 1) <= pictures.size(); ++f) {
    const std::uint8_t* picture = pictures.data() + size * std::size_t(f);
    const int temporalReference = f % gop;
    if (temporalReference != 0) {
      writer.PredictedField(picture, 0, temporalReference), writer.PredictedField(picture, 1, temporalReference);
    } else {
      writer.IntraField(picture, 0, 0);
      if (iAndP && f > 0) writer.PredictedField(picture, 1, 0);
      else writer.IntraField(picture, 1, 0);
    }
  }
  const auto elementary = temp / "fields.m2v";
  const auto file = temp / "fields.vob";
  testsupport::WriteFileBytes(elementary, writer.Finish());
  const std::string wrap = "ffmpeg -nostdin -v error -y -i '" + elementary.string() + "' -c copy -f vob '" +
                           file.string() + "'";
  EXPECT_EQ(testsupport::RunCommand(wrap), 0) << wrap;
  return file;
}

// Field pictures, which no packaged encoder here writes. The I fields are coded from a test
// picture; the macroblocks of the P fields are skipped, predicted from a field of either parity
// (the second field of a frame also from the first field of the same frame), in two 16x8 halves,
// with and without residual coefficients, or intra. The second group of pictures begins with a
// frame of an I and a P field.
TEST(MpegVideoDecoder, FieldPicturesDecodeLikeFfmpeg) {
  testsupport::TempDir temp;
  ExpectLikeFfmpegWithEachIdct(MakeFieldStream(temp, 12, 6, true), temp);
}

// Film coded for 29.97 Hz display with 3:2 pulldown (mjpegtools' mpeg2enc -p): pictures carry
// top_field_first and repeat_first_field, and the frames handed out are the fields in display
// order paired top and bottom, as an interlaced display shows them. Each frame's two fields are
// compared with the fields of ffmpeg's decode of the pictures they come from; ffprobe gives the
// flags.
struct CPulldownCase {
  const char* name;
  const char* fieldOrder;  // mpeg2enc --playback-field-order
};

class MpegVideoPulldown : public testing::TestWithParam<CPulldownCase> {};

TEST_P(MpegVideoPulldown, FramesPairTheFieldsInDisplayOrder) {
  const CPulldownCase& c = GetParam();
  SCOPED_TRACE(c.name);
  testsupport::TempDir temp;
  const int width = 352, height = 480;
  const auto elementary = temp / "film.m2v";
  const auto file = temp / "film.vob";
  const std::string make =
      "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=352x480:rate=24000/1001 -t 1.5 -pix_fmt yuv420p "
      "-f yuv4mpegpipe - | mpeg2enc -v 0 -f 8 -F 4 -p -z " + std::string(c.fieldOrder) + " -q 4 -o '" +
      elementary.string() + "' && ffmpeg -nostdin -v error -y -i '" + elementary.string() + "' -c copy -f vob '" +
      file.string() + "'";
  ASSERT_EQ(testsupport::RunCommand(make), 0) << make;

  // Every field in display order: (picture, parity 0 top / 1 bottom).
  std::string flags;
  ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -select_streams v -show_entries frame=top_field_first,repeat_pict "
                                    "-of csv=p=0 '" + file.string() + "'", &flags), 0);
  std::vector<std::pair<int, int>> fields;
  int picture = 0, repeated = 0;
  for (std::size_t at = 0; at < flags.size();) {
    std::size_t end = flags.find('\n', at);
    if (end == std::string::npos) end = flags.size();
    const std::string line = flags.substr(at, end - at);
    int topFirst = 0, repeat = 0;
    if (std::sscanf(line.c_str(), "%d,%d", &topFirst, &repeat) == 2) {
      const int first = topFirst ? 0 : 1;
      fields.push_back({picture, first});
      fields.push_back({picture, 1 - first});
      if (repeat) fields.push_back({picture, first});
      repeated += repeat;
      ++picture;
    }
    at = end + 1;
  }
  ASSERT_GT(picture, 20);
  ASSERT_GT(repeated, picture / 3) << "the stream has no pulldown";
  // Frames begin at a top field; a bottom field that begins the stream is shown with its own
  // picture's top field.
  std::vector<std::pair<int, int>> expected;  // (picture of the top field, picture of the bottom field)
  std::size_t k = 0;
  if (!fields.empty() && fields[0].second == 1) expected.push_back({fields[k++].first, fields[0].first});
  while (k + 1 < fields.size()) {
    if (fields[k].second == 0 && fields[k + 1].second == 1) {
      expected.push_back({fields[k].first, fields[k + 1].first});
      k += 2;
    } else {
      ++k;
    }
  }

  const CDecoded ours = DecodeFile(file);
  const auto raw = temp / "pictures.yuv";
  ASSERT_EQ(testsupport::RunCommand("ffmpeg -nostdin -v error -y -threads 1 -i '" + file.string() +
                                    "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p '" + raw.string() + "'"),
            0);
  const Bytes all = testsupport::ReadFileBytes(raw);
  const std::size_t size = std::size_t(width) * height * 3 / 2;
  ASSERT_EQ(all.size(), size * std::size_t(picture));
  ASSERT_EQ(ours.frames.size(), expected.size());

  // The lines of one field of a frame: luma and both chroma planes.
  auto field = [&](const std::uint8_t* frame, int parity) {
    Bytes out;
    auto plane = [&](const std::uint8_t* data, int w, int h) {
      for (int r = parity; r < h; r += 2) out.insert(out.end(), data + std::size_t(r) * w, data + std::size_t(r + 1) * w);
    };
    plane(frame, width, height);
    plane(frame + std::size_t(width) * height, width / 2, height / 2);
    plane(frame + std::size_t(width) * height * 5 / 4, width / 2, height / 2);
    return out;
  };
  double sum = 0, lowest = 99;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    for (int parity : {0, 1}) {
      const int from = parity == 0 ? expected[i].first : expected[i].second;
      const double p = Psnr(field(ours.frames[i].data(), parity), field(all.data() + size * std::size_t(from), parity));
      sum += p;
      lowest = std::min(lowest, p);
    }
  }
  EXPECT_GE(sum / double(2 * expected.size()), 48.0);
  EXPECT_GE(lowest, 40.0);
}

void PrintTo(const CPulldownCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Film, MpegVideoPulldown,
                         testing::Values(CPulldownCase{"top field first", "t"},
                                         CPulldownCase{"bottom field first", "b"}),
                         [](const testing::TestParamInfo<CPulldownCase>& info) {
                           return std::string(info.param.fieldOrder) == "t" ? "TopFieldFirst" : "BottomFieldFirst";
                         });

// Starting anywhere gives the frames of the sequential decode from the first picture that begins
// there: the references the first pictures need are decoded first and not shown. Their times count
// from the clock of the pack the start lies in.
void ExpectStartsGiveTheSequentialFrames(const std::filesystem::path& file) {
  COpenedFile f(file);
  ASSERT_TRUE(f.opened);
  CMpegVideoDecoder& decoder = f.decoder;
  const CMemoryByteStream& source = f.source;
  const CDecoded all = Decode(decoder, 0);
  ASSERT_GT(all.frames.size(), 20u);
  for (std::int64_t position = 2048; position < static_cast<std::int64_t>(source.GetSize()); position += 3 * 2048) {
    SCOPED_TRACE("position " + std::to_string(position));
    std::size_t first = 0;
    while (first < all.positions.size() && all.positions[first] < position) ++first;
    const CDecoded part = Decode(decoder, position, 4);
    ASSERT_EQ(part.frames.size(), std::min<std::size_t>(4, all.frames.size() - first));
    for (std::size_t i = 0; i < part.frames.size(); ++i) {
      EXPECT_EQ(part.positions[i], all.positions[first + i]);
      EXPECT_TRUE(part.frames[i] == all.frames[first + i]) << "frame " << i;
      // The times count from the start's pack: the sequential ones less one constant.
      if (i > 0) {
        EXPECT_EQ(all.times[first + i] - part.times[i], all.times[first] - part.times[0]) << "frame " << i;
      }
    }
  }
}

// Frames are handed out without a copy when they show one picture whole, so the decoder must never
// write into a frame the caller still holds: a caller that keeps the last three frames sees each
// one unchanged until it gives it back, and the frames equal those of a caller that copies each at
// once.
TEST(MpegVideoDecoder, FramesKeptByTheCallerStayUnchanged) {
  struct CCase {
    const char* name;
    const char* encoder;
  } cases[] = {
      {"progressive I, P and B pictures", "-c:v mpeg2video -g 12 -bf 2 -q:v 4"},
      {"interlaced, top field first", "-c:v mpeg2video -g 12 -bf 2 -q:v 4 -flags +ildct+ilme -top 1"},
      {"interlaced, bottom field first, P pictures only", "-c:v mpeg2video -g 12 -bf 0 -q:v 4 -flags +ildct+ilme -top 0"},
      {"interlaced, bottom field first, B pictures", "-c:v mpeg2video -g 12 -bf 2 -q:v 4 -flags +ildct+ilme -top 0"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const auto file = MakeStream(temp, c.encoder, "testsrc2=size=176x144:rate=25", "kept");
    COpenedFile f(file);
    ASSERT_TRUE(f.opened);
    CMpegVideoDecoder& decoder = f.decoder;
    const CDecoded copied = Decode(decoder, 0);
    ASSERT_GT(copied.frames.size(), 20u);

    ASSERT_EQ(decoder.Start(CVideoStartParams{}), 1);
    std::vector<std::pair<CImageBuffer*, std::size_t>> kept;  // frame, its index
    std::size_t count = 0;
    auto giveBack = [&] {
      auto [frame, index] = kept.front();
      kept.erase(kept.begin());
      EXPECT_TRUE(PictureOf(*frame, copied.width, copied.height) == copied.frames[index]) << "frame " << index;
      frame->Release();
    };
    CImageBuffer* frame = nullptr;
    while (decoder.GetFrame(&frame)) {
      ASSERT_LT(count, copied.frames.size());
      kept.push_back({frame, count++});
      if (kept.size() == 3) giveBack();
    }
    while (!kept.empty()) giveBack();
    decoder.Stop();
    EXPECT_EQ(count, copied.frames.size());
  }
}

TEST(MpegVideoDecoder, StartAtAnyPackGivesTheSequentialFrames) {
  testsupport::TempDir temp;
  ExpectStartsGiveTheSequentialFrames(
      MakeStream(temp, "-c:v mpeg2video -g 6 -bf 2 -q:v 4", "testsrc2=size=176x144:rate=25", "seek"));
}

// Of field pictures the decode starts at a frame's first field: the two I fields of a frame that
// begins a group of pictures are one frame, not two places to start.
TEST(MpegVideoDecoder, StartAtAnyPackOfFieldPicturesGivesTheSequentialFrames) {
  testsupport::TempDir temp;
  ExpectStartsGiveTheSequentialFrames(MakeFieldStream(temp, 48, 12, false));
}

TEST(MpegVideoDecoder, InitRefusesWhatItCannotDecode) {
  testsupport::TempDir temp;
  const auto good = MakeStream(temp, "-c:v mpeg2video -g 6 -q:v 4", "testsrc2=size=64x48:rate=25", "good");
  const auto chroma422 =
      MakeStream(temp, "-c:v mpeg2video -pix_fmt yuv422p -g 6 -q:v 4", "testsrc2=size=64x48:rate=25", "422");
  Bytes badRate = testsupport::ReadFileBytes(good);
  for (std::size_t i = 0; i + 8 < badRate.size(); ++i) {
    if (badRate[i] == 0 && badRate[i + 1] == 0 && badRate[i + 2] == 1 && badRate[i + 3] == 0xB3) {
      badRate[i + 7] = static_cast<std::uint8_t>((badRate[i + 7] & 0xF0) | 0x0F);  // frame_rate_code 15
    }
  }
  struct CCase {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"4:2:2 video", testsupport::ReadFileBytes(chroma422)},
      {"frame rate code outside 1-8", badRate},
      {"no video at all", Bytes(4096, 0)},
      {"nothing", Bytes()},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMemoryByteStream source(c.bytes);
    CMpegVideoDecoder decoder;
    CVideoDecoderParams params;
    params.source = &source;
    EXPECT_FALSE(decoder.Init(&params));
    EXPECT_EQ(decoder.GetFrameWidth(), 0u);
    CImageBuffer* frame = nullptr;
    EXPECT_FALSE(decoder.GetFrame(&frame));
  }
}

// Damage costs the damaged pictures only: decoding goes on to the end of the stream.
TEST(MpegVideoDecoder, DamagedPicturesDoNotEndTheDecoding) {
  testsupport::TempDir temp;
  const auto file = MakeStream(temp, "-c:v mpeg2video -g 6 -bf 2 -q:v 4", "testsrc2=size=176x144:rate=25", "damage");
  CMemoryByteStream clean(testsupport::ReadFileBytes(file));
  CMpegVideoDecoder decoder;
  CVideoDecoderParams params;
  params.source = &clean;
  ASSERT_TRUE(decoder.Init(&params));
  const std::size_t cleanCount = Decode(decoder, 0).frames.size();

  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Bytes bytes = testsupport::ReadFileBytes(file);
    // Scramble a few runs of payload bytes in the second quarter of the stream.
    unsigned state = seed;
    for (int run = 0; run < 8; ++run) {
      state = state * 1103515245u + 12345u;
      std::size_t at = bytes.size() / 4 + state % (bytes.size() / 4);
      at = at - at % 2048 + 64 + (state >> 8) % 1900;
      for (int i = 0; i < 24 && at + i < bytes.size(); ++i) bytes[at + i] ^= static_cast<std::uint8_t>(state >> (i % 24));
    }
    CMemoryByteStream source(bytes);
    params.source = &source;
    ASSERT_TRUE(decoder.Init(&params));
    EXPECT_GE(Decode(decoder, 0).frames.size() + 6, cleanCount);
  }
}

}  // namespace
