/*
 * Tests the colour table and the country and language code tables. For colours it checks the
 * conversion between RGB and the stored values, then the text form, which is written, read back
 * and fed with broken input that must leave the table as it was. The code tables are searched by
 * code or number, which gives an index, and the index gives the names and codes; -1 stands for not
 * found and is itself accepted by the getters, so a search can be passed straight into one.
 */
#include "DVD/ifo/DVDTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Shared/ByteOrder.h"
#include "tests/support/TestSupport.h"

namespace {

// Every entry differs and all values fit in a byte: entry 15 is 211, 150, 255. Since each call
// gives the same table, a test can compare with a new copy instead of keeping one.
CClut SampleClut() {
  CClut t{};
  for (int i = 0; i < kClutEntries; ++i) t[i] = {0, std::uint8_t(16 + i * 13), std::uint8_t(255 - i * 7), std::uint8_t(i * 17)};
  return t;
}

TEST(Clut, Bt601Conversions) {
  // An entry holds an extra byte 0, then Y, Cr and Cb in that order.
  CClut t{};
  t[0] = {0, 16, 128, 128};
  t[1] = {0, 235, 128, 128};
  t[2] = {0, 0, 255, 0};  // far outside the studio range: clamped
  std::uint8_t r, g, b;
  ASSERT_TRUE(YCrCbToRgb(t, 0, r, g, b));
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
  ASSERT_TRUE(YCrCbToRgb(t, 1, r, g, b));
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{254, 254, 254}));  // 219 x 1.164 = 254.9
  ASSERT_TRUE(YCrCbToRgb(t, 2, r, g, b));
  // With the BT.601 factors red is 1.164 x (0 - 16) + 1.596 x (255 - 128), about 184.1, and is
  // truncated. Green and blue come out negative and are clamped to 0.
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{184, 0, 0}));

  t[3] = {0x77, 0, 0, 0};
  ASSERT_TRUE(RgbToYCrCb(t, 3, 255, 255, 255));
  EXPECT_EQ(t[3][0], 0x77);  // byte 0 keeps its value
  EXPECT_EQ(t[3][1], 235);   // 235.045 truncated
  ASSERT_TRUE(RgbToYCrCb(t, 4, 255, 0, 0));
  // Pure red gives about 81.5, 239.9 and 90.3; all three are cut, not rounded, so Cr is 239 and
  // not 240.
  EXPECT_EQ((std::vector<int>{t[4][1], t[4][2], t[4][3]}), (std::vector<int>{81, 239, 90}));
  ASSERT_TRUE(RgbToYCrCb(t, 5, 0, 0, 0));
  EXPECT_EQ((std::vector<int>{t[5][1], t[5][2], t[5][3]}), (std::vector<int>{16, 128, 128}));

  // Indexes outside the table touch nothing.
  CClut before = t;
  // 16 is the first index past the table and -1 the one before it; the copy taken above proves
  // that neither call wrote anything.
  EXPECT_FALSE(RgbToYCrCb(t, 16, 1, 2, 3));
  EXPECT_FALSE(RgbToYCrCb(t, -1, 1, 2, 3));
  EXPECT_EQ(t, before);
  EXPECT_FALSE(YCrCbToRgb(t, 255, r, g, b));

  EXPECT_EQ(ClampToByte(-3.5), 0);
  EXPECT_EQ(ClampToByte(300), 255);
  EXPECT_EQ(ClampToByte(254.99), 254);
}

TEST(Clut, TextWrittenReadsBackIdentical) {
  CClut t = SampleClut();
  t[7][0] = 0x55;  // byte 0 is not part of the text and reads back as 0
  std::ostringstream out;
  ASSERT_TRUE(WriteClutText(t, out));
  const std::string text = out.str();
  EXPECT_EQ(text.substr(0, 20), "{\n   { 16 , 255 , 0 ");
  EXPECT_EQ(text.substr(text.size() - 2), "}\n");

  testsupport::TempDir dir;
  {
    // The inner block closes the stream, so the text is flushed to disk before the file is opened
    // for reading.
    std::ofstream file(dir / "colours.clt");
    ASSERT_TRUE(WriteClutText(t, file));
  }
  CClut back{};
  // Entry 0 starts with other values to show that reading replaces all four bytes, byte 0 with 0.
  back[0] = {9, 9, 9, 9};
  std::ifstream file(dir / "colours.clt");
  ASSERT_TRUE(ReadClutText(back, file));
  // The text carried no byte 0, so the expected table must lose its 0x55 before the two are
  // compared.
  t[7][0] = 0;
  EXPECT_EQ(back, t);

  std::ostringstream again;
  WriteClutText(back, again);
  EXPECT_EQ(again.str(), text);
}

