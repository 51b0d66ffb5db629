// Stream scanning of VOB data sets: exact counts against an independent pack count, the preliminary
// scan, the scheduler's order, the extrapolation and the counter table record.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "Shared/DataStream.h"
#include "tests/DVD/VobDataTestSupport.h"

using namespace vobtest;

namespace {

bool FullyScanned(CVobData* data) {
  return data->IsScanned() && data->GetScanState() == kScanIdle &&
         data->GetExactScanPosition() == static_cast<std::int32_t>(data->GetVobuCount());
}

// Material of VOBUs made of a NAV pack and padding packs; every NAV pack names VOB 1 and the cell.
std::vector<std::uint8_t> PaddedMaterial(const std::vector<std::pair<std::uint8_t, int>>& cells, int packsPerVobu) {
  std::vector<std::uint8_t> bytes;
  for (const auto& [cellId, vobus] : cells) {
    for (int v = 0; v < vobus; ++v) {
      const std::size_t at = bytes.size();
      bytes.resize(at + 2048 * std::size_t(packsPerVobu));
      NavFields f;
      f.lbn = static_cast<std::uint32_t>(at / 2048);
      f.cellId = cellId;
      WriteNavPack(bytes.data() + at, f);
      for (int p = 1; p < packsPerVobu; ++p) WritePaddingPack(bytes.data() + at + 2048 * std::size_t(p));
    }
  }
  return bytes;
}

}  // namespace

TEST(VobDataScan, ExactCountsEqualAnIndependentPackCountOnEveryTestDisc) {
  for (const Domain& d : AllDomains()) {
    SCOPED_TRACE(d.Name());
    CMessageSink sink;
    CVobData* data = OpenDomain(sink, d, d.videoTs);
    ASSERT_NE(data, nullptr);
    data->StartExactScan();
    ASSERT_TRUE(WaitFor([&] { return FullyScanned(data); }))
        << data->IsScanned() << " " << data->GetScanState() << " " << data->GetExactScanPosition() << " "
        << data->GetVobuCount() << " " << data->GetBlocksPreScanned();

    std::uint32_t audio[8], subpictures[32];
    EXPECT_TRUE(data->GetStreamSectors(data->GetVobuSectors(), audio, subpictures));
    const PackCounts expected = CountPacks(d.VobBytes());
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(audio[i], expected.audio[i]) << "audio " << i;
      EXPECT_EQ(data->GetAudioCoding(i) != 255, expected.audio[i] > 0) << "audio " << i;
    }
    for (int i = 0; i < 32; ++i) EXPECT_EQ(subpictures[i], expected.subpictures[i]) << "sub-picture " << i;
    // The VOBU sizes cover the set from the first NAV pack to the end.
    std::uint64_t sectors = 0;
    for (std::uint32_t i = 0; i < data->GetVobuCount(); ++i) sectors += data->GetCounterEntry(i).m_words[0];
    EXPECT_EQ(sectors, data->GetSectorCount() - data->GetVobuSectors()[0]);
    EXPECT_EQ(data->GetLastCountedVobu(), static_cast<std::int32_t>(data->GetVobuCount()) - 1);
  }
  // AC-3 and MPEG audio are told apart.
  for (const Domain& d : AllDomains()) {
    if (d.disc != "pal_menus" || d.vts != 1 || d.menu) continue;
    CMessageSink sink;
    CVobData* data = OpenDomain(sink, d, d.videoTs);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetAudioCoding(0), 0);  // AC-3
    EXPECT_EQ(data->GetAudioCoding(1), 2);  // MPEG-1
    EXPECT_EQ(data->GetAudioCoding(2), 255);
  }
}

