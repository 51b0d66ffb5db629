// The cell and VOBU tables of a VOB data set: the test against the material, the rebuild from the
// NAV packs, and the grouping of the cells into angle blocks.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/NavRecords.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/MessageSink.h"
#include "Shared/MpegProgramStream.h"
#include "Shared/ProgressPart.h"
#include "Shared/ProgressSink.h"
#include "Shared/SectorRunReader.h"
#include "Shared/dataAccess.h"
#include "platform/HugePages.h"

namespace {

constexpr std::uint16_t kNoVobId = 0xFFFF;
constexpr std::uint8_t kNoCellId = 0xFF;
constexpr std::size_t kRecoveryPiece = 0x100000;  // 512 sectors
constexpr std::uint32_t kProgressStep = 50;
// Block building shows its progress from this many cell pieces on, and looks at cancel every step.
constexpr std::uint32_t kBlockProgressPieces = 1000;
constexpr std::uint32_t kBlockProgressStep = 64;
// Cells built between two requests for 2 MiB pages for the heap (some megabytes of records): a heap
// the allocator adds while a large domain is built gets them from the next request on.
constexpr std::uint32_t kHugePageRequestStep = 4096;
// The shares of the bar of building the blocks (a NAV pack read per cell) and of reading their
// button sets (a NAV pack read per step of VOBUs).
constexpr std::uint64_t kBuildWeight = 5;
constexpr std::uint64_t kButtonsWeight = 1;
// nv_pck_lbn: the NAV pack's own sector, big-endian, in the PCI's general information.
constexpr std::size_t kNavLbnOffset = 45;

// Angles a cell's first NAV pack announces: the index of the last used entry of the PCI's angle table
// + 1, else of the DSI's seamless angle table; 0 when neither names an angle.
std::uint32_t AnnouncedAngles(const CVobCell* cell) {
  const CPci pci = cell->GetFirstPci();
  for (int i = CPci::kAngles; i-- > 0;)
    if (pci.GetRawAngleAddress(i) != 0) return static_cast<std::uint32_t>(i) + 1;
  const CDsi dsi = cell->GetFirstDsi();
  const CSeamlessAngleInfo& seamless = dsi.GetSeamlessAngles();
  for (int i = CSeamlessAngleInfo::kEntries; i-- > 0;)
    if (seamless.GetRawAddress(i) != 0) return static_cast<std::uint32_t>(i) + 1;
  return 0;
}

// Where a sector of a data set lies: its file and the sector number inside that file.
struct SectorPlace {
  const CDataAccess* file = nullptr;
  std::uint64_t sector = 0;
  std::string Path() const { return file ? file->GetPath() : std::string(); }
};
SectorPlace PlaceOf(const CDataAccessSet& files, std::uint64_t sector) {
  CDataRange where = files.Locate(sector * kSectorSize, 1);
  return {where.GetFile(), where.GetOffset() / kSectorSize};
}

// A run of consecutive sectors of one file without a pack header, told once when it ends: a file of
// zeros would otherwise leave one warning per sector (millions of them for a few gigabytes).
class BadSectorRun {
public:
  explicit BadSectorRun(const CDataAccessSet& files) : m_files(files) {}
  // Adds the sector when it continues the run in the same file.
  bool Extend(std::uint64_t sector) {
    if (m_count == 0 || sector != m_first + m_count) return false;
    if (PlaceOf(m_files, sector).file != m_place.file) return false;
    ++m_count;
    return true;
  }
  void Start(std::uint64_t sector) {
    m_first = sector;
    m_count = 1;
    m_place = PlaceOf(m_files, sector);
  }
  // Adds count sectors of one file from first on.
  void AddRange(CMessageSink& sink, std::uint64_t first, std::uint64_t count) {
    if (!Extend(first)) {
      Report(sink);
      Start(first);
    }
    m_count += count - 1;
  }
  // Reports the run, if any, and empties it.
  void Report(CMessageSink& sink) {
    if (m_count == 0) return;
    const std::string path = m_place.Path();
    if (m_count == 1) {
      sink.Warning(FormatText("Invalid block header in sector %llu in %s",
                              static_cast<unsigned long long>(m_place.sector), path.c_str())
                       .c_str());
    } else {
      sink.Warning(FormatText("Invalid block header in sectors %llu to %llu in %s (%llu sectors)",
                              static_cast<unsigned long long>(m_place.sector),
                              static_cast<unsigned long long>(m_place.sector + m_count - 1), path.c_str(),
                              static_cast<unsigned long long>(m_count))
                       .c_str());
    }
    m_count = 0;
  }

private:
  const CDataAccessSet& m_files;
  std::uint64_t m_first = 0;
  std::uint64_t m_count = 0;
  SectorPlace m_place;
};


// The sectors of a data set, read in pieces of kRecoveryPiece bytes from the buffer pool; a piece
// never crosses a file boundary.
class SectorPieces {
public:
  explicit SectorPieces(const CDataAccessSet& files, std::uint64_t total)
      : m_files(files), m_total(total), m_buffer(g_bufferPool.Acquire(kRecoveryPiece)) {}
  ~SectorPieces() {
    if (m_buffer) g_bufferPool.Release(m_buffer);
  }
  SectorPieces(const SectorPieces&) = delete;
  SectorPieces& operator=(const SectorPieces&) = delete;

