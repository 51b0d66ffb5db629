// The VOB writer of the export: cells of the test discs written VOBU by VOBU, their NAV packs
// patched and relocated, the output checked pack by pack against the source and against a rescan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "DVD/ifo/TimeCode.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/DiskVobFile.h"
#include "Shared/MpegProgramStream.h"
#include "Shared/ProgressSink.h"
#include "platform/File.h"
#include "tests/DVD/VobCellTestSupport.h"
#include "tests/DVD/VobDataTestSupport.h"

namespace {

constexpr std::size_t kSector = 2048;

struct ExportResult {
  std::vector<std::uint8_t> bytes;  // the parts one after the other
  CCellAddressList cells;
  CVobuAddressList vobus;
  int parts = 0;
};

// Exports every segment of every cell of the domain in source sector order.
bool ExportDomain(celltest::Domain& domain, const testsupport::TempDir& dir, std::uint8_t vts, bool menu,
                  std::uint8_t audioMask, std::uint32_t subpictureMask, ExportResult& out,
                  CDiskVobFile* through = nullptr, CMessageSink* messages = nullptr) {
  CMessageSink own_sink;
  CMessageSink& sink = messages ? *messages : own_sink;
  CDiskVobFile own;
  CDiskVobFile& writer = through ? *through : own;
  const std::string folder = dir.Path().string() + "/";
  if (!writer.Open(sink, folder, vts, menu)) return false;
  std::vector<const CCellAddress*> order(domain.addresses.begin(), domain.addresses.end());
  std::sort(order.begin(), order.end(),
            [](const CCellAddress* a, const CCellAddress* b) { return a->m_firstSector < b->m_firstSector; });
  std::map<CVobCell*, int> nextSegment;
  for (const CCellAddress* a : order) {
    CVobCell* cell = nullptr;
    for (auto& c : domain.cells)
      if (c->GetVobId() == a->m_vobId && c->GetCellId() == a->m_cellId) cell = c.get();
    if (!cell) return false;
    const int s = nextSegment[cell]++;
    if (s == 0) cell->SetVobPtmRange(cell->GetFirstDsi().GetVobStartPtm(), cell->GetFirstDsi().GetVobEndPtm());
    if (cell->Export(sink, writer, s, audioMask, subpictureMask, out.cells, out.vobus, nullptr) == 0) return false;
  }
  if (!writer.Finish(sink)) return false;
  out.parts = writer.GetPartCount();
  writer.Close();
  for (int part = menu ? 0 : 1; part < (menu ? 1 : 10); ++part) {
    const auto path = dir / CDiskVobFile::PartName(vts, part);
    if (!std::filesystem::exists(path)) break;
    const auto b = testsupport::ReadFileBytes(path);
    out.bytes.insert(out.bytes.end(), b.begin(), b.end());
  }
  return !sink.m_error;
}

// Every NAV pack of the output: its own sector, its VOBU end and the links to the neighbouring VOBUs
// land where NAV packs of the same cell are. The C_ADT and VOBU map of the output are rebuilt from it.
void CheckNavConsistency(const std::vector<std::uint8_t>& bytes, CCellAddressList& rescannedCells,
                         CVobuAddressList& rescannedVobus) {
  const std::uint32_t count = static_cast<std::uint32_t>(bytes.size() / kSector);
  std::vector<bool> isNav(count);
  std::vector<std::uint32_t> cellOf(count);
  for (std::uint32_t s = 0; s < count; ++s) {
    const std::uint8_t* p = bytes.data() + std::size_t(s) * kSector;
    isNav[s] = navpack::IsNavPack(p);
    if (isNav[s]) {
      CDsi dsi;
      dsi.ReadFromPack(p);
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
    EXPECT_EQ(pci.GetLbn(), s);
    EXPECT_EQ(dsi.GetLbn(), s);
    const std::uint32_t end = s + dsi.GetVobuEnd();
    ASSERT_LT(end, count);
    for (std::uint32_t k = s + 1; k <= end; ++k) EXPECT_FALSE(isNav[k]) << "NAV pack inside the VOBU at " << k;
    EXPECT_TRUE(end + 1 == count || isNav[end + 1]) << "VOBU end " << end;
    const CVobuSearchInfo& search = dsi.GetSearchInfo();
    for (int e = 0; e < CVobuSearchInfo::kEntries; ++e) {
      const std::uint32_t v = search.GetEntry(e);
      if (!IsSearchEntryUsed(v) || CVobuSearchInfo::Distance(v) == 0) continue;
      const bool backward = e > CVobuSearchInfo::kNextVobu;
      const std::int64_t target = backward ? std::int64_t(s) - CVobuSearchInfo::Distance(v)
                                           : std::int64_t(s) + CVobuSearchInfo::Distance(v);
      SCOPED_TRACE(testing::Message() << "search entry " << e);
      ASSERT_GE(target, 0);
      ASSERT_LT(target, count);
      EXPECT_TRUE(isNav[target]);
      EXPECT_EQ(cellOf[target], cellOf[s]);
    }
    if (dsi.IsInterleaved()) {
      EXPECT_TRUE(isNav[std::min<std::uint32_t>(count - 1, s + dsi.GetIlvuEnd() + 1)] || s + dsi.GetIlvuEnd() + 1 == count);
      const std::uint32_t next = dsi.GetNextIlvuStart();
      if (next != 0 && next != 0xFFFFFFFFu) {
        ASSERT_LT(s + next, count);
        EXPECT_TRUE(isNav[s + next]);
      }
    }
    rescannedVobus.Add(s);
    if (!current || (std::uint32_t(current->m_vobId) << 8 | current->m_cellId) != cellOf[s]) {
      auto a = std::make_unique<CCellAddress>();
      a->m_vobId = dsi.GetVobId();
      a->m_cellId = dsi.GetCellId();
      a->m_firstSector = s;
      current = a.get();
      rescannedCells.Add(std::move(a));
    }
    current->m_lastSector = end;
  }
}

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

void ExpectSameVobus(const CVobuAddressList& a, const CVobuAddressList& b) {
  ASSERT_EQ(a.GetCount(), b.GetCount());
  for (std::uint32_t i = 0; i < a.GetCount(); ++i) EXPECT_EQ(a[i], b[i]) << "VOBU " << i;
}

// The output holds every source pack in place: NAV packs where the source has them, every other pack
// byte-identical.
void ExpectEveryPackKept(const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& output) {
  ASSERT_EQ(output.size(), source.size());
  for (std::size_t s = 0; s < source.size() / kSector; ++s) {
    const std::uint8_t* in = source.data() + s * kSector;
    const std::uint8_t* out = output.data() + s * kSector;
    ASSERT_EQ(navpack::IsNavPack(in), navpack::IsNavPack(out)) << "sector " << s;
    if (!navpack::IsNavPack(in)) {
      ASSERT_EQ(std::memcmp(in, out, kSector), 0) << "sector " << s;
    }
  }
}

// Every NAV pack of the output is consistent, and the C_ADT and VOBU map the export built are those a
// rescan of the output finds (the VOBU list sorted first when blocks were written out of order).
void ExpectTablesOfARescan(ExportResult& result, bool sortVobus) {
  CCellAddressList rescannedCells;
  CVobuAddressList rescannedVobus;
  CheckNavConsistency(result.bytes, rescannedCells, rescannedVobus);
  ExpectSameCells(result.cells, rescannedCells);
  if (sortVobus) std::sort(result.vobus.begin(), result.vobus.end());
  ExpectSameVobus(result.vobus, rescannedVobus);
}

// A writer whose copies inside the system are refused, cut to a few bytes each, or counted, whose
// requests to the disk to write are counted, and whose reads of its output and requests to read it
// are kept; it holds that many NAV packs before it writes the oldest ahead of what it points to.
class CopyingVobFile : public CDiskVobFile {
public:
  enum Mode { kCount, kRefuse, kShort };
  explicit CopyingVobFile(Mode mode, std::size_t heldNavPacks = kHeldNavPacks,
                          std::size_t forecastReach = kHeldNavPacks / 2)
      : m_mode(mode) {
    SetHeldNavPacks(heldNavPacks);
    SetForecastReach(forecastReach);
  }
  // Called before every write of a part.
  std::function<void()> m_beforeWrite;
  std::uint64_t m_copied = 0;
  std::uint32_t m_copies = 0;
  std::uint32_t m_writes = 0;
  std::uint32_t m_writeBacks = 0;
  struct Touch {
    std::uint64_t offset = 0, count = 0;
  };
  std::vector<Touch> m_reads, m_readsAsked;

protected:
  std::int64_t ReadPart(int fd, std::uint8_t* bytes, std::size_t count, std::uint64_t offset) override {
    m_reads.push_back({offset, count});
    return CDiskVobFile::ReadPart(fd, bytes, count, offset);
  }
  void StartReading(int fd, std::uint64_t offset, std::uint64_t count) override {
    m_readsAsked.push_back({offset, count});
    CDiskVobFile::StartReading(fd, offset, count);
  }
  void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t count) override {
    ++m_writeBacks;
    CDiskVobFile::StartWriteBack(fd, offset, count);
  }
  std::int64_t WritePart(int fd, const platform::WritePiece* pieces, std::size_t count, std::uint64_t offset) override {
    if (m_beforeWrite) m_beforeWrite();
    ++m_writes;
    return CDiskVobFile::WritePart(fd, pieces, count, offset);
  }
  std::int64_t CopyPart(int fd, CDataAccess& from, std::uint64_t fromOffset, std::size_t count,
                        std::uint64_t offset) override {
    if (m_mode == kRefuse) {
      errno = EXDEV;
      return -1;
    }
    // Short copies end inside a pack, after which the writer copies through memory.
    const std::int64_t n = CDiskVobFile::CopyPart(fd, from, fromOffset, m_mode == kShort ? std::min<std::size_t>(count, 3000) : count, offset);
    // A copy the system refuses (once: the writer copies through memory from then on) is none.
    if (n > 0) {
      m_copied += std::uint64_t(n);
      ++m_copies;
    }
    return n;
  }

private:
  Mode m_mode;
};

// Counts the streams of every VOBU of the data set and waits until all are counted.
bool WaitForStreamCounts(CVobData& data) {
  data.StartExactScan();
  return vobtest::WaitFor([&] { return data.GetExactScanPosition() >= std::int32_t(data.GetVobuCount()); });
}

// The writer read its output back one NAV pack's sector at a time, each asked of the disk before it
// was read, and read nothing between them.
void ExpectOnlyNavSectorsRead(const CopyingVobFile& writer, const ExportResult& result) {
  ASSERT_EQ(result.parts, 1);
  std::set<std::uint64_t> asked;
  for (const CopyingVobFile::Touch& a : writer.m_readsAsked) {
    EXPECT_EQ(a.count, kSector);
    ASSERT_LE(a.offset + kSector, result.bytes.size());
    EXPECT_TRUE(navpack::IsNavPack(result.bytes.data() + a.offset)) << "asked for " << a.offset;
    asked.insert(a.offset);
  }
  for (const CopyingVobFile::Touch& r : writer.m_reads) {
    EXPECT_EQ(r.count, kSector);
    ASSERT_LE(r.offset + kSector, result.bytes.size());
    EXPECT_TRUE(navpack::IsNavPack(result.bytes.data() + r.offset)) << "read at " << r.offset;
    EXPECT_TRUE(asked.count(r.offset)) << "read at " << r.offset << " without asking first";
  }
}

// Whether the system copies the source file into a new file of the folder without passing its
// bytes through the process, the way the writer copies (platform::CopyAt). Between some folders it
// cannot (another file system, a kernel that refuses the pair): the writer then copies through
// memory, and only the bytes can be compared.
bool CopiesInsideTheSystem(const std::filesystem::path& source, const std::filesystem::path& folder) {
  const std::uint64_t size = testsupport::FileSize(source);
  int from = platform::OpenExistingFile(source.string(), true, platform::AccessHint::Sequential);
  const std::string probe = (folder / "probe").string();
  int to = platform::CreateNewFile(probe, platform::AccessHint::Sequential);
  const bool copied = size > 0 && from >= 0 && to >= 0 && platform::CopyAt(from, 0, to, 0, size) == std::int64_t(size);
  platform::CloseHandleIfSet(from);
  platform::CloseHandleIfSet(to);
  platform::RemoveFileQuietly(probe);
  return copied;
}

}  // namespace

