// The cell and VOBU tables of VOB data sets: the test against the material, the rebuild from the NAV
// packs, the grouping of cells into angle blocks and the video standard of material without an IFO.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/ProgressSink.h"
#include "tests/DVD/VobDataTestSupport.h"

using namespace vobtest;

namespace {

const char* const kRecovering = "Recovering C_ADT & VOBU_ADMAP tables.";

// NAV-only material: one NAV pack per VOBU, each carrying its own sector.
std::vector<std::uint8_t> NavMaterial(const std::vector<NavFields>& packs) {
  std::vector<std::uint8_t> bytes(packs.size() * 2048);
  for (std::size_t i = 0; i < packs.size(); ++i) {
    NavFields f = packs[i];
    if (f.lbn == 0) f.lbn = static_cast<std::uint32_t>(i);
    WriteNavPack(bytes.data() + i * 2048, f);
  }
  return bytes;
}

std::vector<NavFields> PlainPacks(std::size_t n) {
  std::vector<NavFields> packs(n);
  return packs;
}

CCellAddress* Cell(std::uint16_t vob, std::uint8_t cell, std::uint32_t first, std::uint32_t last) {
  auto* c = new CCellAddress;
  c->m_vobId = vob, c->m_cellId = cell, c->m_firstSector = first, c->m_lastSector = last;
  return c;
}

// A value of every angle cell, block by block.
std::vector<std::vector<int>> PerAngle(const CAngleBlockList& list, int (*value)(const CVobCell&)) {
  std::vector<std::vector<int>> blocks;
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) {
    blocks.emplace_back();
    for (std::uint32_t a = 0; a < list.GetBlock(b)->GetAngleCount(); ++a)
      blocks.back().push_back(value(*list.GetBlock(b)->GetCell(a)));
  }
  return blocks;
}

std::vector<std::vector<int>> BlockVobIds(const CAngleBlockList& list) {
  return PerAngle(list, [](const CVobCell& cell) { return int(cell.GetVobId()); });
}

}  // namespace

TEST(VobRecovery, DamagedTablesOfEveryTestDiscAreRebuiltEqualToTheIntactOnes) {
  testsupport::TempDir tmp;
  std::map<std::string, fs::path> copies;
  for (const Domain& d : AllDomains()) {
    SCOPED_TRACE(d.Name());
    if (!copies.count(d.disc)) {
      copies[d.disc] = CopyDisc(d.disc, tmp / d.disc / "VIDEO_TS");
      // Title VOBs in two parts, split at an odd sector so that the 1 MiB reads of the rebuild meet
      // the end of a part in mid-piece.
      for (const auto& entry : fs::directory_iterator(copies[d.disc])) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 12 || name.rfind("VTS_", 0) != 0 || name.substr(6) != "_1.VOB") continue;
        auto bytes = testsupport::ReadFileBytes(entry.path());
        const std::size_t cut = (bytes.size() / 2048 / 3 | 1) * 2048;
        testsupport::WriteFileBytes(entry.path(), {bytes.begin(), bytes.begin() + cut});
        auto second = entry.path();
        second.replace_filename(name.substr(0, 7) + "2.VOB");
        testsupport::WriteFileBytes(second, {bytes.begin() + cut, bytes.end()});
      }
    }
    const fs::path folder = copies[d.disc];
    DomainTables intact;
    ASSERT_TRUE(ReadTables(d, d.videoTs, intact));

    // Every VOBU address one sector late, every cell one sector longer.
    auto ifo = testsupport::ReadFileBytes(folder / d.ifoName);
    const std::size_t map = std::size_t(d.vobuMapSector) * 2048;
    const std::uint32_t mapEnd = GetBigEndian32(ifo.data() + map);
    for (std::size_t at = map + 4; at + 3 <= map + mapEnd; at += 4) PutBigEndian32(ifo.data() + at, GetBigEndian32(ifo.data() + at) + 1);
    const std::size_t cat = std::size_t(d.cellTableSector) * 2048;
    const std::uint32_t catEnd = GetBigEndian32(ifo.data() + cat + 4);
    for (std::size_t at = cat + 8; at + 11 <= cat + catEnd; at += 12) PutBigEndian32(ifo.data() + at + 8, GetBigEndian32(ifo.data() + at + 8) + 1);
    testsupport::WriteFileBytes(folder / d.ifoName, ifo);

    CMessageSink sink;
    CVobData* data = OpenDomain(sink, d, folder);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(sink.HasMessage(LOG_WARNING, kRecovering));
    EXPECT_FALSE(sink.m_error);
    if (d.vts > 0 && !d.menu) {
      EXPECT_EQ(data->GetFiles().GetCount(), 2u);
    }
    EXPECT_EQ(SortedCells(data->GetCellAddresses()), SortedCells(intact.cells));
    EXPECT_EQ(Sectors(data->GetVobuSectors()), Sectors(intact.vobus));
    // The rebuilt table is in sector order.
    for (std::uint32_t i = 1; i < data->GetCellAddresses().GetCount(); ++i)
      EXPECT_EQ(data->GetCellAddresses()[i]->m_firstSector, data->GetCellAddresses()[i - 1]->m_lastSector + 1);
    EXPECT_GT(data->GetSourceList().GetBlockCount(), 0u);
  }
}

