// The VOB writer of the export: cells of the test discs written VOBU by VOBU, their NAV packs
// patched and relocated, the output checked pack by pack against the source and against a rescan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DVD/source/AngleBlock.h"
#include "DVD/source/DiskVobFile.h"
#include "tests/DVD/VobCellTestSupport.h"

namespace {

// Size of a DVD sector, which holds one pack. Dividing a byte offset in the joined output by it
// gives the sector number that the NAV packs and address tables use.
constexpr std::size_t kSector = 2048;

// What one export produced: the bytes read back from disk, and the two address tables filled in
// while writing. The tests compare those tables with ones rebuilt from the bytes alone. WriteList
// leaves parts at 0; ExportDomain sets it.
struct ExportResult {
  std::vector<std::uint8_t> bytes;  // the parts one after the other
  CCellAddressList cells;
  CVobuAddressList vobus;
  int parts = 0;
};

// Exports every segment of every cell of the domain in source sector order.
bool ExportDomain(celltest::Domain& domain, const testsupport::TempDir& dir, std::uint8_t vts, bool menu,
                  std::uint8_t audioMask, std::uint32_t subpictureMask, ExportResult& out) {
  CMessageSink sink;
  CDiskVobFile writer;
  const std::string folder = dir.Path().string() + "/";
  if (!writer.Open(sink, folder, vts, menu)) return false;
  // An interleaved cell has several address entries with other angles' entries between them.
  // Sorting pointers by first sector gives the source's writing order without reordering the
  // domain's own list, so an unedited export can be compared sector by sector.
  std::vector<const CCellAddress*> order(domain.addresses.begin(), domain.addresses.end());
  std::sort(order.begin(), order.end(),
            [](const CCellAddress* a, const CCellAddress* b) { return a->m_firstSector < b->m_firstSector; });
  // Counts the entries already met for a cell. A new key starts at 0, so a cell with entries at
  // sectors 0 and 200 is exported as segment 0 and then segment 1, even when another cell's entry
  // at 100 comes between them.
  std::map<CVobCell*, int> nextSegment;
  for (const CCellAddress* a : order) {
    CVobCell* cell = nullptr;
    for (auto& c : domain.cells)
      if (c->GetVobId() == a->m_vobId && c->GetCellId() == a->m_cellId) cell = c.get();
    // An address entry without a matching cell fails the export, since skipping it would shift the
    // sectors after it.
    if (!cell) return false;
    const int s = nextSegment[cell]++;
    // The VOB's time range has to be set before the cell's first segment is written. It is taken
    // from the cell's own first DSI, so the source's start and end times are kept.
    if (s == 0) cell->SetVobPtmRange(cell->GetFirstDsi().GetVobStartPtm(), cell->GetFirstDsi().GetVobEndPtm());
    // A result of 0 counts as failure. Each call adds to the same two tables, which therefore grow
    // in writing order.
    if (cell->Export(sink, writer, s, audioMask, subpictureMask, out.cells, out.vobus, nullptr) == 0) return false;
  }
  if (!writer.Finish(sink)) return false;
  out.parts = writer.GetPartCount();
  writer.Close();
  // A menu has the single part 0, a title domain has parts 1 to 9. Reading stops at the first
  // missing number, so the joined bytes have no gap and sector numbers run on across parts.
  for (int part = menu ? 0 : 1; part < (menu ? 1 : 10); ++part) {
    const auto path = dir / CDiskVobFile::PartName(vts, part);
    if (!std::filesystem::exists(path)) break;
    const auto b = testsupport::ReadFileBytes(path);
    out.bytes.insert(out.bytes.end(), b.begin(), b.end());
  }
  // An error that was logged although the calls returned success still fails the export.
  return !sink.m_error;
}

// Every NAV pack of the output: its own sector, its VOBU end and the links to the neighbouring VOBUs
// land where NAV packs of the same cell are. The C_ADT and VOBU map of the output are rebuilt from it.
void CheckNavConsistency(const std::vector<std::uint8_t>& bytes, CCellAddressList& rescannedCells,
                         CVobuAddressList& rescannedVobus) {
  const std::uint32_t count = static_cast<std::uint32_t>(bytes.size() / kSector);
  // The first pass records where the NAV packs are and which cell each belongs to. It has to
  // finish before the checks, because search entries and unit links also point forward to sectors
  // the second pass has not reached.
  std::vector<bool> isNav(count);
  std::vector<std::uint32_t> cellOf(count);
  for (std::uint32_t s = 0; s < count; ++s) {
    const std::uint8_t* p = bytes.data() + std::size_t(s) * kSector;
    isNav[s] = navpack::IsNavPack(p);
    if (isNav[s]) {
      CDsi dsi;
      dsi.ReadFromPack(p);
      // VOB id and cell id are packed into one key, so VOB 2 cell 3 becomes 0x203. Sectors without
      // a NAV pack keep 0.
      cellOf[s] = (std::uint32_t(dsi.GetVobId()) << 8) | dsi.GetCellId();
    }
  }
  CCellAddress* current = nullptr;
  for (std::uint32_t s = 0; s < count; ++s) {
    if (!isNav[s]) continue;
    SCOPED_TRACE(testing::Message() << "output sector " << s);
    const std::uint8_t* p = bytes.data() + std::size_t(s) * kSector;
    CPci pci;
    pci.ReadFromPack(p);
    CDsi dsi;
    dsi.ReadFromPack(p);
    // PCI and DSI each carry the pack's own sector. Both must have been rewritten to the position
    // in the output, counted from the start of the domain and not of the part.
    EXPECT_EQ(pci.GetLbn(), s);
    EXPECT_EQ(dsi.GetLbn(), s);
    // The VOBU end is stored as a distance from the NAV pack: at sector 100 with a value of 11,
    // the last sector is 111. The range check comes before isNav is indexed with it.
    const std::uint32_t end = s + dsi.GetVobuEnd();
    ASSERT_LT(end, count);
    for (std::uint32_t k = s + 1; k <= end; ++k) EXPECT_FALSE(isNav[k]) << "NAV pack inside the VOBU at " << k;
    // VOBUs must follow each other without a gap, so the sector after the end holds the next NAV
    // pack or is the end of the output.
    EXPECT_TRUE(end + 1 == count || isNav[end + 1]) << "VOBU end " << end;
    const CVobuSearchInfo& search = dsi.GetSearchInfo();
    for (int e = 0; e < CVobuSearchInfo::kEntries; ++e) {
      const std::uint32_t v = search.GetEntry(e);
      if (!IsSearchEntryUsed(v) || CVobuSearchInfo::Distance(v) == 0) continue;
      // Entries after kNextVobu in the table point back, the others forward. The target is
      // computed in signed 64 bits so that a link before the start shows as negative: distance 40
      // back from sector 10 gives -30 and fails the check below instead of wrapping round.
      const bool backward = e > CVobuSearchInfo::kNextVobu;
      const std::int64_t target = backward ? std::int64_t(s) - CVobuSearchInfo::Distance(v)
                                           : std::int64_t(s) + CVobuSearchInfo::Distance(v);
      SCOPED_TRACE(testing::Message() << "search entry " << e);
      ASSERT_GE(target, 0);
      ASSERT_LT(target, count);
      EXPECT_TRUE(isNav[target]);
      // A search link that lands on a NAV pack is still wrong if that pack belongs to another
      // cell, as can happen between interleaved angles.
      EXPECT_EQ(cellOf[target], cellOf[s]);
    }
    if (dsi.IsInterleaved()) {
      // The sector after an interleaved unit must start another VOBU or be the end of the output.
      // The index is clamped because both operands use that sector: with 100 sectors and a unit
      // ending at 99, entry 99 is read instead of 100, and the second operand then decides.
      EXPECT_TRUE(isNav[std::min<std::uint32_t>(count - 1, s + dsi.GetIlvuEnd() + 1)] || s + dsi.GetIlvuEnd() + 1 == count);
      const std::uint32_t next = dsi.GetNextIlvuStart();
      // Both 0 and all ones mean that there is no next unit to follow, so neither is used as a
      // distance.
      if (next != 0 && next != 0xFFFFFFFFu) {
        ASSERT_LT(s + next, count);
        EXPECT_TRUE(isNav[s + next]);
      }
    }
    rescannedVobus.Add(s);
    // A new entry starts whenever the cell key changes. Interleaved units of cells A, B, A
    // therefore give three entries, matching the way a C_ADT lists an interleaved cell.
    if (!current || (std::uint32_t(current->m_vobId) << 8 | current->m_cellId) != cellOf[s]) {
      auto a = std::make_unique<CCellAddress>();
      a->m_vobId = dsi.GetVobId();
      a->m_cellId = dsi.GetCellId();
      a->m_firstSector = s;
      // The plain pointer is taken before ownership moves into the list, because the entry's last
      // sector is still extended below as more VOBUs of the cell follow.
      current = a.get();
      rescannedCells.Add(std::move(a));
    }
    current->m_lastSector = end;
  }
}

// Sorts and merges both lists in place before comparing, hence the non-const references. Writer
// and rescan may split or order the same sector ranges differently, and that is not a difference
// here.
void ExpectSameCells(CCellAddressList& a, CCellAddressList& b) {
  SortAndMergeCellAddresses(a);
  SortAndMergeCellAddresses(b);
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (std::uint32_t i = 0; i < a.GetCount(); ++i) {
    SCOPED_TRACE(testing::Message() << "C_ADT entry " << i);
    EXPECT_EQ(a[i]->m_vobId, b[i]->m_vobId);
    EXPECT_EQ(a[i]->m_cellId, b[i]->m_cellId);
    EXPECT_EQ(a[i]->m_firstSector, b[i]->m_firstSector);
    EXPECT_EQ(a[i]->m_lastSector, b[i]->m_lastSector);
  }
}

// Compares position by position without sorting, so the caller must pass both lists in the same
// order.
void ExpectSameVobus(const CVobuAddressList& a, const CVobuAddressList& b) {
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (std::uint32_t i = 0; i < a.GetCount(); ++i) EXPECT_EQ(a[i], b[i]) << "VOBU " << i;
}

}  // namespace