// Every stream kept, or one left out: packs left out cut the source into many short runs. Copied
// inside the system, through memory or cut inside a pack, the bytes are the same. Where packs are
// left out, the runs between them are written from what the export read to find them, the runs of
// a VOBU in one write: one a VOBU and one a changed NAV pack, however many runs. The disk is asked
// to write them a long stretch at a time, not run by run. A NAV pack written before the packs it
// points to are known and set in place later comes out the same; to set it only its own sector is
// read back. Where the system copies between the disc's folder and the export's, the writer has it
// copy.
TEST(DiskVobFileDiscs, PacksCopiedInsideTheSystemOrThroughMemoryGiveTheSameBytes) {
  struct Streams {
    const char* name;
    std::uint8_t audioMask;
    std::uint32_t subpictureMask;
  } streams[] = {{"every stream kept", 0xFF, 0xFFFFFFFFu},
                 {"audio stream 1 dropped", 0xFD, 0xFFFFFFFFu},
                 {"audio stream 0 dropped", 0xFE, 0xFFFFFFFFu},
                 {"sub-picture stream 0 dropped", 0xFF, 0xFFFFFFFEu}};
  int domains = 0, cut = 0;
  std::uint32_t runs = 0, vobus = 0;
  std::size_t readBack = 0;
  for (const auto& d : testsupport::AllDomains()) {
    SCOPED_TRACE(d.Name());
    for (const Streams& kept : streams) {
      SCOPED_TRACE(kept.name);
      const bool inSystem = CopiesInsideTheSystem(d.VobFiles().front(), testsupport::TempDir().Path());
      struct Case {
        const char* name;
        CopyingVobFile::Mode mode;
        std::size_t heldNavPacks;
      } cases[] = {{"in the system", CopyingVobFile::kCount, CDiskVobFile::kHeldNavPacks},
                   {"through memory", CopyingVobFile::kRefuse, CDiskVobFile::kHeldNavPacks},
                   {"cut inside a pack", CopyingVobFile::kShort, CDiskVobFile::kHeldNavPacks},
                   {"every NAV pack written ahead", CopyingVobFile::kCount, 1},
                   {"NAV packs written ahead through memory", CopyingVobFile::kRefuse, 2}};
      std::vector<std::uint8_t> first;
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        celltest::Domain domain;
        ASSERT_TRUE(celltest::OpenDomain(d.disc, d.vts, d.menu, domain));
        // Which VOBUs the export passes on unread follows from how far the background count got:
        // counted to the end, it follows from the files only.
        ASSERT_TRUE(WaitForStreamCounts(*domain.data));
        testsupport::TempDir dir;
        ExportResult result;
        CopyingVobFile writer(c.mode, c.heldNavPacks);
        ASSERT_TRUE(ExportDomain(domain, dir, static_cast<std::uint8_t>(d.vts), d.menu, kept.audioMask,
                                 kept.subpictureMask, result, &writer));
        ExpectOnlyNavSectorsRead(writer, result);
        readBack += writer.m_reads.size();
        if (!first.empty()) {
          EXPECT_TRUE(result.bytes == first);
          continue;
        }
        first = result.bytes;
        if (result.bytes.size() == d.VobBytes().size()) {  // nothing left out
          if (inSystem) {
            EXPECT_GT(writer.m_copied, 0u);
          }
          continue;
        }
        ExpectTablesOfARescan(result, false);
        EXPECT_EQ(vobtest::CheckNavPointers(d.VobBytes(), result.bytes, kept.audioMask, kept.subpictureMask).faults,
                  std::vector<std::string>());
        // Every other pack as the source has it, in its order.
        const vobtest::KeptPacks source = vobtest::KeptPacksOf(d.VobBytes(), kept.audioMask, kept.subpictureMask);
        EXPECT_TRUE(vobtest::KeptPacksOf(result.bytes, 0xFF, 0xFFFFFFFFu).bytes == source.bytes);
        EXPECT_LE(writer.m_copies + writer.m_writes, 2 * result.vobus.GetCount());
        // One request to write a part (the test domains are short), where the system copies.
        if (inSystem) {
          EXPECT_LE(writer.m_writeBacks, std::uint32_t(result.parts));
        }
        runs += source.runs;
        vobus += result.vobus.GetCount();
        ++cut;
      }
    }
    ++domains;
  }
  EXPECT_GT(domains, 0);
  EXPECT_GT(cut, 0);
  // A write a run would have been more.
  EXPECT_GT(runs, 2 * vobus);
  EXPECT_GT(readBack, 0u);
}