namespace {

// The tables of the titles of pal_menus' title set 1, read from the IFO in folder.
bool ReadPalMenusTitleTables(const fs::path& folder, DomainTables& t) {
  const auto d = testsupport::FindDomain("pal_menus", 1, false);
  return d && ReadTables(*d, folder, t);
}

// Opens those titles with a VOBU map that lost all but its first entry: it passes the table test,
// but the blocks cannot be built from it.
CVobData* OpenWithTheFirstVobuOnly(CMessageSink& sink, const fs::path& folder, const DomainTables& t) {
  CVobuAddressList first;
  first.Add(t.vobus[0]);
  return CVobData::OpenTitleSet(sink, nullptr, folder.string() + "/", 1, false, t.streams, t.cells, first, true,
                                nullptr, false);
}

}  // namespace

TEST(VobRecovery, ALostVobuMapIsRecoveredWithoutAnError) {
  // A VOBU map that lost all but its first entry (the table test catches it at the first cell's last
  // VOBU; before, it passed and the first build failed): the recovery gives a usable data set, and
  // nothing is left as an error.
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_menus", tmp / "VIDEO_TS");
  DomainTables t;
  ASSERT_TRUE(ReadPalMenusTitleTables(folder, t));
  ASSERT_GT(t.cells.GetCount(), 1u);
  CMessageSink sink;
  CVobData* data = OpenWithTheFirstVobuOnly(sink, folder, t);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(sink.m_error);
  EXPECT_FALSE(sink.HasMessage(LOG_ERROR, "can't find segment"));
  EXPECT_TRUE(sink.HasMessage(LOG_WARNING, kRecovering));
  EXPECT_EQ(Sectors(data->GetVobuSectors()), Sectors(t.vobus));
}

TEST(VobRecovery, LostVobuMapEntriesFailTheTestAndAFailedRecoveryIsReported) {
  // As above the VOBU map keeps only its first entry: the first cell's last VOBU no longer ends where
  // the cell does, so the tables fail the test, which says so; a NAV pack further on lost its PCI, so
  // the recovery fails too, and the open fails with the recovery's messages.
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_menus", tmp / "VIDEO_TS");
  DomainTables t;
  ASSERT_TRUE(ReadPalMenusTitleTables(folder, t));
  ASSERT_GT(t.vobus.GetCount(), 2u);
  const fs::path vob = folder / "VTS_01_1.VOB";
  auto bytes = testsupport::ReadFileBytes(vob);
  const std::size_t nav = std::size_t(t.vobus[1]) * 2048;
  ASSERT_LT(nav + 2048, bytes.size());
  ASSERT_EQ(bytes[nav + 0x29], 0xBF);  // the PCI packet
  ASSERT_EQ(bytes[nav + 0x2C], 0x00);  // its sub-stream: PCI
  bytes[nav + 0x2C] = 0x07;
  testsupport::WriteFileBytes(vob, bytes);
  CMessageSink sink;
  CVobData* data = OpenWithTheFirstVobuOnly(sink, folder, t);
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(sink.m_error);
  std::vector<std::string> texts;
  for (const CLogMessage* m : sink.GetMessages()) texts.push_back(m->text.value_or(""));
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], kRecovering);
  EXPECT_EQ(texts[1].rfind("The IFO's tables do not fit VOB file " + vob.string() + ": the last VOBU of VOB ", 0), 0u)
      << texts[1];
  EXPECT_EQ(texts[2],
            "BBH3: a DSI packet without a PCI packet in sector " + std::to_string(t.vobus[1]) + " of " + vob.string() + ".");
  EXPECT_EQ(texts[3], "Failed to recover C_ADT & VOBU_ADMAP tables.");
  for (CVobData* registered : g_vobDataSets) EXPECT_NE(registered->GetFolder(), folder.string() + "/");
}