TEST(VobDataScan, PreliminaryScanCountsTheFirstTenVobusOfEveryCell) {
  testsupport::TempDir tmp;
  const auto path = tmp / "cells.vob";
  testsupport::WriteFileBytes(path, PaddedMaterial({{1, 25}, {2, 4}}, 2));
  CMessageSink sink;
  CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetVobuCount(), 29u);
  ASSERT_TRUE(WaitFor([&] { return data->IsScanned() && data->GetScanState() == kScanIdle; }));
  EXPECT_EQ(data->GetBlocksPreScanned(), 2);
  EXPECT_EQ(data->GetExactScanPosition(), 0);
  for (std::uint32_t i = 0; i < 29; ++i) {
    const bool counted = i < 10 || i >= 25;
    CStreamCounterEntry entry = data->GetCounterEntry(i);
    EXPECT_EQ(entry.m_words[0], counted ? 2 : 0) << i;
    // NAV and padding packs belong to no stream.
    for (int w = 1; w < CStreamCounterEntry::kWordCount; ++w) EXPECT_EQ(entry.m_words[w], 0) << i;
  }
  std::uint32_t audio[8], subpictures[32];
  const CVobCell* first = data->GetSourceList().GetBlock(0)->GetCell(0);
  const CVobCell* second = data->GetSourceList().GetBlock(1)->GetCell(0);
  EXPECT_FALSE(data->GetStreamSectors(first->GetVobuSectors(), audio, subpictures));
  EXPECT_TRUE(data->GetStreamSectors(second->GetVobuSectors(), audio, subpictures));
  // The exact scan completes the rest, and the set stays idle afterwards.
  data->StartExactScan();
  ASSERT_TRUE(WaitFor([&] { return FullyScanned(data); }));
  EXPECT_TRUE(data->GetStreamSectors(first->GetVobuSectors(), audio, subpictures));
  EXPECT_EQ(data->GetCounterEntry(24).m_words[0], 2);
  data->StopScan();
  EXPECT_EQ(data->GetScanState(), kScanIdle);
}

TEST(VobDataScan, PreliminaryScansRunOneDataSetAtATimeInRegistrationOrder) {
  testsupport::TempDir tmp;
  std::vector<CVobData*> sets;
  for (int i = 0; i < 4; ++i) {
    const auto path = tmp / ("set" + std::to_string(i) + ".vob");
    testsupport::WriteFileBytes(path, PaddedMaterial({{1, 12}, {2, 12}, {3, 12}, {4, 12}, {5, 12}, {6, 12}}, 8));
    CMessageSink sink;
    CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
    ASSERT_NE(data, nullptr);
    sets.push_back(data);
  }
  // A later set begins only once every earlier one has finished.
  bool allDone = false;
  for (int round = 0; round < 60000 && !allDone; ++round) {
    for (std::size_t later = 1; later < sets.size(); ++later) {
      const bool started = sets[later]->GetBlocksPreScanned() > 0;
      for (std::size_t earlier = 0; earlier < later; ++earlier) {
        if (started) {
          ASSERT_TRUE(sets[earlier]->IsScanned()) << earlier << " before " << later;
        }
      }
    }
    allDone = true;
    for (CVobData* data : sets) allDone = allDone && data->IsScanned();
    if (!allDone) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(allDone);
  for (CVobData* data : sets) EXPECT_EQ(data->GetBlocksPreScanned(), 6);
}

TEST(VobDataScan, DataSetWithoutBlocksIsScannedAtOnce) {
  testsupport::TempDir tmp;
  fs::create_directories(tmp / "VIDEO_TS");
  // An empty title VOB: empty tables fit it (tables that leave material out do not).
  testsupport::WriteFileBytes(tmp / "VIDEO_TS" / "VTS_03_1.VOB", {});
  CMessageSink sink;
  CVobData* data = CVobData::OpenTitleSet(sink, nullptr, (tmp / "VIDEO_TS").string() + "/", 3, false, CStreamSet(),
                                          CCellAddressList(), CVobuAddressList(), false, nullptr, false);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetSourceList().GetBlockCount(), 0u);
  EXPECT_TRUE(WaitFor([&] { return data->IsScanned(); }));
}