// A NAV pack that points further ahead in its cell than the writer holds NAV packs for: where the
// export reads the cell's layout ahead, the pack is written once, in its place, and nothing is read
// back but the packs that point out of their cell (into another unit of an angle block); the bytes
// are those of a pack written ahead and set later.
TEST(DiskVobFileDiscs, NavPacksPointingFarAreWrittenOnceWhereTheLayoutIsReadAhead) {
  int domains = 0;
  std::size_t writtenAhead = 0;
  for (const auto& d : testsupport::AllDomains()) {
    for (const std::uint8_t audioMask : {std::uint8_t(0xFF), std::uint8_t(0xFE)}) {
      SCOPED_TRACE(d.Name() + (audioMask == 0xFF ? ", every stream kept" : ", audio stream 0 dropped"));
      std::vector<std::uint8_t> bytes[2];
      std::size_t reads[2] = {};
      bool interleaved = false;
      for (int readAhead = 0; readAhead < 2; ++readAhead) {
        celltest::Domain domain;
        ASSERT_TRUE(celltest::OpenDomain(d.disc, d.vts, d.menu, domain));
        for (const auto& cell : domain.cells) interleaved = interleaved || cell->GetFirstDsi().IsInterleaved();
        testsupport::TempDir dir;
        ExportResult result;
        CopyingVobFile writer(CopyingVobFile::kCount, 1, readAhead ? 1 : CDiskVobFile::kHeldNavPacks);
        ASSERT_TRUE(ExportDomain(domain, dir, static_cast<std::uint8_t>(d.vts), d.menu, audioMask, 0xFFFFFFFFu,
                                 result, &writer));
        bytes[readAhead] = result.bytes;
        reads[readAhead] = writer.m_reads.size();
      }
      EXPECT_TRUE(bytes[0] == bytes[1]);
      if (interleaved) {
        EXPECT_LE(reads[1], reads[0]);
      } else {
        EXPECT_EQ(reads[1], 0u);
      }
      writtenAhead += reads[0];
    }
    ++domains;
  }
  EXPECT_GT(domains, 0);
  EXPECT_GT(writtenAhead, 0u);
}