TEST(VobRecovery, TableTestCases) {
  using Cells = std::vector<std::array<std::uint32_t, 4>>;  // vob, cell, first, last
  struct Case {
    const char* name;
    std::size_t vobus;
    std::size_t wrongLbnAt;  // SIZE_MAX: every NAV pack carries its own sector
    Cells cells;
    bool swapTwoVobus;
    bool recovered;
    Cells nav = {};              // the ids the NAV packs carry; empty: those of the cells
    std::size_t dropVobu = SIZE_MAX;  // a VOBU left out of the VOBU map
  };
  const std::size_t none = SIZE_MAX;
  const Cells twoCells = {{1, 1, 0, 5}, {1, 2, 6, 11}};
  const Case cases[] = {
      {"intact", 12, none, {{1, 1, 0, 11}}, false, false},
      {"wrong NAV address at index 1277", 1278, 1277, {{1, 1, 0, 1277}}, false, true},
      {"exactly 1277 VOBUs: only index 0 is read", 1277, 1276, {{1, 1, 0, 1276}}, false, false},
      {"wrong NAV address at index 0", 12, 0, {{1, 1, 0, 11}}, false, true},
      {"cells in any order, without gaps", 12, none, {{1, 2, 6, 11}, {1, 1, 0, 5}}, false, false},
      {"gap between cells", 12, none, {{1, 1, 0, 4}, {1, 2, 6, 11}}, false, true},
      {"cell past the end", 12, none, {{1, 1, 0, 12}}, false, true},
      {"cell whose first sector lies after its last", 12, none, {{1, 1, 5, 4}, {1, 2, 0, 11}}, false, true},
      {"VOBU sectors out of order", 12, none, {{1, 1, 0, 11}}, true, true},
      // The test at the cells' first and last VOBUs.
      {"two cells as the NAV packs say", 12, none, twoCells, false, false},
      {"an empty cell table", 12, none, {}, false, true, twoCells},
      {"a cell boundary one sector late", 12, none, {{1, 1, 0, 6}, {1, 2, 7, 11}}, false, true, twoCells},
      {"a cell boundary one sector early", 12, none, {{1, 1, 0, 4}, {1, 2, 5, 11}}, false, true, twoCells},
      {"ids the NAV packs contradict", 12, none, {{1, 1, 0, 5}, {1, 1, 6, 11}}, false, true, twoCells},
      {"the last cell entry lost", 12, none, {{1, 1, 0, 5}}, false, true, twoCells},
      {"the VOBU map entry at a cell's end lost", 12, none, twoCells, false, true, {}, 5},
      {"the VOBU map entry after a cell's first lost", 12, none, twoCells, false, true, {}, 7},
  };
  testsupport::TempDir tmp;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto packs = PlainPacks(c.vobus);
    for (std::size_t i = 0; i < packs.size(); ++i) packs[i].cellId = 1;
    for (const auto& e : c.nav.empty() ? c.cells : c.nav)
      for (std::size_t i = e[2]; i <= e[3] && i < packs.size(); ++i) {
        packs[i].vobId = static_cast<std::uint16_t>(e[0]);
        packs[i].cellId = static_cast<std::uint8_t>(e[1]);
      }
    if (c.wrongLbnAt != none) packs[c.wrongLbnAt].lbn = 999999;
    const fs::path folder = tmp / ("case" + std::to_string(n++));
    fs::create_directories(folder);
    testsupport::WriteFileBytes(folder / "VTS_01_1.VOB", NavMaterial(packs));
    CCellAddressList cells;
    for (const auto& e : c.cells)
      cells.Add(Cell(static_cast<std::uint16_t>(e[0]), static_cast<std::uint8_t>(e[1]), e[2], e[3]));
    CVobuAddressList vobus;
    for (std::uint32_t i = 0; i < c.vobus; ++i) vobus.Add(i);
    if (c.swapTwoVobus) std::swap(vobus[3], vobus[4]);
    if (c.dropVobu != none) vobus.RemoveAt(static_cast<std::int32_t>(c.dropVobu));
    CMessageSink sink;
    CVobData* data = CVobData::OpenTitleSet(sink, nullptr, folder.string() + "/", 1, false, CStreamSet(), cells, vobus,
                                            true, nullptr, false);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(sink.m_error);
    EXPECT_EQ(sink.HasMessage(LOG_WARNING, kRecovering), c.recovered);
    // A recovery says what did not fit.
    const std::string misfit = "The IFO's tables do not fit VOB file " + (folder / "VTS_01_1.VOB").string() + ": ";
    bool told = false;
    for (const CLogMessage* m : sink.GetMessages())
      told = told || (m->type == LOG_WARNING && m->text->rfind(misfit, 0) == 0);
    EXPECT_EQ(told, c.recovered);
    EXPECT_EQ(data->GetVobuCount(), c.vobus);
    // The tables end up in sector order either way.
    for (std::uint32_t i = 1; i < data->GetCellAddresses().GetCount(); ++i)
      EXPECT_LT(data->GetCellAddresses()[i - 1]->m_firstSector, data->GetCellAddresses()[i]->m_firstSector);
  }
}

