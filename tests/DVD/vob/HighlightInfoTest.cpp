// Highlight information: button entry positions and bit fields, colour scheme nibbles, .mct files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "DVD/vob/HighlightInfo.h"
#include "Shared/MessageSink.h"
#include "tests/support/TestSupport.h"

namespace {

CHighlightInfo ClearedHli() {
  CHighlightInfo hli;
  hli.Clear();
  return hli;
}

}  // namespace

TEST(HighlightInfo, ButtonEntriesArePlacedByGroup) {
  CHighlightInfo hli = ClearedHli();
  EXPECT_EQ(hli.GetButtonInfo(0, 1), nullptr);  // no groups: no entries

  // An entry number is group * (36 / groups) + button - 1. With three groups each has 12 slots, so
  // group 2, button 12 gives 2 * 12 + 11 = 35, the last slot. With two groups, button 19 of group
  // 0 would fall into group 1 and has to be refused.
  struct Case {
    int groups, group, button;
    int entry;  // -1: out of range
  } cases[] = {
      {1, 0, 1, 0},   {1, 0, 36, 35}, {1, 0, 37, -1}, {1, 1, 1, -1}, {2, 1, 1, 18}, {2, 1, 18, 35},
      {2, 0, 19, -1}, {3, 1, 1, 12},  {3, 2, 12, 35}, {3, 0, 0, -1}, {3, 3, 1, -1},
  };
  for (const auto& c : cases) {
    hli.SetGroupCount(c.groups);
    const CButtonInfo* info = hli.GetButtonInfo(c.group, c.button);
    if (c.entry < 0) {
      EXPECT_EQ(info, nullptr) << c.groups << " " << c.group << " " << c.button;
    } else {
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(info) - hli.GetBytes(), 46 + 18 * c.entry);
    }
  }
  // Two groups: button 1 of group 1 at HLI offset 46 + 324.
  hli.SetGroupCount(2);
  EXPECT_EQ(reinterpret_cast<std::uint8_t*>(hli.GetButtonInfo(1, 1)) - hli.GetBytes(), 370);
}

TEST(HighlightInfo, GroupCountAndModesKeepTheirNeighbours) {
  CHighlightInfo hli = ClearedHli();
  // Byte 14 carries the group count in bits 5-4 and mode 0 in bits 2-0; byte 15 carries mode 1 in
  // bits 6-4 and mode 2 in bits 2-0. The bits preset in both bytes lie outside those fields, so a
  // setter that rewrote the whole byte would lose them.
  hli.GetBytes()[14] = 0xC8;  // reserved bits set
  hli.GetBytes()[15] = 0x88;
  hli.SetGroupCount(3);
  hli.SetGroupMode(0, 0xFD);  // only the low 3 bits count
  hli.SetGroupMode(1, 2);
  hli.SetGroupMode(2, 7);
  hli.SetGroupMode(3, 7);  // no such group: nothing changes
  EXPECT_EQ(hli.GetBytes()[14], 0xC8 | 0x30 | 5);
  EXPECT_EQ(hli.GetBytes()[15], 0x88 | 0x20 | 7);
  EXPECT_EQ(hli.GetGroupCount(), 3);
  EXPECT_EQ(hli.GetGroupMode(0), 5);
  EXPECT_EQ(hli.GetGroupMode(1), 2);
  EXPECT_EQ(hli.GetGroupMode(2), 7);
  EXPECT_EQ(hli.GetGroupMode(3), 0);
}