// The source changes between the look-ahead and the export of its packs (its audio packs become
// padding): what the export hands in leaves the layout it told ahead, so the export fails, saying
// so, and leaves no part behind.
TEST(DiskVobFileDiscs, ASourceChangedAfterItsLayoutWasReadAheadFailsTheExport) {
  const auto d = testsupport::FindDomain("pal_simple", 1, false);
  if (!d) GTEST_SKIP() << "no test discs";
  testsupport::TempDir copy;
  const std::filesystem::path videoTs = testsupport::CopyDisc(d->disc, copy / "VIDEO_TS");
  celltest::Domain domain;
  ASSERT_TRUE(celltest::OpenDomain(d->disc, d->vts, d->menu, domain, videoTs));
  CopyingVobFile writer(CopyingVobFile::kCount, 1, 1);
  int changed = 0;
  writer.m_beforeWrite = [&] {
    if (changed > 0) return;
    for (const std::filesystem::path& vob : d->VobFiles()) {
      const std::filesystem::path path = videoTs / vob.filename();
      std::vector<std::uint8_t> bytes = testsupport::ReadFileBytes(path);
      for (std::size_t s = 0; s < bytes.size() / kSector; ++s) {
        std::uint8_t* pack = bytes.data() + s * kSector;
        const std::size_t at = mpegps::FirstPacketOffset(pack);
        if (at + 4 <= kSector && AudioTrackOfPacket(pack + at, kSector - at) == 0) {
          pack[at + 3] = 0xBE;
          ++changed;
        }
      }
      testsupport::WriteFileBytes(path, bytes);
    }
  };
  testsupport::TempDir dir;
  ExportResult result;
  CMessageSink sink;
  EXPECT_FALSE(ExportDomain(domain, dir, 1, false, 0xFE, 0xFFFFFFFFu, result, &writer, &sink));
  EXPECT_GT(changed, 0);
  bool told = false;
  for (const CLogMessage* m : sink.GetMessages())
    told = told || (m && m->type == LOG_ERROR && m->text && m->text->ends_with("the VOB files changed during the export."));
  EXPECT_TRUE(told);
  writer.Close();
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(DiskVobFileDiscs, UneditedExportKeepsEveryPackAndMatchesARescan) {
  int domains = 0;
  for (const auto& d : testsupport::AllDomains()) {
    SCOPED_TRACE(d.Name());
    celltest::Domain domain;
    ASSERT_TRUE(celltest::OpenDomain(d.disc, d.vts, d.menu, domain));
    testsupport::TempDir dir;
    ExportResult result;
    ASSERT_TRUE(ExportDomain(domain, dir, static_cast<std::uint8_t>(d.vts), d.menu, 0xFF, 0xFFFFFFFFu, result));
    ExpectEveryPackKept(d.VobBytes(), result.bytes);
    ExpectTablesOfARescan(result, false);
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
  ASSERT_TRUE(ExportDomain(domain, dir, 1, false, 0x00, 0xFFFFFFFFu, result));
  const std::vector<std::uint8_t> source = d->VobBytes();
  EXPECT_LT(result.bytes.size(), source.size());
  ExpectTablesOfARescan(result, false);

  std::string streams;
  ASSERT_EQ(testsupport::RunCommand("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" +
                                        (dir / "VTS_01_1.VOB").string() + "'",
                                    &streams),
            0);
  EXPECT_NE(streams.find("video"), std::string::npos);
  EXPECT_EQ(streams.find("audio"), std::string::npos) << streams;
}

TEST(DiskVobFileDiscs, StillMenuCellExportsOnePictureWithRisingClock) {
  int checked = 0;
  for (auto [disc, vts] : std::vector<std::pair<std::string, int>>{{"pal_menus", 0}, {"pal_menus", 1}, {"ntsc_menus", 1}}) {
    SCOPED_TRACE(disc + " " + std::to_string(vts));
    celltest::Domain domain;
    if (!celltest::OpenDomain(disc, vts, true, domain)) GTEST_SKIP() << "no test discs";
    CVobCell& cell = *domain.cells[0];
    CMessageSink sink;
    ASSERT_TRUE(cell.ParseButtonSets(sink, true, nullptr));
    ASSERT_TRUE(cell.MakeStill());
    const std::uint32_t picturePacks = cell.GetStillSource()->GetPicturePacks();
    testsupport::TempDir dir;
    ExportResult result;
    ASSERT_TRUE(ExportDomain(domain, dir, static_cast<std::uint8_t>(vts), true, 0xFF, 0xFFFFFFFFu, result));
    // The video left out of the cell is in the sector map like any other pack left out: every NAV
    // distance, VOBU end and table entry lands where the output has its packs.
    ExpectTablesOfARescan(result, false);

    // The cell's output: its picture packs and no other video, a pack clock that rises from pack to
    // pack, and one picture for ffmpeg.
    const CSectorPair& range = cell.GetOutputSegments()[0];
    std::vector<std::uint8_t> bytes(result.bytes.begin() + std::ptrdiff_t(range.first * kSector),
                                    result.bytes.begin() + std::ptrdiff_t((range.last + 1) * kSector));
    std::uint32_t video = 0;
    std::uint64_t previous = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kSector) {
      const std::uint8_t* pack = bytes.data() + at;
      if (IsVideoPack(pack)) ++video;
      const std::uint64_t scr = ReadScrBase(pack + 4) * 300 + ReadScrExtension(pack + 4);
      if (at > 0) {
        EXPECT_GT(scr, previous) << "pack " << at / kSector;
      }
      previous = scr;
    }
    EXPECT_EQ(video, picturePacks);
    const auto path = dir / "still.vob";
    testsupport::WriteFileBytes(path, bytes);
    celltest::ExpectOnePicture(path);
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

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

// Reads through the data set's own descriptors.
std::uint64_t SourceReads(const CVobData& data) {
  std::uint64_t reads = 0;
  for (std::uint32_t i = 0; i < data.GetFiles().GetCount(); ++i) reads += data.GetFiles().GetAt(i)->GetReadCount();
  return reads;
}

TEST(DiskVobFileDiscs, ADiscsOwnPacksGoFileToFileUnreadInFewCopies) {
  int domains = 0;
  for (const auto& d : testsupport::AllDomains()) {
    if (d.menu) continue;  // menus read their button sets' NAV packs once more
    SCOPED_TRACE(d.Name());
    celltest::Domain domain;
    ASSERT_TRUE(celltest::OpenDomain(d.disc, d.vts, d.menu, domain));
    std::uint32_t segments = 0;
    for (const auto& cell : domain.cells) segments += cell->GetSegments().GetCount();
    testsupport::TempDir dir;
    ExportResult result;
    CopyingVobFile writer(CopyingVobFile::kCount);
    const std::uint64_t before = SourceReads(*domain.data);
    ASSERT_TRUE(ExportDomain(domain, dir, static_cast<std::uint8_t>(d.vts), d.menu, 0xFF, 0xFFFFFFFFu, result, &writer));
    // Each NAV pack is read once; every other pack goes file to file, the VOBUs of a run of cells in
    // one copy (not one a VOBU), through descriptors of the writer's own.
    EXPECT_EQ(SourceReads(*domain.data) - before, result.vobus.GetCount());
    EXPECT_LE(writer.m_copies, segments + domain.data->GetFiles().GetCount());
    EXPECT_LT(writer.m_copies, result.vobus.GetCount());
    // A NAV pack is written where it changed; one the export left as it was stays as the copy put
    // it, but for the first, which no copy takes along. Only a changed pack ends a copy: the cells
    // between changed packs go in one copy a file.
    const std::vector<std::uint8_t> source = d.VobBytes();
    ASSERT_EQ(result.bytes.size(), source.size());
    std::uint32_t changed = 0;
    for (const std::uint32_t sector : result.vobus)
      if (std::memcmp(result.bytes.data() + std::size_t(sector) * kSector, source.data() + std::size_t(sector) * kSector,
                      kSector) != 0)
        ++changed;
    EXPECT_GE(writer.m_writes, changed);
    EXPECT_LE(writer.m_writes, changed + 1);
    EXPECT_LE(writer.m_copies, changed + domain.data->GetFiles().GetCount());
    ++domains;
  }
  EXPECT_GT(domains, 0);
}

namespace {

// Two VOBUs of a NAV pack and three video packs, the clock rising pack by pack, except the first
// VOBU's second video pack, which has none (SCR 0).
constexpr std::uint64_t kImageStart = 27000000;
constexpr std::size_t kPackWithoutClock = 2;

bool MakeTwoVobuImage(std::vector<std::uint8_t>& image) {
  celltest::PackTemplates templates;
  if (!celltest::LoadTemplates(templates)) return false;
  image = celltest::MakeImage(templates, {{0, 45000}, {45000, 90000}}, 3);
  for (std::size_t s = 0; s < image.size() / kSector; ++s)
    CPackClock(s == kPackWithoutClock ? 0 : kImageStart + s * CPackClock::kTicksPerPack).WriteScr(image.data() + s * kSector + 4);
  return true;
}

// The whole image as one cell of a title domain.
bool ExportTwoVobuCell(CVobData* data, ExportResult& result, CMessageSink& sink) {
  celltest::Domain domain;
  domain.data = data;
  domain.cells.push_back(celltest::WholeCell(data, 2, 3));
  auto address = std::make_unique<CCellAddress>();
  address->m_vobId = 1;
  address->m_cellId = 1;
  address->m_lastSector = 7;
  domain.addresses.Add(std::move(address));
  testsupport::TempDir dir;
  return ExportDomain(domain, dir, 1, false, 0xFF, 0xFFFFFFFFu, result, nullptr, &sink);
}

// A data set over the bytes as a disc's VOB file.
CVobData* DiscData(const testsupport::TempDir& dir, const std::vector<std::uint8_t>& bytes) {
  const auto path = dir / "VTS_01_1.VOB";
  testsupport::WriteFileBytes(path, bytes);
  CMessageSink sink;
  return CVobData::OpenFile(sink, nullptr, path.string(), nullptr, false);
}

}  // namespace

TEST(DiskVobFile, AVideoPackWithoutAClockGetsOneOnlyWhereThisProgramMadeIt) {
  std::vector<std::uint8_t> image;
  if (!MakeTwoVobuImage(image)) GTEST_SKIP() << "no test discs";
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    CVobData* data;
    std::uint64_t scr;  // what the pack is written with
  } cases[] = {
      // Packs made here (a still picture, stock material) take their place after the NAV pack.
      {"an image made in memory", celltest::MemoryData(image), kImageStart + kPackWithoutClock * CPackClock::kTicksPerPack},
      // A disc's own packs pass on as they were authored.
      {"a disc's VOB file", DiscData(dir, image), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.data, nullptr);
    ExportResult result;
    CMessageSink sink;
    ASSERT_TRUE(ExportTwoVobuCell(c.data, result, sink));
    ASSERT_EQ(result.bytes.size(), image.size());
    const std::uint8_t* pack = result.bytes.data() + kPackWithoutClock * kSector;
    EXPECT_EQ(ReadScrBase(pack + 4) * 300 + ReadScrExtension(pack + 4), c.scr);
    for (std::size_t s = 0; s < image.size() / kSector; ++s)
      if (s != kPackWithoutClock && !navpack::IsNavPack(image.data() + s * kSector)) {
        EXPECT_EQ(std::memcmp(result.bytes.data() + s * kSector, image.data() + s * kSector, kSector), 0) << s;
      }
  }
}

TEST(DiskVobFile, APackMissingFromTheSourceFailsTheExportNamingTheSectors) {
  std::vector<std::uint8_t> image;
  if (!MakeTwoVobuImage(image)) GTEST_SKIP() << "no test discs";
  image.resize(image.size() - kSector);  // the second VOBU's last video pack is gone
  testsupport::TempDir dir;
  for (CVobData* data : {celltest::MemoryData(image), DiscData(dir, image)}) {
    ASSERT_NE(data, nullptr);
    ExportResult result;
    CMessageSink sink;
    EXPECT_FALSE(ExportTwoVobuCell(data, result, sink));
    // The error names the sectors, then the file they were to come from and why they did not.
    const std::string start = "Can't read sectors 5 to 7: ";
    bool named = false;
    for (const CLogMessage* m : sink.GetMessages())
      if (m && m->type == LOG_ERROR && m->text && m->text->starts_with(start) &&
          m->text->find(data->GetFolder()) != std::string::npos)
        named = true;
    EXPECT_TRUE(named) << data->GetFolder();
  }
}

namespace {

// A writer whose parts get their lengths without their bytes (the file system keeps a hole): the
// part split is checked at its real size without writing a gigabyte.
class SparseVobFile : public CDiskVobFile {
protected:
  std::int64_t WritePart(int fd, const platform::WritePiece* pieces, std::size_t pieceCount,
                         std::uint64_t offset) override {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < pieceCount; ++i) count += pieces[i].count;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    if (std::uint64_t(st.st_size) < offset + count && ::ftruncate(fd, off_t(offset + count)) != 0) return -1;
    return std::int64_t(count);
  }
};

// Hands the writer that many bytes (of one value), 64 MiB at a time; false when a write fails.
bool Fill(CDiskVobFile& writer, CMessageSink& sink, std::uint64_t bytes) {
  static const std::vector<std::uint8_t> chunk(std::size_t(64) << 20, 0x5A);
  while (bytes > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, chunk.size()));
    if (!writer.Write(sink, chunk.data(), n)) return false;
    bytes -= n;
  }
  return true;
}

}  // namespace

