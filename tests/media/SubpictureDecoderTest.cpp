// The sub-picture decoder: hand-made units for the edges of the control sequences and the pixel
// data, and the units spumux made for the test discs against the images spumux was given.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "media/MemoryByteStream.h"
#include "media/MpegVideoDecoder.h"
#include "media/ProgramStreamReader.h"
#include "media/SubpictureDecoder.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct CArea {
  // Both ends belong to the area, columns come before rows: {10, 19, 20, 23} is 10 pixels wide and
  // 4 high.
  int x1, x2, y1, y2;
};

// A unit of one display control sequence: every pixel of the area has the value `value`, except
// the pixels of column `column` (when >= 0), which have `columnValue`.
// With stopDelay >= 0 a second sequence stops the display after that delay (88 ticks a second).
Bytes MakeUnit(CArea area, Bytes commands, int value = 1, int column = -1, int columnValue = 0, int stopDelay = -1) {
  // An area whose x2 lies left of x1 gives a width below 1. That is harmless while column is
  // negative, because a row is then one fill run and the width is not consulted, so the parser can
  // be handed a reversed area.
  const int width = area.x2 - area.x1 + 1, height = area.y2 - area.y1 + 1;
  Bytes pixels[2];
  for (int row = 0; row < height; ++row) {
    // Even rows go to the first field and odd rows to the second. The two are stored one after the
    // other, and each gets its own offset in the 0x06 command.
    Bytes& field = pixels[row & 1];
    std::vector<std::uint8_t> nibbles;
    // A run is the length shifted left by two bits with the pixel value below it, cut into four
    // nibbles, highest first. run(4, 1) is 0x0011 and gives 0, 0, 1, 1; a fill with value 1 is
    // 0x0001.
    auto run = [&](int length, int v) {
      // Runs up to 255 in the 16-bit form; 0 fills the row.
      const int code = (length << 2) | v;
      for (int shift = 12; shift >= 0; shift -= 4) nibbles.push_back(static_cast<std::uint8_t>((code >> shift) & 15));
    };
    if (column < 0) {
      run(0, value);
    } else {
      // Length 0 means the rest of the row, so a run of zero pixels must be left out rather than
      // written: run(0, value) for column 0 would fill the row before the special pixel. For the
      // same reason nothing follows when the column is the last one.
      if (column > 0) run(column, value);
      run(1, columnValue);
      if (column + 1 < width) run(0, value);
    }
    if (nibbles.size() & 1) nibbles.push_back(0);
    // Two nibbles make a byte, the first in the high half: the fill 0, 0, 0, 1 becomes 0x00, 0x01.
    // Each row starts on a byte boundary, and the even count keeps nibbles[i + 1] in range.
    for (std::size_t i = 0; i < nibbles.size(); i += 2) field.push_back(static_cast<std::uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
  }
  // Four bytes are held back for the total size and the offset of the first control sequence. They
  // can be filled in only at the end, when both are known.
  Bytes unit(4, 0);
  const std::size_t top = unit.size();
  unit.insert(unit.end(), pixels[0].begin(), pixels[0].end());
  const std::size_t bottom = unit.size();
  unit.insert(unit.end(), pixels[1].begin(), pixels[1].end());
  const std::size_t dcsq = unit.size();
  // A control sequence opens with its delay and the offset of the next sequence, counted from the
  // start of the unit. One that names its own offset is the last of the chain, which holds here
  // until a stop sequence is added.
  unit.insert(unit.end(), {0, 0, std::uint8_t(dcsq >> 8), std::uint8_t(dcsq)});
  // Each pair of 12-bit coordinates shares three bytes. For x1 = 10 and x2 = 19 they are 0x00,
  // 0xA0, 0x13: the middle byte carries the low nibble of the first and the high nibble of the
  // second.
  unit.insert(unit.end(), {0x05, std::uint8_t(area.x1 >> 4), std::uint8_t((area.x1 & 15) << 4 | area.x2 >> 8),
                           std::uint8_t(area.x2), std::uint8_t(area.y1 >> 4),
                           std::uint8_t((area.y1 & 15) << 4 | area.y2 >> 8), std::uint8_t(area.y2)});
  unit.insert(unit.end(), {0x06, std::uint8_t(top >> 8), std::uint8_t(top), std::uint8_t(bottom >> 8), std::uint8_t(bottom)});
  unit.insert(unit.end(), commands.begin(), commands.end());
  unit.push_back(0xFF);
  if (stopDelay >= 0) {
    // The stop sequence goes behind the first one, whose next offset is turned from itself to
    // here. The new sequence points at itself and so ends the chain.
    const std::size_t second = unit.size();
    unit[dcsq + 2] = static_cast<std::uint8_t>(second >> 8);
    unit[dcsq + 3] = static_cast<std::uint8_t>(second);
    unit.insert(unit.end(), {std::uint8_t(stopDelay >> 8), std::uint8_t(stopDelay), std::uint8_t(second >> 8),
                             std::uint8_t(second), 0x02, 0xFF});
  }
  // The size has to be taken after the stop sequence is appended, or its six bytes would lie
  // outside the unit.
  unit[0] = static_cast<std::uint8_t>(unit.size() >> 8);
  unit[1] = static_cast<std::uint8_t>(unit.size());
  unit[2] = static_cast<std::uint8_t>(dcsq >> 8);
  unit[3] = static_cast<std::uint8_t>(dcsq);
  return unit;
}

// There is no 0x02 here, the command MakeUnit puts into its second sequence to stop the display. A
// unit built without a stopDelay therefore has no stop at all.
const Bytes kStartOnly = {0x00, 0x03, 0x32, 0x10, 0x04, 0xFF, 0xF0};
// The display area's colours and contrasts; the stop comes from MakeUnit's second sequence.
const Bytes kColours = kStartOnly;

TEST(SubpictureDecoder, ParseUnitCases) {
  Bytes loop = MakeUnit({10, 19, 20, 23}, kColours, 1, -1, 0, 88);
  // A second sequence pointing back at the first.
  {
    // The header's bytes 2 and 3 lead to the first sequence. It is redirected to a new one
    // appended at the end, whose next offset leads back again, so following the chain without a
    // guard would not finish.
    const std::size_t first = (std::size_t(loop[2]) << 8) | loop[3];
    const std::size_t second = loop.size();
    loop[first + 2] = static_cast<std::uint8_t>(second >> 8);
    loop[first + 3] = static_cast<std::uint8_t>(second);
    loop.insert(loop.end(), {0, 10, std::uint8_t(first >> 8), std::uint8_t(first), 0x02, 0xFF});
    loop[0] = static_cast<std::uint8_t>(loop.size() >> 8);
    loop[1] = static_cast<std::uint8_t>(loop.size());
  }
  Bytes reversed = MakeUnit({20, 10, 20, 23}, kColours, 1, -1, 0, 88);
  Bytes shortCommand = MakeUnit({10, 19, 20, 23}, {0x00});
  shortCommand.pop_back();  // the end command
  // 0x06 is followed by four bytes of field offsets, and here the unit ends right behind the
  // command byte, so reading them would run past the end.
  shortCommand.push_back(0x06);
  shortCommand[0] = static_cast<std::uint8_t>(shortCommand.size() >> 8);
  shortCommand[1] = static_cast<std::uint8_t>(shortCommand.size());
  struct CCase {
    const char* name;
    Bytes unit;
    std::uint32_t length;  // 0: the whole unit
    // 1 is a complete unit, 0 one that needs more data, -1 one that is refused. The partial case
    // passes 12 of 42 bytes: the header and four rows of two bytes, ending just before the first
    // control sequence.
    int result;
    // In milliseconds: the unit starts at 1000, and 88 ticks at 88 a second add another 1000,
    // giving 2000.
    std::uint32_t stop;
  } cases[] = {
      {"start and stop", MakeUnit({10, 19, 20, 23}, kColours, 1, -1, 0, 88), 0, 1, 2000},
      {"start only shows until the next unit", MakeUnit({10, 19, 20, 23}, kStartOnly), 0, 1, CSubpictureUnit::kNoStop},
      {"part of a unit waits for the rest", MakeUnit({10, 19, 20, 23}, kColours, 1, -1, 0, 88), 12, 0, 0},
      {"a sequence chain that loops back", loop, 0, -1, 0},
      {"end column left of the start column", reversed, 0, -1, 0},
      {"operands past the end of the unit", shortCommand, 0, -1, 0},
      {"too short", Bytes{0, 3, 0}, 0, -1, 0},
  };
  CSubpictureDecoder decoder;
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSubpictureUnit unit;
    const std::uint32_t length = c.length ? c.length : static_cast<std::uint32_t>(c.unit.size());
    EXPECT_EQ(decoder.ParseUnit(c.unit.data(), length, 1000, unit), c.result);
    // The fields are compared only for accepted units. Those all use the area {10, 19, 20, 23},
    // hence the fixed 10 x 4 size and 40 pixels of one byte each.
    if (c.result == 1) {
      EXPECT_EQ(unit.start, 1000u);
      EXPECT_EQ(unit.stop, c.stop);
      EXPECT_EQ(unit.x, 10);
      EXPECT_EQ(unit.width, 10);
      EXPECT_EQ(unit.height, 4);
      EXPECT_EQ(unit.pixels, Bytes(40, 1));
    }
  }
}