TEST(HighlightInfo, ButtonCoordinatesAreSplitTenBitFields) {
  CHighlightInfo hli = ClearedHli();
  CButtonInfo& b = *hli.GetButtonEntry(0);
  std::uint8_t* p = b.GetBytes();
  // Start x is split 6 + 4: its high six bits share byte 0 with the colour scheme in bits 7-6, its
  // low four are the top nibble of byte 1. 1023 fills both parts, while scheme 3 and the low
  // nibble of byte 1 have to survive.
  p[0] = 0xC0;
  p[1] = 0x0C | 0x03;  // reserved bits and end x high bits
  b.SetStartX(1023);
  EXPECT_EQ(p[0], 0xFF);
  EXPECT_EQ(p[1], 0xF0 | 0x0F);
  EXPECT_EQ(b.GetColorScheme(), 3);

  std::memset(p, 0, 18);
  p[1] = 0xF0 | 0x0C;
  p[4] = 0x50 | 0x0C;
  p[3] = 0x40;  // auto action
  // End x and end y are split 2 + 8, start y 6 + 4. 0x2AB puts 2 in the low bits of byte 1 and
  // 0xAB in byte 2; 0x155 puts 0x15 in byte 3 and 5 in the top nibble of byte 4.
  b.SetEndX(0x2AB);
  b.SetStartY(0x155);
  b.SetEndY(0x3FF);
  EXPECT_EQ(p[1], 0xF0 | 0x0C | 0x02);
  EXPECT_EQ(p[2], 0xAB);
  EXPECT_EQ(p[3], 0x40 | 0x15);
  EXPECT_EQ(p[4], 0x50 | 0x0C | 0x03);
  EXPECT_EQ(p[5], 0xFF);
  EXPECT_EQ(b.GetEndX(), 0x2AB);
  EXPECT_EQ(b.GetStartY(), 0x155);
  EXPECT_EQ(b.GetEndY(), 0x3FF);
  // Start x was not set after the memset: 0x00F comes from the top nibble preset in byte 1, so
  // this also shows that SetEndX left it alone.
  EXPECT_EQ(b.GetStartX(), 0x00F);
  EXPECT_TRUE(b.IsAutoAction());
  b.SetAutoAction(false);
  EXPECT_EQ(p[3], 0x15);
  p[3] |= 0x80;  // any non-zero mode is auto action
  EXPECT_TRUE(b.IsAutoAction());
  // Both mode bits are rewritten, not just the lower one: 0x95 becomes 0x55, with bit 7 gone.
  b.SetAutoAction(true);
  EXPECT_EQ(p[3], 0x55);

  p[6] = 0xC1;
  b.SetLink(CButtonInfo::LINK_UP, 70);  // 70 & 0x3F, reserved bits cleared
  EXPECT_EQ(p[6], 6);
  b.SetLink(CButtonInfo::LINK_RIGHT, 63);
  EXPECT_EQ(b.GetLink(CButtonInfo::LINK_RIGHT), 63);
  p[8] = 0x85;
  EXPECT_EQ(b.GetLink(CButtonInfo::LINK_LEFT), 5);
}

TEST(HighlightInfo, SchemeNibbles) {
  // Word: byte 0 colours of types 3|2, byte 1 types 1|0, byte 2 contrasts 3|2, byte 3 contrasts 1|0.
  std::uint8_t e[8] = {0x32, 0x10, 0x76, 0x54, 0xBA, 0x98, 0xFE, 0xDC};
  // The sixteen nibbles hold 0 to 15 once each, so a mixed-up type, word or colour/contrast half
  // gives a wrong number.
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(GetSchemeColor(e, t, 0), t);
    EXPECT_EQ(GetSchemeContrast(e, t, 0), t + 4);
    EXPECT_EQ(GetSchemeColor(e, t, 1), t + 8);
    EXPECT_EQ(GetSchemeContrast(e, t, 1), t + 12);
  }
  // Type 3 of word 1 is the high nibble of byte 4: 0xBA becomes 0x5A, and the A of type 2 stays.
  SetSchemeColor(e, 3, 1, 0x15);  // only the low nibble is stored
  EXPECT_EQ(e[4], 0x5A);
  SetSchemeContrast(e, 0, 0, 1);
  EXPECT_EQ(e[3], 0x51);
}