TEST(DiskVobFile, TitlePartsSplitExactlyAtTheLimitAndAMenuNeverSplits) {
  testsupport::TempDir dir;
  {
    CMessageSink sink;
    SparseVobFile writer;
    ASSERT_TRUE(writer.Open(sink, dir.Path().string() + "/", 3, false));
    ASSERT_TRUE(Fill(writer, sink, CDiskVobFile::kMaxPartBytes));
    EXPECT_EQ(writer.GetPartCount(), 1u);
    ASSERT_TRUE(Fill(writer, sink, 2 * kSector));
    EXPECT_EQ(writer.GetPartCount(), 2u);
    ASSERT_TRUE(writer.Finish(sink));
    writer.Close();
    EXPECT_EQ(std::filesystem::file_size(dir / "VTS_03_1.VOB"), CDiskVobFile::kMaxPartBytes);
    EXPECT_EQ(std::filesystem::file_size(dir / "VTS_03_2.VOB"), 2 * kSector);
    std::filesystem::remove(dir / "VTS_03_1.VOB");
  }
  {
    // Reopening the domain removes the old parts.
    CMessageSink sink;
    CDiskVobFile writer;
    ASSERT_TRUE(writer.Open(sink, dir.Path().string() + "/", 3, false));
    ASSERT_TRUE(writer.Finish(sink));
    writer.Close();
    EXPECT_FALSE(std::filesystem::exists(dir / "VTS_03_2.VOB"));
    EXPECT_EQ(std::filesystem::file_size(dir / "VTS_03_1.VOB"), 0u);
  }
  {
    // A menu domain is one file: the byte past its limit is refused, and the unfinished file removed.
    CMessageSink sink;
    SparseVobFile writer;
    ASSERT_TRUE(writer.Open(sink, dir.Path().string() + "/", 3, true));
    ASSERT_TRUE(Fill(writer, sink, CDiskVobFile::kMaxPartBytes));
    EXPECT_FALSE(Fill(writer, sink, kSector));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Bad index"));
    EXPECT_EQ(writer.GetPartCount(), 1u);
    writer.Close();
    EXPECT_FALSE(std::filesystem::exists(dir / "VTS_03_0.VOB"));
  }
}

// A writer made for the layout only places the bytes and counts and limits the parts as a writing one
// does, and creates, writes and removes no file: the parts of an earlier export in the folder stay as
// they are, whether the layout is finished, refused or abandoned.
TEST(DiskVobFile, ALayoutPlacesAndLimitsLikeWritingButTouchesNoFile) {
  testsupport::TempDir dir;
  const std::vector<std::uint8_t> earlier(4 * kSector, 0x11);
  const char* names[] = {"VTS_03_0.VOB", "VTS_03_1.VOB", "VTS_03_2.VOB"};
  for (const char* name : names) testsupport::WriteFileBytes(dir / name, earlier);
  {
    CMessageSink sink;
    CDiskVobFile layout(CDiskVobFile::Output::kLayoutOnly);
    ASSERT_TRUE(layout.Open(sink, dir.Path().string() + "/", 3, false));
    ASSERT_TRUE(Fill(layout, sink, CDiskVobFile::kMaxPartBytes));
    EXPECT_EQ(layout.GetPartCount(), 1u);
    ASSERT_TRUE(Fill(layout, sink, 2 * kSector));
    EXPECT_EQ(layout.GetPartCount(), 2u);
    EXPECT_EQ(layout.GetWrittenBytes(), CDiskVobFile::kMaxPartBytes + 2 * kSector);
    ASSERT_TRUE(layout.Finish(sink));
    layout.Close();
  }
  {
    // Packs of a source passed on as they are (copied file to file when written) across the end of
    // a part: the copy's place opens the next part as a write's does.
    CMessageSink sink;
    CDataAccess source;
    ASSERT_TRUE(source.CreateTemp(&sink, 3 * kSector, false));
    CDiskVobFile layout(CDiskVobFile::Output::kLayoutOnly);
    ASSERT_TRUE(layout.Open(sink, dir.Path().string() + "/", 3, false));
    ASSERT_TRUE(Fill(layout, sink, CDiskVobFile::kMaxPartBytes - 2 * kSector));
    ASSERT_TRUE(layout.QueueVobu(sink, std::make_unique<std::uint8_t[]>(kSector)));
    layout.AddDataRange(CDataRange(&source, 0, 3 * kSector), true);
    ASSERT_TRUE(layout.Finish(sink));
    EXPECT_EQ(layout.GetPartCount(), 2u);
    EXPECT_EQ(layout.GetWrittenBytes(), CDiskVobFile::kMaxPartBytes + 2 * kSector);
    layout.Close();
  }
  {
    CMessageSink sink;
    CDiskVobFile layout(CDiskVobFile::Output::kLayoutOnly);
    ASSERT_TRUE(layout.Open(sink, dir.Path().string() + "/", 3, true));
    ASSERT_TRUE(Fill(layout, sink, CDiskVobFile::kMaxPartBytes));
    EXPECT_FALSE(Fill(layout, sink, kSector));
    EXPECT_TRUE(sink.HasMessage(LOG_ERROR, "Bad index"));
    layout.Close();
  }
  {
    CMessageSink sink;
    CDiskVobFile layout(CDiskVobFile::Output::kLayoutOnly);
    ASSERT_TRUE(layout.Open(sink, dir.Path().string() + "/", 3, false));
    ASSERT_TRUE(Fill(layout, sink, 2 * kSector));
    layout.Abandon();
    layout.Close();
  }
  for (const char* name : names) EXPECT_TRUE(testsupport::ReadFileBytes(dir / name) == earlier) << name;
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, std::size(names));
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
    if (angles >= dropLastAngleOf && dropLastAngleOf > 1) --angles;
    CAngleBlock* block = nullptr;
    for (std::uint32_t a = 0; a < angles; ++a) {
      CVobCell* cell = new CVobCell(*from->GetCell(a), nullptr);
      if (!block)
        block = list->AddBlock(cell, nullptr);
      else
        block->AddAngle(cell, nullptr);
    }
    block->SetInterleaved(from->IsInterleaved());
  }
  return list;
}

