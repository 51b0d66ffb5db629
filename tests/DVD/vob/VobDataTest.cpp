// VOB data sets: opening every domain of the test discs, sharing, missing and moved files, references
// and release, the stock material and the project records.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include <dvdread/ifo_types.h>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobDataRegistry.h"
#include "Shared/DataStream.h"
#include "tests/DVD/VobDataTestSupport.h"
#include "tests/support/DvdReadDisc.h"

using namespace vobtest;

namespace {

int RegisteredCount(const std::string& folder, int vts, bool menu) {
  int n = 0;
  for (CVobData* data : g_vobDataSets)
    if (data->GetFolder() == folder && data->GetVtsNumber() == vts && data->IsMenu() == menu) ++n;
  return n;
}

std::optional<Domain> FindDomain(const std::vector<Domain>& all, const std::string& disc, int vts, bool menu) {
  for (const Domain& d : all)
    if (d.disc == disc && d.vts == vts && d.menu == menu) return d;
  return std::nullopt;
}

std::vector<std::uint32_t> AngleCounts(const CAngleBlockList& list) {
  std::vector<std::uint32_t> counts;
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) counts.push_back(list.GetBlock(b)->GetAngleCount());
  return counts;
}

std::string SaveRecord(CVobData* data) {
  CMessageSink sink;
  CMemoryOutStream out;
  EXPECT_TRUE(data->Save(sink, out));
  return out.GetBytes();
}

// The project records of a disc's title and menu data sets opened from a folder: {titles, menus}.
std::pair<std::string, std::string> SaveTitleAndMenuRecords(const Domain& titles, const Domain& menus,
                                                            const fs::path& folder) {
  CMessageSink sink;
  CVobData* t = OpenDomain(sink, titles, folder);
  CVobData* m = OpenDomain(sink, menus, folder);
  EXPECT_NE(t, nullptr);
  EXPECT_NE(m, nullptr);
  if (!t || !m) return {};
  return {SaveRecord(t), SaveRecord(m)};
}

CVobData* LoadRecord(CMessageSink& sink, const std::string& bytes, std::uint64_t* left = nullptr) {
  CMemoryInStream in(bytes.data(), bytes.size());
  CVobData* data = CVobData::ReadArchive(sink, in, nullptr);
  if (left) *left = in.BytesLeft();
  return data;
}

// The head of a reference record up to and including the total size, in the layout of a version.
std::string RecordHead(std::uint8_t version, const std::string& path, std::uint8_t vts, bool menu,
                       const CStreamSet& streams, const CCellAddressList& cells, const CVobuAddressList& vobus,
                       std::uint64_t size) {
  CMessageSink sink;
  CMemoryOutStream out;
  out.TransferValue(version);
  out.WriteString(path);
  out.TransferValue(vts);
  std::uint8_t m = menu ? 1 : 0;
  out.TransferValue(m);
  streams.Save(sink, out);
  auto count = [&](std::uint32_t n) {
    if (version >= 3) {
      out.TransferValue(n);
    } else {
      std::uint16_t narrow = static_cast<std::uint16_t>(n);
      out.TransferValue(narrow);
    }
  };
  count(cells.GetCount());
  for (const CCellAddress* c : cells) {
    std::uint16_t vob = c->m_vobId;
    std::uint8_t cell = c->m_cellId, pad = 0x5A;
    std::uint32_t first = c->m_firstSector, last = c->m_lastSector;
    out.TransferValue(vob);
    out.TransferValue(cell);
    out.TransferValue(pad);
    out.TransferValue(first);
    out.TransferValue(last);
  }
  count(vobus.GetCount());
  for (std::uint32_t v : vobus) out.TransferValue(v);
  out.TransferValue(size);
  return out.GetBytes();
}

void WaitUntilFullyScanned(CVobData* data) {
  data->StartExactScan();
  ASSERT_TRUE(WaitFor([&] {
    return data->IsScanned() && data->GetScanState() == kScanIdle &&
           data->GetExactScanPosition() == static_cast<std::int32_t>(data->GetVobuCount());
  }));
}

}  // namespace

TEST(VobData, EveryDomainOfEveryTestDiscOpensOnceFromItsIfoTablesAndIsShared) {
  auto domains = AllDomains();
  ASSERT_EQ(domains.size(), 12u);
  std::set<std::string> discs;
  for (const Domain& d : domains) {
    SCOPED_TRACE(d.Name());
    discs.insert(d.disc);
    CMessageSink sink;
    CVobData* data = OpenDomain(sink, d, d.videoTs);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(sink.m_error);
    EXPECT_FALSE(sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
    EXPECT_EQ(data->GetVtsNumber(), d.vts);
    EXPECT_EQ(data->IsMenu(), d.menu || d.vts == 0);
    EXPECT_EQ(data->GetFolder(), d.Folder());
    EXPECT_TRUE(data->HasGivenStreamSet());

    DomainTables t;
    ASSERT_TRUE(ReadTables(d, d.videoTs, t));
    EXPECT_EQ(SortedCells(data->GetCellAddresses()), SortedCells(t.cells));
    EXPECT_EQ(Sectors(data->GetVobuSectors()), Sectors(t.vobus));
    EXPECT_EQ(data->GetTotalSize(), d.VobBytes().size());
    EXPECT_TRUE(data->GetStreamSet().Equals(t.streams));

    // Every VOBU of the table belongs to exactly one cell of the source list.
    std::uint32_t vobus = 0;
    const CAngleBlockList& list = data->GetSourceList();
    ASSERT_GT(list.GetBlockCount(), 0u);
    for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b)
      for (std::uint32_t a = 0; a < list.GetBlock(b)->GetAngleCount(); ++a) {
        EXPECT_EQ(list.GetBlock(b)->GetCell(a)->GetVobData(), data);
        vobus += list.GetBlock(b)->GetCell(a)->GetVobuCount();
      }
    EXPECT_EQ(vobus, data->GetVobuCount());
    EXPECT_EQ(data->GetOutsideRefCount(), 0u);

    CMessageSink again;
    EXPECT_EQ(OpenDomain(again, d, d.videoTs), data);
    EXPECT_FALSE(again.m_error);
    EXPECT_EQ(RegisteredCount(d.Folder(), d.vts, d.menu || d.vts == 0), 1);
  }
  EXPECT_EQ(discs.size(), 6u);
}