TEST(ColorSchemeText, WritesTheExactLayoutAndReadsItBack) {
  std::uint8_t table[24];
  for (int i = 0; i < 24; ++i) table[i] = static_cast<std::uint8_t>(i * 11);
  std::ostringstream out;
  ASSERT_TRUE(WriteColorSchemesText(table, out));
  EXPECT_EQ(out.str(),
            "{\n"
            "   {0 11 22 33 44 55 66 77 }\n"
            "   {88 99 110 121 132 143 154 165 }\n"
            "   {176 187 198 209 220 231 242 253 }\n"
            "}\n");
  std::uint8_t back[24] = {};
  std::istringstream in(out.str());
  ASSERT_TRUE(ReadColorSchemesText(back, in));
  EXPECT_EQ(0, std::memcmp(back, table, 24));

  // Any white space between tokens; numbers above 255 keep their low byte.
  std::istringstream loose("{{1 2 3 4 5 6 7 256}\t{0 0 0 0 0 0 0 511}\r\n{ 9 9 9 9 9 9 9 9 } }");
  ASSERT_TRUE(ReadColorSchemesText(back, loose));
  EXPECT_EQ(back[7], 0);
  EXPECT_EQ(back[15], 255);
  EXPECT_EQ(back[16], 9);
}

TEST(ColorSchemeText, DamagedTextChangesNothing) {
  const char* damaged[] = {
      "",
      "{",
      "{\n   {1 2 3 4 5 6 7 8 }\n   {1 2 3 4 5 6 7 }\n   {1 2 3 4 5 6 7 8 }\n}\n",  // 7 numbers
      "{\n   {1 2 3 4 5 6 7 8 }\n   {1 2 3 4 5 6 7 8 }\n   {1 2 3 4 5 6 7 8 }\n",     // no closing brace
      "{\n   {1 2 3 4 5 6 7 x }\n   {1 2 3 4 5 6 7 8 }\n   {1 2 3 4 5 6 7 8 }\n}\n",
      "[ {1 2 3 4 5 6 7 8 } {1 2 3 4 5 6 7 8 } {1 2 3 4 5 6 7 8 } ]",
      "{ {1 2 3 4 5 6 7 8 9} {1 2 3 4 5 6 7 8 } {1 2 3 4 5 6 7 8 } }",
  };
  for (const char* text : damaged) {
    std::uint8_t table[24];
    // The fill makes a partial result visible. Where only the last brace is missing, all 24
    // numbers have been read before the failure, so the table may be written only after the whole
    // text has been accepted.
    std::memset(table, 0xA5, 24);
    std::istringstream in(text);
    EXPECT_FALSE(ReadColorSchemesText(table, in)) << text;
    for (auto b : table) ASSERT_EQ(b, 0xA5) << text;
  }
}

TEST(ColorSchemeText, FileCommandsReportTheirFailure) {
  testsupport::TempDir dir;
  std::uint8_t table[24];
  for (int i = 0; i < 24; ++i) table[i] = static_cast<std::uint8_t>(255 - i);
  CMessageSink sink;
  std::string path = (dir / "menu.mct").string();
  ASSERT_TRUE(ExportColorSchemesFile(path.c_str(), table, sink));
  std::uint8_t back[24] = {};
  ASSERT_TRUE(ImportColorSchemesFile(path.c_str(), back, sink));
  EXPECT_EQ(0, std::memcmp(back, table, 24));
  EXPECT_FALSE(sink.m_error);

  // The directory itself is missing. With only the file absent, the import would fail but the
  // export would simply create it.
  std::string missing = (dir / "none" / "x.mct").string();
  EXPECT_FALSE(ImportColorSchemesFile(missing.c_str(), back, sink));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Error importing color table."));
  EXPECT_FALSE(ExportColorSchemesFile(missing.c_str(), table, sink));
  EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Error exporting color table.\n\n" + missing + ": " + std::strerror(ENOENT)));
  EXPECT_EQ(0, std::memcmp(back, table, 24));
}