TEST(SubpictureDecoder, CroppingGivesEvenSizes) {
  struct CCase {
    const char* name;
    CArea area;
    int value, column, columnValue;  // value 0 is transparent below
    // The area is 9 pixels wide. A visible column at 100 cannot grow left and takes 101 as well;
    // one at 104 takes 103; with all 9 visible there is no room on either side, so the width drops
    // to 8.
    int x, width;
  } cases[] = {
      {"odd box at the left edge grows to the right", {100, 108, 0, 3}, 0, 0, 1, 100, 2},
      {"odd box inside grows to the left", {100, 108, 0, 3}, 0, 4, 1, 103, 2},
      {"odd area, all visible, at both edges shrinks", {100, 108, 0, 3}, 1, -1, 0, 100, 8},
  };
  CSubpictureDecoder decoder;
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = MakeUnit(c.area, kColours, c.value, c.column, c.columnValue, 88);
    CSubpictureUnit unit;
    ASSERT_EQ(decoder.ParseUnit(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, unit), 1);
    decoder.CropUnit(unit);
    EXPECT_EQ(unit.x, c.x);
    EXPECT_EQ(unit.width, c.width);
    EXPECT_EQ(unit.height, 4);
    ASSERT_NE(unit.fullBitmap, nullptr);
  }
}