TEST(VobData, SourceBlocksFollowTheCellTablesLibdvdreadReads) {
  auto domains = AllDomains();
  for (const Domain& d : domains) {
    if (d.menu || d.vts == 0) continue;
    SCOPED_TRACE(d.Name());
    CMessageSink sink;
    CVobData* data = OpenDomain(sink, d, d.videoTs);
    ASSERT_NE(data, nullptr);

    const testsupport::DvdReadDisc dvd(d.videoTs.parent_path());
    ASSERT_TRUE(dvd);
    const testsupport::IfoHandle ifo = dvd.Open(d.vts);
    ASSERT_TRUE(ifo);
    // Blocks as the PGCs play them: a cell outside a block, or the first cell of an angle block
    // followed by its further angles.
    std::vector<std::uint32_t> expected;
    std::set<std::pair<int, int>> seen;
    for (int p = 0; p < ifo->vts_pgcit->nr_of_pgci_srp; ++p) {
      pgc_t* pgc = ifo->vts_pgcit->pgci_srp[p].pgc;
      for (int c = 0; c < pgc->nr_of_cells; ++c) {
        auto key = std::make_pair(int(pgc->cell_position[c].vob_id_nr), int(pgc->cell_position[c].cell_nr));
        if (!seen.insert(key).second) continue;
        const int mode = pgc->cell_playback[c].block_mode;
        if (mode == 0 || mode == BLOCK_MODE_FIRST_CELL)
          expected.push_back(1);
        else if (!expected.empty())
          ++expected.back();
      }
    }
    EXPECT_EQ(AngleCounts(data->GetSourceList()), expected);
  }
  // The multi-angle disc: a 2-angle and a 3-angle block between single cells, angles by VOB id.
  auto multi = FindDomain(domains, "multiangle", 1, false);
  ASSERT_TRUE(multi.has_value());
  CMessageSink sink;
  CVobData* data = OpenDomain(sink, *multi, multi->videoTs);
  ASSERT_NE(data, nullptr);
  const CAngleBlockList& list = data->GetSourceList();
  EXPECT_EQ(AngleCounts(list), (std::vector<std::uint32_t>{1, 2, 1, 3, 1}));
  EXPECT_EQ(list.GetBlock(3)->GetCell(0)->GetVobId(), 5);
  EXPECT_EQ(list.GetBlock(3)->GetCell(1)->GetVobId(), 6);
  EXPECT_EQ(list.GetBlock(3)->GetCell(2)->GetVobId(), 7);
  EXPECT_TRUE(list.GetBlock(1)->IsInterleaved());
  // Each angle cell of the interleaved blocks is in several pieces (one per ILVU).
  EXPECT_EQ(list.GetBlock(1)->GetCell(0)->GetSegments().GetCount(), 2u);
  EXPECT_EQ(list.GetBlock(3)->GetCell(2)->GetSegments().GetCount(), 3u);
}

TEST(VobData, StockMaterialHasItsEightCells) {
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  ASSERT_TRUE(CVobData::CreateStockMaterial());  // once only
  const char* names[] = {kStockEmptyPal, kStockEmptyNtsc, kStockMerge2Pal, kStockMerge2Pal,
                         kStockMerge2Pal, kStockMerge2Ntsc, kStockMerge2Ntsc, kStockMerge2Ntsc};
  for (int i = 0; i < kStockCellCount; ++i) {
    SCOPED_TRACE(i);
    CVobCell* cell = CVobData::GetStockCell(i);
    ASSERT_NE(cell, nullptr);
    CVobData* data = cell->GetVobData();
    EXPECT_EQ(data->GetFolder(), names[i]);
    EXPECT_EQ(data->GetVtsNumber(), kVobDataMemory);
    EXPECT_EQ(cell->IsStock(), i < 2);
    EXPECT_EQ(cell->GetCellId(), 1);
    EXPECT_GT(data->GetOutsideRefCount(), 0u);  // stock is never released
    EXPECT_TRUE(data->IsStockMaterial());
    const bool pal = i == 0 || (i >= 2 && i <= 4);
    // The video standard: taken from the material for the blank cells, handed in for the merge menus.
    EXPECT_EQ(data->GetStreamSet().m_video.GetStandard(), pal ? 1 : 0);
    EXPECT_EQ(cell->GetFirstPci().GetCellElapsedTime().IsPal(), pal);
    if (i >= 2) {
      const int k = (i - 2) % 3;
      EXPECT_EQ(cell->GetVobId(), k + 1);
      EXPECT_EQ(data->GetStreamSet().m_video.m_bytes[0], pal ? 0x53 : 0x43);
      EXPECT_EQ(data->GetStreamSet().GetSubpictureCount(), 1u);
      EXPECT_EQ(data->GetStreamSet().GetAudioCount(), 0u);
      EXPECT_TRUE(data->HasGivenStreamSet());
      ASSERT_EQ(cell->GetButtonSets().GetCount(), 1u);
      EXPECT_EQ(cell->GetButtonSets()[0]->GetButtonCount(), static_cast<std::uint32_t>(k + 2));
    } else {
      EXPECT_FALSE(data->HasGivenStreamSet());
      EXPECT_EQ(cell->GetVobuCount(), 1u);
    }
  }
  EXPECT_EQ(CVobData::GetStockCell(8), nullptr);
  EXPECT_EQ(CVobData::GetStockCell(-1), nullptr);
}

// A release that no reference answers is a fault of the caller, caught in debug builds; a release
// build keeps the count at 0.
TEST(VobData, UnbalancedReleaseAssertsInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto d = FindDomain(AllDomains(), "pal_simple", 1, false);
  ASSERT_TRUE(d.has_value());
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_simple", tmp.Path() / "VIDEO_TS");
  CMessageSink sink;
  CVobData* data = OpenDomain(sink, *d, folder);
  ASSERT_NE(data, nullptr);
  const std::uint32_t own = data->GetRefCount();
  for (std::uint32_t i = 0; i < own; ++i) data->Release();
  ASSERT_EQ(data->GetRefCount(), 0u);
  EXPECT_DEBUG_DEATH(data->Release(), "without a reference");
  EXPECT_EQ(data->GetRefCount(), 0u);
  for (std::uint32_t i = 0; i < own; ++i) data->AddRef();
}

TEST(VobData, ReferenceCountPassesSixteenBitsAndReleaseKeepsUsedSets) {
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_simple", tmp.Path() / "VIDEO_TS");
  auto d = FindDomain(AllDomains(), "pal_simple", 1, false);
  ASSERT_TRUE(d.has_value());
  CMessageSink sink;
  CVobData* data = OpenDomain(sink, *d, folder);
  ASSERT_NE(data, nullptr);
  // The registry lists it last, as the newest set.
  ASSERT_FALSE(RegisteredVobData().empty());
  EXPECT_EQ(RegisteredVobData().back(), data);
  const std::uint32_t own = data->GetRefCount();
  EXPECT_EQ(own, data->GetSourceList().GetBlockCount());
  // Every undo revision takes references: far more than 65535 of them must not wrap.
  for (int i = 0; i < 70000; ++i) data->AddRef();
  EXPECT_EQ(data->GetOutsideRefCount(), 70000u);
  CVobData::ReleaseUnused();
  EXPECT_GE(g_vobDataSets.Find(data), 0);
  for (int i = 0; i < 70000; ++i) data->Release();
  EXPECT_EQ(data->GetRefCount(), own);
  EXPECT_GE(CVobData::CountUnused(), 1);

  // A disc list's copies keep the data set alive; deleting them lets it go.
  {
    CAngleBlockList copy(nullptr);
    data->CopyBlocksTo(copy);
    EXPECT_EQ(copy.GetBlockCount(), data->GetSourceList().GetBlockCount());
    EXPECT_GT(data->GetOutsideRefCount(), 0u);
    CVobData::ReleaseUnused();
    EXPECT_GE(g_vobDataSets.Find(data), 0);
  }
  EXPECT_EQ(data->GetOutsideRefCount(), 0u);
  CVobData::ReleaseUnused();
  EXPECT_LT(g_vobDataSets.Find(data), 0);
  const std::vector<CVobData*> left = RegisteredVobData();
  EXPECT_EQ(std::find(left.begin(), left.end(), data), left.end());
  EXPECT_EQ(RegisteredCount(folder.string() + "/", 1, false), 0);
  // An export image goes when nothing but its own cells refers to it.
  auto still = testsupport::ReadFileBytes(testsupport::SourceDir() / "resources/stock/Empty_Pal.vob");
  CVobData* image = CVobData::CreateFromMemory(sink, still.size(), still.data());
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(image->IsStockMaterial());
  {
    CAngleBlockList copy(nullptr);
    image->CopyBlocksTo(copy);
    CVobData::ReleaseUnused();
    EXPECT_GE(g_memoryVobData.Find(image), 0);
  }
  CVobData::ReleaseUnused();
  EXPECT_LT(g_memoryVobData.Find(image), 0);
  // The stock material stays.
  ASSERT_TRUE(CVobData::CreateStockMaterial());
  CVobData::ReleaseUnused();
  EXPECT_NE(CVobData::GetStockCell(0), nullptr);
  EXPECT_GE(g_vobDataSets.Find(CVobData::GetStockCell(0)->GetVobData()), 0);
}