TEST(VobDataScan, ExtrapolationOverUncountedVobusDoesNotOverflow) {
  // Three VOBUs of which the first two were counted: 60000 sectors of audio stream 0 each (what a
  // saved project may hold), the third not yet.
  testsupport::TempDir tmp;
  const auto path = tmp / "three.vob";
  testsupport::WriteFileBytes(path, PaddedMaterial({{1, 3}}, 1));
  std::string head, list;
  {
    CMessageSink sink;
    CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
    ASSERT_NE(data, nullptr);
    CMemoryOutStream full;
    ASSERT_TRUE(data->Save(sink, full));
    CMemoryOutStream listOut;
    ASSERT_TRUE(data->GetSourceList().Save(sink, listOut, data));
    list = listOut.GetBytes();
    // The record up to the state: find where the source list begins.
    const std::size_t at = full.GetBytes().find(list);
    ASSERT_NE(at, std::string::npos);
    head = full.GetBytes().substr(0, at);
  }
  CVobData::ReleaseUnused();
  CMemoryOutStream state;
  {
    std::uint8_t version = 2, a = 1, s = 1, coding = 0;
    state.TransferValue(version);
    state.TransferValue(a);
    state.TransferValue(s);
    state.TransferValue(coding);
    std::uint32_t n = 3;
    state.TransferValue(n);
    const std::uint16_t words[3][3] = {{1, 60000, 5}, {1, 60000, 7}, {0, 0, 0}};
    for (const auto& entry : words)
      for (std::uint16_t w : entry) state.TransferValue(w);
    std::int32_t last = 1;
    state.TransferValue(last);
    std::uint8_t scanned = 1;
    std::int32_t blocks = 1, exact = 3;  // nothing left for the scan thread to do
    state.TransferValue(scanned);
    state.TransferValue(blocks);
    state.TransferValue(exact);
  }
  const std::string record = head + list + state.GetBytes();
  CMessageSink sink;
  CMemoryInStream in(record.data(), record.size());
  CVobData* data = CVobData::ReadArchive(sink, in, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(in.BytesLeft(), 0u);

  std::uint32_t audio[8], subpictures[32];
  CDynArray<std::uint32_t> vobus;
  vobus.SetGrowStep(40000);
  vobus.Add(0);
  vobus.Add(1);
  EXPECT_TRUE(data->GetStreamSectors(vobus, audio, subpictures));
  EXPECT_EQ(audio[0], 120000u);
  EXPECT_EQ(subpictures[0], 12u);
  EXPECT_EQ(audio[1], 0u);
  vobus.Add(2);
  EXPECT_FALSE(data->GetStreamSectors(vobus, audio, subpictures));
  EXPECT_EQ(audio[0], 180000u);
  EXPECT_EQ(subpictures[0], 18u);
  // 40000 uncounted VOBUs: the product 120000 x 40000 passes 32 bits, the result does not.
  for (int i = 1; i < 40000; ++i) vobus.Add(2);
  EXPECT_FALSE(data->GetStreamSectors(vobus, audio, subpictures));
  EXPECT_EQ(audio[0], 120000u + 120000u / 2 * 40000u);
  EXPECT_EQ(subpictures[0], 12u + 6u * 40000u);
}

TEST(VobDataScan, CounterTableRecord) {
  CStreamCounterTable table;
  table.SetEntryCount(3);
  table.m_audioSeen = 2;
  table.m_subpictureSeen = 1;
  table.m_audioCodings[0] = 0;
  table.m_audioCodings[1] = 6;
  for (std::uint32_t i = 0; i < 3; ++i) {
    table.m_entries[i].m_words[0] = static_cast<std::uint16_t>(100 + i);
    table.m_entries[i].m_words[1] = static_cast<std::uint16_t>(i);
    table.m_entries[i].m_words[2] = static_cast<std::uint16_t>(2 * i);
    table.m_entries[i].m_words[9] = static_cast<std::uint16_t>(3 * i);
    table.m_entries[i].m_words[3] = 77;  // beyond the streams seen: not stored
  }
  table.m_lastCounted = 2;
  CMessageSink sink;
  CMemoryOutStream out;
  ASSERT_TRUE(table.Save(sink, out));
  const std::string& bytes = out.GetBytes();
  // version, seen counts, 2 codings, 32-bit count, 8 bytes per entry, last counted VOBU.
  EXPECT_EQ(bytes.size(), 3u + 2u + 4u + 3u * 8u + 4u);
  EXPECT_EQ(bytes[0], CStreamCounterTable::kVersion);

  CStreamCounterTable loaded;
  CMemoryInStream in(bytes.data(), bytes.size());
  ASSERT_TRUE(loaded.Load(sink, in, nullptr, 3));
  ASSERT_EQ(loaded.m_entries.GetCount(), 3u);
  EXPECT_EQ(loaded.m_audioCodings[1], 6);
  EXPECT_EQ(loaded.m_audioCodings[2], 255);
  EXPECT_EQ(loaded.m_entries[2].m_words[0], 102);
  EXPECT_EQ(loaded.m_entries[2].m_words[2], 4);
  EXPECT_EQ(loaded.m_entries[2].m_words[9], 6);
  EXPECT_EQ(loaded.m_entries[2].m_words[3], 0);
  EXPECT_EQ(loaded.m_lastCounted.load(), 2);

  // Damaged records: another version, too many streams, more entries than bytes.
  for (std::size_t at : {std::size_t(0), std::size_t(1), std::size_t(5)}) {
    std::string bad = bytes;
    bad[at] = at == 5 ? '\x7F' : '\x09';
    CMessageSink badSink;
    CMemoryInStream badIn(bad.data(), bad.size());
    EXPECT_FALSE(loaded.Load(badSink, badIn, nullptr, 3)) << at;
    EXPECT_TRUE(badSink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent)) << at;
  }
}