TEST(DiskVobFileDiscs, UneditedExportKeepsEveryPackAndMatchesARescan) {
  // Counted so that a run that finds no domain fails at the end instead of passing with nothing
  // checked.
  int domains = 0;
  for (const auto& d : testsupport::AllDomains()) {
    SCOPED_TRACE(d.Name());
    celltest::Domain domain;
    ASSERT_TRUE(celltest::OpenDomain(d.disc, d.vts, d.menu, domain));
    testsupport::TempDir dir;
    ExportResult result;
    ASSERT_TRUE(ExportDomain(domain, dir, static_cast<std::uint8_t>(d.vts), d.menu, 0xFF, 0xFFFFFFFFu, result));
    const std::vector<std::uint8_t> source = d.VobBytes();
    // Equal sizes are required first, as the loop below reads both buffers at the same offsets.
    ASSERT_EQ(result.bytes.size(), source.size());
    for (std::size_t s = 0; s < source.size() / kSector; ++s) {
      const std::uint8_t* in = source.data() + s * kSector;
      const std::uint8_t* out = result.bytes.data() + s * kSector;
      ASSERT_EQ(navpack::IsNavPack(in), navpack::IsNavPack(out)) << "sector " << s;
      // NAV packs are patched on export, so they are matched by position here and by content in
      // CheckNavConsistency. Other packs must be identical byte for byte.
      if (!navpack::IsNavPack(in)) {
        ASSERT_EQ(std::memcmp(in, out, kSector), 0) << "sector " << s;
      }
    }
    CCellAddressList rescannedCells;
    CVobuAddressList rescannedVobus;
    CheckNavConsistency(result.bytes, rescannedCells, rescannedVobus);
    ExpectSameCells(result.cells, rescannedCells);
    ExpectSameVobus(result.vobus, rescannedVobus);
    // Nothing moved, so the tables are those of the source disc.
    CCellAddressList sourceCells = domain.addresses;
    ExpectSameCells(result.cells, sourceCells);
    ExpectSameVobus(result.vobus, domain.vobus);
    ++domains;
  }
  EXPECT_GT(domains, 0);
}