TEST(Clut, ReadingTakesTokensAndFailsWithoutChange) {
  // Free white space, values taken modulo 256.
  std::string text = "{{1,2,3}";
  for (int i = 1; i < 16; ++i) text += "\n{ 256 ,\t-1 , 300 }";
  text += "}";
  CClut t{};
  std::istringstream in(text);
  ASSERT_TRUE(ReadClutText(t, in));
  EXPECT_EQ(t[0], (CClutEntry{0, 1, 2, 3}));
  // 256 wraps to 0, -1 to 255, and 300 to 300 - 256 = 44.
  EXPECT_EQ(t[15], (CClutEntry{0, 0, 255, 44}));

  std::ostringstream full;
  WriteClutText(SampleClut(), full);
  std::string good = full.str();
  // Cuts the text at the start of the last entry and closes it again, so the braces match and just
  // the sixteenth entry is missing.
  std::string fifteen = good.substr(0, good.rfind("   {")) + "}\n";
  const std::string bad[] = {
      fifteen,
      good.substr(0, good.size() - 2),                         // no final brace
      std::regex_replace(good, std::regex("255"), "x55"),       // not a number
      std::regex_replace(good, std::regex(" , 255"), " ; 255"),  // wrong separator
      "[",
      "",
      "{ { 1 , 2 , 99999999999999999999999 } }",
  };
  for (const std::string& s : bad) {
    CClut u = SampleClut();
    std::istringstream is(s);
    EXPECT_FALSE(ReadClutText(u, is)) << s;
    // The first case has fifteen good entries before it fails. Reading must therefore store
    // nothing in the caller's table until the whole text has been accepted.
    EXPECT_EQ(u, SampleClut());
  }
}

TEST(CodeTables, Countries) {
  // Valid indexes run from 0 to 239. On both sides of that range the getters answer "undefined" or
  // 0 instead of failing.
  EXPECT_EQ(GetCountryCount(), 240);
  EXPECT_EQ(GetCountryName(0), "Afghanistan");
  EXPECT_EQ(GetCountryCode(239), "ZW");
  EXPECT_EQ(GetCountryName(240), "undefined");
  EXPECT_EQ(GetCountryCode(-1), "undefined");
  EXPECT_EQ(GetCountryNumber(-1), 0);
  EXPECT_EQ(GetCountryNumber(240), 0);
  int us = FindCountry(840);
  ASSERT_GE(us, 0);
  EXPECT_EQ(GetCountryName(us), "United States");
  EXPECT_EQ(GetCountryCode(us), "US");
  EXPECT_EQ(GetCountryCode3(us), "USA");
  EXPECT_EQ(FindCountry(0), -1);
  // FX, YU and AN are withdrawn codes that the table still has to know. A failed search would pass
  // -1 on and show up here as "undefined".
  EXPECT_EQ(GetCountryCode(FindCountry(249)), "FX");
  EXPECT_EQ(GetCountryCode(FindCountry(891)), "YU");
  EXPECT_EQ(GetCountryCode(FindCountry(530)), "AN");
  EXPECT_EQ(GetCountryName(FindCountry(626)), "East Timor");
  EXPECT_EQ(GetCountryName(FindCountry(276)), "Germany");
}