// A record's entries take 2 bytes each without streams but 82 bytes in memory: a table longer than
// the data set's VOBUs is read past, not allocated (a 50 MB record used to ask for 2 GB).
TEST(VobDataScan, CounterTableLongerThanTheVobusIsNotAllocated) {
  const std::uint32_t stored = 200000;
  CMemoryOutStream out;
  std::uint8_t version = CStreamCounterTable::kVersion, none = 0;
  out.TransferValue(version);
  out.TransferValue(none);  // audio streams seen
  out.TransferValue(none);  // sub-picture streams seen
  std::uint32_t n = stored;
  out.TransferValue(n);
  const std::string entries(2 * std::size_t(stored), '\x01');
  out.Transfer(const_cast<char*>(entries.data()), static_cast<std::uint32_t>(entries.size()));
  std::int32_t last = 7;
  out.TransferValue(last);
  const std::string& bytes = out.GetBytes();
  struct Case {
    const char* name;
    std::uint32_t maxEntries;
    std::uint32_t kept;
  } cases[] = {
      {"as many VOBUs as entries", stored, stored},
      {"fewer VOBUs than entries", 10, 0},
      {"no VOBUs", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStreamCounterTable table;
    CMessageSink sink;
    CMemoryInStream in(bytes.data(), bytes.size());
    ASSERT_TRUE(table.Load(sink, in, nullptr, c.maxEntries));
    EXPECT_FALSE(sink.m_error);
    EXPECT_EQ(table.m_entries.GetCount(), c.kept);
    EXPECT_EQ(table.m_lastCounted.load(), 7);  // the record was read to its end
    EXPECT_EQ(in.BytesLeft(), 0u);
  }
}

TEST(VobDataScan, StoppedExactScanKeepsItsPlaceAndResumes) {
  testsupport::TempDir tmp;
  const auto path = tmp / "long.vob";
  testsupport::WriteFileBytes(path, PaddedMaterial({{1, 300}}, 6));
  CMessageSink sink;
  CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
  ASSERT_NE(data, nullptr);
  data->StartExactScan();
  data->StopScan();  // answered once the thread has taken the stop
  ASSERT_TRUE(WaitFor([&] { return data->IsScanned() && data->GetScanState() == kScanIdle; }));
  const std::int32_t stoppedAt = data->GetExactScanPosition();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(data->GetExactScanPosition(), stoppedAt);
  EXPECT_EQ(data->GetScanState(), kScanIdle);
  for (std::int32_t i = 0; i < stoppedAt; ++i) EXPECT_EQ(data->GetCounterEntry(i).m_words[0], 6) << i;

  data->StartExactScan();
  ASSERT_TRUE(WaitFor([&] { return FullyScanned(data); }));
  for (std::uint32_t i = 0; i < 300; ++i) EXPECT_EQ(data->GetCounterEntry(i).m_words[0], 6) << i;
}

namespace {

constexpr std::uint64_t k64GiB = std::uint64_t(64) << 30;

CCellAddress* CellPiece(std::uint8_t cellId, std::uint32_t first, std::uint32_t last) {
  auto* c = new CCellAddress;
  c->m_vobId = 1, c->m_cellId = cellId, c->m_firstSector = first, c->m_lastSector = last;
  return c;
}

// A title set 5 in folder/VIDEO_TS of the given VOBUs (a NAV pack and padding each), whose only
// part grows by a sparse tail to 64 GiB, opened with the given tables.
CVobData* OpenWithSparseTail(CMessageSink& sink, const fs::path& folder,
                             const std::vector<std::pair<std::uint8_t, int>>& vobus, int packsPerVobu,
                             CCellAddressList& cells) {
  const fs::path videoTs = folder / "VIDEO_TS";
  fs::create_directories(videoTs);
  const fs::path part = videoTs / "VTS_05_1.VOB";
  std::vector<std::uint8_t> bytes = PaddedMaterial(vobus, packsPerVobu);
  CVobuAddressList sectors;
  std::uint32_t n = 0;
  for (const auto& [cell, count] : vobus) n += static_cast<std::uint32_t>(count);
  for (std::uint32_t i = 0; i < n; ++i) sectors.Add(i * static_cast<std::uint32_t>(packsPerVobu));
  // Every NAV pack names the end of its VOBU (vobu_ea): the next VOBU, or the end of its cell.
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t end = i + 1 < n ? sectors[i + 1] - 1 : 0;
    for (const CCellAddress* c : cells)
      if (sectors[i] >= c->m_firstSector && sectors[i] <= c->m_lastSector && (i + 1 == n || sectors[i + 1] > c->m_lastSector))
        end = c->m_lastSector;
    PutBigEndian32(bytes.data() + std::size_t(sectors[i]) * 2048 + 0x407 + 8, end - sectors[i]);
  }
  testsupport::WriteFileBytes(part, bytes);
  fs::resize_file(part, k64GiB);
  return CVobData::OpenTitleSet(sink, nullptr, videoTs.string() + "/", 5, false, CStreamSet(), cells, sectors, true,
                                nullptr, false);
}

}  // namespace