TEST(VobData, TitlePartsFoundWithoutRegardToCaseAndMissingPartsReported) {
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_menus", tmp.Path() / "VIDEO_TS");
  auto d = FindDomain(AllDomains(), "pal_menus", 1, false);
  ASSERT_TRUE(d.has_value());
  // Split the title VOB into two parts at a sector boundary, the second named in lower case.
  auto bytes = testsupport::ReadFileBytes(folder / "VTS_01_1.VOB");
  const std::size_t half = bytes.size() / 2 / 2048 * 2048;
  testsupport::WriteFileBytes(folder / "VTS_01_1.VOB", {bytes.begin(), bytes.begin() + half});
  testsupport::WriteFileBytes(folder / "vts_01_2.vob", {bytes.begin() + half, bytes.end()});
  // The menu file in lower case too.
  fs::rename(folder / "VTS_01_0.VOB", folder / "vts_01_0.vob");

  CMessageSink sink;
  CVobData* titles = OpenDomain(sink, *d, folder);
  ASSERT_NE(titles, nullptr);
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(titles->GetFiles().GetCount(), 2u);
  EXPECT_EQ(titles->GetTotalSize(), bytes.size());
  EXPECT_FALSE(sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
  auto m = FindDomain(AllDomains(), "pal_menus", 1, true);
  CVobData* menus = OpenDomain(sink, *m, folder);
  ASSERT_NE(menus, nullptr);
  EXPECT_NE(menus, titles);

  // A project saved with both parts; part 2 goes missing before the project is loaded again.
  const std::string record = SaveRecord(titles);
  CVobData::ReleaseUnused();
  ASSERT_LT(g_vobDataSets.Find(titles), 0);
  fs::remove(folder / "vts_01_2.vob");
  CMessageSink load;
  EXPECT_EQ(LoadRecord(load, record), nullptr);
  // The sizes cannot tell a cut part 1 from a lost part 2: the error names part 1 and says both.
  EXPECT_TRUE(load.HasMessage(LOG_ERROR, "Not all needed vob files are available: VOB file " +
                                             (folder / "VTS_01_1.VOB").string() +
                                             " changed since the project was saved, or a part after it is missing: "
                                             "it held " + std::to_string(bytes.size()) + " bytes then and holds " +
                                             std::to_string(half) + " now."));

  // No title part at all.
  fs::remove(folder / "VTS_01_1.VOB");
  CVobData::ReleaseUnused();
  CMessageSink none;
  EXPECT_EQ(OpenDomain(none, *d, folder, false), nullptr);
  EXPECT_TRUE(none.HasMessage(LOG_ERROR, "Can't find VTS 1 movie vob file " + (folder / "VTS_01_1.VOB").string() + "."));
  EXPECT_EQ(RegisteredCount(folder.string() + "/", 1, false), 0);
}

// Every title part from 1 up to the highest one present must open, or the title set is not opened at
// all, with an error naming the part. Before, the open stopped at the first part that did not open,
// the tables failed their test and the set was rebuilt from the parts before it, with nothing but
// the recovery warning to tell the user that the rest of the titles were gone.
TEST(VobData, TitleSetsWithAGapOrAnOddPartAreRefusedNamingThePart) {
  auto d = FindDomain(AllDomains(), "pal_menus", 1, false);
  ASSERT_TRUE(d.has_value());
  testsupport::TempDir tmp;
  struct Case {
    const char* name;
    std::function<void(const fs::path& part1, const fs::path& part2)> damage;
    std::string error;  // the beginning of the error; %1 and %2 stand for the parts' paths
  };
  const Case cases[] = {
      {"three parts", [](const fs::path&, const fs::path&) {}, ""},
      {"part 2 missing", [](const fs::path&, const fs::path& p2) { fs::remove(p2); },
       "VOB file %2 is missing, but part 3 of the title set follows. The title set is not opened without it."},
      {"part 2 a folder", [](const fs::path&, const fs::path& p2) { fs::remove(p2), fs::create_directory(p2); },
       "VOB file %2 can't be opened: it is not a regular file. The title set is not opened without it."},
      {"part 2 a FIFO", [](const fs::path&, const fs::path& p2) { fs::remove(p2), ::mkfifo(p2.c_str(), 0600); },
       "VOB file %2 can't be opened: it is not a regular file. The title set is not opened without it."},
      {"part 2 a link to a device",
       [](const fs::path&, const fs::path& p2) { fs::remove(p2), fs::create_symlink("/dev/zero", p2); },
       "VOB file %2 can't be opened: it is not a regular file. The title set is not opened without it."},
      {"part 2 a link to itself", [](const fs::path&, const fs::path& p2) { fs::remove(p2), fs::create_symlink(p2, p2); },
       "VOB file %2 can't be opened: "},
      {"part 1 not whole sectors", [](const fs::path& p1, const fs::path&) { fs::resize_file(p1, fs::file_size(p1) + 1); },
       "VOB file %1 holds "},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = CopyDisc("pal_menus", tmp / ("case" + std::to_string(n++)) / "VIDEO_TS");
    auto bytes = testsupport::ReadFileBytes(folder / "VTS_01_1.VOB");
    const std::size_t third = bytes.size() / 3 / 2048 * 2048;
    const fs::path p1 = folder / "VTS_01_1.VOB", p2 = folder / "VTS_01_2.VOB", p3 = folder / "VTS_01_3.VOB";
    testsupport::WriteFileBytes(p1, {bytes.begin(), bytes.begin() + third});
    testsupport::WriteFileBytes(p2, {bytes.begin() + third, bytes.begin() + 2 * third});
    testsupport::WriteFileBytes(p3, {bytes.begin() + 2 * third, bytes.end()});
    c.damage(p1, p2);
    std::string error = c.error;
    for (auto [mark, path] : {std::pair{"%1", p1}, std::pair{"%2", p2}})
      if (auto at = error.find(mark); at != std::string::npos) error.replace(at, 2, path.string());

    CMessageSink sink;
    CVobData* data = OpenDomain(sink, *d, folder);
    EXPECT_FALSE(sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
    if (error.empty()) {
      ASSERT_NE(data, nullptr);
      EXPECT_FALSE(sink.m_error);
      EXPECT_EQ(data->GetFiles().GetCount(), 3u);
      EXPECT_EQ(data->GetTotalSize(), bytes.size());
      continue;
    }
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(sink.GetMessages().GetCount(), 1u);
    EXPECT_EQ(sink.GetMessages()[0]->type, LOG_ERROR);
    EXPECT_EQ(sink.GetMessages()[0]->text->rfind(error, 0), 0u) << *sink.GetMessages()[0]->text;
    EXPECT_EQ(RegisteredCount(folder.string() + "/", 1, false), 0);
  }
  CVobData::ReleaseUnused();
}

// A full-size last part (0x3FFFF800 bytes) with tables that reach past it means the next part is
// missing: the open names that part and rebuilds nothing. A shorter last part is a cut copy and goes
// on to the table test and recovery as before.
TEST(VobData, AFullLastPartWithTablesBeyondItNamesTheMissingPart) {
  struct Case {
    const char* name;
    std::uint64_t partBytes;
    bool refused;
  };
  const Case cases[] = {{"full part", 0x3FFFF800u, true}, {"cut part", 100 * 2048, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir tmp;
    const fs::path part1 = tmp / "VTS_01_1.VOB";
    testsupport::WriteFileBytes(part1, {});
    fs::resize_file(part1, c.partBytes);  // sparse
    CCellAddressList cells;
    cells.Add(std::make_unique<CCellAddress>(CCellAddress{1, 1, 0, std::uint32_t(c.partBytes / 2048 + 50)}));
    CVobuAddressList vobus;
    vobus.Add(0);
    CMessageSink sink;
    CVobData* data = CVobData::OpenTitleSet(sink, nullptr, tmp.Path().string() + "/", 1, false, CStreamSet(), cells,
                                            vobus, true, nullptr, false);
    const std::string missing = "VOB file " + (tmp / "VTS_01_2.VOB").string() + " is missing: the IFO's tables reach "
                                "sector " + std::to_string(c.partBytes / 2048 + 50) + ", beyond the " +
                                std::to_string(c.partBytes / 2048) +
                                " sectors of the 1 part(s) there are. The title set is not opened without it.";
    EXPECT_EQ(sink.HasMessage(LOG_ERROR, missing), c.refused);
    if (c.refused) {
      EXPECT_EQ(data, nullptr);
      EXPECT_FALSE(sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
    } else {
      EXPECT_TRUE(sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
    }
    CVobData::ReleaseUnused();
  }
}

TEST(VobData, MovedFolderIsAskedForOnceAndItsMappingReused) {
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_menus", tmp.Path() / "old" / "VIDEO_TS");
  auto all = AllDomains();
  auto titles = FindDomain(all, "pal_menus", 1, false);
  auto menus = FindDomain(all, "pal_menus", 1, true);
  const auto [titleRecord, menuRecord] = SaveTitleAndMenuRecords(*titles, *menus, folder);
  ASSERT_FALSE(titleRecord.empty());
  CVobData::ReleaseUnused();
  auto moved = tmp.Path() / "new" / "VIDEO_TS";
  fs::create_directories(moved.parent_path());
  fs::rename(folder, moved);

  // Without a question the load fails with the path of the set's first file.
  SetMovedFilePrompt(nullptr);
  CMessageSink refused;
  EXPECT_EQ(LoadRecord(refused, titleRecord), nullptr);
  EXPECT_TRUE(refused.HasMessage(LOG_ERROR, "File " + folder.string() + "/VTS_01_1.VOB is not found"));

  std::vector<std::string> asked;
  testsupport::ScopedMovedFilePrompt prompt([&](const std::string& path) {
    asked.push_back(path);
    return (moved / "VTS_01_0.VOB").string();  // any VOB file of the new folder
  });
  CMovedPathsScope reading;  // one project's reading
  CMessageSink sink;
  std::uint64_t left = 1;
  CVobData* t = LoadRecord(sink, titleRecord, &left);
  ASSERT_NE(t, nullptr) << (sink.GetMessages().GetCount() ? *sink.GetMessages()[0]->text : "");
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(t->GetFolder(), moved.string() + "/");
  CVobData* m = LoadRecord(sink, menuRecord, &left);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(left, 0u);
  EXPECT_TRUE(m->IsMenu());
  EXPECT_EQ(m->GetFolder(), moved.string() + "/");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], folder.string() + "/VTS_01_1.VOB");
  // Loading the title record again finds the open set through the mapping, without asking.
  EXPECT_EQ(LoadRecord(sink, titleRecord), t);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_FALSE(sink.m_error);
}

// A project names its sets by folder; when one file of a folder changed since the save, the load
// names that file: a file moved alone is asked for by its own path like a moved folder (and only
// that set goes to the new place), a file of another size or content is said to have changed, not
// the project file to be damaged.
TEST(VobData, AFileOfASetThatChangedSinceTheSaveIsNamed) {
  auto all = AllDomains();
  auto titles = FindDomain(all, "pal_menus", 1, false);
  auto menus = FindDomain(all, "pal_menus", 1, true);
  ASSERT_TRUE(titles.has_value() && menus.has_value());
  testsupport::TempDir tmp;
  // Moves a file into the case's folder "away".
  auto moveAway = [](const fs::path& file) {
    fs::create_directories(file.parent_path().parent_path() / "away");
    fs::rename(file, file.parent_path().parent_path() / "away" / file.filename());
  };
  // The file's bytes one sector on, the first sector last: the same size, no NAV pack where the map
  // puts one.
  auto rotate = [](const fs::path& file) {
    auto bytes = testsupport::ReadFileBytes(file);
    std::rotate(bytes.begin(), bytes.begin() + 2048, bytes.end());
    testsupport::WriteFileBytes(file, bytes);
  };
  struct Case {
    const char* name;
    bool menu;              // the set whose file changes
    std::function<void(const fs::path& vob)> change;
    bool answer;            // the moved-file question is answered with the file at its new place
    std::vector<std::string> messages;  // "E: " or "I: " and the text; %v is the file, %a its new place
    bool opens;
  };
  const Case cases[] = {
      {"title file moved alone, found", false, moveAway, true, {}, true},
      {"menu file moved alone, found", true, moveAway, true, {}, true},
      {"title file moved alone, refused", false, moveAway, false, {"E: File %v is not found"}, false},
      {"title file grown", false,
       [](const fs::path& vob) { fs::resize_file(vob, fs::file_size(vob) + 2048); }, false,
       {"E: Not all needed vob files are available: VOB file %v changed since the project was saved: it held %s "
        "bytes then and holds %g now."},
       false},
      {"title file cut", false, [](const fs::path& vob) { fs::resize_file(vob, fs::file_size(vob) - 2048); }, false,
       {"E: Not all needed vob files are available: VOB file %v changed since the project was saved, or a part "
        "after it is missing: it held %s bytes then and holds %c now."},
       false},
      {"menu file cut", true, [](const fs::path& vob) { fs::resize_file(vob, fs::file_size(vob) - 2048); }, false,
       {"E: Not all needed vob files are available: VOB file %v changed since the project was saved: it held %s "
        "bytes then and holds %c now."},
       false},
      {"title file overwritten", false, rotate, false,
       {"E: VOB file %v changed since the project was saved: no NAV pack of its own is at sector 0, where the VOBU map "
        "puts VOBU 0. The project file was read without fault."},
       false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = CopyDisc("pal_menus", tmp / ("case" + std::to_string(n++)) / "VIDEO_TS");
    const auto [titleRecord, menuRecord] = SaveTitleAndMenuRecords(*titles, *menus, folder);
    ASSERT_FALSE(titleRecord.empty());
    CVobData::ReleaseUnused();
    const fs::path vob = folder / (c.menu ? "VTS_01_0.VOB" : "VTS_01_1.VOB");
    const fs::path away = folder.parent_path() / "away" / vob.filename();
    const std::uint64_t saved = fs::file_size(vob);
    c.change(vob);
    std::vector<std::string> asked;
    testsupport::ScopedMovedFilePrompt prompt([&](const std::string& path) {
      asked.push_back(path);
      return c.answer ? away.string() : std::string();
    });
    CMovedPathsScope reading;  // one project's reading

    CMessageSink sink;
    CVobData* changed = LoadRecord(sink, c.menu ? menuRecord : titleRecord);
    EXPECT_EQ(changed != nullptr, c.opens);
    std::vector<std::string> texts;
    for (const CLogMessage* m : sink.GetMessages())
      texts.push_back((m->type == LOG_ERROR ? "E: " : m->type == LOG_INFO ? "I: " : "W: ") + m->text.value_or(""));
    std::vector<std::string> expected;
    for (std::string text : c.messages) {
      const std::pair<std::string, std::string> marks[] = {
          {"%v", vob.string()}, {"%s", std::to_string(saved)}, {"%g", std::to_string(saved + 2048)},
          {"%c", std::to_string(saved - 2048)}};
      for (const auto& [mark, value] : marks)
        if (auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
      expected.push_back(text);
    }
    EXPECT_EQ(texts, expected);
    // A file that is not where the project names it is asked for by its own path, once.
    const bool moved = !fs::exists(vob) && fs::exists(away);
    EXPECT_EQ(asked, moved ? std::vector<std::string>{vob.string()} : std::vector<std::string>{});
    if (!changed) continue;
    EXPECT_EQ(changed->GetFolder(), away.parent_path().string() + "/");
    // The other set of the folder stays where it is, without a question.
    CMessageSink other;
    CVobData* stayed = LoadRecord(other, c.menu ? titleRecord : menuRecord);
    ASSERT_NE(stayed, nullptr);
    EXPECT_FALSE(other.m_error);
    EXPECT_EQ(stayed->GetFolder(), folder.string() + "/");
    EXPECT_EQ(asked.size(), 1u);
    // Loaded again, the moved set goes to its new place without asking.
    CVobData::ReleaseUnused();
    CMessageSink again;
    CVobData* reloaded = LoadRecord(again, c.menu ? menuRecord : titleRecord);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetFolder(), away.parent_path().string() + "/");
    EXPECT_EQ(asked.size(), 1u);
  }
  CVobData::ReleaseUnused();
}

TEST(VobData, MovedLooseFileIsAskedForByItsOwnPath) {
  testsupport::TempDir tmp;
  auto d = FindDomain(AllDomains(), "pal_simple", 1, false);
  const fs::path old = tmp.Path() / "old.vob";
  const fs::path moved = tmp.Path() / "elsewhere" / "renamed.vob";
  testsupport::WriteFileBytes(old, d->VobBytes());
  std::string record;
  {
    CMessageSink sink;
    CVobData* data = CVobData::OpenFile(sink, nullptr, old.string(), nullptr, false);
    ASSERT_NE(data, nullptr);
    record = SaveRecord(data);
  }
  CVobData::ReleaseUnused();
  fs::create_directories(moved.parent_path());
  fs::rename(old, moved);

  std::vector<std::string> asked;
  testsupport::ScopedMovedFilePrompt prompt([&](const std::string& path) {
    asked.push_back(path);
    return moved.string();
  });
  CMovedPathsScope reading;  // one project's reading
  CMessageSink sink;
  CVobData* data = LoadRecord(sink, record);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(data->GetFolder(), moved.string());
  EXPECT_EQ(asked, std::vector<std::string>{old.string()});
  // Once released, a second load goes to the chosen file without asking.
  CVobData::ReleaseUnused();
  data = LoadRecord(sink, record);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetFolder(), moved.string());
  EXPECT_EQ(asked.size(), 1u);
}

// A place the user chose for a moved folder serves the rest of the reading that asked, and only
// while the place the project names holds no such set: a disc put back there is read from there, and
// another reading (another project) is asked again.
TEST(VobData, AChosenPlaceServesOnlyTheReadingThatAskedWhileTheNamedPlaceIsEmpty) {
  testsupport::TempDir tmp;
  auto all = AllDomains();
  auto titles = FindDomain(all, "pal_menus", 1, false);
  auto menus = FindDomain(all, "pal_menus", 1, true);
  ASSERT_TRUE(titles.has_value() && menus.has_value());
  const fs::path folder = CopyDisc("pal_menus", tmp.Path() / "old" / "VIDEO_TS");
  const auto [titleRecord, menuRecord] = SaveTitleAndMenuRecords(*titles, *menus, folder);
  ASSERT_FALSE(titleRecord.empty());
  CVobData::ReleaseUnused();
  const fs::path moved = tmp.Path() / "new" / "VIDEO_TS";
  fs::create_directories(moved.parent_path());
  fs::rename(folder, moved);
  std::vector<std::string> asked;
  testsupport::ScopedMovedFilePrompt prompt([&](const std::string& path) {
    asked.push_back(path);
    return (moved / "VTS_01_0.VOB").string();
  });
  const std::string asFolder = moved.string() + "/";
  {
    CMovedPathsScope first;
    CMessageSink sink;
    CVobData* t = LoadRecord(sink, titleRecord);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFolder(), asFolder);
    ASSERT_NE(LoadRecord(sink, menuRecord), nullptr);
    EXPECT_EQ(asked.size(), 1u);
    // The disc copied back to the old place is what the project names: it is read from there.
    CVobData::ReleaseUnused();
    CopyDisc("pal_menus", folder);
    CVobData* back = LoadRecord(sink, titleRecord);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetFolder(), folder.string() + "/");
    EXPECT_TRUE(back->GetFiles().GetAt(0)->IsOpenedFileAt((folder / "VTS_01_1.VOB").string()));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(sink.m_error);
  }
  CVobData::ReleaseUnused();
  fs::remove_all(folder);
  // Another reading, and a reading outside any scope, is asked again.
  for (int reading = 0; reading < 2; ++reading) {
    SCOPED_TRACE(reading == 0 ? "another project's reading" : "no reading");
    std::optional<CMovedPathsScope> scope;
    if (reading == 0) scope.emplace();
    const std::size_t before = asked.size();
    CMessageSink sink;
    CVobData* t = LoadRecord(sink, titleRecord);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFolder(), asFolder);
    EXPECT_EQ(asked.size(), before + 1);
    CVobData::ReleaseUnused();
  }
}