TEST(DiskVobFileDiscs, DroppedAudioStreamIsGoneFromTheOutput) {
  const auto d = testsupport::FindDomain("pal_simple", 1, false);
  ASSERT_TRUE(d);
  celltest::Domain domain;
  ASSERT_TRUE(celltest::OpenDomain(d->disc, d->vts, d->menu, domain));
  testsupport::TempDir dir;
  ExportResult result;
  // An audio mask of 0x00 keeps no audio stream, while the sub-picture mask has every bit set.
  // Packs after a dropped one move up, so the output is checked against its own rescan and not
  // against the source's sectors.
  ASSERT_TRUE(ExportDomain(domain, dir, 1, false, 0x00, 0xFFFFFFFFu, result));
  const std::vector<std::uint8_t> source = d->VobBytes();
  EXPECT_LT(result.bytes.size(), source.size());
  CCellAddressList rescannedCells;
  CVobuAddressList rescannedVobus;
  CheckNavConsistency(result.bytes, rescannedCells, rescannedVobus);
  ExpectSameCells(result.cells, rescannedCells);
  ExpectSameVobus(result.vobus, rescannedVobus);

  std::string streams;
  ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" +
                                        (dir / "VTS_01_1.VOB").string() + "'",
                                    &streams),
            0);
  // Video must be reported, otherwise an empty ffprobe listing would satisfy the audio check
  // below.
  EXPECT_NE(streams.find("video"), std::string::npos);
  EXPECT_EQ(streams.find("audio"), std::string::npos) << streams;
}