TEST(VobRecovery, DamagedPacksFailTheRecoveryWithTheirMessage) {
  // Sector 1 of a two-VOBU image carries the damage.
  auto image = [](const std::function<void(std::uint8_t*)>& damage) {
    auto bytes = NavMaterial(PlainPacks(3));
    damage(bytes.data() + 2048);
    return bytes;
  };
  auto privateStream2 = [](std::uint8_t* s, std::size_t at, std::uint8_t sub) {
    const std::uint8_t header[7] = {0, 0, 1, 0xBF, 0, 4, sub};
    std::memcpy(s + at, header, 7);
  };
  struct Case {
    const char* message;  // what the error begins with; the temporary file's path follows
    std::function<void(std::uint8_t*)> damage;
  };
  const Case cases[] = {
      {"BBH1: a second PCI packet in sector 1 of /", [&](std::uint8_t* s) { privateStream2(s, 0x26 + 6 + 0x3D4, 0); }},  // a second PCI after the first
      {"BBH2: a second DSI packet in sector 1 of /", [&](std::uint8_t* s) {
         privateStream2(s, 0x26, 1);  // the PCI packet becomes a short DSI packet ...
         privateStream2(s, 0x26 + 10, 1);  // ... followed by another one
       }},
      {"BBH3: a DSI packet without a PCI packet in sector 1 of /", [&](std::uint8_t* s) { s[0x2C] = 2; }},
      {"BBH3a: a PCI packet without a DSI packet in sector 1 of /", [&](std::uint8_t* s) { s[0x406] = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto bytes = image(c.damage);
    CMessageSink sink;
    EXPECT_EQ(CVobData::CreateFromMemory(sink, bytes.size(), bytes.data()), nullptr);
    ASSERT_FALSE(sink.GetMessages().IsEmpty());
    const CLogMessage& error = *sink.GetMessages()[0];
    EXPECT_EQ(error.type, LOG_ERROR);
    EXPECT_EQ(error.text->rfind(c.message, 0), 0u) << *error.text;
  }
  // A sector without a pack header is only a warning; it stays in its VOBU.
  auto bytes = image([](std::uint8_t* s) { std::memset(s, 0, 2048); });
  CMessageSink sink;
  CVobData* data = CVobData::CreateFromMemory(sink, bytes.size(), bytes.data());
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(sink.m_error);
  ASSERT_EQ(sink.GetMessages().GetCount(), 1u);
  EXPECT_EQ(sink.GetMessages()[0]->type, LOG_WARNING);
  EXPECT_EQ(sink.GetMessages()[0]->text->rfind("Invalid block header in sector 1 in /", 0), 0u);
  EXPECT_EQ(Sectors(data->GetVobuSectors()), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(g_vobDataSets.Find(data), -1);  // export images are not scanned
  EXPECT_GE(g_memoryVobData.Find(data), 0);
  // An empty image cannot be made.
  CMessageSink empty;
  EXPECT_EQ(CVobData::CreateFromMemory(empty, 0, bytes.data()), nullptr);
  EXPECT_TRUE(empty.HasMessage(LOG_ERROR, "Can't create stock cell"));
}

// A run of sectors without a pack header is told once, with its range in its file and its count; a
// run that crosses from one part to the next is told once per part. Before, every bad sector had a
// warning of its own: a few gigabytes of zeros made millions of them.
TEST(VobRecovery, RunsOfBadSectorsAreToldOncePerFile) {
  struct Case {
    const char* name;
    std::size_t packs;                       // NAV packs, one per sector
    std::vector<std::pair<int, int>> zeroed;  // sector ranges [first, last] made zero
    std::size_t firstPart;                    // sectors in part 1 (0: one file only)
    std::uint64_t sparseTail;                 // zero sectors appended as a hole
    std::vector<std::string> warnings;        // %1 and %2 stand for the paths of parts 1 and 2
    std::uint64_t maxReads = 0;               // reads of part 1 at most (0: not counted)
  };
  const Case cases[] = {
      {"one bad sector", 4, {{1, 1}}, 0, 0, {"Invalid block header in sector 1 in %1"}},
      {"a run", 8, {{2, 5}}, 0, 0, {"Invalid block header in sectors 2 to 5 in %1 (4 sectors)"}},
      {"two runs",
       8,
       {{1, 2}, {5, 5}},
       0,
       0,
       {"Invalid block header in sectors 1 to 2 in %1 (2 sectors)", "Invalid block header in sector 5 in %1"}},
      {"a run across two parts",
       8,
       {{2, 5}},
       4,
       0,
       {"Invalid block header in sectors 2 to 3 in %1 (2 sectors)",
        "Invalid block header in sectors 0 to 1 in %2 (2 sectors)"}},
      {"a sparse tail of 64 MiB", 2, {}, 0, 32768, {"Invalid block header in sectors 2 to 32769 in %1 (32768 sectors)"}},
      // The hole is passed over, not read: 64 GiB would be 65,536 reads of a megabyte.
      {"a sparse tail of 64 GiB",
       2,
       {},
       0,
       std::uint64_t{1} << 25,
       {"Invalid block header in sectors 2 to 33554433 in %1 (33554432 sectors)"},
       16},
  };
  testsupport::TempDir tmp;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = tmp / ("case" + std::to_string(n++));
    fs::create_directories(folder);
    auto bytes = NavMaterial(PlainPacks(c.packs));
    for (auto [first, last] : c.zeroed)
      std::memset(bytes.data() + std::size_t(first) * 2048, 0, std::size_t(last - first + 1) * 2048);
    const fs::path part1 = folder / "VTS_01_1.VOB";
    const fs::path part2 = folder / "VTS_01_2.VOB";
    if (c.firstPart == 0) {
      testsupport::WriteFileBytes(part1, bytes);
    } else {
      testsupport::WriteFileBytes(part1, {bytes.begin(), bytes.begin() + c.firstPart * 2048});
      testsupport::WriteFileBytes(part2, {bytes.begin() + c.firstPart * 2048, bytes.end()});
    }
    if (c.sparseTail > 0) fs::resize_file(part1, fs::file_size(part1) + c.sparseTail * 2048);
    // Tables that reach past the files send the open to the recovery.
    CCellAddressList cells;
    cells.Add(Cell(1, 1, 0, 0xFFFFFF));
    CMessageSink sink;
    CVobData* data = CVobData::OpenTitleSet(sink, nullptr, folder.string() + "/", 1, false, CStreamSet(), cells,
                                            CVobuAddressList(), true, nullptr, false);
    ASSERT_NE(data, nullptr);
    std::vector<std::string> warnings;
    for (const CLogMessage* m : sink.GetMessages())
      if (m->type == LOG_WARNING && m->text->rfind("Invalid block header", 0) == 0) warnings.push_back(*m->text);
    std::vector<std::string> expected;
    for (std::string w : c.warnings) {
      for (auto [mark, path] : {std::pair{"%1", part1}, std::pair{"%2", part2}})
        if (auto at = w.find(mark); at != std::string::npos) w.replace(at, 2, path.string());
      expected.push_back(w);
    }
    EXPECT_EQ(warnings, expected);
    EXPECT_FALSE(sink.m_error);
    if (c.maxReads > 0) {
      EXPECT_LE(data->GetFiles().GetAt(0)->GetReadCount(), c.maxReads);
    }
  }
  CVobData::ReleaseUnused();
}

// What the recovery says of damaged VOB files names them. The menu VOBs of the VMG and of a title set
// cut short failed the table test with the same text ("... of VOB 1, cell 1 ...", the ids of the
// tables), and an emptied title VOB failed with "Bad segment size" alone.
TEST(VobRecovery, DamagedVobFilesAreNamedInWhatTheRecoverySays) {
  struct Case {
    const char* name;
    int vts;  // of pal_menus; 0: the VMG
    bool menu;
    std::function<void(const fs::path& part1, const fs::path& part2)> damage;
    std::string misfit;  // the start of the table test's warning; %1 and %2 stand for the parts' paths
    std::string error;   // empty: the recovery rebuilds the tables
  };
  auto half = [](const fs::path& vob) { fs::resize_file(vob, fs::file_size(vob) / 2048 / 2 * 2048); };
  // Moves the second half of part 1 into part 2.
  auto split = [](const fs::path& p1, const fs::path& p2) {
    auto bytes = testsupport::ReadFileBytes(p1);
    const std::size_t cut = bytes.size() / 2048 / 2 * 2048;
    testsupport::WriteFileBytes(p2, {bytes.begin() + cut, bytes.end()});
    fs::resize_file(p1, cut);
  };
  const Case cases[] = {
      {"VMG menu VOB cut in half", 0, true, [&](const fs::path& p1, const fs::path&) { half(p1); },
       "The IFO's tables do not fit VOB file %1: ", ""},
      {"title set menu VOB cut in half", 1, true, [&](const fs::path& p1, const fs::path&) { half(p1); },
       "The IFO's tables do not fit VOB file %1: ", ""},
      {"title VOB cut in half", 1, false, [&](const fs::path& p1, const fs::path&) { half(p1); },
       "The IFO's tables do not fit VOB file %1: ", ""},
      {"title VOB in two parts, the second cut in half", 1, false,
       [&](const fs::path& p1, const fs::path& p2) { split(p1, p2), half(p2); },
       "The IFO's tables do not fit VOB files %1, %2: ", ""},
      {"title VOB emptied", 1, false, [](const fs::path& p1, const fs::path&) { fs::resize_file(p1, 0); },
       "The IFO's tables do not fit VOB file %1: ",
       "VOB file %1 is empty: there are no NAV packs to rebuild the tables from."},
      {"VMG menu VOB emptied", 0, true, [](const fs::path& p1, const fs::path&) { fs::resize_file(p1, 0); },
       "The IFO's tables do not fit VOB file %1: ",
       "VOB file %1 is empty: there are no NAV packs to rebuild the tables from."},
  };
  testsupport::TempDir tmp;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = testsupport::FindDomain("pal_menus", c.vts, c.menu);
    if (!d) GTEST_SKIP() << "no test disc built";
    const fs::path folder = CopyDisc("pal_menus", tmp / ("case" + std::to_string(n++)) / "VIDEO_TS");
    const fs::path p1 = folder / testsupport::VobName(c.vts, c.menu ? 0 : 1);
    const fs::path p2 = folder / testsupport::VobName(c.vts, 2);
    c.damage(p1, p2);
    auto named = [&](std::string text) {
      for (auto [mark, path] : {std::pair{"%1", p1}, std::pair{"%2", p2}})
        if (auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, path.string());
      return text;
    };
    CMessageSink sink;
    CVobData* data = OpenDomain(sink, *d, folder);
    std::vector<std::string> misfits, errors;
    for (const CLogMessage* m : sink.GetMessages()) {
      if (m->type == LOG_ERROR) errors.push_back(m->text.value_or(""));
      if (m->type == LOG_WARNING && m->text->rfind("The IFO's tables do not fit ", 0) == 0) misfits.push_back(*m->text);
    }
    EXPECT_TRUE(sink.HasMessage(LOG_WARNING, kRecovering));
    ASSERT_EQ(misfits.size(), 1u);
    EXPECT_EQ(misfits[0].rfind(named(c.misfit), 0), 0u) << misfits[0];
    if (c.error.empty()) {
      EXPECT_NE(data, nullptr);
      EXPECT_EQ(errors, std::vector<std::string>());
    } else {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(errors, std::vector<std::string>{named(c.error)});
    }
    CVobData::ReleaseUnused();
  }
  // A loose VOB file of no bytes is named the same way.
  const fs::path loose = tmp / "empty.vob";
  testsupport::WriteFileBytes(loose, {});
  CMessageSink sink;
  EXPECT_EQ(CVobData::OpenFile(sink, nullptr, loose.string(), nullptr, false), nullptr);
  EXPECT_TRUE(sink.HasMessage(
      LOG_ERROR, "VOB file " + loose.string() + " is empty: there are no NAV packs to rebuild the tables from."));
}

TEST(VobRecovery, InterleavedCellsAreJoinedIntoAngleBlocks) {
  bool warned = false;
  auto build = [&warned](const std::vector<NavFields>& packs) {
    auto bytes = NavMaterial(packs);
    CMessageSink sink;
    CVobData* data = CVobData::CreateFromMemory(sink, bytes.size(), bytes.data());
    EXPECT_FALSE(sink.m_error);
    warned = sink.m_warning;
    return data;
  };
  auto ilvu = [](std::uint16_t vob, int announced) {
    NavFields f;
    f.vobId = vob, f.cellId = 1, f.interleaved = true, f.announcedAngles = announced;
    return f;
  };
  NavFields before, after;
  before.vobId = 8;
  after.vobId = 9;

  // Two cells announcing two angles join, sorted by VOB id; the third starts a block of its own.
  CVobData* data = build({ilvu(2, 2), ilvu(1, 2), ilvu(3, 2)});
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(BlockVobIds(data->GetSourceList()), (std::vector<std::vector<int>>{{1, 2}, {3}}));
  EXPECT_TRUE(data->GetSourceList().GetBlock(0)->IsInterleaved());

  // Interleaved units of two angles: the cells come in three and two pieces.
  data = build({before, ilvu(4, 2), ilvu(5, 2), ilvu(4, 2), ilvu(5, 2), ilvu(4, 2), after});
  ASSERT_NE(data, nullptr);
  const CAngleBlockList& list = data->GetSourceList();
  ASSERT_EQ(BlockVobIds(list), (std::vector<std::vector<int>>{{8}, {4, 5}, {9}}));
  EXPECT_EQ(list.GetBlock(1)->GetCell(0)->GetSegments().GetCount(), 3u);
  EXPECT_EQ(list.GetBlock(1)->GetCell(1)->GetSegments().GetCount(), 2u);
  EXPECT_EQ(list.GetBlock(1)->GetCell(0)->GetVobuSectors().GetCount(), 3u);
  EXPECT_EQ(list.GetBlock(1)->GetCell(0)->GetVobuSectors()[2], 5u);

  // Without announced angles at most nine angles join one block.
  std::vector<NavFields> ten;
  for (std::uint16_t v = 1; v <= 10; ++v) ten.push_back(ilvu(v, 0));
  data = build(ten);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetSourceList().GetBlockCount(), 2u);
  EXPECT_EQ(data->GetSourceList().GetBlock(0)->GetAngleCount(), 9u);
  EXPECT_EQ(data->GetSourceList().GetBlock(1)->GetCell(0)->GetVobId(), 10);
  EXPECT_TRUE(warned);  // the tenth angle is refused, with a word in the log
}