// An open data set is shared only while the folder holds the very files it reads (device and inode),
// unchanged (size and modification time): another spelling of the folder finds it, a disc deleted
// and copied over in its place or a part written since is opened anew from what is there now.
TEST(VobData, AnOpenSetIsSharedOnlyForItsVeryFilesUnchanged) {
  auto all = AllDomains();
  auto simple = FindDomain(all, "pal_simple", 1, false);
  auto other = FindDomain(all, "pal_menus", 1, false);
  ASSERT_TRUE(simple.has_value() && other.has_value());
  testsupport::TempDir tmp;
  struct Case {
    const char* name;
    // Changes the opened folder; the folder to open next and the disc it then holds.
    std::function<fs::path(const fs::path& folder)> change;
    bool otherDisc;
    bool shared;
  };
  const Case cases[] = {
      {"nothing changed", [](const fs::path& folder) { return folder; }, false, true},
      {"the folder through a symbolic link",
       [](const fs::path& folder) {
         fs::create_directory_symlink(folder, folder.parent_path() / "link");
         return folder.parent_path() / "link";
       },
       false, true},
      {"another disc copied in its place",
       [](const fs::path& folder) {
         fs::remove_all(folder);
         CopyDisc("pal_menus", folder);
         return folder;
       },
       true, false},
      {"a part written since",
       [](const fs::path& folder) {
         const fs::path vob = folder / "VTS_01_1.VOB";
         fs::last_write_time(vob, fs::last_write_time(vob) + std::chrono::seconds(1));
         return folder;
       },
       false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = CopyDisc("pal_simple", tmp.Path() / ("case" + std::to_string(n++)) / "VIDEO_TS");
    CMessageSink sink;
    CVobData* first = OpenDomain(sink, *simple, folder);
    ASSERT_NE(first, nullptr);
    const fs::path where = c.change(folder);
    CMessageSink again;
    CVobData* second = OpenDomain(again, c.otherDisc ? *other : *simple, where);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second == first, c.shared);
    // What the second opening reads is what the folder holds now, read without a fault.
    EXPECT_TRUE(second->GetFiles().GetAt(0)->IsOpenedFileAt((where / "VTS_01_1.VOB").string()));
    EXPECT_EQ(second->GetTotalSize(), (c.otherDisc ? *other : *simple).VobBytes().size());
    EXPECT_TRUE(again.GetMessages().GetCount() == 0) << *again.GetMessages()[0]->text;
    CVobData::ReleaseUnused();
  }
}