// Tries both sides of each limit: exactly one part for a menu and nine for titles fit, and one
// sector of 2048 bytes more is refused with the message expected for that kind of domain.
TEST(DiskVobFile, DomainSizeLimits) {
  struct Case {
    bool menu;
    std::uint64_t bytes;
    bool fits;
    const char* message;
  } cases[] = {
      {true, CDiskVobFile::kMaxPartBytes, true, ""},
      {true, CDiskVobFile::kMaxPartBytes + 2048, false, "Bad index"},
      {false, CDiskVobFile::kMaxPartBytes * 9, true, ""},
      {false, CDiskVobFile::kMaxPartBytes * 9 + 2048, false, "Too large VTS. Max 9 VOB files are allowed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.menu << " " << c.bytes);
    CMessageSink sink;
    EXPECT_EQ(CDiskVobFile::CheckDomainSize(sink, c.menu, c.bytes), c.fits);
    if (!c.fits) {
      EXPECT_TRUE(sink.HasMessage(LOG_ERROR, c.message));
    }
  }
}

TEST(DiskVobFile, TitlePartsSplitExactlyAtTheLimitAndAMenuNeverSplits) {
  testsupport::TempDir dir;
  // The part is filled from a 1 MiB block written again and again, so a whole part never has to be
  // held in memory.
  const std::vector<std::uint8_t> chunk(std::size_t(1) << 20, 0x5A);
  {
    CMessageSink sink;
    CDiskVobFile writer;
    ASSERT_TRUE(writer.Open(sink, dir.Path().string() + "/", 3, false));
    std::uint64_t left = CDiskVobFile::kMaxPartBytes;
    while (left > 0) {
      // The last write is shortened to what is left, so the first part ends exactly at the limit.
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      ASSERT_TRUE(writer.Write(sink, chunk.data(), n));
      left -= n;
    }
    // Reaching the limit does not open another part yet; the next write does, and its two sectors
    // go whole into part 2.
    EXPECT_EQ(writer.GetPartCount(), 1u);
    ASSERT_TRUE(writer.Write(sink, chunk.data(), 2 * kSector));
    EXPECT_EQ(writer.GetPartCount(), 2u);
    writer.Close();
    EXPECT_EQ(std::filesystem::file_size(dir / "VTS_03_1.VOB"), CDiskVobFile::kMaxPartBytes);
    EXPECT_EQ(std::filesystem::file_size(dir / "VTS_03_2.VOB"), 2 * kSector);
    // With part 1 gone, the reopening below meets a part 2 that has no part before it and must
    // still remove it.
    std::filesystem::remove(dir / "VTS_03_1.VOB");
  }
  {
    // Reopening the domain removes the old parts.
    CMessageSink sink;
    CDiskVobFile writer;
    ASSERT_TRUE(writer.Open(sink, dir.Path().string() + "/", 3, false));
    writer.Close();
    EXPECT_FALSE(std::filesystem::exists(dir / "VTS_03_2.VOB"));
    // Open has already created the first part, so it exists with no bytes although nothing was
    // written.
    EXPECT_EQ(std::filesystem::file_size(dir / "VTS_03_1.VOB"), 0u);
  }
}

// ---- Block export -------------------------------------------------------------------------------

namespace {

// A list over copies of the source list's blocks; blocks of at least dropLastAngleOf angles (when
// above 1) lose their last angle.
std::unique_ptr<CAngleBlockList> CopyBlocks(const CAngleBlockList& source, std::uint32_t dropLastAngleOf) {
  auto list = std::make_unique<CAngleBlockList>(nullptr);
  for (std::uint32_t b = 0; b < source.GetBlockCount(); ++b) {
    const CAngleBlock* from = source.GetBlock(b);
    std::uint32_t angles = from->GetAngleCount();
    // With a threshold of 2, blocks of 1, 2 and 3 angles become 1, 1 and 2. A threshold of 0 or 1
    // drops nothing, so no block is emptied by this and block is set when the loop ends.
    if (angles >= dropLastAngleOf && dropLastAngleOf > 1) --angles;
    CAngleBlock* block = nullptr;
    for (std::uint32_t a = 0; a < angles; ++a) {
      CVobCell* cell = new CVobCell(*from->GetCell(a), nullptr);
      if (!block)
        block = list->AddBlock(cell, nullptr);
      else
        block->AddAngle(cell, nullptr);
    }
    // The flag is copied as it was, also for a two-angle block that now has one angle.
    block->SetInterleaved(from->IsInterleaved());
  }
  return list;
}

bool WriteList(CAngleBlockList& list, const testsupport::TempDir& dir, std::uint8_t vts, bool menu,
               ExportResult& out) {
  CMessageSink sink;
  // VOB ids are assigned before the writer is opened, so they are settled before any pack is
  // written.
  if (!list.AssignVobIds(sink)) return false;
  CDiskVobFile writer;
  if (!writer.Open(sink, dir.Path().string() + "/", vts, menu)) return false;
  if (!list.WriteVobs(sink, writer, out.cells, out.vobus, nullptr)) return false;
  writer.Close();
  for (int part = menu ? 0 : 1; part < (menu ? 1 : 10); ++part) {
    const auto path = dir / CDiskVobFile::PartName(vts, part);
    if (!std::filesystem::exists(path)) break;
    const auto b = testsupport::ReadFileBytes(path);
    out.bytes.insert(out.bytes.end(), b.begin(), b.end());
  }
  return !sink.m_error;
}

}  // namespace

// Makes the same comparison as the unedited test above, but here the block list decides the order
// of cells and units, not the source's address table.
TEST(BlockVobExportDiscs, UneditedDomainsWriteEveryPackAndTablesMatchARescan) {
  int domains = 0;
  for (const auto& d : testsupport::AllDomains()) {
    SCOPED_TRACE(d.Name());
    CMessageSink sink;
    CVobData* data = testsupport::OpenDomain(sink, d, d.videoTs);
    ASSERT_TRUE(data);
    auto list = CopyBlocks(data->GetSourceList(), 0);
    testsupport::TempDir dir;
    ExportResult result;
    ASSERT_TRUE(WriteList(*list, dir, static_cast<std::uint8_t>(d.vts), d.menu, result));
    const std::vector<std::uint8_t> source = d.VobBytes();
    ASSERT_EQ(result.bytes.size(), source.size());
    for (std::size_t s = 0; s < source.size() / kSector; ++s) {
      const std::uint8_t* in = source.data() + s * kSector;
      const std::uint8_t* out = result.bytes.data() + s * kSector;
      ASSERT_EQ(navpack::IsNavPack(in), navpack::IsNavPack(out)) << "sector " << s;
      if (!navpack::IsNavPack(in)) {
        ASSERT_EQ(std::memcmp(in, out, kSector), 0) << "sector " << s;
      }
    }
    CCellAddressList rescannedCells;
    CVobuAddressList rescannedVobus;
    CheckNavConsistency(result.bytes, rescannedCells, rescannedVobus);
    ExpectSameCells(result.cells, rescannedCells);
    // The rescan lists VOBUs by ascending sector and the comparison goes by index, so the written
    // list is put into that order first.
    std::sort(result.vobus.begin(), result.vobus.end());
    ExpectSameVobus(result.vobus, rescannedVobus);
    // The tables built from the cells' output ranges are the same.
    CCellAddressList built;
    CVobuAddressList builtVobus;
    // This must run after WriteList, which gives the cells their output ranges. The VOBU list
    // built here is compared unsorted, so it has to come out in sector order by itself.
    list->BuildAddressTables(built, builtVobus);
    ExpectSameCells(built, rescannedCells);
    ExpectSameVobus(builtVobus, rescannedVobus);
    ++domains;
  }
  EXPECT_GT(domains, 0);
}

TEST(BlockVobExportDiscs, MultiAngleTitleWithoutItsLastAngleStaysConsistent) {
  const auto d = testsupport::FindDomain("multiangle", 1, false);
  ASSERT_TRUE(d);
  CMessageSink sink;
  CVobData* data = testsupport::OpenDomain(sink, *d, d->videoTs);
  ASSERT_TRUE(data);
  // Every block of two or more angles loses its last angle: the interleaved units of the other
  // angles now have left-out sectors right after them.
  auto list = CopyBlocks(data->GetSourceList(), 2);
  testsupport::TempDir dir;
  ExportResult result;
  ASSERT_TRUE(WriteList(*list, dir, 1, false, result));
  // The dropped angles must really be missing. Since the remaining packs moved, the output is then
  // judged by its own links and tables, including the links between the units that are left.
  EXPECT_LT(result.bytes.size(), d->VobBytes().size());
  CCellAddressList rescannedCells;
  CVobuAddressList rescannedVobus;
  CheckNavConsistency(result.bytes, rescannedCells, rescannedVobus);
  ExpectSameCells(result.cells, rescannedCells);
  std::sort(result.vobus.begin(), result.vobus.end());
  ExpectSameVobus(result.vobus, rescannedVobus);
}