TEST(VobRecovery, LooseFilesTakeTheVideoStandardOfTheirFirstCell) {
  testsupport::TempDir tmp;
  const std::pair<std::uint8_t, int> cases[] = {{0x40, 1}, {0xC0, 0}, {0x00, 0}};
  for (const auto& [frames, standard] : cases) {
    SCOPED_TRACE(int(frames));
    auto packs = PlainPacks(3);
    for (auto& p : packs) p.frames = frames;
    const fs::path path = tmp / ("standard" + std::to_string(frames) + ".vob");
    testsupport::WriteFileBytes(path, NavMaterial(packs));
    CMessageSink sink;
    CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetStreamSet().m_video.GetStandard(), standard);
    EXPECT_EQ(data->GetStreamSet().m_video.m_bytes[0] & ~0x30, 0);
    EXPECT_EQ(data->GetStreamSet().m_video.m_bytes[1], 0);
    EXPECT_FALSE(data->HasGivenStreamSet());
  }
}

TEST(VobRecovery, RecoveryShowsProgressAndCanBeCancelled) {
  class CCancellingProgress : public CProgressSink {
  public:
    bool IsCancelled() override { return ++m_polls > m_allowed; }
    int m_polls = 0;
    int m_allowed = 0;
    std::set<std::uint64_t> m_totals;
    void Start(std::uint64_t total) override {
      m_totals.insert(total);
      CProgressSink::Start(total);
    }
  };
  testsupport::TempDir tmp;
  const auto path = tmp / "long.vob";
  testsupport::WriteFileBytes(path, NavMaterial(PlainPacks(120)));

  CCancellingProgress progress;
  progress.SetText("loading");
  progress.Start(7);
  progress.SetPosition(3);
  CMessageSink sink;
  EXPECT_EQ(CVobData::OpenFile(sink, nullptr, path.string(), &progress, false), nullptr);
  EXPECT_TRUE(sink.m_canceled);
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(progress.m_polls, 1);  // looked at every 50 sectors
  // The caller's progress state comes back.
  EXPECT_EQ(progress.GetText(), "loading");
  EXPECT_EQ(progress.GetTotal(), 7u);
  EXPECT_EQ(progress.GetPosition(), 3u);

  progress.m_allowed = 100;
  CMessageSink again;
  CVobData* data = CVobData::OpenFile(again, nullptr, path.string(), &progress, false);
  ASSERT_NE(data, nullptr);
  // The recovery counts the file's sectors.
  EXPECT_EQ(progress.m_totals.count(120u), 1u);
  EXPECT_EQ(progress.GetText(), "loading");
}