bool WriteList(CAngleBlockList& list, const testsupport::TempDir& dir, std::uint8_t vts, bool menu,
               ExportResult& out, CDiskVobFile* through = nullptr) {
  CMessageSink sink;
  if (!list.AssignVobIds(sink)) return false;
  CDiskVobFile own;
  CDiskVobFile& writer = through ? *through : own;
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
    CopyingVobFile writer(CopyingVobFile::kCount);
    ASSERT_TRUE(WriteList(*list, dir, static_cast<std::uint8_t>(d.vts), d.menu, result, &writer));
    ExpectEveryPackKept(d.VobBytes(), result.bytes);
    // Block after block, the packs of a title domain go on in one copy a file until a NAV pack
    // changes; only the first NAV pack and the changed ones are written on their own.
    if (!d.menu && result.bytes.size() == d.VobBytes().size()) {
      const std::vector<std::uint8_t> source = d.VobBytes();
      std::uint32_t changed = 0;
      for (const std::uint32_t sector : result.vobus)
        changed += std::memcmp(result.bytes.data() + std::size_t(sector) * kSector,
                               source.data() + std::size_t(sector) * kSector, kSector) != 0;
      EXPECT_LE(writer.m_copies, changed + data->GetFiles().GetCount());
      EXPECT_LE(writer.m_writes, changed + 1);
    }
    ExpectTablesOfARescan(result, true);
    EXPECT_EQ(vobtest::CheckNavPointers(d.VobBytes(), result.bytes, 0xFF, 0xFFFFFFFFu).faults,
              std::vector<std::string>());
    // The tables built from the cells' output ranges are the same.
    CCellAddressList built;
    CVobuAddressList builtVobus;
    list->BuildAddressTables(built, builtVobus);
    ExpectSameCells(built, result.cells);
    ExpectSameVobus(builtVobus, result.vobus);
    ++domains;
  }
  EXPECT_GT(domains, 0);
}

// The titles of a disc as the import makes them: their PGCs select every stream the material holds,
// so the export leaves nothing out, whether the scans have counted the streams (the packs then pass
// on unread) or not (each pack is looked at first). Both ways give every pack and the same bytes, and
// the packs go out in whole runs copied file to file: only the NAV packs that changed are written
// on their own.
TEST(BlockVobExportDiscs, ImportedTitlesThatKeepEveryStreamAreCopiedInWholeRuns) {
  for (const char* name : {"pal_menus", "pal_wide"}) {
    SCOPED_TRACE(name);
    if (!testsupport::DiscPresent(name)) GTEST_SKIP() << name << " was not built";
    // A copy of its own: data sets of the disc that other tests counted are not used.
    testsupport::TempDir copy;
    const std::filesystem::path videoTs = testsupport::CopyDisc(name, copy / "VIDEO_TS");
    const std::vector<std::uint8_t> source = testsupport::ReadFileBytes(videoTs / "VTS_01_1.VOB");
    CDvd dvd;
    std::vector<std::uint8_t> first;
    auto expectWholeRuns = [&](const char* how) {
      SCOPED_TRACE(how);
      CVts& vts = *dvd.GetVts(0);
      CAngleBlockList& titles = vts.GetTitleBlocks();
      EXPECT_NE(titles.AudioTracksToStreams(titles.GetAudioTrackMask()), 0xFFFFFFFFu) << "the PGCs' streams";
      CMessageSink sink;
      ASSERT_TRUE(vts.PrepareTitleVobsForExport(sink));
      testsupport::TempDir dir;
      ExportResult result;
      CopyingVobFile writer(CopyingVobFile::kCount);
      ASSERT_TRUE(WriteList(titles, dir, 1, false, result, &writer));
      ExpectEveryPackKept(source, result.bytes);
      std::uint32_t changed = 0;
      for (const std::uint32_t sector : result.vobus)
        changed += std::memcmp(result.bytes.data() + std::size_t(sector) * kSector,
                               source.data() + std::size_t(sector) * kSector, kSector) != 0;
      EXPECT_LE(writer.m_copies, changed + titles.GetBlock(0)->GetCell(0)->GetVobData()->GetFiles().GetCount());
      EXPECT_LE(writer.m_writes, changed + 1);
      if (first.empty()) {
        first = result.bytes;
      } else {
        EXPECT_TRUE(result.bytes == first) << "the same bytes both ways";
      }
    };
    {
      const CVobDataScheduler::CPause noScans;
      CMessageSink sink;
      ASSERT_TRUE(dvd.ImportFolder(sink, videoTs.string(), nullptr));
      ASSERT_EQ(dvd.GetVts(0)->GetTitleBlocks().GetBlock(0)->GetCell(0)->GetVobData()->GetLastCountedVobu(), -1);
      expectWholeRuns("streams not counted");
    }
    CAngleBlockList& titles = dvd.GetVts(0)->GetTitleBlocks();
    titles.StartExactScan();
    ASSERT_TRUE(vobtest::WaitFor([&] { return titles.IsExactScanComplete(); }));
    expectWholeRuns("streams counted");
  }
}

namespace {

// Where an output sector came from: a data set (an index into the sources) and its sector there.
struct Origin {
  int set = -1;  // -1: no source sector
  std::uint32_t sector = 0;
};

// The origins of the output sectors of a list of whole cells written with every stream kept: each
// cell's output segments hold its source segments sector for sector.
std::vector<Origin> OriginsOf(const CAngleBlockList& list, const std::vector<const CVobData*>& sets,
                              std::size_t outputSectors) {
  std::vector<Origin> origins(outputSectors);
  for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) {
    const CAngleBlock* block = list.GetBlock(b);
    for (std::uint32_t a = 0; a < block->GetAngleCount(); ++a) {
      const CVobCell* cell = block->GetCell(a);
      const int set = int(std::find(sets.begin(), sets.end(), cell->GetVobData()) - sets.begin());
      const CDynArray<CSectorPair>& in = cell->GetSegments();
      const CDynArray<CSectorPair>& out = cell->GetOutputSegments();
      for (std::uint32_t s = 0; s < in.GetCount(); ++s)
        for (std::uint32_t o = out[s].first; o <= out[s].last && o < outputSectors; ++o)
          origins[o] = {set, in[s].first + (o - out[s].first)};
    }
  }
  return origins;
}