  // False when the pool had no buffer to give.
  bool HasBuffer() const { return m_buffer != nullptr; }
  bool Holds(std::uint64_t sector) const { return sector >= m_start && sector < m_start + m_sectors; }
  // Reads the piece that starts at sector; false when nothing can be read there. A piece read short
  // is examined as the buffer holds it, its last sector filled up with zeros.
  bool ReadFrom(std::uint64_t sector) {
    CDataRange range = m_files.Locate(sector * kSectorSize, kRecoveryPiece);
    std::uint64_t length = std::min<std::uint64_t>(range.GetLength(), kRecoveryPiece);
    if (length < kSectorSize)  // a sector across files
      length = std::min<std::uint64_t>(kSectorSize, (m_total - sector) * kSectorSize);
    const std::size_t got = m_files.ReadAt(m_buffer, sector * kSectorSize, static_cast<std::size_t>(length));
    if (got == 0) return false;
    const std::size_t whole = (got + kSectorSize - 1) / kSectorSize * kSectorSize;
    if (whole > got) std::memset(m_buffer + got, 0, whole - got);
    m_start = sector;
    m_sectors = whole / kSectorSize;
    return true;
  }
  // A sector of the piece read last (Holds(sector) is true).
  const std::uint8_t* Sector(std::uint64_t sector) const { return m_buffer + (sector - m_start) * kSectorSize; }

private:
  const CDataAccessSet& m_files;
  std::uint64_t m_total;
  std::uint8_t* m_buffer;
  std::uint64_t m_start = 0;
  std::uint64_t m_sectors = 0;
};

// The packets of one sector that make it a NAV pack: a PCI and a DSI packet, each at most once and
// never one without the other.
struct NavPackets {
  bool pci = false;
  const std::uint8_t* dsi = nullptr;  // the DSI packet's data; its ids lie inside the sector
  const char* fault = nullptr;        // what breaks the rule, when something does
};
NavPackets FindNavPackets(const std::uint8_t* s) {
  NavPackets found;
  std::size_t p = mpegps::FirstPacketOffset(s);
  while (p + mpegps::kPacketHeaderSize <= kSectorSize) {
    if (!mpegps::HasStartCodePrefix(s + p)) break;
    const std::uint8_t id = s[p + 3];
    const std::size_t length = mpegps::PacketLength(s + p);
    if (id == mpegps::kPrivateStream2 && p + 6 < kSectorSize) {
      const std::uint8_t sub = s[p + 6];
      if (sub == 0) {
        if (found.pci) return {found.pci, found.dsi, "BBH1: a second PCI packet"};
        found.pci = true;
      } else if (sub == 1) {
        if (found.dsi) return {found.pci, found.dsi, "BBH2: a second DSI packet"};
        found.dsi = p + 7 + 28 <= kSectorSize ? s + p + 7 : s + kSectorSize - 28;
      }
    }
    p += 6 + length;
  }
  if (found.pci && !found.dsi) found.fault = "BBH3a: a PCI packet without a DSI packet";
  if (found.dsi && !found.pci) found.fault = "BBH3: a DSI packet without a PCI packet";
  return found;
}

// The cells as the NAV packs divide the sectors: a cell starts at every NAV pack whose ids differ
// from those of the NAV pack before it. Sectors before the first NAV pack form a cell of no ids.
class CellDivider {
public:
  explicit CellDivider(CCellAddressList& cells) : m_cells(cells) {}
  void AtNavPack(std::uint32_t sector, std::uint16_t vobId, std::uint8_t cellId) {
    if (vobId == m_vobId && cellId == m_cellId) return;
    if (sector > 0) Add(sector - 1);
    m_vobId = vobId;
    m_cellId = cellId;
    m_first = sector;
  }
  // Ends the last cell at the last sector.
  void Finish(std::uint32_t lastSector) { Add(lastSector); }

private:
  void Add(std::uint32_t lastSector) {
    auto cell = std::make_unique<CCellAddress>();
    cell->m_vobId = m_vobId;
    cell->m_cellId = m_cellId;
    cell->m_firstSector = m_first;
    cell->m_lastSector = lastSector;
    m_cells.Add(std::move(cell));
  }