namespace {

// Groups of ten one-sector cells in every arrangement the block building meets: a plain cell, a
// two-angle interleaved block in two pieces per angle, a three-angle block of cells that announce no
// angles (whose third angle comes after a block of another cell id), and a plain cell to end it.
// Ten sectors per group; the expected blocks follow from the arrangement.
struct ManyCells {
  std::vector<NavFields> packs;
  std::vector<std::vector<int>> blocks;  // VOB ids per block
  std::vector<std::vector<int>> pieces;  // pieces per angle
};
ManyCells MakeManyCells(int groups) {
  ManyCells m;
  auto pack = [&](int vob, std::uint8_t cell, bool interleaved, int announced) {
    NavFields f;
    f.vobId = static_cast<std::uint16_t>(vob), f.cellId = cell, f.interleaved = interleaved;
    f.announcedAngles = announced;
    m.packs.push_back(f);
  };
  for (int g = 0; g < groups; ++g) {
    const int b = 8 * g + 1;
    pack(b, 1, false, 0);
    for (int round = 0; round < 2; ++round) {
      pack(b + 1, 1, true, 2);
      pack(b + 2, 1, true, 2);
    }
    pack(b + 3, 2, true, 0);
    pack(b + 4, 2, true, 0);
    pack(b + 5, 3, true, 0);
    pack(b + 6, 2, true, 0);
    pack(b + 7, 1, false, 0);
    m.blocks.insert(m.blocks.end(), {{b}, {b + 1, b + 2}, {b + 3, b + 4, b + 6}, {b + 5}, {b + 7}});
    m.pieces.insert(m.pieces.end(), {{1}, {2, 2}, {1, 1, 1}, {1}, {1}});
  }
  return m;
}

std::vector<std::vector<int>> BlockPieces(const CAngleBlockList& list) {
  return PerAngle(list, [](const CVobCell& cell) { return int(cell.GetSegments().GetCount()); });
}

// Cancels once the block building has shown itself, after the given number of polls.
class CBlockBuildingProgress : public CProgressSink {
public:
  bool IsCancelled() override {
    if (m_text == "Building blocks ... ") {
      m_sawBuilding = true;
      m_largestBuildingPosition = std::max(m_largestBuildingPosition, m_position);
      return ++m_buildingPolls > m_allowed;
    }
    return false;
  }
  int m_allowed = 1 << 30;
  int m_buildingPolls = 0;
  bool m_sawBuilding = false;
  std::uint64_t m_largestBuildingPosition = 0;
};

}  // namespace

