// The title set's IFO file: the reader with its checks, and the export of the whole title set.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/IfoTableAddress.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/ifo/VtsiMat.h"
#include "DVD/tree/LanguageUnit.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/Title.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressPart.h"
#include "Shared/ProgressSink.h"
#include "Shared/dataAccess.h"
#include "platform/File.h"

namespace {

// An IFO is a few hundred kilobytes at most; a larger file is not read into memory.
constexpr std::uint64_t kMaxIfoBytes = 64ull << 20;

std::uint64_t WholeSectors(std::uint64_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

std::string IfoName(std::uint8_t number) { return FormatText("VTS_%02d_0.IFO", number); }

// A table's bytes as its header gives them (the address of its last byte, at lastByteAt), within
// the file; 0 for a table the file does not have.
std::uint64_t TableBytes(const std::uint8_t* ifo, std::size_t size, std::uint32_t sector, std::size_t lastByteAt) {
  const std::uint64_t at = std::uint64_t(sector) * kSectorSize;
  if (sector == 0 || at + lastByteAt + 4 > size) return 0;
  return std::min<std::uint64_t>(std::uint64_t(GetBigEndian32(ifo + at + lastByteAt)) + 1, size - at);
}

// Each table of the IFO as the user is told of it.
constexpr std::array<const char*, CVtsiMat::kTableCount> kTableLabel = {
    "the title table (VTS_PTT_SRPT)",
    "the program chain table (VTS_PGCIT)",
    "the menu table (VTSM_PGCI_UT)",
    "the time map table (VTS_TMAPT)",
    "the cell address table of the menus (VTSM_C_ADT)",
    "the VOBU address map of the menus (VTSM_VOBU_ADMAP)",
    "the cell address table of the titles (VTS_C_ADT)",
    "the VOBU address map of the titles (VTS_VOBU_ADMAP)"};

// The tables as the reading of a file cut short sees them: every header keeps the table's end address
// at byte 4, but a VOBU map's at byte 0; the address tables are lists of entries.
std::array<CIfoTableExtent, CVtsiMat::kTableCount> TableExtents(const CVtsiMat& mat) {
  std::array<CIfoTableExtent, CVtsiMat::kTableCount> tables;
  for (std::size_t t = 0; t < tables.size(); ++t)
    tables[t] = {kTableLabel[t], mat.GetTableSector(static_cast<CVtsiMat::Table>(t)), 4};
  for (CVtsiMat::Table t : {CVtsiMat::kMenuCellTable, CVtsiMat::kTitleCellTable}) {
    tables[t].headerSize = kCellAddressHeaderSize;
    tables[t].entrySize = kCellAddressEntrySize;
  }
  for (CVtsiMat::Table t : {CVtsiMat::kMenuVobuMap, CVtsiMat::kTitleVobuMap}) {
    tables[t].lastByteAt = 0;
    tables[t].headerSize = kVobuAddressHeaderSize;
    tables[t].entrySize = 4;
  }
  return tables;
}

// "1, 2, 5", or the first ten and how many there are.
std::string NumberList(const std::vector<std::uint32_t>& numbers) {
  constexpr std::size_t kListed = 10;
  std::string text;
  for (std::size_t i = 0; i < numbers.size() && i < kListed; ++i)
    text += (i ? ", " : "") + std::to_string(numbers[i]);
  if (numbers.size() > kListed) text += FormatText(", ... (%zu in all)", numbers.size());
  return text;
}

// What a byte of a domain's cell table or VOBU map weighs against a byte of a PGC table: each
// VOBU and cell is read from the VOBs as well.
constexpr std::uint64_t kDomainWeight = 4;
std::string BupName(std::uint8_t number) { return FormatText("VTS_%02d_0.BUP", number); }
std::string InFolder(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// VTS_TMAPT comes from the title PGC list: its size is known before the VOBs are written, its entries
// are the output sectors the title cells got.
std::uint64_t TimeMapSize(const CPgcList& pgcs) { return pgcs.GetTimeMapSize(); }
bool WriteTimeMap(CMessageSink& sink, const CPgcList& pgcs, std::uint8_t* out, std::size_t room,
                  CProgressSink* progress) {
  return pgcs.CreateTimeMap(sink, out, room, progress);
}

}  // namespace

void CVts::WarnOfBrokenReferences(CMessageSink& sink, std::uint8_t number) const {
  for (const std::string& link : m_pgcs.DescribeLinksPastList())
    sink.Warning(
        FormatText("VTS %d: in %s, %s; it is kept as read.", number, kTableLabel[CVtsiMat::kPgcit], link.c_str()));
  for (const std::string& link : m_units.DescribeLinksPastList())
    sink.Warning(FormatText("VTS %d: in %s, %s; it is kept as read.", number, kTableLabel[CVtsiMat::kMenuPgciUt],
                            link.c_str()));
  const std::uint32_t pgcs = m_pgcs.GetCount();
  for (std::uint32_t t = 0; t < m_titles.GetCount(); ++t) {
    const CTitle& title = *m_titles.GetTitle(t);
    std::vector<std::uint32_t> withoutPgc, pastList, withoutProgram;
    std::map<std::uint16_t, std::vector<std::uint32_t>> pastPrograms;  // by PGC index
    for (std::uint32_t n = 0; n < title.GetChapterCount(); ++n) {
      const CChapter& chapter = title.GetChapter(n);
      if (chapter.pgc == kUndefinedChapterPart)
        withoutPgc.push_back(n + 1);
      else if (chapter.pgc >= pgcs)
        pastList.push_back(n + 1);
      else if (chapter.program == kUndefinedChapterPart)
        withoutProgram.push_back(n + 1);
      else if (chapter.program >= m_pgcs.GetPgc(chapter.pgc)->GetProgramCount())
        pastPrograms[chapter.pgc].push_back(n + 1);
    }
    const char* table = kTableLabel[CVtsiMat::kPttSrpt];
    if (!withoutPgc.empty())
      sink.Warning(FormatText("VTS %d: in %s, chapter(s) %s of title %u name PGC 0; they are kept as read.", number,
                              table, NumberList(withoutPgc).c_str(), t + 1));
    if (!pastList.empty())
      sink.Warning(
          FormatText("VTS %d: in %s, chapter(s) %s of title %u name a PGC past the %u of the title set; "
                     "they are kept as read.",
                     number, table, NumberList(pastList).c_str(), t + 1, pgcs));
    if (!withoutProgram.empty())
      sink.Warning(FormatText("VTS %d: in %s, chapter(s) %s of title %u name program 0; they are kept as read.", number,
                              table, NumberList(withoutProgram).c_str(), t + 1));
    for (const auto& [pgc, chapters] : pastPrograms)
      sink.Warning(FormatText("VTS %d: in %s, chapter(s) %s of title %u name a program past the %u of PGC %u; they "
                              "are kept as read.",
                              number, table, NumberList(chapters).c_str(), t + 1,
                              m_pgcs.GetPgc(pgc)->GetProgramCount(), pgc + 1u));
  }
}

// ---- Reader ------------------------------------------------------------------------------------------

bool CVts::ReadDomain(CMessageSink& sink, const std::uint8_t* ifo, std::size_t size, const std::string& folder,
                      std::uint8_t number, bool menu, std::uint32_t cellTable, std::uint32_t vobuMap,
                      CProgressSink* progress) {
  const char* domain = menu ? "VTS menu" : "VTS";
  CStreamSet streams(this);
  const bool read = menu ? streams.ReadIfo(ifo + kIfoMenuAttributeBlockOffset, kMenuAttributeBlockSize, true)
                         : streams.ReadIfo(ifo + kIfoTitleAttributeBlockOffset, kTitleAttributeBlockSize, false);
  if (!read) {
    sink.Error(FormatText("%s: error reading streams attributes", domain));
    return false;
  }
  CCellAddressList cells;
  CVobuAddressList vobus;
  if (vobuMap != 0 && !ReadVobuAddressMap(sink, ifo, size, vobuMap, vobus)) {
    sink.Error(FormatText("%s: error reading admap", domain));
    return false;
  }
  if (cellTable != 0 && !ReadCellAddressTable(sink, ifo, size, cellTable, cells)) {
    sink.Error(FormatText("%s: error reading cell address table", domain));
    return false;
  }
  if (cells.GetCount() == 0) return true;
  CAngleBlockList& blocks = menu ? m_menuBlocks : m_titleBlocks;
  const bool hadError = sink.m_error;
  // Opening the material reads its NAV packs; the copy of its blocks takes about a third as long.
  const CProgressStages stages(progress, {3, 1});
  CVobData* data = nullptr;
  {
    CProgressPart opening = stages.Part(0);
    data = CVobData::OpenTitleSet(sink, nullptr, folder, number, menu, streams, cells, vobus, true, opening.Sink(),
                                  false);
  }
  if (sink.m_canceled) return false;
  if (data && sink.m_error == hadError) {
    CProgressPart copying = stages.Part(1);
    data->CopyBlocksTo(blocks, copying.Sink());
    return true;
  }
  // The PGCs read next get blank cells for the cells they do not find.
  sink.m_error = hadError;
  blocks.SetModified();
  blocks.DeleteAllBlocks();
  blocks.GetStreamSet().Clear();
  blocks.SetStreamSet(streams);
  sink.Warning(menu ? "Can't open title set menu vob - will substitute blanks."
                    : "Can't open title set vob - will substitute blanks.");
  return true;
}

bool CVts::ReadIfo(CMessageSink& sink, const CParentalTable& parental, const std::string& folder, std::uint8_t number,
                   CProgressSink* progress) {
  Reset();
  m_parental = parental;
  sink.Info(FormatText("Read VTS%d", number));
  CDataAccess file;
  const std::string path = platform::FindFileInFolder(folder, IfoName(number));
  if (!file.OpenExisting(&sink, path, true, true, platform::FileKind::RegularOnly)) return false;
  // Past the opening every refusal is the file's: the checks say what did not hold, and a last line
  // says which file it was.
  struct DamageNote {
    CMessageSink& sink;
    const std::string& path;
    bool read = false;
    ~DamageNote() {
      if (!read && !sink.m_canceled) sink.Error(FormatText("%s is damaged; the title set cannot be read.", path.c_str()));
    }
  } note{sink, path};
  const std::uint64_t fileSize = file.GetSize();
  if (fileSize < kSectorSize || fileSize > kMaxIfoBytes) {
    sink.Error("Bad file size");
    return false;
  }
  std::vector<std::uint8_t> image(static_cast<std::size_t>(fileSize));
  if (file.ReadAt(image.data(), 0, image.size()) != image.size()) {
    sink.Error("Bad file size");
    return false;
  }
  file.Close();
  const std::uint8_t* ifo = image.data();
  const std::size_t size = image.size();
  CVtsiMat mat;
  std::memcpy(mat.GetBytes(), ifo, CVtsiMat::kSize);
  if (!mat.HasIdentifier()) {
    sink.Error("Bad file format");
    return false;
  }
  // Every comparison in 64 bits: no value of the file can wrap past a check.
  const std::uint64_t vtsLast = mat.GetLastSectorOfTitleSet();
  const std::uint64_t ifoLast = mat.GetLastSectorOfIfo();
  const std::uint64_t lastByte = mat.GetLastByteOfMat();
  const std::uint64_t menuVob = mat.GetMenuVobStart();
  const std::uint64_t titleVob = mat.GetTitleVobStart();
  m_category = mat.GetCategory();

  auto fail = [&sink](const std::string& text) {
    sink.Error(text);
    return false;
  };
  if (ifoLast * 2 > vtsLast) return fail("vtsi_last_sector*2 <= vts_last_sector");
  if (lastByte / kSectorSize > ifoLast) return fail("vtsi_last_byte/SECTOR_SIZE <= vtsi_last_sector");
  if (menuVob != 0 && (menuVob <= ifoLast || menuVob >= vtsLast))
    return fail("vtsm_vobs == 0 || (vtsm_vobs > vtsi_last_sector && vtsm_vobs < vts_last_sector)");
  if (titleVob != 0 && (titleVob <= ifoLast || titleVob >= vtsLast))
    return fail("vtstt_vobs == 0 || (vtstt_vobs > vtsi_last_sector && vtstt_vobs < vts_last_sector)");
  if (!CheckIfoTableAddresses(sink, mat.GetTableAddresses(), mat.GetLastSectorOfIfo(), "vtsi_last_sector", size))
    return false;
  // A file that ends before its last sector does is read for what it holds; each table the cut runs
  // through is named.
  RepairCutIfoTables(sink, FormatText("VTS %d", number), IfoName(number), image, mat.GetLastSectorOfIfo(),
                     TableExtents(mat));
  auto sector = [&](CVtsiMat::Table t) { return mat.GetTableSector(t); };
  auto table = [&](CVtsiMat::Table t) { return ifo + std::size_t(sector(t)) * kSectorSize; };
  auto available = [&](CVtsiMat::Table t) { return size - std::size_t(sector(t)) * kSectorSize; };

  // Tables a reader of the disc cannot do without: the title set is read without them, and the user
  // is told.
  auto missing = [&](CVtsiMat::Table t, const char* consequence) {
    if (sector(t) == 0) sink.Warning(FormatText("VTS %d: %s is missing; %s.", number, kTableLabel[t], consequence));
  };
  missing(CVtsiMat::kPttSrpt, "the title set is read without titles");
  missing(CVtsiMat::kPgcit, "the title set is read without program chains");
  if (titleVob != 0) {
    missing(CVtsiMat::kTitleCellTable, "their VOBs are not read");
    missing(CVtsiMat::kTitleVobuMap, "their VOBs are not read");
  }
  // The bar moves through the domains and the tables in proportion to their bytes in the file; a
  // domain's cells and VOBUs cost reads of the VOBs as well.
  auto bytes = [&](CVtsiMat::Table t, std::size_t lastByteAt) { return TableBytes(ifo, size, sector(t), lastByteAt); };
  const CProgressStages stages(
      progress, {kDomainWeight * (bytes(CVtsiMat::kMenuCellTable, 4) + bytes(CVtsiMat::kMenuVobuMap, 0)),
                 bytes(CVtsiMat::kMenuPgciUt, 4),
                 kDomainWeight * (bytes(CVtsiMat::kTitleCellTable, 4) + bytes(CVtsiMat::kTitleVobuMap, 0)),
                 bytes(CVtsiMat::kPttSrpt, 4), bytes(CVtsiMat::kPgcit, 4)});
  {
    CProgressPart part = stages.Part(0);
    if (!ReadDomain(sink, ifo, size, folder, number, true, sector(CVtsiMat::kMenuCellTable),
                    sector(CVtsiMat::kMenuVobuMap), part.Sink()))
      return false;
  }
  if (sector(CVtsiMat::kMenuPgciUt) != 0) {
    CProgressPart part = stages.Part(1);
    m_units.RemoveAll();
    if (!m_units.ReadIfo(sink, m_menuBlocks, table(CVtsiMat::kMenuPgciUt), available(CVtsiMat::kMenuPgciUt))) {
      sink.Info("can't read vts menu.");
      return false;
    }
  }
  {
    CProgressPart part = stages.Part(2);
    if (!ReadDomain(sink, ifo, size, folder, number, false, sector(CVtsiMat::kTitleCellTable),
                    sector(CVtsiMat::kTitleVobuMap), part.Sink()))
      return false;
  }
  if (sector(CVtsiMat::kPttSrpt) != 0) {
    CProgressPart part = stages.Part(3);
    if (!m_titles.ReadIfo(sink, table(CVtsiMat::kPttSrpt), available(CVtsiMat::kPttSrpt))) {
      sink.Info("can't read vts titles.");
      return false;
    }
  }
  if (sector(CVtsiMat::kPttSrpt) != 0 && m_titles.GetCount() == 0)
    sink.Warning(FormatText("VTS %d: the title table (VTS_PTT_SRPT) lists no titles.", number));
  CProgressPart pgcPart = stages.Part(4);
  if (sector(CVtsiMat::kPgcit) != 0 &&
      !m_pgcs.ReadIfo(sink, m_titleBlocks, table(CVtsiMat::kPgcit), available(CVtsiMat::kPgcit), pgcPart.Sink())) {
    sink.Info("can't read vts program chains.");
    return false;
  }
  // VTS_TMAPT is not read: the time maps are built anew on export.
  note.read = true;
  return true;
}

// ---- Sizes -------------------------------------------------------------------------------------------

std::array<std::uint64_t, CVtsiMat::kTableCount> CVts::GetTableSizes() const {
  std::array<std::uint64_t, CVtsiMat::kTableCount> sizes{};
  if (m_titles.GetCount() != 0) sizes[CVtsiMat::kPttSrpt] = m_titles.GetIfoSize();
  if (m_pgcs.GetCount() != 0) sizes[CVtsiMat::kPgcit] = m_pgcs.GetIfoSize();
  if (m_units.GetCount() != 0) sizes[CVtsiMat::kMenuPgciUt] = m_units.GetIfoSize();
  if (m_pgcs.GetCount() != 0) sizes[CVtsiMat::kTimeMaps] = TimeMapSize(m_pgcs);
  if (m_menuBlocks.GetBlockCount() != 0) {
    sizes[CVtsiMat::kMenuCellTable] = m_menuBlocks.GetCellAddressTableSize();
    sizes[CVtsiMat::kMenuVobuMap] = m_menuBlocks.GetVobuAddressMapSize();
  }
  if (m_titleBlocks.GetBlockCount() != 0) {
    sizes[CVtsiMat::kTitleCellTable] = m_titleBlocks.GetCellAddressTableSize();
    sizes[CVtsiMat::kTitleVobuMap] = m_titleBlocks.GetVobuAddressMapSize();
  }
  return sizes;
}

std::uint64_t CVts::GetIfoSize() const {
  std::uint64_t sectors = 1;
  for (std::uint64_t size : GetTableSizes()) sectors += WholeSectors(size);
  return sectors * kSectorSize;
}

// ---- Export ------------------------------------------------------------------------------------------

bool CVts::WriteDomainVobs(CMessageSink& sink, const std::string& folder, std::uint8_t number, bool menu,
                           bool onlyModified, CCellAddressList& cells, CVobuAddressList& vobus, std::uint64_t& bytes,
                           CProgressSink* progress) {
  CAngleBlockList& blocks = menu ? m_menuBlocks : m_titleBlocks;
  bytes = 0;
  if (blocks.GetBlockCount() == 0) return true;
  // The VOBs of the last export stay; their tables describe them as that export laid them out.
  if (blocks.KeepsLastExport(onlyModified)) {
    blocks.TakeKeptLayout(cells, vobus, bytes, progress);
    return true;
  }
  CDiskVobFile writer;
  // On every way out the writer is finished once more (its messages dropped) and closed.
  struct WriterGuard {
    CDiskVobFile& writer;
    ~WriterGuard() {
      CMessageSink dropped;
      writer.Finish(dropped);
      writer.Close();
    }
  } guard{writer};
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  if (!writer.Reopen(sink, base, number, menu)) return false;
  FormatProgressText(progress, menu ? "Writing VTS %d menu vob file." : "Writing VTS %d vob files.", number);
  if (!blocks.WriteVobs(sink, writer, cells, vobus, progress)) return false;
  bytes = writer.GetWrittenBytes();
  return writer.Finish(sink);
}

bool CVts::WriteIfoFiles(CMessageSink& sink, const std::string& folder, std::uint8_t number, std::uint64_t menuBytes,
                         std::uint64_t titleBytes, CCellAddressList (&cells)[2], CVobuAddressList (&vobus)[2],
                         CProgressSink* progress) {
  const std::array<std::uint64_t, CVtsiMat::kTableCount> sizes = GetTableSizes();
  const std::uint64_t ifoBytes = GetIfoSize();
  const std::uint64_t total = 2 * ifoBytes + menuBytes + titleBytes;
  FormatProgressText(progress, "Writing VTS %d ifo file.", number);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(ifoBytes), 0);
  std::uint8_t* ifo = image.data();
  CVtsiMat mat;
  mat.SetIdentifier();
  mat.SetLastSectorOfTitleSet(static_cast<std::uint32_t>(total / kSectorSize - 1));
  mat.SetLastSectorOfIfo(static_cast<std::uint32_t>(ifoBytes / kSectorSize - 1));
  mat.SetVersion(CVtsiMat::kFormatVersion);
  mat.SetCategory(m_category);
  mat.SetLastByteOfMat(static_cast<std::uint32_t>(kSectorSize - 1));
  if (menuBytes != 0) mat.SetMenuVobStart(static_cast<std::uint32_t>(ifoBytes / kSectorSize));
  if (titleBytes != 0) mat.SetTitleVobStart(static_cast<std::uint32_t>((ifoBytes + menuBytes) / kSectorSize));
  // Each block in the form of its domain, whatever set the blocks were last given.
  CStreamSet menuStreams(m_menuBlocks.GetStreamSet(), nullptr), titleStreams(m_titleBlocks.GetStreamSet(), nullptr);
  menuStreams.SetMenu(true);
  titleStreams.SetMenu(false);
  menuStreams.WriteIfo(ifo + kIfoMenuAttributeBlockOffset, kMenuAttributeBlockSize);
  titleStreams.WriteIfo(ifo + kIfoTitleAttributeBlockOffset, kTitleAttributeBlockSize);

  std::uint64_t sector = 1;
  for (int t = 0; t < CVtsiMat::kTableCount; ++t) {
    if (sizes[t] == 0) continue;
    mat.SetTableSector(CVtsiMat::Table(t), static_cast<std::uint32_t>(sector));
    std::uint8_t* at = ifo + sector * kSectorSize;
    const std::size_t room = static_cast<std::size_t>(WholeSectors(sizes[t]) * kSectorSize);
    bool written = true;
    switch (t) {
      case CVtsiMat::kPttSrpt:
        written = m_titles.WriteIfo(sink, at, room);
        break;
      case CVtsiMat::kPgcit:
        written = m_pgcs.WriteIfo(sink, at, room);
        break;
      case CVtsiMat::kMenuPgciUt:
        written = m_units.WriteIfo(sink, at, room);
        break;
      case CVtsiMat::kTimeMaps:
        written = WriteTimeMap(sink, m_pgcs, at, room, progress);
        break;
      case CVtsiMat::kMenuCellTable:
        written = WriteCellAddressTable(sink, at, room, cells[0]);
        break;
      case CVtsiMat::kMenuVobuMap:
        written = WriteVobuAddressMap(sink, at, room, vobus[0]);
        break;
      case CVtsiMat::kTitleCellTable:
        written = WriteCellAddressTable(sink, at, room, cells[1]);
        break;
      case CVtsiMat::kTitleVobuMap:
        written = WriteVobuAddressMap(sink, at, room, vobus[1]);
        break;
    }
    if (!written) return false;
    sector += WholeSectors(sizes[t]);
  }
  std::memcpy(ifo, mat.GetBytes(), CVtsiMat::kSize);
  if (sector * kSectorSize != ifoBytes) {
    sink.Error(FormatText("VTS %d: the IFO tables take %llu bytes instead of %llu.", number,
                          static_cast<unsigned long long>(sector * kSectorSize), static_cast<unsigned long long>(ifoBytes)));
    return false;
  }
  if (!CDataAccess::WriteNewFile(sink, InFolder(folder, IfoName(number)), image.data(), image.size())) return false;
  if (progress) progress->Advance(ifoBytes);
  FormatProgressText(progress, "Writing VTS %d bup file.", number);
  if (!CDataAccess::WriteNewFile(sink, InFolder(folder, BupName(number)), image.data(), image.size())) return false;
  if (progress) progress->Advance(ifoBytes);
  return true;
}

bool CVts::CheckTitlesForExport(CMessageSink& sink, std::uint8_t number) const {
  // A domain past the block limit would be written with counts that wrap: the title set is not
  // written.
  const std::string refused = FormatText("VTS %d can't be written: its ", number);
  const bool fits = m_menuBlocks.CheckBlockLimit(sink, refused + "menu domain") &
                    m_titleBlocks.CheckBlockLimit(sink, refused + "title domain");
  if (!fits) return false;
  // Readers refuse a title set whose title table is empty (libdvdread's ifoOpen among them).
  if (m_titles.GetCount() == 0) {
    sink.Error(FormatText("VTS %d can't be written (players and readers would refuse the title set): it has no titles.",
                          number));
    return false;
  }
  bool playable = true;
  for (std::uint32_t t = 0; t < m_titles.GetCount(); ++t) {
    const CTitle& title = *m_titles.GetTitle(t);
    std::string problem;
    if (title.GetChapterCount() == 0) problem = "it has no chapters.";
    for (std::uint32_t c = 0; c < title.GetChapterCount() && problem.empty(); ++c) {
      const CPgc* pgc = m_pgcs.GetPgc(title.GetChapter(c).pgc);
      std::string message;
      if (pgc && pgc->GetBlockCount() == 0)
        problem = FormatText("chapter %u plays PGC %u, which has no cells.", c + 1, title.GetChapter(c).pgc + 1u);
      else if (!title.ResolveChapter(c, &message).m_node)
        problem = FormatText("chapter %u: %s", c + 1, message.c_str());
    }
    if (problem.empty()) continue;
    sink.Error(FormatText("VTS %d, title %u can't be written (players and readers would refuse the title set): %s",
                          number, t + 1, problem.c_str()));
    playable = false;
  }
  return playable;
}

std::uint64_t CVts::Export(CMessageSink& sink, const std::string& folder, bool onlyModified, std::uint8_t number,
                           CProgressSink* progress, bool writeIfo) {
  if (onlyModified && !IsModified() && !writeIfo) return 2 * GetIfoSize() + GetMenuOutputSize() + GetTitleOutputSize();
  // Before any file of the title set is written.
  if (!CheckTitlesForExport(sink, number)) return 0;
  if (!PrepareTitleVobsForExport(sink) || !PrepareMenuVobForExport(sink)) return 0;
  CCellAddressList cells[2];
  CVobuAddressList vobus[2];
  std::uint64_t menuBytes = 0, titleBytes = 0;
  const bool vobsWritten =
      WriteDomainVobs(sink, folder, number, true, onlyModified, cells[0], vobus[0], menuBytes, progress) &&
      WriteDomainVobs(sink, folder, number, false, onlyModified, cells[1], vobus[1], titleBytes, progress);
  if (!vobsWritten || sink.m_canceled) {
    // VOBs cut short under an IFO would look like a whole title set: the partial files go, and no IFO
    // or BUP is left for the title set. The VOBs of a domain this export only laid out are the last
    // export's, whole: they stay.
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    for (int part = 0; part <= CDiskVobFile::kMaxTitleParts; ++part)
      if (!(part == 0 ? m_menuBlocks : m_titleBlocks).KeepsLastExport(onlyModified))
        platform::RemoveFileQuietly(base + CDiskVobFile::PartName(number, part));
    platform::RemoveFileQuietly(InFolder(folder, IfoName(number)));
    platform::RemoveFileQuietly(InFolder(folder, BupName(number)));
    return 0;
  }
  const std::uint64_t ifoBytes = GetIfoSize();
  if (writeIfo) {
    if (!WriteIfoFiles(sink, folder, number, menuBytes, titleBytes, cells, vobus, progress)) {
      // An IFO without its BUP, or one left from an older disc, would pass for a whole title set.
      platform::RemoveFileQuietly(InFolder(folder, IfoName(number)));
      platform::RemoveFileQuietly(InFolder(folder, BupName(number)));
      return 0;
    }
  } else if (progress) {
    progress->Advance(2 * ifoBytes);
  }
  return 2 * ifoBytes + menuBytes + titleBytes;
}
