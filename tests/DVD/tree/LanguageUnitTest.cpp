// Menu language units: the PGCI_UT of every test disc read and written back byte-identical (and as
// libdvdread reads it), damaged tables refused without a half-read unit, the project record, the
// list edits, and the two menu edits on real menus next to a multi-angle PGC.
#include <gtest/gtest.h>

#include <dvdread/ifo_types.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DVD/tree/LanguageUnitList.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/support/DvdReadDisc.h"
#include "tests/support/TestDiscs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint16_t Code(const char* letters) { return static_cast<std::uint16_t>((letters[0] << 8) | letters[1]); }

// The menus of one domain of a test disc: its blocks (opened as the import opens them), its IFO, the
// place of its PGCI_UT there and its language units as read from it.
struct MenuDomain {
  std::unique_ptr<pgctest::DomainOwner> owner;
  Bytes ifo;
  std::size_t table = 0;
  std::unique_ptr<CLanguageUnitList> units;
  bool readClean = false;  // read without an error or a warning

  bool Open(const std::string& disc, int vts) {
    auto domain = testsupport::FindDomain(disc, vts, true);
    if (!domain) return false;
    CMessageSink sink;
    CVobData* data = testsupport::OpenDomain(sink, *domain, domain->videoTs);
    if (!data) return false;
    owner = std::make_unique<pgctest::DomainOwner>(vts == 0, true);
    data->CopyBlocksTo(owner->blocks);
    ifo = testsupport::ReadFileBytes(domain->videoTs / domain->ifoName);
    table = pgctest::MenuUnitTable(ifo, vts == 0);
    if (table == 0) return false;
    units = std::make_unique<CLanguageUnitList>(owner.get());
    CMessageSink readSink;
    EXPECT_TRUE(Read(*units, readSink));
    readClean = !readSink.m_error && !readSink.m_warning;
    return true;
  }
  bool Read(CLanguageUnitList& list, CMessageSink& sink) const {
    return list.ReadIfo(sink, owner->blocks, ifo.data() + table, ifo.size() - table);
  }
  Bytes Table(std::size_t size) const { return Bytes(ifo.begin() + table, ifo.begin() + table + size); }
};

// A PGC without cells plays for no time and the authoring tool gives it a frame rate at random
// (we give the domain's): that byte of such PGCs is left out of a comparison.
void MaskCellLessFrameRates(Bytes& table) {
  const std::uint16_t units = GetBigEndian16(table.data());
  for (std::uint16_t u = 0; u < units; ++u) {
    const std::size_t pgcit = GetBigEndian32(table.data() + 12 + 8 * u);
    const std::uint16_t pgcs = GetBigEndian16(table.data() + pgcit);
    for (std::uint16_t i = 0; i < pgcs; ++i) {
      const std::size_t pgc = pgcit + GetBigEndian32(table.data() + pgcit + 12 + 8 * i);
      if (table[pgc + 3] == 0) table[pgc + 7] &= 0x3F;
    }
  }
}

class LanguageUnitTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { CVobData::CreateStockMaterial(); }
};

// Every PGCI_UT of every test disc: units, codes and existence bytes as libdvdread reads them, and
// the table written back equals the IFO's bytes.
TEST_F(LanguageUnitTest, EveryDiscTableReadsLikeLibdvdreadAndWritesBackIdentical) {
  int tables = 0;
  for (const char* disc : testsupport::kTestDiscs) {
    for (int vts = 0; vts < 100; ++vts) {
      SCOPED_TRACE(std::string(disc) + " title set " + std::to_string(vts));
      if (!std::filesystem::exists(testsupport::DiscDir(disc) / testsupport::IfoName(vts))) {
        if (vts > 0) break;
        continue;
      }
      MenuDomain domain;
      if (!domain.Open(disc, vts)) continue;
      CLanguageUnitList& list = *domain.units;
      CMessageSink sink;
      EXPECT_TRUE(domain.readClean);

      const testsupport::DvdReadDisc dvd(testsupport::DiscDir(disc));
      ASSERT_TRUE(dvd);
      const testsupport::IfoHandle theirs = dvd.Open(vts);
      ASSERT_TRUE(theirs);
      ASSERT_NE(theirs->pgci_ut, nullptr);
      ASSERT_EQ(list.GetCount(), theirs->pgci_ut->nr_of_lus);
      for (std::uint32_t u = 0; u < list.GetCount(); ++u) {
        SCOPED_TRACE("unit " + std::to_string(u + 1));
        const pgci_lu_t& lu = theirs->pgci_ut->lu[u];
        EXPECT_EQ(list.GetUnit(u)->GetLanguageCode(), lu.lang_code);
        EXPECT_EQ(list.GetUnit(u)->GetMenuExistenceFlags(), lu.exists);
        EXPECT_EQ(list.GetUnit(u)->GetCount(), lu.pgcit->nr_of_pgci_srp);
      }

      Bytes out(list.GetIfoSize(), 0);
      ASSERT_TRUE(list.WriteIfo(sink, out.data(), out.size()));
      Bytes original = domain.Table(out.size());
      EXPECT_EQ(GetBigEndian32(original.data() + 4) + 1, out.size()) << "table size";
      MaskCellLessFrameRates(out);
      MaskCellLessFrameRates(original);
      EXPECT_EQ(out, original);
      ++tables;
    }
  }
  if (tables == 0) GTEST_SKIP() << "no test discs";
}