TEST(VobRecovery, ThousandsOfCellsMakeTheBlocksTheirArrangementCallsFor) {
  // 3,340 cells in 4,000 pieces.
  const ManyCells m = MakeManyCells(400);
  testsupport::TempDir tmp;
  const auto path = tmp / "many.vob";
  testsupport::WriteFileBytes(path, NavMaterial(m.packs));
  CBlockBuildingProgress progress;
  CMessageSink sink;
  CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), &progress, false);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(data->GetCellAddresses().GetCount(), 4000u);
  EXPECT_EQ(BlockVobIds(data->GetSourceList()), m.blocks);
  EXPECT_EQ(BlockPieces(data->GetSourceList()), m.pieces);
  EXPECT_TRUE(progress.m_sawBuilding);
  EXPECT_GT(progress.m_largestBuildingPosition, 3000u);
}

TEST(VobRecovery, BlockBuildingOfALargeDomainCanBeCancelled) {
  const ManyCells m = MakeManyCells(200);
  testsupport::TempDir tmp;
  const auto path = tmp / "many.vob";
  testsupport::WriteFileBytes(path, NavMaterial(m.packs));
  CBlockBuildingProgress progress;
  progress.m_allowed = 3;
  progress.SetText("loading");
  CMessageSink sink;
  EXPECT_EQ(CVobData::OpenFile(sink, nullptr, path.string(), &progress, false), nullptr);
  EXPECT_TRUE(sink.m_canceled);
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(progress.m_buildingPolls, 4);
  EXPECT_EQ(progress.GetText(), "loading");
}

