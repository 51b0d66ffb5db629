// The time map of a title set: which PGCs get entries and how many, the entries of hand-made cells
// with the output sectors an export would give them, and the maps of the exported test-disc titles
// read back with libdvdread.
#include <dvdread/ifo_types.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DVD/ifo/TimeMapRecords.h"
#include "DVD/vob/DiskVobFile.h"
#include "Shared/ProgressSink.h"
#include "tests/DVD/PgcTestSupport.h"
#include "tests/DVD/VobCellTestSupport.h"
#include "tests/support/DvdReadDisc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kSecond = 90000;
constexpr std::size_t kSector = 2048;

// [start, end) of one VOBU, 90 kHz.
using VobuTimes = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// VOBUs of `length` ticks each from `start`.
VobuTimes EvenVobus(std::uint32_t start, std::uint32_t count, std::uint32_t length) {
  VobuTimes times;
  for (std::uint32_t v = 0; v < count; ++v) times.emplace_back(start + v * length, start + (v + 1) * length);
  return times;
}

// A title set whose title PGCs play hand-made cells of a PAL data set in memory.
class TimeMapTest : public ::testing::Test {
public:
  void SetUp() override {
    if (!celltest::LoadTemplates(m_templates)) GTEST_SKIP() << "test discs not built";
  }

  // A block of one cell with those VOBU times; with firstSector the cell looks exported: its VOBUs
  // got output sectors firstSector, firstSector + 10, ... and its times were recorded. Without, its
  // output lists are empty.
  CAngleBlock* AddCell(const VobuTimes& times, std::int64_t firstSector = -1) {
    std::vector<celltest::VobuSpec> specs;
    for (const auto& [start, end] : times) specs.push_back({start, end});
    CVobData* data = celltest::MemoryData(celltest::MakeImage(m_templates, specs));
    auto cell = celltest::WholeCell(data, static_cast<std::uint32_t>(times.size()));
    cell->GetOutputVobuSectors().SetSize(0);
    cell->GetOutputStartTimes().SetSize(0);
    cell->GetOutputEndTimes().SetSize(0);
    if (firstSector >= 0) {
      const auto n = static_cast<std::int32_t>(times.size());
      cell->GetOutputVobuSectors().SetSize(n, true);
      cell->GetOutputStartTimes().SetSize(n, true);
      cell->GetOutputEndTimes().SetSize(n, true);
      for (std::uint32_t v = 0; v < times.size(); ++v) {
        cell->GetOutputVobuSectors()[v] = static_cast<std::uint32_t>(firstSector + 10 * v);
        cell->GetOutputStartTimes()[v] = times[v].first;
        cell->GetOutputEndTimes()[v] = times[v].second;
      }
    }
    return m_owner.blocks.AddBlock(cell.release(), nullptr);
  }

  // A PGC of title `title` (0: none) playing the blocks; a title with that number gets one chapter at
  // this PGC unless it exists already.
  CPgc& AddPgc(std::uint8_t title, const std::vector<CAngleBlock*>& blocks) {
    CPgc& pgc = pgctest::AddPgc(*m_owner.pgcs);
    pgc.Fields().category = title;
    for (CAngleBlock* block : blocks) pgctest::AddBlock(pgc, block, 1);
    pgc.GetProgramMap().Add(0);
    const auto index = static_cast<std::uint16_t>(m_owner.pgcs->GetCount() - 1);
    while (title > 0 && m_owner.titles->GetCount() < title) m_owner.titles->AddTitle(CChapter{index, 0});
    return pgc;
  }

  // The PGC's map as written: time unit, entries.
  std::pair<std::uint8_t, std::vector<std::uint32_t>> Map(const CPgc& pgc) {
    Bytes out(pgc.GetTimeMapSize(), 0);
    CMessageSink sink;
    EXPECT_TRUE(pgc.BuildTimeMap(sink, out.data(), out.size(), nullptr));
    CTimeMapHeader header;
    std::memcpy(header.m_bytes, out.data(), CTimeMapHeader::kSize);
    std::vector<std::uint32_t> entries;
    for (std::uint16_t k = 0; k < header.GetEntryCount(); ++k)
      entries.push_back(GetBigEndian32(out.data() + CTimeMapHeader::kSize + 4 * k));
    return {header.GetTimeUnit(), entries};
  }

  celltest::PackTemplates m_templates;
  pgctest::TitleSetOwner m_owner;
};