// The disc with menus in two languages: both units of both domains, in authoring order, with the
// existence bytes of their menus.
TEST_F(LanguageUnitTest, TwoLanguagesInTheVmgAndTheTitleSet) {
  struct Case {
    int vts;
    std::vector<std::uint16_t> codes;
    std::vector<std::uint8_t> existence;
  };
  const Case cases[] = {
      {0, {Code("en"), Code("fr")}, {0x80, 0x80}},
      {1, {Code("en"), Code("fr")}, {0xA8, 0x88}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("title set " + std::to_string(c.vts));
    MenuDomain domain;
    if (!domain.Open("pal_languages", c.vts)) GTEST_SKIP() << "no pal_languages disc";
    CLanguageUnitList& list = *domain.units;
    CMessageSink sink;
    std::vector<std::uint16_t> codes;
    std::vector<std::uint8_t> existence;
    for (std::uint32_t u = 0; u < list.GetCount(); ++u) {
      codes.push_back(list.GetUnit(u)->GetLanguageCode());
      existence.push_back(list.GetUnit(u)->GetMenuExistenceFlags());
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(existence, c.existence);
  }
}

// The existence byte from the menu types of a unit's PGCs, in order.
TEST(LanguageUnitExistence, MenuTypesInOrder) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> types;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"no PGC", {}, 0x00},
      {"root and audio menu", {MENU_ROOT, MENU_AUDIO}, 0xA0},
      {"title menu", {MENU_TITLE}, 0x80},
      {"a title menu drops what came before it", {MENU_AUDIO, MENU_SUBPICTURE, MENU_TITLE}, 0x80},
      {"what comes after a title menu is added", {MENU_TITLE, MENU_CHAPTERS}, 0x88},
      {"sub-picture, angle and chapter menus", {MENU_SUBPICTURE, MENU_ANGLE, MENU_CHAPTERS}, 0x58},
      {"PGCs that are no menu", {MENU_NONE, 1, 8, 15}, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLanguageUnit unit(Code("de"), nullptr);
    for (std::uint8_t type : c.types) pgctest::AddPgc(unit).Fields().category = static_cast<std::uint8_t>(0x80 | type);
    EXPECT_EQ(unit.GetMenuExistenceFlags(), c.expected);
  }
}

TEST_F(LanguageUnitTest, EmptyListIsAnEightByteTable) {
  CLanguageUnitList list(nullptr);
  CMessageSink sink;
  Bytes out(list.GetIfoSize(), 0);
  ASSERT_EQ(out.size(), 8u);
  ASSERT_TRUE(list.WriteIfo(sink, out.data(), out.size()));
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 0, 0, 0, 7}));
  CAngleBlockList blocks(nullptr);
  CLanguageUnitList back(nullptr);
  ASSERT_TRUE(back.ReadIfo(sink, blocks, out.data(), out.size()));
  EXPECT_EQ(back.GetCount(), 0u);
}