  CCellAddressList& m_cells;
  std::uint16_t m_vobId = kNoVobId;
  std::uint8_t m_cellId = kNoCellId;
  std::uint32_t m_first = 0;
};

// Sectors before the first NAV pack belong to no cell. Block building could not place them, so a
// loose file with leading packs would be unusable: they are left out with a warning.
void DropSectorsBeforeFirstNavPack(CMessageSink& sink, CCellAddressList& cells, const CVobuAddressList& vobus) {
  if (vobus.GetCount() == 0 || cells.GetCount() <= 1) return;
  const CCellAddress& lead = *cells[0];
  if (lead.m_vobId != kNoVobId || lead.m_cellId != kNoCellId || lead.m_firstSector >= vobus[0]) return;
  sink.Warning(FormatText("Sectors 0 to %u before the first NAV pack are left out.", lead.m_lastSector).c_str());
  cells.RemoveAt(0);
}

// The progress of a recovery over `total` sectors, shown when there is a progress sink.
class RecoveryProgress {
public:
  RecoveryProgress(CProgressSink* progress, std::uint64_t total) : m_progress(progress) {
    if (!progress) return;
    m_kept.emplace(progress);
    progress->SetText("Recovering cells information ... ");
    progress->Start(total);
    progress->SetPosition(0);
  }
  // Shows `done` sectors examined; false, the cancel told to the sink, when the user stopped.
  bool Reach(CMessageSink& sink, std::uint64_t done) {
    if (!m_progress) return true;
    m_progress->SetPosition(done);
    if (!m_progress->IsCancelled()) return true;
    sink.Canceled();
    return false;
  }

private:
  CProgressSink* m_progress;
  std::optional<CProgressState> m_kept;
};

}  // namespace

bool LessByFirstSector(const CCellAddress* a, const CCellAddress* b) { return a->m_firstSector < b->m_firstSector; }