// Every pointer of every NAV pack of the output against the source's NAV pack it was made from,
// data set by data set: where the source's pointer reaches a sector of its own data set that the
// output holds, the output's reaches that very sector of that data set (a NAV pack where the
// source's is one); where the output does not hold it, a sync offset is out of reach and no other
// pointer is in use. One line per fault.
std::vector<std::string> CheckPointersByOrigin(const std::vector<std::uint8_t>& output,
                                               const std::vector<Origin>& origins,
                                               const std::vector<std::vector<std::uint8_t>>& sources) {
  std::vector<std::string> faults;
  const std::int64_t count = std::int64_t(origins.size());
  std::vector<std::vector<std::int64_t>> placeOf;  // data set, source sector -> output sector
  for (const auto& bytes : sources) placeOf.emplace_back(bytes.size() / kSector, -1);
  for (std::int64_t o = 0; o < count; ++o)
    if (origins[o].set >= 0) placeOf[origins[o].set][origins[o].sector] = o;
  for (std::int64_t s = 0; s < count && faults.size() < 20; ++s) {
    const std::uint8_t* pack = output.data() + s * kSector;
    if (!navpack::IsNavPack(pack) || origins[s].set < 0) continue;
    const Origin from = origins[s];
    const std::vector<std::uint8_t>& source = sources[from.set];
    const std::int64_t sourceCount = std::int64_t(source.size() / kSector);
    const std::uint8_t* was = source.data() + std::size_t(from.sector) * kSector;
    CPci pci, sourcePci;
    pci.ReadFromPack(pack);
    sourcePci.ReadFromPack(was);
    CDsi dsi, sourceDsi;
    dsi.ReadFromPack(pack);
    sourceDsi.ReadFromPack(was);
    auto fault = [&](const std::string& what) {
      faults.push_back("NAV pack at " + std::to_string(s) + " (set " + std::to_string(from.set) + ", sector " +
                       std::to_string(from.sector) + "): " + what);
    };
    if (pci.GetLbn() != s || dsi.GetLbn() != s) fault("its sector is " + std::to_string(pci.GetLbn()));
    // One pointer: distances signed, inUse false where the value means none; outOfReach the value
    // for a pack the output does not hold (0: the pointer is then not in use).
    auto land = [&](const std::string& name, bool sourceUsed, std::int64_t sourceDistance, bool used,
                    std::int64_t distance, bool outOfReach, bool atNav) {
      if (!sourceUsed) return;
      const std::int64_t target = std::int64_t(from.sector) + sourceDistance;
      if (target < 0 || target >= sourceCount) return;
      const std::int64_t place = placeOf[from.set][std::size_t(target)];
      if (place < 0) {
        if (used || !outOfReach) fault(name + " points into sectors the output does not hold");
        return;
      }
      if (!used) return;  // cut at the cell's edge
      if (s + distance != place)
        fault(name + " points at " + std::to_string(s + distance) + ", the sector it pointed at is at " +
              std::to_string(place));
      else if (atNav && !navpack::IsNavPack(output.data() + place * kSector))
        fault(name + " points at no NAV pack");
    };
    const CVobuSearchInfo& search = dsi.GetSearchInfo();
    const CVobuSearchInfo& sourceSearch = sourceDsi.GetSearchInfo();
    for (int e = 0; e < CVobuSearchInfo::kEntries; ++e) {
      const std::int64_t sign = e > CVobuSearchInfo::kNextVobu ? -1 : 1;
      const std::uint32_t v0 = sourceSearch.GetEntry(e), v = search.GetEntry(e);
      land("search entry " + std::to_string(e), IsSearchEntryUsed(v0), sign * CVobuSearchInfo::Distance(v0),
           IsSearchEntryUsed(v), sign * CVobuSearchInfo::Distance(v), false, true);
    }
    auto signedOf = [](std::uint32_t raw, int signBit) {
      const std::uint32_t sign = std::uint32_t(1) << signBit;
      return (raw & sign) ? -std::int64_t(raw & (sign - 1)) : std::int64_t(raw & (sign - 1));
    };
    for (int i = 0; i < CSyncInfo::kAudioStreams; ++i) {
      const std::uint16_t r0 = sourceDsi.GetSyncInfo().GetRawAudioOffset(i), r = dsi.GetSyncInfo().GetRawAudioOffset(i);
      land("audio " + std::to_string(i) + " sync", CSyncInfo::IsAudioOffsetSet(r0), signedOf(r0, 15),
           CSyncInfo::IsAudioOffsetSet(r), signedOf(r, 15), r == CSyncInfo::kAudioOffsetOutOfReach, false);
    }
    for (int i = 0; i < CSyncInfo::kSubpictureStreams; ++i) {
      const std::uint32_t r0 = sourceDsi.GetSyncInfo().GetRawSubpictureOffset(i);
      const std::uint32_t r = dsi.GetSyncInfo().GetRawSubpictureOffset(i);
      land("sub-picture " + std::to_string(i) + " sync", CSyncInfo::IsSubpictureOffsetSet(r0), signedOf(r0, 31),
           CSyncInfo::IsSubpictureOffsetSet(r), signedOf(r, 31), r == CSyncInfo::kSubpictureOffsetOutOfReach, false);
    }
    auto angleUsed = [](std::uint32_t raw) { return raw != 0 && raw != 0x7FFFFFFFu; };
    for (int a = 0; a < CPci::kAngles; ++a) {
      land("angle " + std::to_string(a + 1), angleUsed(sourcePci.GetRawAngleAddress(a)),
           sourcePci.GetAngleAddress(a), angleUsed(pci.GetRawAngleAddress(a)), pci.GetAngleAddress(a), false, true);
      const CSeamlessAngleInfo &seamless = dsi.GetSeamlessAngles(), &sourceSeamless = sourceDsi.GetSeamlessAngles();
      land("seamless angle " + std::to_string(a + 1), angleUsed(sourceSeamless.GetRawAddress(a)),
           sourceSeamless.GetAddress(a), angleUsed(seamless.GetRawAddress(a)), seamless.GetAddress(a), false, true);
    }
  }
  return faults;
}

}  // namespace