// Two units written one after the other: the second PGCIT right behind the first.
TEST_F(LanguageUnitTest, UnitTablesFollowTheSearchEntries) {
  MenuDomain domain;
  if (!domain.Open("pal_languages", 1)) GTEST_SKIP() << "no pal_languages disc";
  CLanguageUnitList& list = *domain.units;
  CMessageSink sink;
  ASSERT_EQ(list.GetCount(), 2u);
  Bytes out(list.GetIfoSize(), 0);
  ASSERT_TRUE(list.WriteIfo(sink, out.data(), out.size()));
  const std::uint32_t first = list.GetUnit(0)->GetIfoSize(), second = list.GetUnit(1)->GetIfoSize();
  EXPECT_EQ(GetBigEndian32(out.data() + 12), 24u);
  EXPECT_EQ(GetBigEndian32(out.data() + 20), 24u + first);
  EXPECT_EQ(GetBigEndian32(out.data() + 4), 24u + first + second - 1);
  EXPECT_EQ(out[10], 0);  // language code extension
  // Too little room is refused before anything is written.
  Bytes small(out.size() - 1, 0);
  CMessageSink refused;
  EXPECT_FALSE(list.WriteIfo(refused, small.data(), small.size()));
  EXPECT_TRUE(refused.m_error);
  EXPECT_EQ(small, Bytes(small.size(), 0));
}

// Damaged tables, made from the two-language title set's own PGCI_UT: every count and offset is
// checked, the units before the damaged one stay and the damaged one is never kept half-read.
TEST_F(LanguageUnitTest, DamagedTablesKeepOnlyTheUnitsReadWhole) {
  MenuDomain domain;
  if (!domain.Open("pal_languages", 1)) GTEST_SKIP() << "no pal_languages disc";
  const std::size_t size = GetBigEndian32(domain.ifo.data() + domain.table + 4) + 1;
  const Bytes good = domain.Table(size);
  const std::size_t second = GetBigEndian32(good.data() + 20);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::size_t available;  // 0: the whole table
    std::uint32_t unitsKept;
    const char* info;  // nullptr: no follow-up note
  };
  const Case cases[] = {
      {"header cut short", [](Bytes&) {}, 7, 0, nullptr},
      {"end address past the IFO data", [](Bytes& t) { PutBigEndian32(t.data() + 4, std::uint32_t(t.size())); }, 0, 0,
       nullptr},
      {"end address 0xFFFFFFFF", [](Bytes& t) { PutBigEndian32(t.data() + 4, 0xFFFFFFFFu); }, 0, 0, nullptr},
      {"more search entries than the table holds", [](Bytes& t) { PutBigEndian16(t.data(), 0xFFFF); }, 0, 0, nullptr},
      {"second unit starts past the table's end",
       [](Bytes& t) { PutBigEndian32(t.data() + 20, std::uint32_t(t.size())); }, 0, 1, "Can't read LU (2)"},
      {"second unit starts inside the search entries", [](Bytes& t) { PutBigEndian32(t.data() + 20, 8); }, 0, 1,
       "Can't read LU (2)"},
      {"second unit's PGC count reaches past the table",
       [second](Bytes& t) { PutBigEndian16(t.data() + second, 0xFFFF); }, 0, 1, "Can't read LU (2)"},
      {"first unit's first PGC past the table",
       [](Bytes& t) { PutBigEndian32(t.data() + 24 + 12, 0x7FFFFFFF); }, 0, 0, "Can't read LU (1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes table = good;
    c.damage(table);
    CLanguageUnitList list(domain.owner.get());
    CMessageSink sink;
    EXPECT_FALSE(list.ReadIfo(sink, domain.owner->blocks, table.data(), c.available ? c.available : table.size()));
    EXPECT_TRUE(sink.m_error);
    ASSERT_EQ(list.GetCount(), c.unitsKept);
    if (c.unitsKept == 1) {
      EXPECT_EQ(list.GetUnit(0)->GetCount(), 3u);  // the English unit, whole
    }
    if (c.info) {
      EXPECT_TRUE(sink.HasMessage(LOG_INFO, c.info));
    }
  }
}