TEST(SubpictureDecoder, UnitsShowFromStartToStopOrTheNextUnit) {
  CSubpictureDecoder decoder;
  std::uint8_t palette[16][4] = {};
  // Byte 1 of a palette entry is what arrives in the luma plane. Pixel value 1 shows as 16, which
  // differs from the 0 of a cleared frame.
  for (int i = 0; i < 16; ++i) palette[i][1] = static_cast<std::uint8_t>(16 * i);
  decoder.SetPalette(palette);
  const Bytes timed = MakeUnit({0, 15, 0, 7}, kColours, 1, -1, 0, 88);
  const Bytes menu = MakeUnit({0, 15, 0, 7}, kStartOnly);
  // The timed unit arrives in three packets, only the first with a time.
  EXPECT_EQ(decoder.AddPacket(timed.data(), 10, true, 1000), 0);
  // The unit has 50 bytes: 4 of header, 16 of pixels and 30 of control sequences. The first two
  // packets reach just to the end of the pixels and return 0; the third completes the unit and
  // returns 1.
  EXPECT_EQ(decoder.AddPacket(timed.data() + 10, 10, false, 0), 0);
  EXPECT_EQ(decoder.AddPacket(timed.data() + 20, static_cast<std::uint32_t>(timed.size() - 20), false, 0), 1);
  EXPECT_EQ(decoder.AddPacket(timed.data(), 10, false, 0), -1) << "a packet without time and no unit in progress";

  CImageBuffer frame;
  frame.SetFormat(64, 32, kFormatYuv420, kFrameProgressive);
  auto shown = [&](std::uint32_t time) {
    // Without clearing, an earlier overlay would still be seen. Drawing also drops units that have
    // ended, so the times asked for have to run forward.
    frame.Clear();
    decoder.OverlayUnits(frame, time);
    return frame.GetPlanes().y[0] != 0;
  };
  EXPECT_FALSE(shown(999));
  EXPECT_TRUE(shown(1000));
  EXPECT_TRUE(shown(1999));
  EXPECT_FALSE(shown(2000));
  EXPECT_TRUE(decoder.GetUnits().empty()) << "removed at its stop";

  ASSERT_EQ(decoder.AddPacket(menu.data(), static_cast<std::uint32_t>(menu.size()), true, 3000), 1);
  EXPECT_TRUE(shown(3000));
  EXPECT_TRUE(shown(100000)) << "a menu unit without stop stays";
  ASSERT_EQ(decoder.AddPacket(timed.data(), static_cast<std::uint32_t>(timed.size()), true, 200000), 1);
  EXPECT_TRUE(shown(200001));
  EXPECT_EQ(decoder.GetUnits().size(), 1u) << "the menu unit ends where the next one begins";
}