bool CVobData::TestTableShape(std::string* fault, bool cellStarts) {
  auto bad = [&](const std::string& text) {
    if (fault) *fault = text;
    return false;
  };
  const std::uint64_t total = GetSectorCount();
  const std::uint32_t cellCount = m_cells.GetCount();
  const std::uint32_t vobuCount = m_vobus.GetCount();
  // Material without cells, or cells without VOBUs, would give a domain without its pictures.
  if (cellCount == 0 && total > 0)
    return bad(FormatText("the cell table is empty, but the VOB files hold %llu sectors",
                          static_cast<unsigned long long>(total)));
  if (vobuCount == 0 && cellCount > 0) return bad("the VOBU map is empty, but the cell table is not");
  for (const CCellAddress* cell : m_cells) {
    if (cell->m_lastSector >= total || cell->m_firstSector > cell->m_lastSector)
      return bad(FormatText("the cell table names sectors %u to %u of VOB %u, cell %u; the VOB files hold %llu",
                            cell->m_firstSector, cell->m_lastSector, unsigned(cell->m_vobId), unsigned(cell->m_cellId),
                            static_cast<unsigned long long>(total)));
  }
  for (std::uint32_t i = 0; i < vobuCount; ++i) {
    if (m_vobus[i] >= total)
      return bad(FormatText("VOBU %u of the VOBU map lies at sector %u, beyond the VOB files", i, m_vobus[i]));
    if (i > 0 && m_vobus[i] <= m_vobus[i - 1])
      return bad(FormatText("VOBUs %u and %u of the VOBU map do not ascend", i - 1, i));
  }
  std::stable_sort(m_cells.begin(), m_cells.end(), LessByFirstSector);
  for (std::uint32_t i = 1; i < cellCount; ++i) {
    if (m_cells[i]->m_firstSector != m_cells[i - 1]->m_lastSector + 1)
      return bad(FormatText("the cells ending at sector %u and starting at sector %u leave a gap or overlap",
                            m_cells[i - 1]->m_lastSector, m_cells[i]->m_firstSector));
  }
  if (cellCount == 0) return true;
  // Every VOBU lies in a cell.
  if (m_vobus[0] < m_cells[0]->m_firstSector || m_vobus[vobuCount - 1] > m_cells[cellCount - 1]->m_lastSector)
    return bad(FormatText("the VOBUs at sectors %u to %u reach outside the cells (sectors %u to %u)", m_vobus[0],
                          m_vobus[vobuCount - 1], m_cells[0]->m_firstSector, m_cells[cellCount - 1]->m_lastSector));
  // Every cell starts with a VOBU.
  for (const CCellAddress* cell : m_cells) {
    if (!cellStarts) break;
    const int first = FindVobuIndex(cell->m_firstSector);
    if (first < 0 || m_vobus[first] != cell->m_firstSector)
      return bad(FormatText("VOB %u, cell %u starts at sector %u, where no VOBU starts", unsigned(cell->m_vobId),
                            unsigned(cell->m_cellId), cell->m_firstSector));
  }
  return true;
}