TEST(LanguageUnitListEdits, MoveLanguageUnit) {
  struct Case {
    const char* name;
    std::uint32_t i;
    int offset;
    std::vector<std::uint16_t> order;  // by original position
  };
  const Case cases[] = {
      {"first unit up", 0, -1, {0, 1, 2}},
      {"last unit down", 2, +1, {0, 1, 2}},
      {"offset 0", 1, 0, {0, 1, 2}},
      {"first unit two down", 0, +2, {1, 2, 0}},
      {"last unit two up", 2, -2, {2, 0, 1}},
      {"middle unit down", 1, +1, {0, 2, 1}},
      {"unit past the list", 3, -1, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLanguageUnitList list(nullptr);
    for (std::uint16_t k = 0; k < 3; ++k) list.AddLanguageUnit()->SetLanguageCode(k);
    list.MoveLanguageUnit(c.i, c.offset);
    std::vector<std::uint16_t> order;
    for (std::uint32_t u = 0; u < list.GetCount(); ++u) order.push_back(list.GetUnit(u)->GetLanguageCode());
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(LanguageUnitTest, CopiesPlayTheMappedBlocksOrTheSameOnes) {
  MenuDomain domain;
  if (!domain.Open("pal_languages", 1)) GTEST_SKIP() << "no pal_languages disc";
  CLanguageUnitList& list = *domain.units;
  CMessageSink sink;
  list.ClearModified();
  const CLanguageUnit& french = *list.GetUnit(1);

  // "duplicate": new serials, same code and blocks, marked modified.
  CLanguageUnit* copy = list.AddCopy(french);
  ASSERT_EQ(list.GetCount(), 3u);
  EXPECT_EQ(copy->GetLanguageCode(), Code("fr"));
  EXPECT_EQ(copy->GetParent(), &list);
  EXPECT_NE(copy->GetSerial(), french.GetSerial());
  EXPECT_TRUE(copy->IsModified());
  ASSERT_EQ(copy->GetCount(), french.GetCount());
  EXPECT_EQ(copy->GetPgc(0)->GetBlock(0)->GetAngleBlock(), french.GetPgc(0)->GetBlock(0)->GetAngleBlock());

  // Assign through a block map: the copies play the mapped blocks, the list takes flags and serial.
  pgctest::DomainOwner other(false, true);
  CAngleBlockPairs pairs;
  other.blocks.Assign(domain.owner->blocks, pairs);
  CLanguageUnitList assigned(&other);
  assigned.Assign(list, &pairs);
  EXPECT_EQ(assigned.GetSerial(), list.GetSerial());
  ASSERT_EQ(assigned.GetCount(), 3u);
  const CAngleBlock* played = assigned.GetUnit(1)->GetPgc(0)->GetBlock(0)->GetAngleBlock();
  EXPECT_GE(other.blocks.FindBlock(played), 0);
  EXPECT_EQ(assigned.GetUnit(1)->GetSerial(), french.GetSerial());

  // The written tables are the same.
  Bytes a(list.GetIfoSize(), 0), b(assigned.GetIfoSize(), 0);
  ASSERT_TRUE(list.WriteIfo(sink, a.data(), a.size()));
  ASSERT_TRUE(assigned.WriteIfo(sink, b.data(), b.size()));
  EXPECT_EQ(a, b);
}

TEST_F(LanguageUnitTest, ProjectRecordRoundTripsAndADamagedUnitLeavesNone) {
  MenuDomain domain;
  if (!domain.Open("pal_languages", 1)) GTEST_SKIP() << "no pal_languages disc";
  CLanguageUnitList& list = *domain.units;
  CMessageSink sink;
  CBlockIndexMap save;
  CIndexBlockMap load;
  domain.owner->blocks.MakeBlockIndexMap(save);
  domain.owner->blocks.MakeIndexBlockMap(load);

  // Compared unmarked: an import leaves marks of its own.
  list.ClearModified();
  CMemoryOutStream out;
  ASSERT_TRUE(list.Save(sink, out, save));
  const std::string saved = out.GetBytes();
  EXPECT_EQ(static_cast<std::uint8_t>(saved[0]), 1);  // version
  EXPECT_EQ(saved.substr(2, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(saved.substr(4, 2), "en");

  CLanguageUnitList loaded(domain.owner.get());
  CMemoryInStream in(saved.data(), saved.size());
  ASSERT_TRUE(loaded.Load(sink, in, load, nullptr));
  EXPECT_EQ(in.m_byteCount, saved.size());
  // The stored flags stand: a project opened and saved again is the same file.
  EXPECT_FALSE(loaded.IsModified());
  CMemoryOutStream again;
  ASSERT_TRUE(loaded.Save(sink, again, save));
  EXPECT_EQ(again.GetBytes(), saved);

  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
    const char* message;
    std::uint32_t type;
  };
  // The second unit's record starts behind the first one's: its code, then its PGC list's version.
  CMemoryOutStream firstOnly;
  CLanguageUnitList one(domain.owner.get());
  one.AddCopy(*list.GetUnit(0));
  ASSERT_TRUE(one.Save(sink, firstOnly, save));
  const std::size_t secondUnit = firstOnly.GetBytes().size();
  const Case cases[] = {
      {"version 2", [](std::string s) { return s.replace(0, 1, 1, '\x02'); }, "Unexpected archive content", LOG_ERROR},
      {"second unit's PGC list of another version",
       [secondUnit](std::string s) { return s.replace(secondUnit + 2, 1, 1, '\x07'); }, "Can't read LU (2)", LOG_INFO},
      {"cut inside the second unit", [secondUnit](std::string s) { return s.substr(0, secondUnit + 10); },
       "Can't read LU (2)", LOG_INFO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.damage(saved);
    CLanguageUnitList damaged(domain.owner.get());
    damaged.AddLanguageUnit();
    CMessageSink failed;
    CMemoryInStream from(bytes.data(), bytes.size());
    EXPECT_FALSE(damaged.Load(failed, from, load, nullptr));
    EXPECT_TRUE(failed.HasMessage(c.type, c.message));
    if (c.type == LOG_INFO) {
      EXPECT_EQ(damaged.GetCount(), 0u);
    }
  }
}

// "convert menus to still" and "hide transitions" on the English title-set menus, with a PGC that
// plays a multi-angle block of the multi-angle disc next to them: only PGCs of single-angle blocks
// are touched.
TEST_F(LanguageUnitTest, MenuEditsTouchOnlySingleAnglePgcs) {
  vobtest::Domain angles;
  CVobData* angleData = pgctest::OpenMultiAngleTitles(&angles);
  if (!angleData) GTEST_SKIP() << "no multi-angle disc";
  pgctest::DomainOwner angleOwner(false, false);
  angleData->CopyBlocksTo(angleOwner.blocks);
  CAngleBlock* single = angleOwner.blocks.GetBlock(0);
  CAngleBlock* twoAngles = angleOwner.blocks.GetBlock(1);
  ASSERT_EQ(single->GetAngleCount(), 1u);
  ASSERT_EQ(twoAngles->GetAngleCount(), 2u);

  enum Edit { kStill, kTransitions };
  for (Edit edit : {kStill, kTransitions}) {
    SCOPED_TRACE(edit == kStill ? "convert menus to still" : "hide transitions");
    MenuDomain domain;
    if (!domain.Open("pal_languages", 1)) GTEST_SKIP() << "no pal_languages disc";
    CLanguageUnitList& list = *domain.units;
    CMessageSink sink;
    CLanguageUnit& english = *list.GetUnit(0);
    // PGC 1 the still root menu with buttons, PGC 2 the motion audio menu without, PGC 3 no cells.
    ASSERT_EQ(english.GetCount(), 3u);
    CPgcBlock* root = english.GetPgc(0)->GetBlock(0);
    CPgcBlock* motion = english.GetPgc(1)->GetBlock(0);
    ASSERT_TRUE(root->HasButtons());
    ASSERT_FALSE(motion->HasButtons());
    // PGC 4 plays a single-angle title cell (a highlight without buttons, like the motion menu) and
    // a two-angle block.
    CPgc& mixed = pgctest::AddPgc(english);
    CPgcBlock* singleInMixed = pgctest::AddBlock(mixed, single, 1);
    pgctest::AddBlock(mixed, twoAngles, 2);
    // PGC 5 plays the same single-angle title cell alone.
    CPgcBlock* singleAlone = pgctest::AddBlock(pgctest::AddPgc(english), single, 1);

    CDynArray<CPgcBlock*> hidden;
    if (edit == kStill) english.ConvertMenusToStill(&hidden);
    else english.HideTransitions(&hidden);

    std::vector<CPgcBlock*> got(hidden.begin(), hidden.end());
    EXPECT_EQ(got, (std::vector<CPgcBlock*>{motion, singleAlone}));
    // Hidden blocks play blank stock material, the others what they played.
    EXPECT_TRUE(motion->GetCell(0)->IsStock());
    EXPECT_TRUE(singleAlone->GetCell(0)->IsStock());
    EXPECT_EQ(singleInMixed->GetAngleBlock(), single);
    EXPECT_FALSE(single->GetCell(0)->IsStock());
    EXPECT_FALSE(root->GetCell(0)->IsStock());
    const bool rootIsStill = root->GetAngleBlock()->GetCell(0)->GetStillSource() != nullptr;
    EXPECT_EQ(rootIsStill, edit == kStill);
    EXPECT_EQ(single->GetCell(0)->GetStillSource(), nullptr);
    EXPECT_EQ(twoAngles->GetCell(0)->GetStillSource(), nullptr);
  }
}

}  // namespace