// A unit whose packet time lies within the first millisecond of the time line reads as 0 ms; it is
// still a time, and the unit shows from the start.
TEST(SubpictureDecoder, UnitTimedWithinTheFirstMillisecondStartsAUnit) {
  CSubpictureDecoder decoder;
  std::uint8_t palette[16][4] = {};
  palette[1][1] = 200;
  decoder.SetPalette(palette);
  const Bytes unit = MakeUnit({0, 15, 0, 7}, kColours, 1, -1, 0, 88);
  // Whether a packet has a time is told by the flag, not by the value, so a time of 0 must start a
  // unit just as any other.
  EXPECT_EQ(decoder.AddPacket(unit.data(), 10, true, 0), 0);
  EXPECT_EQ(decoder.AddPacket(unit.data() + 10, static_cast<std::uint32_t>(unit.size() - 10), false, 0), 1);
  ASSERT_EQ(decoder.GetUnits().size(), 1u);
  EXPECT_EQ(decoder.GetUnits().front()->start, 0u);
  CImageBuffer frame;
  frame.SetFormat(64, 32, kFormatYuv420, kFrameProgressive);
  decoder.OverlayUnits(frame, 0);
  EXPECT_EQ(frame.GetPlanes().y[0], 200);
}

TEST(SubpictureDecoder, UnitReachingPastTheFrameIsClipped) {
  CSubpictureDecoder decoder;
  std::uint8_t palette[16][4] = {};
  palette[1][1] = 200;
  decoder.SetPalette(palette);
  const Bytes unit = MakeUnit({56, 71, 24, 31}, kColours, 1, -1, 0, 88);  // 16 x 8 at (56, 24)
  ASSERT_EQ(decoder.AddPacket(unit.data(), static_cast<std::uint32_t>(unit.size()), true, 1), 1);
  CImageBuffer frame;
  // The unit covers columns 56 to 71 and rows 24 to 31, the frame ends at column 63 and row 27.
  // The checks below take the first and last pixel that remain, and one in the row above.
  frame.SetFormat(64, 28, kFormatYuv420, kFrameProgressive);
  decoder.OverlayUnits(frame, 1);
  const CImagePlanes p = frame.GetPlanes();
  EXPECT_EQ(p.y[24 * 64 + 56], 200);
  EXPECT_EQ(p.y[27 * 64 + 63], 200);
  EXPECT_EQ(p.y[23 * 64 + 56], 0);
}

// Every sub-picture unit of a stream in a VOB, assembled from its packets.
struct CRealUnit {
  std::uint32_t time;  // ms on the reader's time line
  Bytes bytes;
};

std::vector<CRealUnit> UnitsOf(const std::filesystem::path& vob, std::uint32_t substream,
                               std::uint64_t* firstVideoTime) {
  CMemoryByteStream source(testsupport::ReadFileBytes(vob));
  CProgramStreamReader reader;
  reader.SetSource(&source);
  std::vector<CRealUnit> units;
  std::uint8_t* payload = nullptr;
  CPesPacket packet;
  *firstVideoTime = 0;
  while (reader.ReadStreamPacket(&payload, &packet)) {
    // This stays in 27 MHz ticks, unlike the unit times, so callers divide by 27000 before
    // comparing the two.
    if (packet.streamId == 0xE0 && *firstVideoTime == 0) *firstVideoTime = packet.presentationTime;
    if (packet.streamId != 0xBD || packet.substreamId != substream) continue;
    // A packet with a time opens a new unit and those without one continue the latest. Data before
    // the first timed packet belongs to no unit and is dropped.
    if (packet.presentationTime != 0) units.push_back(CRealUnit{static_cast<std::uint32_t>(packet.presentationTime / 27000), {}});
    if (!units.empty()) units.back().bytes.insert(units.back().bytes.end(), payload, payload + packet.payloadSize);
  }
  return units;
}