bool CVobData::TestTables(CMessageSink& sink, std::string* fault, CProgressSink* progress) {
  // A cell that does not start with a VOBU is told with the NAV packs of the cells before it, in order.
  if (!TestTableShape(fault, false)) return false;
  auto bad = [&](const std::string& text) {
    if (fault) *fault = text;
    return false;
  };
  const std::uint32_t cellCount = m_cells.GetCount();
  const std::uint32_t vobuCount = m_vobus.GetCount();
  std::uint8_t sector[kSectorSize];
  for (std::uint32_t i = 0; i < vobuCount; i += kTableTestStride) {
    if (!ReadSector(m_vobus[i], sector) || GetBigEndian32(sector + kNavLbnOffset) != m_vobus[i])
      return bad(FormatText("no NAV pack of its own is at sector %u, where the VOBU map puts VOBU %u", m_vobus[i], i));
  }
  if (cellCount == 0) return true;
  // At the first and the last VOBU of every cell the NAV pack must agree with both tables: the cell
  // starts with a VOBU, the VOBUs carry the cell's ids (recovery takes the ids from there), and the
  // last VOBU ends where the cell ends. A cell boundary moved by a sector, ids that the material
  // contradicts, a lost last cell or a lost VOBU map entry at a cell's edge all fail here.
  // The records read here are kept for the cells of the set: those the blocks are built of next need
  // the NAV records of their first VOBU at once and those of their last one for the highlight search,
  // and the cells a project load reads take them in place of a read (a hide of every block of a title
  // set needs each first VOBU's).
  // The last VOBU that starts in the cell (FindVobuIndex answers -1 past the map's last entry).
  auto lastVobuOf = [&](const CCellAddress* cell) {
    return static_cast<int>(std::upper_bound(m_vobus.begin(), m_vobus.end(), cell->m_lastSector) - m_vobus.begin()) - 1;
  };
  // The NAV packs to read, ascending (the cells are sorted and do not overlap): neighbours share reads.
  std::vector<std::uint32_t> navSectors;
  navSectors.reserve(2 * std::size_t(cellCount));
  for (const CCellAddress* cell : m_cells) {
    const int first = FindVobuIndex(cell->m_firstSector);
    const int last = lastVobuOf(cell);
    if (first < 0 || m_vobus[static_cast<std::uint32_t>(first)] != cell->m_firstSector || last < first) break;
    navSectors.push_back(m_vobus[static_cast<std::uint32_t>(first)]);
    if (last != first) navSectors.push_back(m_vobus[static_cast<std::uint32_t>(last)]);
  }
  m_testedNav.clear();
  m_testedNav.reserve(navSectors.size());
  CNavRecordPool pool;
  CSectorRunReader reader(m_files, std::move(navSectors));
  CDsi dsi;
  std::uint64_t dsiAt = ~std::uint64_t(0);
  // Of a cell's last VOBU (when it is not its first) the cell keeps the PCI alone.
  auto readNav = [&](std::uint32_t at, bool pciOnly) {
    if (at == dsiAt) return true;  // the first VOBU of a one-VOBU cell is its last
    const std::uint8_t* nav = reader.Read(at);
    if (!nav) return false;
    dsi.ReadFromPack(nav);
    dsiAt = at;
    // What is no NAV pack stays for the cell to report when it reads the sector itself.
    if (navpack::IsNavPack(nav)) m_testedNav.emplace_back(at, pciOnly ? pool.TakePci(nav) : pool.Take(nav));
    return true;
  };
  if (progress) progress->Start(cellCount);
  std::uint32_t tested = 0;
  for (const CCellAddress* cell : m_cells) {
    if (progress && tested++ % kBlockProgressStep == 0) progress->SetPosition(tested - 1);
    const int first = FindVobuIndex(cell->m_firstSector);
    if (first < 0 || m_vobus[first] != cell->m_firstSector)
      return bad(FormatText("VOB %u, cell %u starts at sector %u, where no VOBU starts", unsigned(cell->m_vobId),
                            unsigned(cell->m_cellId), cell->m_firstSector));
    const int last = lastVobuOf(cell);
    for (int k : {first, last}) {
      const std::uint32_t at = m_vobus[k];
      if (!readNav(at, k == last && last != first)) return bad(FormatText("the NAV pack at sector %u cannot be read", at));
      if (dsi.GetVobId() != cell->m_vobId || dsi.GetCellId() != cell->m_cellId)
        return bad(FormatText("the NAV pack at sector %u belongs to VOB %u, cell %u, not to VOB %u, cell %u",
                              at, unsigned(dsi.GetVobId()), unsigned(dsi.GetCellId()), unsigned(cell->m_vobId),
                              unsigned(cell->m_cellId)));
      const std::uint64_t end = std::uint64_t(at) + dsi.GetVobuEnd();
      if (k == last && end != cell->m_lastSector)
        return bad(FormatText("the last VOBU of VOB %u, cell %u ends at sector %llu, but the cell at sector %u",
                              unsigned(cell->m_vobId), unsigned(cell->m_cellId), static_cast<unsigned long long>(end),
                              cell->m_lastSector));
      if (k == first && k != last && end + 1 != m_vobus[static_cast<std::uint32_t>(k) + 1])
        return bad(FormatText("the VOBU at sector %u ends at sector %llu, but the VOBU map puts the next at %u", at,
                              static_cast<unsigned long long>(end), m_vobus[k + 1]));
    }
  }
  return true;
}