constexpr std::uint32_t kBreak = kTimeMapDiscontinuity;

}  // namespace

TEST_F(TimeMapTest, UnitAndEntryCountFollowThePgcLength) {
  struct Case {
    const char* name;
    std::uint32_t seconds;  // ticks = seconds x 90000 + extra
    std::uint32_t extra;
    std::function<void(TimeMapTest&, CPgc&)> change;
    std::uint32_t unit;
    std::uint32_t entries;
  } cases[] = {
      {"59 minutes take a unit of 2 s", 3540, 0, nullptr, 2, 1770},
      {"34 minutes fit units of 1 s", 2040, 0, nullptr, 1, 2040},
      {"2048 s are the most a unit of 1 s takes", 2048, 0, nullptr, 1, 2048},
      {"2049 s need a unit of 2 s", 2049, 0, nullptr, 2, 1024},
      {"one second gets one entry", 1, 0, nullptr, 1, 1},
      {"0.9 s get none", 0, 81000, nullptr, 0, 0},
      {"an infinite still", 60, 0, [](TimeMapTest&, CPgc& pgc) { pgc.Fields().stillTime = kInfiniteStill; }, 0, 0},
      {"an infinite still of a block", 60, 0,
       [](TimeMapTest&, CPgc& pgc) { pgc.GetBlock(0)->SetStillTime(kInfiniteStill); }, 0, 0},
      {"a shuffle PGC", 60, 0, [](TimeMapTest&, CPgc& pgc) { pgc.Fields().playbackMode = 0x81; }, 0, 0},
      {"a random PGC", 60, 0, [](TimeMapTest&, CPgc& pgc) { pgc.Fields().playbackMode = 0x01; }, 0, 0},
      {"no title number", 60, 0, [](TimeMapTest&, CPgc& pgc) { pgc.Fields().category = 0; }, 0, 0},
      {"a title without its title set entry", 60, 0, [](TimeMapTest&, CPgc& pgc) { pgc.Fields().category = 2; }, 0, 0},
      {"a title played by two PGCs", 60, 0,
       [](TimeMapTest& t, CPgc&) { t.AddPgc(1, {t.AddCell(EvenVobus(0, 2, kSecond))}); }, 0, 0},
      {"a chapter in another PGC", 60, 0,
       [](TimeMapTest& t, CPgc&) {
         t.AddPgc(0, {t.AddCell(EvenVobus(0, 2, kSecond))});
         t.m_owner.titles->GetTitle(0)->AddChapter(CChapter{1, 0});
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_owner.pgcs->DeleteAll(false, false);
    while (m_owner.titles->GetCount() > 0) m_owner.titles->DeleteTitle(0);
    const std::uint32_t ticks = c.seconds * kSecond + c.extra;
    CPgc& pgc = AddPgc(1, {AddCell({{0, ticks / 2}, {ticks / 2, ticks}})});
    if (c.change) c.change(*this, pgc);
    const CTimeMapPlan plan = pgc.GetTimeMapPlan();
    EXPECT_EQ(plan.unit, c.unit);
    EXPECT_EQ(plan.entries, c.entries);
    EXPECT_EQ(pgc.GetTimeMapSize(), 4 + 4 * c.entries);
  }
}

TEST_F(TimeMapTest, EntriesPointAtTheVobusPlayingAtEachUnit) {
  struct Case {
    const char* name;
    std::vector<std::pair<VobuTimes, std::int64_t>> cells;  // VOBU times, first output sector (-1 none)
    std::vector<std::uint32_t> entries;
  } cases[] = {
      {"one cell: the last entry is the only break", {{EvenVobus(0, 5, kSecond / 2), 100}},
       // 2.5 s: entries at 1 s and 2 s, VOBUs 2 and 4.
       {120, 140 | kBreak}},
      {"a target on the cell's end gets no entry", {{EvenVobus(0, 4, kSecond), 100}}, {110, 120, 130 | kBreak}},
      {"continuous cells: the entry before each cell's end carries the break (times from the table)",
       {{EvenVobus(0, 3, kSecond), 100}, {EvenVobus(3 * kSecond, 3, kSecond), 200}},
       {110, 120 | kBreak, 200, 210, 220 | kBreak}},
      {"a jump in the times between cells",
       {{EvenVobus(0, 2, kSecond), 100}, {EvenVobus(50 * kSecond, 3, kSecond), 200}},
       {110 | kBreak, 200, 210, 220 | kBreak}},
      {"a gap between two VOBUs takes the VOBU after it",
       {{{{0, kSecond / 2}, {kSecond / 2, kSecond / 2 + 10}, {3 * kSecond / 2, 3 * kSecond}}, 100}},
       {120 | kBreak, 120 | kBreak}},
      {"the times of a cell without output VOBUs go to the VOBU played next",
       {{EvenVobus(0, 2, kSecond), 100}, {EvenVobus(0, 2, kSecond), -1}, {EvenVobus(0, 3, kSecond), 300}},
       {110 | kBreak, 300, 300, 300, 310, 320 | kBreak}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_owner.pgcs->DeleteAll(false, false);
    while (m_owner.titles->GetCount() > 0) m_owner.titles->DeleteTitle(0);
    std::vector<CAngleBlock*> blocks;
    for (const auto& [times, first] : c.cells) blocks.push_back(AddCell(times, first));
    const CPgc& pgc = AddPgc(1, blocks);
    const auto [unit, entries] = Map(pgc);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(entries, c.entries);
  }
}

TEST_F(TimeMapTest, DamagedCellTimesGiveNoHugeOrDividedByZeroEntries) {
  // A cell whose last VOBU ends before its first starts has no length; a cell without output VOBUs
  // (never exported) and without a table of times has no VOBU to share its length among.
  CAngleBlock* backwards = AddCell({{5 * kSecond, 6 * kSecond}, {6 * kSecond, 4 * kSecond}}, 100);
  CAngleBlock* unexported = AddCell(EvenVobus(0, 2, kSecond));
  CAngleBlock* good = AddCell(EvenVobus(0, 3, kSecond), 300);
  const CPgc& pgc = AddPgc(1, {backwards, unexported, good});
  EXPECT_EQ(pgc.GetTimeMapPlan().entries, 5u);  // 0 + 2 + 3 seconds
  const auto [unit, entries] = Map(pgc);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(entries, (std::vector<std::uint32_t>{300, 300, 310, 320 | kBreak}));
}

TEST_F(TimeMapTest, TableHoldsEveryPgcsMapAndACancelStopsIt) {
  // Two titles of one PGC each and a PGC of no title: three maps, two with entries.
  AddPgc(1, {AddCell(EvenVobus(0, 5, kSecond / 2), 0)});
  AddPgc(0, {AddCell(EvenVobus(0, 4, kSecond), 100)});
  AddPgc(2, {AddCell(EvenVobus(0, 3, kSecond), 200)});
  const CPgcList& list = *m_owner.pgcs;
  const std::uint32_t size = list.GetTimeMapSize();
  ASSERT_EQ(size, 8u + (4 + 4 + 2 * 4) + (4 + 4) + (4 + 4 + 3 * 4));
  Bytes out(size, 0);
  CMessageSink sink;
  CProgressSink progress;
  progress.SetText("Writing VTS 1");
  progress.Start(1000);
  progress.SetPosition(400);
  ASSERT_TRUE(list.CreateTimeMap(sink, out.data(), out.size(), &progress));
  const Bytes expected = {0, 3, 0, 0, 0, 0, 0, std::uint8_t(size - 1),  //
                          0, 0, 0, 20, 0, 0, 0, 32, 0, 0, 0, 36,        //
                          1, 0, 0, 2, 0, 0, 0, 20, 0x80, 0, 0, 40,      // title 1: 1 s and 2 s
                          0, 0, 0, 0,                                   // no title: empty
                          1, 0, 0, 2, 0, 0, 0, 210, 0x80, 0, 0, 220, 0, 0, 0, 0};  // 3 s: 2 entries
  EXPECT_EQ(out, expected);
  EXPECT_EQ(progress.GetText(), "Writing VTS 1");
  EXPECT_EQ(progress.GetTotal(), 1000u);
  EXPECT_EQ(progress.GetPosition(), 400u);
  EXPECT_FALSE(list.CreateTimeMap(sink, out.data(), out.size() - 1, nullptr)) << "room for the whole table";

  struct CancelAfter : CProgressSink {
    int left;
    explicit CancelAfter(int n) : left(n) {}
    bool IsCancelled() override { return --left < 0; }
  } cancel(2);
  CMessageSink canceled;
  EXPECT_FALSE(list.CreateTimeMap(canceled, out.data(), out.size(), &cancel));
  EXPECT_TRUE(canceled.m_canceled);
  EXPECT_EQ(cancel.GetText(), "Creating time map ... ");
}

// ---- Exported test discs -------------------------------------------------------------------------

TEST(TimeMapDiscs, MapsOfExportedTitlesReadInLibdvdreadAndPointAtNavPacks) {
  CVobData::CreateStockMaterial();
  int maps = 0;
  for (const auto& d : vobtest::AllDomains()) {
    if (d.menu || d.vts == 0) continue;
    SCOPED_TRACE(d.Name());
    CMessageSink sink;
    CVobData* data = vobtest::OpenDomain(sink, d, d.videoTs);
    ASSERT_NE(data, nullptr);
    pgctest::TitleSetOwner owner;
    Bytes ifo;
    ASSERT_TRUE(pgctest::ReadTitleSet(d, *data, owner, ifo));

    // The titles exported into a copy of the title set, then its time map written into the IFO.
    testsupport::TempDir dir;
    testsupport::CopyDisc(d.disc, dir.Path());
    ASSERT_TRUE(owner.blocks.AssignVobIds(sink));
    CDiskVobFile writer;
    ASSERT_TRUE(writer.Open(sink, dir.Path().string() + "/", static_cast<std::uint8_t>(d.vts), false));
    CCellAddressList cells;
    CVobuAddressList vobus;
    ASSERT_TRUE(owner.blocks.WriteVobs(sink, writer, cells, vobus, nullptr));
    writer.Close();
    Bytes vob;
    for (int part = 1; std::filesystem::exists(dir / CDiskVobFile::PartName(std::uint8_t(d.vts), part)); ++part) {
      const Bytes b = testsupport::ReadFileBytes(dir / CDiskVobFile::PartName(std::uint8_t(d.vts), part));
      vob.insert(vob.end(), b.begin(), b.end());
    }
    Bytes table(owner.pgcs->GetTimeMapSize(), 0);
    ASSERT_TRUE(owner.pgcs->CreateTimeMap(sink, table.data(), table.size(), nullptr));
    pgctest::ReplaceTable(ifo, pgctest::kIfoTimeMapTable, table);
    pgctest::WriteIfoAndBackup(dir.Path(), d.ifoName, ifo);

    const testsupport::DvdReadDisc dvd(dir.Path());
    ASSERT_TRUE(dvd);
    const testsupport::IfoHandle handle = dvd.Open(d.vts);
    ASSERT_TRUE(handle);
    ASSERT_NE(handle->vts_tmapt, nullptr);
    ASSERT_EQ(handle->vts_tmapt->nr_of_tmaps, owner.pgcs->GetCount());
    for (std::uint32_t i = 0; i < owner.pgcs->GetCount(); ++i) {
      SCOPED_TRACE(testing::Message() << "PGC " << i + 1);
      const CPgc& pgc = *owner.pgcs->GetPgc(i);
      const CTimeMapPlan plan = pgc.GetTimeMapPlan();
      const vts_tmap_t& map = handle->vts_tmapt->tmap[i];
      // Every title of the discs is one PGC longer than a second, so each gets entries: one per whole
      // unit that starts before the PGC's material ends.
      ASSERT_GT(plan.entries, 0u);
      std::uint64_t length = 0;
      for (std::uint32_t b = 0; b < pgc.GetBlockCount(); ++b) {
        const CVobCell* cell = pgc.GetBlock(b)->GetCell(0);
        length += cell->GetLastPci().GetVobuEndPtm() - cell->GetFirstPci().GetVobuStartPtm();
      }
      std::uint32_t expected = 0;
      while (expected < plan.entries && (expected + 1) * plan.interval < length) ++expected;
      EXPECT_EQ(map.tmu, plan.unit);
      ASSERT_EQ(map.nr_of_entries, expected);
      for (std::uint32_t k = 0; k < map.nr_of_entries; ++k) {
        SCOPED_TRACE(testing::Message() << "entry " << k);
        const std::uint32_t sector = map.map_ent[k] & ~kTimeMapDiscontinuity;
        ASSERT_LT(std::size_t(sector) * kSector, vob.size());
        EXPECT_TRUE(navpack::IsNavPack(vob.data() + std::size_t(sector) * kSector));
        if (k > 0) {
          EXPECT_GT(sector, map.map_ent[k - 1] & ~kTimeMapDiscontinuity);
        }
      }
      EXPECT_TRUE(map.map_ent[map.nr_of_entries - 1] & kTimeMapDiscontinuity);
      ++maps;
    }
  }
  if (maps == 0) GTEST_SKIP() << "no test discs";
}