TEST(VobRecovery, OpeningATitleSetReadsEachNavPackOnce) {
  // Cells of 1, 2, 2 and 3 one-sector VOBUs with one highlight throughout. The table test reads the
  // NAV packs of every cell's first and last VOBU, neighbours in one read (here all seven), and, as
  // its sample of every 1277th VOBU, the first one once more; the cells are made from what it read,
  // so building the blocks and searching the button sets reads nothing, and neither do the cells'
  // caches afterwards.
  std::vector<NavFields> packs;
  CCellAddressList cells;
  for (const auto& [cell, vobus] : std::vector<std::pair<std::uint8_t, int>>{{1, 1}, {2, 2}, {3, 2}, {4, 3}}) {
    const auto first = static_cast<std::uint32_t>(packs.size());
    for (int v = 0; v < vobus; ++v) {
      NavFields f;
      f.cellId = cell;
      packs.push_back(f);
    }
    cells.Add(Cell(1, cell, first, static_cast<std::uint32_t>(packs.size()) - 1));
  }
  CVobuAddressList vobus;
  for (std::uint32_t i = 0; i < packs.size(); ++i) vobus.Add(i);
  testsupport::TempDir tmp;
  testsupport::WriteFileBytes(tmp / "VTS_01_1.VOB", NavMaterial(packs));
  CMessageSink sink;
  CVobData* data = CVobData::OpenTitleSet(sink, nullptr, tmp.Path().string() + "/", 1, false, CStreamSet(), cells,
                                          vobus, true, nullptr, false);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
  const CDataAccess* file = data->GetFiles().GetAt(0);
  EXPECT_EQ(file->GetReadCount(), 1u + 1u);
  const CAngleBlockList& list = data->GetSourceList();
  ASSERT_EQ(list.GetBlockCount(), 4u);
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) {
    SCOPED_TRACE(b);
    const CVobCell* cell = list.GetBlock(b)->GetCell(0);
    EXPECT_EQ(cell->GetFirstPci().GetLbn(), cell->GetVobuSectors()[0]);
    EXPECT_EQ(cell->GetFirstDsi().GetCellId(), b + 1);
    EXPECT_EQ(cell->GetLastPci().GetLbn(), cell->GetVobuSectors()[cell->GetVobuCount() - 1]);
    EXPECT_EQ(cell->GetButtonSets().GetCount(), 1u);
  }
  EXPECT_EQ(file->GetReadCount(), 1u + 1u);
  // The data set keeps what its test read: a cell that a project load reads from its record once the
  // set is made takes its first and last VOBU's records from there, without a read.
  CDynArray<CVobData*> sets;
  sets.Add(data);
  CMemoryOutStream record;
  ASSERT_TRUE(list.GetBlock(3)->GetCell(0)->Save(sink, record, sets));
  CVobCell loaded(nullptr);
  CMemoryInStream in(record.GetBytes().data(), record.GetBytes().size());
  ASSERT_TRUE(loaded.Load(sink, in, sets, nullptr));
  EXPECT_EQ(loaded.GetFirstDsi().GetCellId(), 4u);
  EXPECT_EQ(loaded.GetLastPci().GetLbn(), loaded.GetVobuSectors()[loaded.GetVobuCount() - 1]);
  EXPECT_EQ(file->GetReadCount(), 1u + 1u);
  CVobData::ReleaseUnused();
}

TEST(VobRecovery, BlockBuildingReadsEachNavPackOfANewCellOnce) {
  // Cells of 1, 2, 2 and 3 VOBUs with one highlight throughout: the cells read their first VOBU when
  // they are made, the button-set search takes it from the cache and reads the last one (a 3-VOBU
  // cell's middle VOBU is stepped over), and nothing is read again afterwards.
  std::vector<NavFields> packs;
  for (const auto& [cell, vobus] : std::vector<std::pair<std::uint8_t, int>>{{1, 1}, {2, 2}, {3, 2}, {4, 3}})
    for (int v = 0; v < vobus; ++v) {
      NavFields f;
      f.cellId = cell;
      packs.push_back(f);
    }
  testsupport::TempDir tmp;
  const auto path = tmp / "cells.vob";
  testsupport::WriteFileBytes(path, NavMaterial(packs));
  CMessageSink sink;
  CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
  ASSERT_NE(data, nullptr);
  // The scan reads through descriptors of its own, but it is let finish all the same.
  ASSERT_TRUE(WaitFor([&] { return data->IsScanned() && data->GetScanState() == kScanIdle; }));
  const CDataAccess* file = data->GetFiles().GetAt(0);
  const std::uint64_t before = file->GetReadCount();
  CAngleBlockList list(nullptr);
  ASSERT_TRUE(data->BuildAngleBlocks(sink, list, nullptr));
  ASSERT_EQ(list.GetBlockCount(), 4u);
  EXPECT_EQ(file->GetReadCount() - before, 7u);
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) {
    const CVobCell* cell = list.GetBlock(b)->GetCell(0);
    cell->GetFirstPci();
    cell->GetFirstDsi();
    cell->GetLastPci();
    EXPECT_EQ(cell->GetUserOperations(), 0u);
  }
  EXPECT_EQ(file->GetReadCount() - before, 7u);
}