bool CVobData::RecoverCells(CMessageSink& sink, CProgressSink* progress) {
  m_vobus.RemoveAll();
  m_cells.Clear();
  auto fail = [&](const char* text, std::source_location where = std::source_location::current()) {
    if (text) sink.Error(text, where);
    m_vobus.RemoveAll();
    m_cells.Clear();
    return false;
  };
  BadSectorRun badRun(m_files);
  // A NAV packet fault names what was found and where, after the code it always had.
  auto failAt = [&](const char* found, std::uint64_t sector,
                    std::source_location where = std::source_location::current()) {
    badRun.Report(sink);
    const SectorPlace place = PlaceOf(m_files, sector);
    return fail(FormatText("%s in sector %llu of %s.", found, static_cast<unsigned long long>(place.sector),
                           place.Path().c_str())
                    .c_str(),
                where);
  };

  // A set that holds no sector, or more than sector numbers reach, has no tables to rebuild: the error
  // names its files.
  const std::uint64_t total = GetSectorCount();
  if (total == 0)
    return fail(FormatText("%s %s empty: there are no NAV packs to rebuild the tables from.",
                           VobFilesText(m_files).c_str(), m_files.GetCount() == 1 ? "is" : "are")
                    .c_str());
  if (total > 0xFFFFFFFFull)
    return fail(FormatText("%s %s %llu sectors, more than the %u that sector numbers reach.",
                           VobFilesText(m_files).c_str(), m_files.GetCount() == 1 ? "holds" : "hold",
                           static_cast<unsigned long long>(total), 0xFFFFFFFFu)
                    .c_str());
  RecoveryProgress shown(progress, total);
  SectorPieces pieces(m_files, total);
  if (!pieces.HasBuffer()) return fail(FormatText("MVF: %s", GetLastErrorText().GetText()).c_str());

  CellDivider divider(m_cells);
  for (std::uint64_t i = 0; i < total; ++i) {
    if (!pieces.Holds(i)) {
      // The holes of a sparse file read as zeros: no packs, one run of bad sectors, nothing to read.
      const std::uint64_t data = std::min(m_files.FindData(i * kSectorSize) / kSectorSize, total);
      if (data > i) {
        badRun.AddRange(sink, i, data - i);
        i = data - 1;
        if (!shown.Reach(sink, data)) return fail(nullptr);
        continue;
      }
      if (!pieces.ReadFrom(i)) {
        badRun.Report(sink);
        const SectorPlace place = PlaceOf(m_files, i);
        return fail(FormatText("Can't read sector %llu of %s.", static_cast<unsigned long long>(place.sector),
                               place.Path().c_str())
                        .c_str());
      }
    }
    const std::uint8_t* s = pieces.Sector(i);
    // A run of bad sectors (a file of zeros, a damaged stretch) is told once, when it ends.
    if (mpegps::HasStartCodePrefix(s)) {
      badRun.Report(sink);
    } else if (!badRun.Extend(i)) {
      badRun.Report(sink);
      badRun.Start(i);
    }
    const NavPackets nav = FindNavPackets(s);
    if (nav.fault) return failAt(nav.fault, i);
    if (nav.dsi) {
      m_vobus.Add(static_cast<std::uint32_t>(i));
      divider.AtNavPack(static_cast<std::uint32_t>(i), GetBigEndian16(nav.dsi + 24), nav.dsi[27]);
    }
    if ((i + 1) % kProgressStep == 0 && !shown.Reach(sink, i + 1)) return fail(nullptr);
  }
  badRun.Report(sink);
  divider.Finish(static_cast<std::uint32_t>(total - 1));
  DropSectorsBeforeFirstNavPack(sink, m_cells, m_vobus);
  return true;
}

bool CVobData::FindSegment(CMessageSink& sink, const CCellAddress& address, const CVobuAddressList& vobus,
                           CVobuAddressList& out) const {
  const std::uint32_t n = vobus.GetCount();
  if (n == 0 || address.m_firstSector < vobus[0] || address.m_firstSector > vobus[n - 1]) {
    sink.Error("can't find segment");
    return false;
  }
  std::uint32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    std::uint32_t mid = lo + (hi - lo + 1) / 2;
    if (vobus[mid] <= address.m_firstSector)
      lo = mid;
    else
      hi = mid - 1;
  }
  for (std::uint32_t i = lo; i < n && vobus[i] <= address.m_lastSector; ++i) out.Add(vobus[i]);
  return true;
}