TEST(VobData, ProjectPathsThatAreNoRegularFilesAreRefused) {
  testsupport::TempDir tmp;
  const std::string fifo = (tmp.Path() / "pipe.vob").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CStreamSet streams;
  CCellAddressList cells;
  CVobuAddressList vobus;
  for (const std::string& path : {fifo, std::string("/dev/zero"), tmp.Path().string()}) {
    SCOPED_TRACE(path);
    std::string record = RecordHead(1, path, kVobDataLooseFile, false, streams, cells, vobus, 2048);
    CMessageSink sink;
    EXPECT_EQ(LoadRecord(sink, record), nullptr);  // returns instead of waiting for a writer
    EXPECT_TRUE(sink.m_error);
  }
}

TEST(VobData, ProjectRecordRoundTripsWithTablesBlocksAndCounters) {
  testsupport::TempDir tmp;
  auto folder = CopyDisc("multiangle", tmp.Path() / "VIDEO_TS");
  auto d = FindDomain(AllDomains(), "multiangle", 1, false);
  CMessageSink sink;
  CVobData* data = OpenDomain(sink, *d, folder);
  ASSERT_NE(data, nullptr);
  WaitUntilFullyScanned(data);
  const std::string record = SaveRecord(data);
  EXPECT_EQ(record[0], CVobData::kRecordVersion);

  // The set is open: the record finds it and its state is read past.
  std::uint64_t left = 1;
  EXPECT_EQ(LoadRecord(sink, record, &left), data);
  EXPECT_EQ(left, 0u);

  const auto cells = SortedCells(data->GetCellAddresses());
  const auto vobus = Sectors(data->GetVobuSectors());
  const auto angles = AngleCounts(data->GetSourceList());
  CStreamSet streams(data->GetStreamSet());
  std::vector<CStreamCounterEntry> counters;
  for (std::uint32_t i = 0; i < data->GetVobuCount(); ++i) counters.push_back(data->GetCounterEntry(i));
  CVobData::ReleaseUnused();
  ASSERT_LT(g_vobDataSets.Find(data), 0);

  CVobData* loaded = LoadRecord(sink, record, &left);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(left, 0u);
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(SortedCells(loaded->GetCellAddresses()), cells);
  EXPECT_EQ(Sectors(loaded->GetVobuSectors()), vobus);
  EXPECT_EQ(AngleCounts(loaded->GetSourceList()), angles);
  EXPECT_TRUE(loaded->GetStreamSet().Equals(streams));
  EXPECT_TRUE(loaded->IsScanned());
  EXPECT_EQ(loaded->GetExactScanPosition(), static_cast<std::int32_t>(vobus.size()));
  ASSERT_EQ(loaded->GetVobuCount(), counters.size());
  for (std::uint32_t i = 0; i < counters.size(); ++i)
    EXPECT_EQ(0, std::memcmp(loaded->GetCounterEntry(i).m_words, counters[i].m_words, sizeof counters[i].m_words));
  for (std::uint32_t b = 0; b < loaded->GetSourceList().GetBlockCount(); ++b)
    EXPECT_EQ(loaded->GetSourceList().GetBlock(b)->GetCell(0)->GetVobData(), loaded);
  // And saves the same bytes again.
  EXPECT_EQ(SaveRecord(loaded), record);
}