TEST(VobDataScan, TheLastVobuEndsWithItsCellNotWithTheFiles) {
  // Two cells of 5 VOBUs of 2 sectors behind a valid table, then 64 GiB that no table names.
  testsupport::TempDir tmp;
  CCellAddressList cells;
  cells.Add(CellPiece(1, 0, 9));
  cells.Add(CellPiece(2, 10, 19));
  CMessageSink sink;
  CVobData* data = OpenWithSparseTail(sink, tmp.Path(), {{1, 5}, {2, 5}}, 2, cells);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
  struct Case {
    const char* name;
    std::int32_t vobu;
    std::uint64_t first, end;
  } cases[] = {
      {"first VOBU, up to the next", 0, 0, 2},
      {"last VOBU of the first cell, up to the next cell", 4, 8, 10},
      {"last VOBU of the table, up to the end of its cell", 9, 18, 20},
      {"outside the table", 10, 0, 0},
      {"negative", -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data->GetVobuExtent(c.vobu), std::make_pair(c.first, c.end));
  }
  data->StartExactScan();
  ASSERT_TRUE(WaitFor([&] { return FullyScanned(data); }));
  for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(data->GetCounterEntry(i).m_words[0], 2) << i;
  std::uint32_t audio[8], subpictures[32];
  EXPECT_TRUE(data->GetStreamSectors(data->GetVobuSectors(), audio, subpictures));
}

TEST(VobDataScan, AStopDoesNotWaitForTheReadOfALongVobu) {
  // One cell over the whole 64 GiB: its second VOBU runs over 33 million sectors of zeros, which take
  // many seconds to read. The scan reads it in pieces without the data set's lock, so the queries,
  // a stop and the destructor are answered while it reads.
  testsupport::TempDir tmp;
  CCellAddressList cells;
  cells.Add(CellPiece(1, 0, static_cast<std::uint32_t>(k64GiB / 2048 - 1)));
  CMessageSink sink;
  CVobData* data = OpenWithSparseTail(sink, tmp.Path(), {{1, 2}}, 2, cells);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetVobuCount(), 2u);
  EXPECT_EQ(data->GetVobuExtent(1).second, k64GiB / 2048);
  // The preliminary scan counts the first VOBU, then reads the second.
  ASSERT_TRUE(WaitFor([&] { return data->GetCounterEntry(0).m_words[0] != 0; }));
  std::uint32_t audio[8], subpictures[32];
  EXPECT_FALSE(data->GetStreamSectors(data->GetVobuSectors(), audio, subpictures));
  data->StopScan();
  // Had the stop waited for the read, the VOBU would be counted now.
  EXPECT_EQ(data->GetCounterEntry(1).m_words[0], 0);
  EXPECT_FALSE(data->GetStreamSectors(data->GetVobuSectors(), audio, subpictures));
  // The destructor stops the thread in mid-read as well.
  CVobData::ReleaseUnused();
}

TEST(VobDataScan, APauseHoldsEveryScanUntilItEnds) {
  // Neither the preliminary nor an exact scan counts anything while a pause is held; both go on
  // when it ends.
  testsupport::TempDir tmp;
  const auto path = tmp / "long.vob";
  testsupport::WriteFileBytes(path, PaddedMaterial({{1, 300}}, 6));
  CMessageSink sink;
  CVobData* data = nullptr;
  {
    const CVobDataScheduler::CPause pause;
    data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
    ASSERT_NE(data, nullptr);
    data->StartExactScan();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(data->GetLastCountedVobu(), -1);
    EXPECT_EQ(data->GetExactScanPosition(), 0);
  }
  ASSERT_TRUE(WaitFor([&] { return FullyScanned(data); }));
  for (std::uint32_t i = 0; i < 300; ++i) EXPECT_EQ(data->GetCounterEntry(i).m_words[0], 6) << i;

  CVobData::ReleaseUnused();
}