bool CVobData::BuildAngleBlocks(CMessageSink& sink, CAngleBlockList& list, CProgressSink* progress) {
  list.SetModified();
  list.DeleteAllBlocks();
  list.GetStreamSet().Clear();
  list.GetStreamSet().m_video.Clear();

  // Each piece takes one step whatever the number of blocks: the block of every (VOB id, cell id)
  // met so far, and for the join of interleaved cells the latest block whose first cell has a given
  // cell id together with the last block that ends the backward search for a block to join (its
  // first cell is not interleaved, or it holds all the angles its NAV pack announces). A block that
  // ends the search once always will: blocks only gain angles here.
  std::unordered_map<std::uint32_t, CAngleBlock*> blockOfCell;
  blockOfCell.reserve(m_cells.GetCount());
  std::array<std::int32_t, 256> latestWithCellId;
  latestWithCellId.fill(-1);
  std::int32_t lastStop = -1;
  auto endsSearch = [](const CAngleBlock* block) {
    const CVobCell* head = block->GetCell(0);
    if (!head || !head->GetFirstDsi().IsInterleaved()) return true;
    const std::uint32_t announced = AnnouncedAngles(head);
    return announced > 0 && block->GetAngleCount() >= announced;
  };

  // Building the blocks takes the first part of the bar, reading their button sets the rest; the
  // sink's own range and text are put back afterwards.
  std::optional<CProgressState> kept;
  if (progress) kept.emplace(progress);
  const CProgressStages stages(progress, {kBuildWeight, kButtonsWeight});
  {
    CProgressPart building = stages.Part(0);
    CProgressSink* buildProgress = m_cells.GetCount() >= kBlockProgressPieces ? building.Sink() : nullptr;
    if (buildProgress) {
      buildProgress->SetText("Building blocks ... ");
      buildProgress->Start(m_cells.GetCount());
    }

    const CCellAddress* previous = nullptr;
    std::uint32_t done = 0;
    std::uint32_t built = 0;
    std::int32_t blocks = 0;
    for (const CCellAddress* address : m_cells) {
      if (buildProgress && done++ % kBlockProgressStep == 0) {
        buildProgress->SetPosition(done - 1);
        if (buildProgress->IsCancelled()) {
          sink.Canceled();
          return false;
        }
      }
      if (previous && address->m_firstSector != previous->m_lastSector + 1) {
        sink.Error("Bad segments info");
        return false;
      }
      previous = address;
      if (++built % kHugePageRequestStep == 0) platform::PreferHugePagesForThreadHeap();
      CVobuAddressList vobus;
      if (!FindSegment(sink, *address, m_vobus, vobus)) return false;

      const std::uint32_t key = (std::uint32_t(address->m_vobId) << 8) | address->m_cellId;
      if (auto found = blockOfCell.find(key); found != blockOfCell.end()) {
        CAngleBlock* block = found->second;
        block->GetCell(static_cast<std::uint32_t>(block->FindAngle(address->m_vobId, address->m_cellId)))
            ->AddSegment(*address, vobus);
        continue;
      }
      auto cell = std::make_unique<CVobCell>(this, *address, vobus, nullptr);
      CAngleBlock* home = nullptr;
      const std::int32_t candidate = latestWithCellId[cell->GetCellId()];
      if (cell->GetFirstDsi().IsInterleaved() && candidate > lastStop) {
        CAngleBlock* block = list.GetBlock(static_cast<std::uint32_t>(candidate));
        // A block that holds the most angles DVD-Video allows takes no more: the cell starts its own.
        const AddAngleResult added = block->TryAddAngle(cell.get(), nullptr);
        if (added == ADD_ANGLE_ADDED) {
          cell.release();
          home = block;
          if (endsSearch(block)) lastStop = std::max(lastStop, candidate);
        } else if (added == ADD_ANGLE_TOO_MANY) {
          sink.Warning(FormatText("More than %u angles share cell %u of VOB %u; VOB %u becomes a block of its own.",
                                  kMaxAngles, unsigned(cell->GetCellId()), unsigned(block->GetCell(0)->GetVobId()),
                                  unsigned(cell->GetVobId())));
        }
      }
      if (!home) {
        const std::uint8_t cellId = cell->GetCellId();
        home = list.AddBlock(cell.release(), nullptr);
        const std::int32_t index = blocks++;
        latestWithCellId[cellId] = index;
        if (endsSearch(home)) lastStop = index;
      }
      blockOfCell.emplace(key, home);
    }
    for (std::uint32_t b = 0; b < list.GetBlockCount(); ++b) list.GetBlock(b)->SortAngles();
  }
  list.SetStreamSet(m_streams);
  CProgressPart buttons = stages.Part(1);
  return list.ParseButtonSets(sink, buttons.Sink());
}

void CVobData::ApplyVideoStandardRule() {
  if (!m_sourceList || m_sourceList->GetBlockCount() == 0) return;
  const CVobCell* cell = m_sourceList->GetBlock(0)->GetCell(0);
  if (!cell) return;
  const bool pal = cell->GetFirstPci().GetCellElapsedTime().IsPal();
  m_streams.m_video.Clear();
  m_streams.m_video.SetPal(pal);
  m_streams.SetModified();
}