// Every code that is still in the standard agrees with the system's ISO 3166-1 list.
TEST(CodeTables, CountriesAgreeWithTheSystemList) {
  const std::filesystem::path path = "/usr/share/iso-codes/json/iso_3166-1.json";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no iso-codes list on this system";
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string json = ss.str();
  std::map<std::string, std::pair<std::string, int>> iso;
  // Matches objects with no braces inside them, that is the single country records and not the
  // object wrapped around the list.
  std::regex entry("\\{[^{}]*\\}");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), entry); it != std::sregex_iterator(); ++it) {
    std::string e = it->str();
    std::smatch a2, a3, num;
    if (std::regex_search(e, a2, std::regex("\"alpha_2\": \"(..)\"")) &&
        std::regex_search(e, a3, std::regex("\"alpha_3\": \"(...)\"")) &&
        std::regex_search(e, num, std::regex("\"numeric\": \"(\\d+)\"")))
      iso[a2[1]] = {a3[1], std::stoi(num[1])};
  }
  // If the list's layout changed, the patterns would find little or nothing and the loop below
  // would have nothing to compare.
  ASSERT_GT(iso.size(), 200u);
  int compared = 0;
  for (int i = 0; i < GetCountryCount(); ++i) {
    const std::string code = GetCountryCode(i);
    if (code == "SD") continue;  // renumbered in 2011
    auto found = iso.find(code);
    if (found == iso.end()) continue;  // left the standard since 2002
    EXPECT_EQ(GetCountryCode3(i), found->second.first) << code;
    EXPECT_EQ(GetCountryNumber(i), found->second.second) << code;
    ++compared;
  }
  // Codes not found are skipped, so a mistyped one would go unseen; at most 240 - 236 = 4 entries
  // may stay uncompared.
  EXPECT_GE(compared, 236);
}

TEST(CodeTables, Languages) {
  EXPECT_EQ(GetLanguageCount(), 139);
  EXPECT_EQ(GetLanguageName(FindLanguage("en")), "English");
  EXPECT_EQ(GetLanguageName(FindLanguage("eo")), "Esperanto");
  EXPECT_EQ(FindLanguage("xx"), -1);
  EXPECT_EQ(FindLanguage("EN"), -1);  // exactly these characters
  // The older code for Hebrew, today "he", is the one the table is searched with here.
  EXPECT_EQ(GetLanguageName(FindLanguage("iw")), "Hebrew");
  EXPECT_EQ(GetLanguageName(0), "Abkhazian");
  EXPECT_EQ(GetLanguageName(138), "Zulu");
  EXPECT_EQ(GetLanguageName(139), "undefined");
  EXPECT_EQ(GetLanguageName(-1), "undefined");
  // Two zero characters, not the text "undefined", since the array has room for just two and no
  // terminator.
  EXPECT_EQ(GetLanguageCode(-1), (std::array<char, 2>{0, 0}));
  EXPECT_EQ(GetLanguageCode(FindLanguage("de")), (std::array<char, 2>{'d', 'e'}));
  // The first letter is the high byte: 'e' is 0x65 and 'n' is 0x6E.
  EXPECT_EQ(GetLanguageCodeValue(FindLanguage("en")), 0x656E);
  EXPECT_EQ(GetLanguageCodeValue(-5), 0);
  const std::uint8_t en[2] = {'e', 'n'};
  EXPECT_EQ(GetBigEndian16(en), 0x656E);  // a two-letter code as a register value
  EXPECT_EQ(FindLanguage(en), FindLanguage("en"));
}

TEST(CodeTables, LanguageCodeTextIsReturnedByValue) {
  // A digit or a zero byte is not a letter, and the whole text comes back empty, not just the bad
  // character.
  EXPECT_EQ(LanguageCodeText("e1"), "");
  EXPECT_EQ(LanguageCodeText("\0\0"), "");
  const std::string first = LanguageCodeText("en");
  // Capitals are accepted and kept as they are; the comparison below does tell the cases apart.
  const std::string second = LanguageCodeText("Fr");
  EXPECT_EQ(first, "en");  // the later call does not change an earlier text
  EXPECT_EQ(second, "Fr");
  EXPECT_TRUE(SameLanguageCode("de", "de"));
  EXPECT_FALSE(SameLanguageCode("de", "dE"));
}

}  // namespace