// A record with a state uses its tables and source list as they are, without rebuilding them, so its
// tables must pass the table test against the files. Before, a record with a state skipped the test.
TEST(VobData, StateRecordsWhoseTablesDoNotFitTheFilesAreRefused) {
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_menus", tmp.Path() / "VIDEO_TS");
  auto d = FindDomain(AllDomains(), "pal_menus", 1, false);
  ASSERT_TRUE(d.has_value());
  CMessageSink sink;
  CVobData* data = OpenDomain(sink, *d, folder);
  ASSERT_NE(data, nullptr);
  const std::string path = data->GetFolder();
  const std::uint64_t size = data->GetTotalSize();
  CStreamSet streams(data->GetStreamSet());
  CCellAddressList cells;
  for (const CCellAddress* c : data->GetCellAddresses()) cells.Add(new CCellAddress(*c));
  const CVobuAddressList vobus = data->GetVobuSectors();
  ASSERT_GT(vobus.GetCount(), 2u);
  const std::string record = SaveRecord(data);
  const std::string head = RecordHead(CVobData::kRecordVersion, path, 1, false, streams, cells, vobus, size);
  ASSERT_LT(head.size(), record.size());  // the same layout (with another filler byte), then the state
  const std::string state = record.substr(head.size());
  CVobData::ReleaseUnused();

  struct Case {
    const char* name;
    std::function<void(CVobuAddressList&)> damage;
    bool loads;
  } cases[] = {
      {"intact", [](CVobuAddressList&) {}, true},
      {"a VOBU beyond the files", [&](CVobuAddressList& v) { v[v.GetCount() - 1] = static_cast<std::uint32_t>(size / 2048); }, false},
      {"the first NAV pack not where the table says", [](CVobuAddressList& v) { v[0] += 1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVobuAddressList damaged = vobus;
    c.damage(damaged);
    CMessageSink load;
    CVobData* loaded = LoadRecord(load, RecordHead(CVobData::kRecordVersion, path, 1, false, streams, cells, damaged, size) + state);
    EXPECT_EQ(loaded != nullptr, c.loads);
    EXPECT_EQ(load.HasMessage(LOG_ERROR, kUnexpectedArchiveContent), !c.loads);
    EXPECT_FALSE(load.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
    CVobData::ReleaseUnused();
  }
}

// A project saved from material whose tables the import recovered (a title VOB cut inside a sector, a
// first NAV pack that names another sector) loads again: its saved tables fail the table test as the disc's own did, and
// the material still rebuilds to them, so the load recovers as the import did, with the same
// warnings. A file whose bytes changed since then rebuilds to other tables and is named as changed.
TEST(VobData, TablesAnImportRecoveredLoadAgainFromTheSameFiles) {
  const auto d = testsupport::FindDomain("pal_menus", 2, false);
  if (!d) GTEST_SKIP() << "no test disc built";
  const std::string kRecovering = "Recovering C_ADT & VOBU_ADMAP tables.";
  struct Case {
    const char* name;
    std::function<void(const fs::path& vob)> damage;
  };
  const Case cases[] = {
      {"cut inside a sector", [](const fs::path& vob) { fs::resize_file(vob, fs::file_size(vob) / 2 + 1000); }},
      {"first NAV pack naming another sector as its own",
       [](const fs::path& vob) { testsupport::SetNavPackLbn(vob, 0, 0xFFFFFFFF); }},
  };
  testsupport::TempDir tmp;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = CopyDisc("pal_menus", tmp / ("case" + std::to_string(n++)) / "VIDEO_TS");
    const fs::path vob = folder / testsupport::VobName(2, 1);
    c.damage(vob);
    std::string record;
    std::vector<CellKey> cells;
    std::vector<std::uint32_t> vobus;
    {
      CMessageSink import;
      CVobData* data = OpenDomain(import, *d, folder);
      ASSERT_NE(data, nullptr);
      ASSERT_TRUE(import.HasMessage(LOG_WARNING, kRecovering));
      record = SaveRecord(data);
      cells = SortedCells(data->GetCellAddresses());
      vobus = Sectors(data->GetVobuSectors());
    }
    CVobData::ReleaseUnused();

    CMessageSink load;
    CVobData* loaded = LoadRecord(load, record);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(load.m_error);
    EXPECT_TRUE(load.HasMessage(LOG_WARNING, kRecovering));
    EXPECT_EQ(SortedCells(loaded->GetCellAddresses()), cells);
    EXPECT_EQ(Sectors(loaded->GetVobuSectors()), vobus);
    EXPECT_GT(loaded->GetSourceList().GetBlockCount(), 0u);
    CVobData::ReleaseUnused();

    // The same size, other bytes: the first sector last.
    auto bytes = testsupport::ReadFileBytes(vob);
    std::rotate(bytes.begin(), bytes.begin() + 2048, bytes.end());
    testsupport::WriteFileBytes(vob, bytes);
    CMessageSink changed;
    EXPECT_EQ(LoadRecord(changed, record), nullptr);
    ASSERT_FALSE(changed.GetMessages().IsEmpty());
    const std::string first = changed.GetMessages()[0]->text.value_or("");
    EXPECT_EQ(first.rfind("VOB file " + vob.string() + " changed since the project was saved: ", 0), 0u) << first;
    EXPECT_FALSE(changed.HasMessage(LOG_WARNING, kRecovering));
    CVobData::ReleaseUnused();
  }
}

// A damaged state record fails the load with "Unexpected archive content" and registers nothing,
// whether it is cut short or carries a version this program does not know.
TEST(VobData, DamagedStateRecordsFailTheLoad) {
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_simple", tmp.Path() / "VIDEO_TS");
  auto d = FindDomain(AllDomains(), "pal_simple", 1, false);
  ASSERT_TRUE(d.has_value());
  std::string record;
  std::string where;  // the folder as the data set holds it
  std::size_t stateAt = 0;  // offset of the state version byte
  {
    CMessageSink sink;
    CVobData* data = OpenDomain(sink, *d, folder);
    ASSERT_NE(data, nullptr);
    record = SaveRecord(data);
    where = data->GetFolder();
    const std::string head = RecordHead(CVobData::kRecordVersion, data->GetFolder(), data->GetVtsNumber(),
                                        data->IsMenu(), data->GetStreamSet(), data->GetCellAddresses(),
                                        data->GetVobuSectors(), data->GetTotalSize());
    // The head has the size of the record's (its fillers differ); the state version follows it.
    ASSERT_LT(head.size(), record.size());
    stateAt = head.size();
  }
  CVobData::ReleaseUnused();
  ASSERT_EQ(RegisteredCount(where, 1, false), 0);
  ASSERT_EQ(static_cast<std::uint8_t>(record[stateAt]), CVobData::kStateVersion);
  const std::size_t stateSize = record.size() - stateAt - 1;
  struct Case {
    const char* name;
    std::string bytes;
  };
  auto withVersion = [&](std::uint8_t version) {
    std::string r = record;
    r[stateAt] = static_cast<char>(version);
    return r;
  };
  const Case cases[] = {
      {"unknown state version", withVersion(CVobData::kStateVersion + 1)},
      {"state version 255", withVersion(255)},
      {"no state after its version", record.substr(0, stateAt + 1)},
      {"cut inside the source list", record.substr(0, stateAt + 1 + 3)},
      {"cut in the middle of the state", record.substr(0, stateAt + 1 + stateSize / 2)},
      {"cut before the scan progress", record.substr(0, record.size() - 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageSink sink;
    EXPECT_EQ(LoadRecord(sink, c.bytes), nullptr);
    EXPECT_TRUE(sink.m_error);
    if (c.bytes.size() == record.size()) {
      EXPECT_TRUE(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
    }
    EXPECT_EQ(RegisteredCount(where, 1, false), 0);
  }
  // The intact record still loads.
  CMessageSink sink;
  EXPECT_NE(LoadRecord(sink, record), nullptr);
  EXPECT_FALSE(sink.m_error);
}

TEST(VobData, OlderRecordVersionsLoad) {
  testsupport::TempDir tmp;
  auto folder = CopyDisc("pal_simple", tmp.Path() / "VIDEO_TS");
  auto d = FindDomain(AllDomains(), "pal_simple", 1, false);
  DomainTables t;
  ASSERT_TRUE(ReadTables(*d, folder, t));
  const std::string path = folder.string() + "/";
  const std::uint64_t size = d->VobBytes().size();
  std::string listRecord;
  std::uint32_t vobuCount = 0;
  {
    CMessageSink sink;
    CVobData* data = OpenDomain(sink, *d, folder);
    ASSERT_NE(data, nullptr);
    CMemoryOutStream out;
    ASSERT_TRUE(data->GetSourceList().Save(sink, out, data));
    listRecord = out.GetBytes();
    vobuCount = data->GetVobuCount();
  }
  // Counter table record of version 1: 16-bit entry count; one audio stream (AC-3), no sub-picture.
  CMemoryOutStream counters;
  {
    std::uint8_t v = 1, a = 1, s = 0, coding = 0;
    counters.TransferValue(v);
    counters.TransferValue(a);
    counters.TransferValue(s);
    counters.TransferValue(coding);
    std::uint16_t n = static_cast<std::uint16_t>(vobuCount);
    counters.TransferValue(n);
    for (std::uint16_t i = 0; i < n; ++i) {
      std::uint16_t sectors = static_cast<std::uint16_t>(10 + i), audio = static_cast<std::uint16_t>(i);
      counters.TransferValue(sectors);
      counters.TransferValue(audio);
    }
    std::int32_t last = n - 1;
    counters.TransferValue(last);
  }
  std::string state = listRecord + counters.GetBytes();
  {
    CMemoryOutStream tail;
    std::uint8_t scanned = 1;
    std::int32_t blocks = 3, exact = static_cast<std::int32_t>(vobuCount);
    tail.TransferValue(scanned);
    tail.TransferValue(blocks);
    tail.TransferValue(exact);
    state += tail.GetBytes();
  }

  struct Case {
    std::uint8_t version;
    std::string tail;
    bool counted;
  };
  const Case cases[] = {
      {0, "", false},
      {1, "", false},
      {2, std::string(1, '\0'), false},
      {2, std::string(1, '\1') + state, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    SCOPED_TRACE(c.tail.size());
    CVobData::ReleaseUnused();
    ASSERT_EQ(RegisteredCount(path, 1, false), 0);
    std::string record = RecordHead(c.version, path, 1, false, t.streams, t.cells, t.vobus, size) + c.tail;
    CMessageSink sink;
    std::uint64_t left = 1;
    CVobData* data = LoadRecord(sink, record, &left);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_FALSE(sink.m_error);
    EXPECT_EQ(SortedCells(data->GetCellAddresses()), SortedCells(t.cells));
    EXPECT_EQ(data->GetSourceList().GetBlockCount(), 3u);
    EXPECT_TRUE(data->GetStreamSet().Equals(t.streams));
    if (c.counted) {
      EXPECT_TRUE(data->IsScanned());
      EXPECT_EQ(data->GetBlocksPreScanned(), 3);
      EXPECT_EQ(data->GetCounterEntry(2).m_words[0], 12);
      EXPECT_EQ(data->GetCounterEntry(2).m_words[CStreamCounterEntry::kAudioWord], 2);
      EXPECT_EQ(data->GetAudioCoding(0), 0);
      EXPECT_EQ(data->GetLastCountedVobu(), static_cast<std::int32_t>(vobuCount) - 1);
    }
  }
  // An old record whose tables no longer fit the files (same size, other layout) is rebuilt.
  {
    CVobData::ReleaseUnused();
    CCellAddressList wrong;
    auto* whole = new CCellAddress(*t.cells[0]);
    whole->m_lastSector = static_cast<std::uint32_t>(size / 2048 + 10);
    wrong.Add(whole);
    CVobuAddressList shifted;
    for (std::uint32_t v : t.vobus) shifted.Add(v + 1);
    std::string record = RecordHead(1, path, 1, false, t.streams, wrong, shifted, size);
    CMessageSink sink;
    CVobData* data = LoadRecord(sink, record);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(sink.HasMessage(LOG_WARNING, "Recovering C_ADT & VOBU_ADMAP tables."));
    EXPECT_EQ(SortedCells(data->GetCellAddresses()), SortedCells(t.cells));
  }
  // A record of a newer version, or with an overlong path, is refused.
  for (const std::string& bad : {RecordHead(4, path, 1, false, t.streams, t.cells, t.vobus, size),
                                 RecordHead(1, std::string(5000, 'x'), 1, false, t.streams, t.cells, t.vobus, size)}) {
    CMessageSink sink;
    EXPECT_EQ(LoadRecord(sink, bad), nullptr);
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, kUnexpectedArchiveContent));
  }
  // A count beyond the bytes of the record.
  std::string truncated = RecordHead(3, path, 1, false, t.streams, t.cells, t.vobus, size);
  truncated.resize(truncated.size() - 20);
  CMessageSink sink;
  EXPECT_EQ(LoadRecord(sink, truncated), nullptr);
  EXPECT_TRUE(sink.m_error);
}

TEST(VobData, LooseFilesOpenWithRebuiltTablesAndTheirVideoStandard) {
  testsupport::TempDir tmp;
  auto d = FindDomain(AllDomains(), "pal_simple", 1, false);
  auto vob = d->VobBytes();
  // Three packs before the first NAV pack (a cut-out piece of a stream).
  std::vector<std::uint8_t> leading(3 * 2048);
  for (int i = 0; i < 3; ++i) WritePaddingPack(leading.data() + i * 2048);
  leading.insert(leading.end(), vob.begin(), vob.end());
  const auto path = tmp.Path() / "Leading.vob";
  testsupport::WriteFileBytes(path, leading);

  CMessageSink sink;
  CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(sink.m_error);
  EXPECT_TRUE(sink.HasMessage(LOG_WARNING, "Sectors 0 to 2 before the first NAV pack are left out."));
  EXPECT_EQ(data->GetVtsNumber(), kVobDataLooseFile);
  EXPECT_EQ(data->GetFolder(), path.string());
  EXPECT_EQ(data->GetSourceList().GetBlockCount(), 3u);
  EXPECT_EQ(data->GetVobuSectors()[0], 3u);
  EXPECT_EQ(data->GetStreamSet().m_video.GetStandard(), 1);  // PAL
  EXPECT_EQ(data->GetSourceList().GetStreamSet().m_video.GetStandard(), 1);
  EXPECT_EQ(CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false), data);

  // Reopened from its project record (with the state), the set keeps the standard of its material.
  {
    const std::string record = SaveRecord(data);
    CVobData::ReleaseUnused();
    ASSERT_LT(g_vobDataSets.Find(data), 0);
    CMessageSink load;
    std::uint64_t left = 1;
    data = LoadRecord(load, record, &left);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_FALSE(load.m_error);
    EXPECT_EQ(data->GetStreamSet().m_video.GetStandard(), 1);
    EXPECT_EQ(data->GetSourceList().GetStreamSet().m_video.GetStandard(), 1);
  }

  // The NTSC disc's titles as a loose file.
  auto n = FindDomain(AllDomains(), "ntsc_menus", 1, false);
  const auto ntsc = tmp.Path() / "ntsc.vob";
  testsupport::WriteFileBytes(ntsc, n->VobBytes());
  CVobData* other = CVobData::OpenFile(sink, nullptr, ntsc.string(), nullptr, false);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetStreamSet().m_video.GetStandard(), 0);

  // Material without any NAV pack cannot be placed.
  std::vector<std::uint8_t> garbage(20 * 2048);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
  const auto bad = tmp.Path() / "garbage.vob";
  testsupport::WriteFileBytes(bad, garbage);
  CMessageSink badSink;
  EXPECT_EQ(CVobData::OpenFile(badSink, nullptr, bad.string(), nullptr, false), nullptr);
  EXPECT_TRUE(badSink.HasMessage(LOG_ERROR, "can't find segment"));
  // A file that is not there.
  CMessageSink missing;
  EXPECT_EQ(CVobData::OpenFile(missing, nullptr, (tmp.Path() / "none.vob").string(), nullptr, false), nullptr);
  EXPECT_TRUE(missing.m_error);
}

TEST(VobData, ProjectRecordsOfDeepPathsLoadAgain) {
  // A folder deeper than 1024 characters (Linux allows 4096): what is saved must load again.
  testsupport::TempDir tmp;
  fs::path deep = tmp.Path();
  for (int i = 0; i < 6; ++i) deep /= std::string(200, char('a' + i));
  fs::create_directories(deep);
  auto d = FindDomain(AllDomains(), "pal_simple", 1, false);
  const fs::path path = deep / "titles.vob";
  testsupport::WriteFileBytes(path, d->VobBytes());
  ASSERT_GT(path.string().size(), 1200u);
  CMessageSink sink;
  CVobData* data = CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
  ASSERT_NE(data, nullptr);
  const std::string record = SaveRecord(data);
  CVobData::ReleaseUnused();
  ASSERT_LT(g_vobDataSets.Find(data), 0);
  std::uint64_t left = 1;
  data = LoadRecord(sink, record, &left);
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(sink.m_error);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(data->GetFolder(), path.string());
}

TEST(VobData, GetFolderOfPathKeepsTheTrailingSlash) {
  EXPECT_EQ(GetFolderOfPath("/media/disc/VIDEO_TS/VTS_01_1.VOB"), "/media/disc/VIDEO_TS/");
  EXPECT_EQ(GetFolderOfPath("VTS_01_1.VOB"), "");
  EXPECT_EQ(GetFolderOfPath("/VIDEO_TS.VOB"), "/");
}