// subtitle-0a.png is a 240 x 40 white box with a blue box from (6, 6) to (234, 34) inside, shown
// at (240, 400) from 1 s to 2 s; subtitle-0b.png the same with a white box (100, 6)-(140, 34).
TEST(SubpictureDecoder, SpumuxSubtitlesDecodeToTheirImages) {
  std::uint64_t videoTime = 0;
  const auto units = UnitsOf(testsupport::DiscDir("pal_menus") / "VTS_01_1.VOB", 0x20, &videoTime);
  ASSERT_GE(units.size(), 2u);
  CSubpictureDecoder decoder;
  const double startSeconds[2] = {1.0, 2.5};
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n == 0 ? "subtitle-0a" : "subtitle-0b");
    CSubpictureUnit unit;
    ASSERT_EQ(decoder.ParseUnit(units[n].bytes.data(), static_cast<std::uint32_t>(units[n].bytes.size()),
                                units[n].time, unit), 1);
    EXPECT_EQ(unit.x, 240);
    EXPECT_EQ(unit.y, 400);
    ASSERT_EQ(unit.width, 240);
    ASSERT_EQ(unit.height, 40);
    EXPECT_NEAR(double(unit.start) - double(videoTime / 27000), startSeconds[n] * 1000, 60);
    EXPECT_NEAR(double(unit.stop) - double(unit.start), 1000, 20);
    const int outer = unit.pixels[0];
    // The pixel values are read from the image instead of being assumed. Row 20, column 20 lies
    // inside the blue box and left of the extra white box, so it suits both subtitles.
    const int inner = unit.pixels[20 * 240 + 20];
    EXPECT_NE(outer, inner);
    std::map<int, int> wrong;
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 240; ++c) {
        const bool white = r < 6 || r >= 34 || c < 6 || c >= 234 || (n == 1 && c >= 100 && c < 140);
        if (unit.pixels[r * 240 + c] != (white ? outer : inner)) ++wrong[r];
      }
    // The message is built only when the check fails, so begin() is not dereferenced on an empty
    // map.
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " rows differ, first " << wrong.begin()->first;
  }
}

// The menu's button unit has no stop command: it is listed and stays while the menu plays.
TEST(SubpictureDecoder, MenuButtonUnitShowsUntilTheEnd) {
  CMemoryByteStream source(testsupport::ReadFileBytes(testsupport::DiscDir("pal_menus") / "VIDEO_TS.VOB"));
  CMpegVideoDecoder decoder;
  CVideoDecoderParams params;
  params.source = &source;
  params.subpictureSubstreamId = 0x20;
  ASSERT_TRUE(decoder.Init(&params));
  ASSERT_EQ(decoder.Start(CVideoStartParams{}), 1);
  // UnitsOf writes through this pointer unconditionally, so a variable is needed although its
  // value is not read here.
  std::uint64_t videoTime = 0;
  const auto units = UnitsOf(testsupport::DiscDir("pal_menus") / "VIDEO_TS.VOB", 0x20, &videoTime);
  ASSERT_EQ(units.size(), 1u);
  CSubpictureDecoder parser;
  CSubpictureUnit unit;
  ASSERT_EQ(parser.ParseUnit(units[0].bytes.data(), static_cast<std::uint32_t>(units[0].bytes.size()), units[0].time, unit), 1);
  EXPECT_EQ(unit.stop, CSubpictureUnit::kNoStop);
  int frames = 0;
  CImageBuffer* frame = nullptr;
  while (decoder.GetFrame(&frame)) {
    frame->Release();
    ++frames;
  }
  // A unit without a stop must not keep the frame loop going: GetFrame still reports the end after
  // the last picture.
  EXPECT_EQ(frames, 25);
}

}  // namespace