// Two data sets in one domain, each a copy of one disc (the same sector numbers, other files): a
// block of the copy follows the disc's first block, as a block from another disc or a merge of
// two discs' VMG menus puts it. The writer translates every NAV pack's pointers through its own
// data set's sectors only: each lands on the very sector of its own data set it pointed at, and a
// pointer into the disc's next block, which the output does not hold, is out of reach, although
// the copy's sectors of the same numbers follow.
TEST(BlockVobExportDiscs, TwoDataSetsInOneDomainEachPointIntoItsOwn) {
  struct Case {
    const char* name;
    const char* disc;
    int vts;
    bool menu;
  } cases[] = {{"title blocks, block 2 from a copy of the disc", "pal_menus", 1, false},
               {"VMG menus merged, the copy's from block 2", "pal_languages", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto domain = testsupport::FindDomain(c.disc, c.vts, c.menu);
    if (!domain) GTEST_SKIP() << "no test disc";
    testsupport::TempDir temp;
    const std::filesystem::path copy = testsupport::CopyDisc(c.disc, temp / "copy" / "VIDEO_TS");
    CMessageSink sink;
    CVobData* own = testsupport::OpenDomain(sink, *domain, domain->videoTs);
    CVobData* other = testsupport::OpenDomain(sink, *domain, copy);
    ASSERT_TRUE(own && other);
    const CAngleBlockList& ownBlocks = own->GetSourceList();
    const CAngleBlockList& otherBlocks = other->GetSourceList();
    ASSERT_GE(otherBlocks.GetBlockCount(), 2u);
    // The disc's block 1, then the copy's blocks from 2 on.
    CAngleBlockList list(nullptr);
    auto add = [&](const CAngleBlock* from) {
      CAngleBlock* block = nullptr;
      for (std::uint32_t a = 0; a < from->GetAngleCount(); ++a) {
        CVobCell* cell = new CVobCell(*from->GetCell(a), nullptr);
        if (!block)
          block = list.AddBlock(cell, nullptr);
        else
          block->AddAngle(cell, nullptr);
      }
      block->SetInterleaved(from->IsInterleaved());
    };
    add(ownBlocks.GetBlock(0));
    for (std::uint32_t b = 1; b < otherBlocks.GetBlockCount(); ++b) add(otherBlocks.GetBlock(b));
    testsupport::TempDir dir;
    ExportResult result;
    ASSERT_TRUE(WriteList(list, dir, static_cast<std::uint8_t>(c.vts), c.menu, result));
    const std::vector<std::uint8_t> bytes = domain->VobBytes();
    const std::vector<Origin> origins = OriginsOf(list, {own, other}, result.bytes.size() / kSector);
    EXPECT_EQ(CheckPointersByOrigin(result.bytes, origins, {bytes, bytes}), std::vector<std::string>());
  }
}

// Every block of two or more angles loses its last angle: the interleaved units of the other angles
// now have left-out sectors right after them, and no angle address (seamless or not) of the others
// leads to the angle that is gone.
TEST(BlockVobExportDiscs, MultiAngleTitleWithoutItsLastAngleStaysConsistent) {
  for (const char* disc : {"multiangle", "multiangle_nonseamless"}) {
    SCOPED_TRACE(disc);
    const auto d = testsupport::FindDomain(disc, 1, false);
    ASSERT_TRUE(d);
    CMessageSink sink;
    CVobData* data = testsupport::OpenDomain(sink, *d, d->videoTs);
    ASSERT_TRUE(data);
    auto list = CopyBlocks(data->GetSourceList(), 2);
    testsupport::TempDir dir;
    ExportResult result;
    ASSERT_TRUE(WriteList(*list, dir, 1, false, result));
    EXPECT_LT(result.bytes.size(), d->VobBytes().size());
    ExpectTablesOfARescan(result, true);
    EXPECT_EQ(vobtest::CheckNavPointers(d->VobBytes(), result.bytes, 0xFF, 0xFFFFFFFFu).faults,
              std::vector<std::string>());
  }
}

TEST(BlockVobExportDiscs, CancelledExportLeavesNoVobParts) {
  const auto d = testsupport::FindDomain("pal_menus", 1, false);
  ASSERT_TRUE(d);
  CMessageSink openSink;
  CVobData* data = testsupport::OpenDomain(openSink, *d, d->videoTs);
  ASSERT_TRUE(data);
  // A cancel while the first NAV pack is handed in, while the packs of a VOBU are, and late.
  struct CancelAfter : CProgressSink {
    int left;
    explicit CancelAfter(int n) : left(n) {}
    bool IsCancelled() override { return --left < 0; }
  };
  for (int asks : {0, 1, 40}) {
    SCOPED_TRACE(asks);
    auto list = CopyBlocks(data->GetSourceList(), 0);
    testsupport::TempDir dir;
    CMessageSink sink;
    ASSERT_TRUE(list->AssignVobIds(sink));
    CDiskVobFile writer;
    ASSERT_TRUE(writer.Open(sink, dir.Path().string() + "/", 1, false));
    CCellAddressList cells;
    CVobuAddressList vobus;
    CancelAfter progress(asks);
    EXPECT_FALSE(list->WriteVobs(sink, writer, cells, vobus, &progress));
    EXPECT_TRUE(sink.m_canceled);
    // The title set's export finishes the writer once more on its way out, its messages discarded.
    CMessageSink discarded;
    writer.Finish(discarded);
    writer.Close();
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

TEST(DiskVobFile, StillPictureInPlaceOfTheFirstVobusVideo) {
  // A menu frame of the test disc (4 picture packs) on a cell of three VOBUs of video packs and one
  // audio pack each, the packs' clocks as close as the mux rate allows. With less video than picture
  // the packs after the picture move on in the clock; with more, the rest of the video is left out.
  celltest::Domain menu;
  celltest::PackTemplates templates;
  if (!celltest::OpenDomain("pal_menus", 1, true, menu) || !celltest::LoadTemplates(templates))
    GTEST_SKIP() << "no test discs";
  for (const std::uint32_t video : {2u, 7u}) {
    SCOPED_TRACE(testing::Message() << video << " video packs a VOBU");
    const std::uint32_t vobuSectors = 1 + video + 1;
    std::vector<std::uint8_t> image =
        celltest::MakeImage(templates, {{0, 45000}, {45000, 90000}, {90000, 135000}}, video + 1);
    const std::uint64_t start = 27000000;
    for (std::size_t s = 0; s < image.size() / kSector; ++s) {
      std::uint8_t* pack = image.data() + s * kSector;
      CPackClock(start + s * CPackClock::kTicksPerPack).WriteScr(pack + 4);
      if (s % vobuSectors == vobuSectors - 1) {  // the last pack of each VOBU carries AC-3 stream 0
        const std::size_t pes = mpegps::FirstPacketOffset(pack);
        pack[pes + 3] = mpegps::kPrivateStream1;
        pack[pes + 9 + pack[pes + 8]] = 0x80;
      }
    }
    // Each VOBU's search information names its neighbours: the distances cross the packs the
    // picture replaces.
    for (std::uint32_t v = 0; v < 3; ++v) {
      std::uint8_t* nav = image.data() + std::size_t(v) * vobuSectors * kSector;
      CDsi dsi;
      dsi.ReadFromPack(nav);
      CVobuSearchInfo& search = dsi.GetSearchInfo();
      for (int e = 0; e < CVobuSearchInfo::kEntries; ++e) search.SetEntry(e, CVobuSearchInfo::kEndOfCell);
      search.SetEntry(CVobuSearchInfo::kNextVideo, CVobuSearchInfo::kEndOfCellVideo);
      search.SetEntry(CVobuSearchInfo::kPreviousVideo, CVobuSearchInfo::kEndOfCellVideo);
      if (v < 2) {
        search.SetEntry(CVobuSearchInfo::kNextVobu, 0x80000000u | vobuSectors);
        search.SetEntry(CVobuSearchInfo::kForwardOne, 0x80000000u | vobuSectors);
      }
      if (v > 0) {
        search.SetEntry(CVobuSearchInfo::kPreviousVobu, 0x80000000u | vobuSectors);
        search.SetEntry(CVobuSearchInfo::kBackwardOne, 0x80000000u | vobuSectors);
      }
      dsi.WriteToPack(nav);
    }
    celltest::Domain domain;
    domain.data = celltest::MemoryData(image);
    ASSERT_NE(domain.data, nullptr);
    domain.cells.push_back(celltest::WholeCell(domain.data, 3, video + 1));
    auto address = std::make_unique<CCellAddress>();
    address->m_vobId = 1;
    address->m_cellId = 1;
    address->m_firstSector = 0;
    address->m_lastSector = 3 * vobuSectors - 1;
    domain.addresses.Add(std::move(address));
    CVobCell& cell = *domain.cells[0];
    ASSERT_TRUE(cell.ReplaceWithStill(*menu.cells[0], 0));
    const std::uint32_t picture = cell.GetStillSource()->GetPicturePacks();
    ASSERT_EQ(picture, 4u);

    testsupport::TempDir dir;
    ExportResult result;
    ASSERT_TRUE(ExportDomain(domain, dir, 1, true, 0xFF, 0xFFFFFFFFu, result));
    ExpectTablesOfARescan(result, false);
    // NAV, the picture and the audio pack; then NAV and audio twice; the clock rising throughout.
    std::string kinds;
    std::uint64_t previous = 0;
    for (std::size_t s = 0; s < result.bytes.size() / kSector; ++s) {
      const std::uint8_t* pack = result.bytes.data() + s * kSector;
      kinds += navpack::IsNavPack(pack) ? 'N' : IsVideoPack(pack) ? 'V' : 'A';
      const std::uint64_t scr = ReadScrBase(pack + 4) * 300 + ReadScrExtension(pack + 4);
      if (s > 0) {
        EXPECT_GT(scr, previous) << "pack " << s;
      }
      previous = scr;
    }
    EXPECT_EQ(kinds, "NVVVVANANA");
    // The first VOBU's reference picture ends at the picture's last pack; the others refer to none.
    CDsi first;
    first.ReadFromPack(result.bytes.data());
    EXPECT_EQ(first.GetReferenceEnd(0), picture);
    CDsi second;
    second.ReadFromPack(result.bytes.data() + std::size_t(picture + 2) * kSector);
    EXPECT_EQ(second.GetReferenceEnd(0), 0u);
  }
}
