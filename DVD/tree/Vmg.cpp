/*
 * Keeps the disc's VMG (First Play PGC, menu language units, menu blocks, title table, parental
 * data, text data) as a tree node and carries it between VIDEO_TS.IFO with its VOB, memory and the
 * project record. ReadIfo loads the file and hands the bytes to ReadIfoImage. Export writes the
 * menu VOB first and passes the cell and VOBU addresses that come out of it to WriteIfoImage.
 * MakeLayout supplies the table sizes to both GetIfoSize and WriteIfoImage. The PGCs refer to
 * blocks in m_menuBlocks, so copying, reading and loading fill the blocks before any PGC.
 */
#include "DVD/tree/Vmg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "DVD/ifo/AddressTables.h"
#include "DVD/ifo/IfoTableAddress.h"
#include "DVD/ifo/StreamAttributes.h"
#include "DVD/ifo/VmgiMat.h"
#include "DVD/node/DvdVisitor.h"
#include "DVD/node/NodeArray.h"
#include "DVD/tree/Pgc.h"
#include "DVD/tree/PgcBlock.h"
#include "DVD/tree/VmgInfoFiles.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DataStream.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressSink.h"
#include "Shared/StringHelpers.h"
#include "Shared/dataAccess.h"
#include "platform/File.h"

namespace {

// The tables of VIDEO_TS.IFO as the reading of a file cut short sees them: where each header keeps
// the table's end address, and the address tables as lists of entries.
std::array<CIfoTableExtent, CVmgiMat::kTableCount> TableExtents(const CVmgiMat& mat) {
  // Indexed by CVmgiMat::Table, so the order of the labels has to follow that enumeration; a table
  // added there needs its label at the same place here.
  constexpr std::array<const char*, CVmgiMat::kTableCount> kLabels = {
      "the title search table (TT_SRPT)",
      "the menu table (VMGM_PGCI_UT)",
      "the parental management table (PTL_MAIT)",
      "the title set attribute table (VTS_ATRT)",
      "the text data (TXTDT_MGI)",
      "the cell address table of the menus (VMGM_C_ADT)",
      "the VOBU address map of the menus (VMGM_VOBU_ADMAP)"};
  std::array<CIfoTableExtent, CVmgiMat::kTableCount> tables;
  // The general case: the table's end address is taken from byte 4 of its header. The lines below
  // correct the tables that differ.
  for (std::size_t t = 0; t < tables.size(); ++t)
    tables[t] = {kLabels[t], mat.GetTableSector(static_cast<CVmgiMat::Table>(t)), 4};
  // The text data keeps its end address at byte 16 instead of 4.
  tables[CVmgiMat::kTextData].lastByteAt = 16;
  tables[CVmgiMat::kMenuCellTable].headerSize = kCellAddressHeaderSize;
  tables[CVmgiMat::kMenuCellTable].entrySize = kCellAddressEntrySize;
  // The VOBU map has its end address at the very start, followed by 4-byte entries, so its whole
  // extent is set anew.
  tables[CVmgiMat::kMenuVobuMap] = {kLabels[CVmgiMat::kMenuVobuMap], mat.GetTableSector(CVmgiMat::kMenuVobuMap), 0,
                                    kVobuAddressHeaderSize, 4};
  return tables;
}

// Rounds up to whole sectors: with 2048-byte sectors 0 bytes take 0, 1 byte takes 1, 2048 take 1
// and 2049 take 2. The 0 matters, because a table of 0 sectors counts as not written.
constexpr std::uint64_t SectorsFor(std::uint64_t bytes) { return (bytes + kSectorSize - 1) / kSectorSize; }

}  // namespace

// Reverses the order of the eight bytes: the lowest byte is taken first and pushed up by the later
// ones, so 0x0102030405060708 becomes 0x0807060504030201. Applying it twice gives the value back.
std::uint64_t GetPosCode(std::uint64_t posCode) {
  std::uint64_t reversed = 0;
  for (int i = 0; i < 8; ++i) reversed = (reversed << 8) | ((posCode >> (8 * i)) & 0xFF);
  return reversed;
}

// ---- Node ---------------------------------------------------------------------------------------

CVmg::CVmg(CDvdNode* parent)
    : CDvdNode(NODE_VMG, parent), m_menuBlocks(this), m_units(this), m_titles(this) {
  m_menuBlocks.GetStreamSet().SetMenu(true);
}

CVmg::~CVmg() { Reset(); }

// Back to an empty VMG: volume 1 of 1, side 1, no PGCs, blocks, titles or parental entries.
// Reading, loading and assignment start from here so that nothing of the previous contents mixes
// with the new; the old contents are therefore gone even when the read then fails.
void CVmg::Reset() {
  SetModified();
  m_category = 0;
  m_volumeCount = 1;
  m_side = 1;
  m_posCode = 0;
  m_volumeNumber = 1;
  m_firstPlay.reset();
  m_textData.reset();
  m_menuBlocks.SetModified();
  m_menuBlocks.DeleteAllBlocks();
  m_menuBlocks.GetStreamSet().Clear();
  m_units.RemoveAll();
  m_titles.Clear();
  m_parental.Clear();
}

// Deep copy. The menu blocks go first because their Assign fills pairs, which the copied First
// Play PGC and language units need to refer to this VMG's blocks rather than the source's.
CVmg& CVmg::operator=(const CVmg& source) {
  // Without this test Reset would empty the source before anything was copied from it.
  if (this == &source) return *this;
  Reset();
  m_volumeCount = source.m_volumeCount;
  m_side = source.m_side;
  m_posCode = source.m_posCode;
  m_volumeNumber = source.m_volumeNumber;
  m_category = source.m_category;
  CAngleBlockPairs pairs;
  m_menuBlocks.Assign(source.m_menuBlocks, pairs);
  if (source.m_firstPlay) m_firstPlay = std::make_unique<CPgc>(*source.m_firstPlay, &pairs, this, true);
  if (source.m_textData) m_textData = std::make_unique<CTextDataBlock>(*source.m_textData);
  m_units.Assign(source.m_units, &pairs);
  m_titles.CDvdNode::operator=(source.m_titles);
  m_titles.Assign(source.m_titles);
  // Set once more after Assign, so the title table ends with the source's flags whatever the
  // assignment did to them.
  m_titles.SetFlags(source.m_titles.GetFlags());
  m_parental.Clear();
  for (const CParentalEntry* entry : source.m_parental) m_parental.Add(std::make_unique<CParentalEntry>(*entry));
  // The node's own part comes last, after Reset has called SetModified on this VMG.
  CDvdNode::operator=(source);
  return *this;
}

// The text data and the parental table are not asked here, so a change to either shows only if the
// VMG itself is marked with SetModified.
bool CVmg::IsModified() const {
  return CDvdNode::IsModified() || m_menuBlocks.IsModified() || m_units.IsModified() ||
         (m_firstPlay && m_firstPlay->IsModified()) || m_titles.IsModified();
}

// Has to clear the same parts IsModified asks; a part left out would keep the VMG modified after a
// save.
void CVmg::ClearModified() {
  CDvdNode::ClearModified();
  m_menuBlocks.ClearModified();
  m_units.ClearModified();
  if (m_firstPlay) m_firstPlay->ClearModified();
  m_titles.ClearModified();
}

// Visits the VMG itself, then its parts, and returns true when any of them reported something. The
// Accept call stands to the left of || on purpose: the other way round, the first report would
// short-circuit the rest and they would not be visited.
bool CVmg::Accept(CDvdVisitor& visitor, CProblemList* problems) {
  bool reported = visitor.Visit(CFieldRef(this), problems);
  reported = m_menuBlocks.Accept(visitor, problems) || reported;
  reported = m_units.Accept(visitor, problems) || reported;
  if (m_firstPlay) reported = m_firstPlay->Accept(visitor, problems) || reported;
  return m_titles.Accept(visitor, problems) || reported;
}

void CVmg::InvalidateCache() {
  m_menuBlocks.InvalidateCache();
  m_units.InvalidateCache();
  if (m_firstPlay) m_firstPlay->InvalidateCache();
  m_titles.InvalidateCache();
}

// Passes a notification on to the menu blocks, the language units, First Play and the title table.
// For code 10, p1 must point to a byte that takes the answer.
void CVmg::Notify(CDvdNode* sender, std::uint32_t code, void* p1, void* p2) {
  // Code 10 asks whether the sender lies in this VMG.
  if (code == 10 && sender == this) {
    *static_cast<std::uint8_t*>(p1) = 1;
    // The answer is settled, so the parts need not be asked.
    return;
  }
  // The VMG drops its own breakpoint flag here; the parts get the same code below and deal with
  // theirs.
  if (code == NOTIFY_CLEAR_BREAKPOINTS) SetFlags(static_cast<std::uint8_t>(GetFlags() & ~NODE_FLAG_BREAKPOINT));
  m_menuBlocks.Notify(sender, code, p1, p2);
  m_units.Notify(sender, code, p1, p2);
  if (m_firstPlay) m_firstPlay->Notify(sender, code, p1, p2);
  m_titles.Notify(sender, code, p1, p2);
}

// The title table always counts as one child. With First Play and two language units this is 1 + 2
// + 1 = 4. The count has to agree with the indexes GetChild and GetChildName accept.
std::uint16_t CVmg::GetChildCount() const {
  return static_cast<std::uint16_t>((m_firstPlay ? 1 : 0) + m_units.GetCount() + 1);
}

CDvdNode* CVmg::FindChildOfType(std::uint8_t type) const {
  // The children: First Play when there is one, the language units, the title table.
  switch (type) {
    case NODE_PGC: return m_firstPlay.get();
    // Stands for the first language unit; the others are reached through GetChild.
    case NODE_LANGUAGE_UNIT: return m_units.GetUnit(0);
    case NODE_VMG_TITLES: return const_cast<CVmgTitles*>(&m_titles);
    default: return nullptr;
  }
}

// With First Play and two language units, index 0 is First Play, 1 and 2 are the units, 3 is the
// title table and 4 gives null. Without First Play everything moves down by one, which the
// decrement takes care of.
CDvdNode* CVmg::GetChild(int i) const {
  if (m_firstPlay) {
    if (i == 0) return m_firstPlay.get();
    --i;
  }
  if (i < 0) return nullptr;
  if (std::uint32_t(i) < m_units.GetCount()) return m_units.GetUnit(std::uint32_t(i));
  return std::uint32_t(i) == m_units.GetCount() ? const_cast<CVmgTitles*>(&m_titles) : nullptr;
}

// Uses the same index arithmetic as GetChild, so a change to the order of the children has to be
// made in both. An index out of range gives an empty name.
std::string CVmg::GetChildName(int i) const {
  if (m_firstPlay) {
    if (i == 0) return "First Play";
    --i;
  }
  if (i < 0) return std::string();
  if (std::uint32_t(i) < m_units.GetCount())
  {
    // The code packs two letters, the first in the high byte: 0x656E gives 'e' and 'n'.
    const std::uint16_t code = m_units.GetUnit(std::uint32_t(i))->GetLanguageCode();
    const char letters[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    return FormatText("Menus %s", LanguageCodeText(letters).c_str());
  }
  return std::uint32_t(i) == m_units.GetCount() ? "VMG Titles" : std::string();
}

// Takes the place of a First Play PGC that is already there; the old one is destroyed.
void CVmg::AddFirstPlayPgc() {
  m_firstPlay = std::make_unique<CPgc>(1, this);
  SetModified();
}

void CVmg::DeleteFirstPlayPgc() {
  if (!m_firstPlay) return;
  // Must go before RemoveUnusedMenuBlocks runs: GetMenuPgcs lists First Play as long as it exists,
  // and its blocks would still count as played.
  m_firstPlay.reset();
  SetModified();
  // The blocks First Play alone played go with it, as a deleted PGC's do: none is left in the menu
  // VOB for no PGC to play.
  RemoveUnusedMenuBlocks();
}

// ---- Layout -------------------------------------------------------------------------------------

struct CVmg::Layout {
  // Sectors of VMGI_MAT with the First Play PGC, then of each table (0: not written), in file order.
  std::uint64_t mat = 1, titleSearch = 0, units = 0, parental = 0, attributes = 0, textData = 0, cells = 0,
                vobus = 0;
  // The table's size before rounding to sectors; 0 means there is no parental table and leaves
  // parental at 0.
  std::uint32_t parentalBytes = 0;
  std::uint64_t Total() const { return mat + titleSearch + units + parental + attributes + textData + cells + vobus; }
};

// Works out how many sectors each part of the IFO takes, without writing anything. WriteIfoImage
// places the tables by these numbers, so each size asked here must cover what the matching writer
// puts out, and the VMG must not change between the two. The menu blocks have to be prepared for
// export beforehand, as their table sizes are taken from them.
CVmg::Layout CVmg::MakeLayout(const std::vector<CVmgTitleSet>& titleSets) const {
  Layout l;
  // First Play lies behind VMGI_MAT in the same run of sectors, so a long one pushes all the
  // tables back.
  if (m_firstPlay) l.mat = SectorsFor(CVmgiMat::kFirstPlayAddress + m_firstPlay->GetIfoSize());
  std::uint32_t titles = 0;
  std::vector<const CParentalTable*> parental;
  for (const CVmgTitleSet& set : titleSets) {
    titles += static_cast<std::uint32_t>(set.facts.titles.size());
    parental.push_back(set.parental ? set.parental : &m_parental);
  }
  // Room for every title of the title sets, and for every VMG title when a read disc lists more.
  l.titleSearch = SectorsFor(GetTitleTableSize(titles, m_titles.GetCount()));
  if (m_units.GetCount() > 0) l.units = SectorsFor(m_units.GetIfoSize());
  // A title set without a table of its own has no column entries: give the writer an empty one.
  static const CParentalTable kNone;
  // The list given to GetParentalTableSize must match the one WriteIfoImage hands to
  // WriteParentalTable, or the table would be written at another size than was reserved.
  for (std::size_t i = 0; i < titleSets.size(); ++i)
    if (!titleSets[i].parental) parental[i] = &kNone;
  l.parentalBytes = GetParentalTableSize(m_parental, parental);
  if (l.parentalBytes != 0) l.parental = SectorsFor(l.parentalBytes);
  l.attributes = SectorsFor(GetVtsAttributeTableSize(static_cast<std::uint32_t>(titleSets.size())));
  // One sector more than the full ones: with 2048-byte sectors, 100 bytes take 1 and 2048 bytes
  // take 2, where SectorsFor would give 1. The rest of the last sector stays zero.
  if (m_textData) l.textData = m_textData->GetSize() / kSectorSize + 1;
  // Without menu blocks both counts stay 0, and so do the two address fields in VMGI_MAT.
  if (m_menuBlocks.GetBlockCount() > 0) {
    l.cells = SectorsFor(m_menuBlocks.GetCellAddressTableSize());
    l.vobus = SectorsFor(m_menuBlocks.GetVobuAddressMapSize());
  }
  return l;
}

// The size of one copy of the IFO in bytes, always a multiple of the sector size. Export counts it
// twice, for the IFO and its backup.
std::uint64_t CVmg::GetIfoSize(const std::vector<CVmgTitleSet>& titleSets) const {
  return MakeLayout(titleSets).Total() * kSectorSize;
}

// ---- Reading ------------------------------------------------------------------------------------

bool CVmg::ReadIfo(CMessageSink& sink, const std::string& folder, std::uint32_t* titleSetCount,
                   COwningArray<CParentalTable>& parentalTables, CProgressSink* progress) {
  // Brings VIDEO_TS.IFO into memory whole and leaves its interpretation to ReadIfoImage. The note
  // object is made after the file has been opened, so a missing file gets the opening error alone,
  // while later returns add the line naming the damaged file.
  Reset();
  sink.Info("Read VMG");
  CDataAccess file;
  const std::string path = platform::FindFileInFolder(folder, "VIDEO_TS.IFO");
  if (!file.OpenExisting(&sink, path, true, true, platform::FileKind::RegularOnly)) {
    sink.Error("Can't open VIDEO_TS.IFO.");
    return false;
  }
  // Past the opening every refusal is the file's: the checks say what did not hold, and a last line
  // says which file it was.
  struct DamageNote {
    CMessageSink& sink;
    const std::string& path;
    // Stays false on every early return, so the destructor speaks up there. It is set from
    // ReadIfoImage's result before the final return, and a cancelled read adds no line.
    bool read = false;
    ~DamageNote() {
      if (!read && !sink.m_canceled) sink.Error(FormatText("%s is damaged; the disc cannot be read.", path.c_str()));
    }
  } note{sink, path};
  if (file.GetSize() < kSectorSize) {
    sink.Error("Bad file size.");
    return false;
  }
  // The tables of a VMG are small; an IFO of more than 64 MiB is not one.
  if (file.GetSize() > (64u << 20)) {
    sink.Error("Bad file size.");
    return false;
  }
  std::vector<std::uint8_t> ifo(static_cast<std::size_t>(file.GetSize()));
  // A short read is refused: the buffer would otherwise end in zeros that look like table
  // contents.
  if (file.ReadAt(ifo.data(), 0, ifo.size()) != ifo.size()) {
    sink.Error("Can't open VIDEO_TS.IFO.");
    return false;
  }
  file.Close();
  note.read = ReadIfoImage(sink, ifo.data(), ifo.size(), titleSetCount, parentalTables, folder, progress);
  return note.read;
}

// Reads the VMG from an IFO in memory. The header's values are checked first, then the table
// addresses, and only then are the tables read; the menu blocks come before First Play and the
// language units, whose reading looks up blocks in m_menuBlocks. The bytes at ifo may be changed,
// since RepairCutIfoTables works on them in place. When it returns false the VMG may be partly
// filled.
bool CVmg::ReadIfoImage(CMessageSink& sink, std::uint8_t* ifo, std::size_t size, std::uint32_t* titleSetCount,
                        COwningArray<CParentalTable>& parentalTables, const std::string& folder,
                        CProgressSink* progress) {
  Reset();
  CStreamSet streams(nullptr);
  // Asked again because this method can be called without ReadIfo; the header copy and the stream
  // attributes below need these bytes.
  if (size < kSectorSize) {
    sink.Error("Bad file size.");
    return false;
  }
  CVmgiMat mat;
  std::memcpy(mat.GetBytes(), ifo, CVmgiMat::kSize);
  if (!mat.HasIdentifier()) {
    sink.Error("Bad file format.");
    return false;
  }
  const std::uint32_t vmgLastSector = mat.GetLastSectorOfVmg();
  const std::uint32_t ifoLastSector = mat.GetLastSectorOfIfo();
  m_category = mat.GetCategory();
  m_volumeCount = mat.GetVolumeCount();
  m_volumeNumber = mat.GetVolumeNumber();
  m_side = mat.GetSide();
  const std::uint16_t titleSets = mat.GetTitleSetCount();
  // Handed out before the checks, so the caller may get a count even when the IFO is then refused.
  // Null is accepted.
  if (titleSetCount) *titleSetCount = titleSets;
  m_posCode = mat.GetPosCode();
  const std::uint32_t matLastByte = mat.GetLastByteOfMat();
  const std::uint32_t firstPlay = mat.GetFirstPlayPgc();
  const std::uint32_t menuVobs = mat.GetMenuVobs();
  if (!streams.ReadIfo(ifo + CVmgiMat::kMenuAttributes, kMenuAttributeBlockSize, true)) {
    sink.Error("VMG: error reading streams attributes");
    return false;
  }
  // Reports text when failed is true and returns failed. Most of the texts state the condition
  // that should have held. In the || chain below the first failure ends the testing, so one
  // message comes out.
  auto fails = [&](bool failed, const char* text) {
    if (failed) sink.Error(text);
    return failed;
  };
  // The IFO and its backup both have to fit in the VMG: an IFO whose last sector is 9 takes 10
  // sectors, both copies take 20, and a last VMG sector of 19 passes 18 <= 19. The doubling is
  // done in 64 bits so that it cannot wrap. A menu VOB in that VMG must start at sector 10 to 18,
  // and 0 means there is none.
  if (fails(vmgLastSector == 0, "vmg_last_sector != 0") ||
      fails(std::uint64_t(ifoLastSector) * 2 > vmgLastSector, "vmgi_last_sector * 2 <= vmg_last_sector") ||
      fails(titleSets == 0, "No TitleSets specified in VMG") ||
      fails(matLastByte < CVmgiMat::kSmallestLastByte, "vmgi_last_byte >= 341") ||
      fails(matLastByte / kSectorSize > ifoLastSector, "vmgi_last_byte / SECTOR_SIZE <= vmgi_last_sector") ||
      fails(firstPlay >= matLastByte, "first_play_pgc < vmgi_last_byte") ||
      fails(menuVobs != 0 && (menuVobs <= ifoLastSector || menuVobs >= vmgLastSector),
            "vmgm_vobs == 0 || (vmgm_vobs > vmgi_last_sector && vmgm_vobs < vmg_last_sector)"))
    return false;
  // Has to come before any use of a table address: for a table starting beyond size, the unsigned
  // "size - at" below would wrap to a huge length.
  if (!CheckIfoTableAddresses(sink, mat.GetTableAddresses(), ifoLastSector, "vmgi_last_sector", size)) return false;
  // The First Play PGC, too, must lie in the bytes that were read.
  if (firstPlay != 0 && firstPlay >= size) {
    sink.Error(FormatText("VIDEO_TS.IFO is cut short: the First Play PGC starts at byte %u of %zu.", firstPlay, size));
    return false;
  }
  // The table's byte offset in the IFO: sector 3 is byte 6144. An offset of 0 means the table is
  // absent, as sector 0 holds VMGI_MAT itself.
  auto tableAt = [&](CVmgiMat::Table t) { return std::size_t(mat.GetTableSector(t)) * kSectorSize; };
  // A file that ends before its last sector does is read for what it holds; each table the cut runs
  // through is named.
  RepairCutIfoTables(sink, "VMG", "VIDEO_TS.IFO", std::span(ifo, size), ifoLastSector, TableExtents(mat));

  // Tables a reader of the disc cannot do without, which the import rebuilds or does not use: the
  // disc is read all the same, and the user is told what was wrong with them.
  if (tableAt(CVmgiMat::kTitleSearchTable) == 0) sink.Warning("VMG: the title search table (TT_SRPT) is missing.");
  if (const std::size_t at = tableAt(CVmgiMat::kAttributeTable); at == 0) {
    sink.Warning("VMG: the title set attribute table (VTS_ATRT) is missing; the export writes it anew.");
  } else {
    for (const std::string& damage : FindVtsAttributeTableDamage(ifo + at, size - at, titleSets))
      sink.Warning("VMG: the title set attribute table (VTS_ATRT) is damaged: " + damage +
                   "; it is not used, the export writes it anew.");
  }

  // Without the table the title list stays empty, as Reset left it, and the reading goes on.
  if (const std::size_t at = tableAt(CVmgiMat::kTitleSearchTable))
    if (!m_titles.ReadTitleTable(sink, ifo + at, size - at)) return false;
  if (const std::size_t at = tableAt(CVmgiMat::kParentalTable))
    if (!ReadParentalTable(ifo + at, size - at, m_parental, parentalTables, sink)) return false;

  CCellAddressList cells;
  CVobuAddressList vobus;
  if (const std::size_t at = tableAt(CVmgiMat::kMenuVobuMap)) {
    if (!ReadVobuAddressMap(sink, ifo + at, size - at, vobus)) {
      sink.Error("VMG: error reading admap");
      return false;
    }
  }
  if (const std::size_t at = tableAt(CVmgiMat::kMenuCellTable)) {
    if (!ReadCellAddressTable(sink, ifo + at, size - at, cells)) {
      sink.Error("VMG: error reading cell address table");
      return false;
    }
  }
  // The menu VOB is opened only when the cell address table lists cells. Number 0 with the menu
  // flag stands for VIDEO_TS.VOB, the same pair Export uses for writing it.
  if (tableAt(CVmgiMat::kMenuCellTable) != 0 && cells.GetCount() > 0) {
    CVobData* data = CVobData::OpenTitleSet(sink, nullptr, folder, 0, true, streams, cells, vobus, true, progress, false);
    // A cancel is no damage, so it ends the reading without a message of its own.
    if (sink.m_canceled) return false;
    if (data && !sink.m_error) {
      data->CopyBlocksTo(m_menuBlocks);
    } else {
      // A menu VOB that cannot be opened does not refuse the disc. The error flag is lowered
      // again, anything half copied is dropped, and the stream attributes from the IFO are kept;
      // the PGCs are then read against an empty set of blocks.
      sink.m_error = false;
      m_menuBlocks.SetModified();
      m_menuBlocks.DeleteAllBlocks();
      m_menuBlocks.GetStreamSet().Clear();
      m_menuBlocks.SetStreamSet(streams);
      sink.Warning("Can't open VIDEO_TS.VOB - will substitute blanks.");
    }
  } else {
    // The disc's menu attributes are kept even without menu cells, so a later export can write
    // them back.
    m_menuBlocks.SetStreamSet(streams);
  }
  // First Play's address counts bytes from the start of the IFO, unlike the tables, whose
  // addresses are sector numbers. 0 means there is none.
  if (firstPlay != 0) {
    m_firstPlay = std::make_unique<CPgc>(0, this);
    if (!m_firstPlay->ReadIfo(sink, CPgcCategory{1, 0, 0}, m_menuBlocks, ifo + firstPlay, size - firstPlay)) {
      sink.Info("VMG: can't read first play pgc");
      return false;
    }
  }
  if (const std::size_t at = tableAt(CVmgiMat::kMenuUnitTable)) {
    m_units.RemoveAll();
    if (!m_units.ReadIfo(sink, m_menuBlocks, ifo + at, size - at)) {
      sink.Info("VMG: can't read menu");
      return false;
    }
  }
  if (const std::size_t at = tableAt(CVmgiMat::kTextData)) {
    m_textData = std::make_unique<CTextDataBlock>();
    if (!m_textData->ReadIfo(ifo + at, size - at)) {
      sink.Error("can't read text data");
      return false;
    }
  }
  return true;
}

// ---- Writing ------------------------------------------------------------------------------------

CDynArray<const CPgc*> CVmg::GetMenuPgcs() const {
  // The PGCs of all language units in order, then First Play. The pointers are borrowed and hold
  // only until a PGC is deleted or replaced.
  CDynArray<const CPgc*> pgcs;
  for (std::uint32_t u = 0; u < m_units.GetCount(); ++u) {
    const CPgcList& list = *m_units.GetUnit(u);
    for (std::uint32_t p = 0; p < list.GetCount(); ++p) pgcs.Add(list.GetPgc(p));
  }
  if (m_firstPlay) pgcs.Add(m_firstPlay.get());
  return pgcs;
}

void CVmg::PrepareMenuVobForExport(CMessageSink& sink) { m_menuBlocks.PrepareForExport(sink, GetMenuPgcs()); }

// Deletes the menu blocks that neither a menu PGC nor First Play uses. The stream controls are
// cleared only when this call took the last block; with one block left they stay as they are.
void CVmg::RemoveUnusedMenuBlocks() {
  if (!m_menuBlocks.RemoveUnplayedBlocks(GetMenuPgcs()) || m_menuBlocks.GetBlockCount() > 0) return;
  // Without menu material no menu PGC selects a stream (First Play keeps its controls).
  for (std::uint32_t track = 0; track < 8; ++track) m_units.ClearAudioControl(track);
  // A PGC has controls for 8 audio and 32 subpicture streams, hence the two limits.
  for (std::uint32_t track = 0; track < 32; ++track) m_units.ClearSubpictureControl(track);
}

// Builds the whole IFO in image and writes no file. VMGI_MAT is put together separately and copied
// in near the end, because its address fields fill up as the tables are placed. cells, vobus and
// vobBytes must describe the menu VOB as it was laid out in the same export.
bool CVmg::WriteIfoImage(CMessageSink& sink, std::vector<std::uint8_t>& image,
                         const std::vector<CVmgTitleSet>& titleSets, CCellAddressList& cells,
                         const CVobuAddressList& vobus, std::uint64_t vobBytes) const {
  const Layout l = MakeLayout(titleSets);
  const std::uint64_t ifoBytes = l.Total() * kSectorSize;
  // Zero filling matters: gaps between tables, the rest of each last sector and whatever a writer
  // skips all have to read as 0.
  image.assign(static_cast<std::size_t>(ifoBytes), 0);
  std::uint8_t* ifo = image.data();
  // The VMG is the IFO, its backup and the menu VOB. With an IFO of 5 sectors and a VOB of 100
  // that makes 110 sectors, so the last sector is 109 and the IFO's own last sector is 4.
  const std::uint64_t vmgBytes = 2 * ifoBytes + vobBytes;

  CVmgiMat mat;
  mat.SetIdentifier();
  mat.SetLastSectorOfVmg(static_cast<std::uint32_t>(vmgBytes / kSectorSize - 1));
  mat.SetLastSectorOfIfo(static_cast<std::uint32_t>(ifoBytes / kSectorSize - 1));
  mat.SetVersion(CVmgiMat::kFormatVersion);
  mat.SetCategory(m_category);
  mat.SetVolumeCount(m_volumeCount);
  mat.SetVolumeNumber(m_volumeNumber);
  mat.SetSide(m_side);
  mat.SetTitleSetCount(static_cast<std::uint16_t>(titleSets.size()));
  mat.SetProvider(CVmgiMat::kProviderText);
  mat.SetPosCode(m_posCode);
  std::uint32_t firstPlaySize = 0;
  if (m_firstPlay) {
    firstPlaySize = m_firstPlay->GetIfoSize();
    mat.SetFirstPlayPgc(CVmgiMat::kFirstPlayAddress);
    if (!m_firstPlay->WriteIfo(sink, ifo + CVmgiMat::kFirstPlayAddress, image.size() - CVmgiMat::kFirstPlayAddress)) {
      sink.Info("VMG: Can't write First Play PGC");
      return false;
    }
  }
  // The last byte counted from 0, with First Play taken to start at byte 1024: a PGC of 236 bytes
  // gives 1259, and without one it is 1023. The sum has to be kept in step with kFirstPlayAddress.
  mat.SetLastByteOfMat(firstPlaySize + 1023);
  // The menu VOB follows the IFO directly, so the IFO's sector count is its first sector: 5 for an
  // IFO in sectors 0 to 4.
  if (m_menuBlocks.GetBlockCount() > 0) mat.SetMenuVobs(static_cast<std::uint32_t>(ifoBytes / kSectorSize));

  // Each table from its sector, in file order; the field of a table not written stays 0.
  std::uint64_t sector = l.mat;
  // Gives a table the next free sectors, enters its start in VMGI_MAT and returns where to write
  // it, or null when it has no sectors. With mat 1, titleSearch 1 and units 3, the title search
  // table starts at sector 1, the units at 2 and the next table at 5. The calls below therefore
  // decide the file order.
  auto place = [&](CVmgiMat::Table table, std::uint64_t sectors) -> std::uint8_t* {
    if (sectors == 0) return nullptr;
    mat.SetTableSector(table, static_cast<std::uint32_t>(sector));
    std::uint8_t* at = ifo + sector * kSectorSize;
    sector += sectors;
    return at;
  };
  auto room = [&](std::uint64_t sectors) { return static_cast<std::size_t>(sectors * kSectorSize); };
  std::vector<CTitleSetFacts> facts;
  std::vector<CVtsAttributes> attributes;
  std::vector<const CParentalTable*> parental;
  static const CParentalTable kNone;
  // The three lists run parallel to titleSets, one entry per title set at the same index. kNone is
  // static, so the pointers to it stay valid.
  for (const CVmgTitleSet& set : titleSets) {
    facts.push_back(set.facts);
    attributes.push_back(set.attributes);
    parental.push_back(set.parental ? set.parental : &kNone);
  }
  if (std::uint8_t* at = place(CVmgiMat::kTitleSearchTable, l.titleSearch)) {
    // The title table's writer can be cancelled; the message is then left out, since nothing
    // failed.
    if (!m_titles.WriteTitleTable(sink, at, room(l.titleSearch), vmgBytes, facts)) {
      if (!sink.m_canceled) sink.Info("VMG: Can't write table of titles");
      return false;
    }
  }
  if (std::uint8_t* at = place(CVmgiMat::kMenuUnitTable, l.units)) {
    if (!m_units.WriteIfo(sink, at, room(l.units))) {
      sink.Info("VMG: Can't write LUs");
      return false;
    }
  }
  if (std::uint8_t* at = place(CVmgiMat::kParentalTable, l.parental)) WriteParentalTable(at, m_parental, parental);
  if (std::uint8_t* at = place(CVmgiMat::kAttributeTable, l.attributes)) WriteVtsAttributeTable(at, attributes);
  if (std::uint8_t* at = place(CVmgiMat::kTextData, l.textData)) m_textData->WriteIfo(at);
  // The room was measured from m_menuBlocks while the entries come from the caller, so both have
  // to describe the same blocks.
  if (std::uint8_t* at = place(CVmgiMat::kMenuCellTable, l.cells)) {
    if (!WriteCellAddressTable(sink, at, room(l.cells), cells)) return false;
  }
  if (std::uint8_t* at = place(CVmgiMat::kMenuVobuMap, l.vobus)) {
    if (!WriteVobuAddressMap(sink, at, room(l.vobus), vobus)) return false;
  }
  // Copied after the last place call, when every address is known, and before the stream
  // attributes, which it could otherwise overwrite. First Play is already in the image, so kSize
  // must not reach as far as kFirstPlayAddress.
  std::memcpy(ifo, mat.GetBytes(), CVmgiMat::kSize);
  // The block in the form of the menu domain, whatever set the blocks were last given: title cells
  // put into First Play or a VMG menu bring their title set's set along.
  CStreamSet menuStreams(m_menuBlocks.GetStreamSet(), nullptr);
  menuStreams.SetMenu(true);
  if (!menuStreams.WriteIfo(ifo + CVmgiMat::kMenuAttributes, kMenuAttributeBlockSize)) {
    sink.Error("VMG: error writing streams attributes");
    return false;
  }
  return true;
}

// Returns the size of the whole VMG in bytes (menu VOB plus the IFO twice), or 0 on failure or
// cancel. The VOB comes first because the IFO's address tables and sector numbers depend on how it
// was laid out.
std::uint64_t CVmg::Export(CMessageSink& sink, const std::string& folder, bool onlyModified,
                           const std::vector<CVmgTitleSet>& titleSets, CProgressSink* progress, bool writeIfo) {
  // Before everything else: the choice to keep the old VOB and the sizes of the address tables
  // both look at the prepared blocks.
  PrepareMenuVobForExport(sink);
  CCellAddressList cells;
  CVobuAddressList vobus;
  std::uint64_t vobBytes = 0;
  if (m_menuBlocks.GetBlockCount() > 0) {
    if (m_menuBlocks.KeepsLastExport(onlyModified)) {
      // VIDEO_TS.VOB of the last export stays; the tables describe it as that export laid it out.
      m_menuBlocks.TakeKeptLayout(cells, vobus, vobBytes, progress);
    } else {
      CDiskVobFile writer;
      if (!writer.Reopen(sink, folder, 0, true)) {
        sink.Info("Can't open VIDEO_TS.VOB");
        return 0;
      }
      if (progress) progress->SetText("Writing VMG vob file.");
      const bool written = m_menuBlocks.WriteVobs(sink, writer, cells, vobus, progress);
      // A cancel passes this test, so the file is still finished and closed before the message
      // about the incomplete VOB below.
      if (!written && !sink.m_canceled) {
        sink.Info("Can't write VIDEO_TS.VOB");
        return 0;
      }
      vobBytes = writer.GetWrittenBytes();
      if (!writer.Finish(sink)) return 0;
      writer.Close();
    }
  }
  // A cancelled or failed VOB leaves no IFO beside it: a folder with VIDEO_TS.IFO over a cut
  // VIDEO_TS.VOB would look like a complete disc to players and to a later import.
  if (sink.m_canceled) {
    // Only a VOB this export wrote is named: a disc without VMG menus has none, and an update keeps
    // the last export's whole.
    if (m_menuBlocks.GetBlockCount() > 0 && !m_menuBlocks.KeepsLastExport(onlyModified))
      sink.Warning(FormatText("Export cancelled: %sVIDEO_TS.VOB is incomplete and no VIDEO_TS.IFO was written.",
                              folder.c_str()));
    else
      sink.Warning("Export cancelled: no VIDEO_TS.IFO was written.");
    return 0;
  }
  const std::uint64_t ifoBytes = GetIfoSize(titleSets);
  const std::uint64_t vmgBytes = 2 * ifoBytes + vobBytes;
  if (progress) progress->SetText("Writing VMG ifo file.");
  // Without the IFO the VOB has still been written; the progress moves on by the space of both
  // copies, and the returned size counts them as if they were there.
  if (!writeIfo) {
    if (progress) progress->Advance(2 * ifoBytes);
    return vmgBytes;
  }
  std::vector<std::uint8_t> image;
  if (!WriteIfoImage(sink, image, titleSets, cells, vobus, vobBytes)) return 0;
  // The returned size already contains ifoBytes twice, so an image of another length would make
  // that figure wrong for the caller.
  if (image.size() != ifoBytes) {
    sink.Error(FormatText("VIDEO_TS.IFO came out at %zu bytes, not the %llu it was laid out for.", image.size(),
                          static_cast<unsigned long long>(ifoBytes)));
    return 0;
  }
  if (!WriteVmgInfoFiles(sink, folder, image)) return 0;
  if (progress) progress->Advance(2 * ifoBytes);
  // A cancel while the info files were being written also counts as no export.
  return sink.m_canceled ? 0 : vmgBytes;
}

// ---- Project record -----------------------------------------------------------------------------

bool CVmg::Save(CMessageSink& sink, COutStream& out, CProgressSink* progress) const {
  (void)progress;
  // The record's fields follow each other without tags, so Load has to read them in exactly this
  // order. A new field needs a higher kVersion and a version test in Load.
  out.TransferValue(kVersion);
  out.TransferValue(m_flags);
  out.TransferValue(m_category);
  out.TransferValue(m_volumeCount);
  out.TransferValue(m_volumeNumber);
  out.TransferValue(m_side);
  out.TransferValue(m_posCode);
  if (!m_menuBlocks.Save(sink, out, nullptr)) {
    sink.Info("Can't write vob info");
    return false;
  }
  CBlockIndexMap map;
  // PGCs are saved with block indexes in place of pointers, so the map is made from the blocks
  // just written and the PGCs come after them.
  m_menuBlocks.MakeBlockIndexMap(map);
  out.TransferValue(std::uint8_t(m_firstPlay ? 1 : 0));
  if (m_firstPlay && !m_firstPlay->Save(sink, out, map)) {
    sink.Info("Can't write First Play PGC");
    return false;
  }
  if (!m_units.Save(sink, out, map)) {
    sink.Info("Can't write LUs");
    return false;
  }
  out.TransferValue(static_cast<std::uint16_t>(m_titles.GetCount()));
  for (std::uint32_t i = 0; i < m_titles.GetCount(); ++i) {
    out.TransferValue(m_titles.GetEntry(i).titleSet);
    out.TransferValue(m_titles.GetEntry(i).title);
    out.TransferValue(std::uint8_t(m_titles.HasBreakpointAt(i) ? 1 : 0));
  }
  out.TransferValue(std::uint8_t(m_textData ? 1 : 0));
  if (m_textData) {
    std::vector<std::uint8_t> bytes(m_textData->GetSize(), 0);
    // The text data is stored in its IFO form, which lets Load read it back with the same ReadIfo
    // as a disc.
    m_textData->WriteIfo(bytes.data());
    out.TransferValue(static_cast<std::uint32_t>(bytes.size()));
    out.Transfer(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  // The results of the single transfers are not looked at on the way; out.m_ok tells at the end
  // whether one of them failed.
  return m_parental.Save(out) && out.m_ok;
}

// Changes nothing in the units; it only tells the user about links that point past the end of
// their list.
void CVmg::WarnOfBrokenLinks(CMessageSink& sink) const {
  for (const std::string& link : m_units.DescribeLinksPastList())
    sink.Warning("VMG: in the menu table (VMGM_PGCI_UT), " + link + "; it is kept as read.");
}

// The counterpart of Save, also for older records: version 2 added the text data, 3 the parental
// table and 4 the breakpoint of each title. What an older record lacks keeps the value Reset gave
// it.
bool CVmg::Load(CMessageSink& sink, CInStream& in, CProgressSink* progress) {
  std::uint8_t version = 0;
  // Tested before Reset, so a record of a version that is refused leaves the VMG as it was.
  if (!ReadRecordVersion(sink, in, 0, kVersion, version)) return false;
  Reset();
  // Held back until the end: Reset and the loading of the parts may change the node's flags, and
  // the saved ones must win.
  std::uint8_t flags = 0;
  in.TransferValue(flags);
  in.TransferValue(m_category);
  in.TransferValue(m_volumeCount);
  in.TransferValue(m_volumeNumber);
  in.TransferValue(m_side);
  in.TransferValue(m_posCode);
  if (!in.CheckOk(sink)) return false;
  if (!m_menuBlocks.Load(sink, in, progress, nullptr)) return false;
  CIndexBlockMap map;
  // Turns the saved indexes back into blocks. It needs the loaded blocks and has to be ready
  // before First Play and the units are read.
  m_menuBlocks.MakeIndexBlockMap(map);
  std::uint8_t hasFirstPlay = 0;
  in.TransferValue(hasFirstPlay);
  if (!in.CheckOk(sink)) return false;
  if (hasFirstPlay) {
    m_firstPlay = std::make_unique<CPgc>(0, this);
    if (!m_firstPlay->Load(sink, in, map, progress)) return false;
  }
  m_units.RemoveAll();
  if (!m_units.Load(sink, in, map, progress)) return false;
  std::uint16_t titles = 0;
  in.TransferValue(titles);
  // Stops as soon as the stream fails, so a damaged count does not run on through up to 65535
  // entries.
  for (std::uint16_t i = 0; i < titles && in.m_ok; ++i) {
    CVmgTitleEntry entry;
    std::uint8_t breakpoint = 0;
    in.TransferValue(entry.titleSet);
    in.TransferValue(entry.title);
    if (version >= 4) in.TransferValue(breakpoint);
    // An entry cut off in the middle is not added. Before version 4 breakpoint is still 0 and the
    // title gets none.
    if (in.m_ok) m_titles.SetBreakpointAt(m_titles.AddEntry(entry), breakpoint != 0);
  }
  if (!in.CheckOk(sink)) return false;
  if (version >= 2) {
    std::uint8_t hasText = 0;
    in.TransferValue(hasText);
    if (!in.CheckOk(sink)) return false;
    if (hasText) {
      std::uint32_t length = 0;
      in.TransferValue(length);
      if (!in.CheckOk(sink)) return false;
      // The length is checked against the bytes the record still holds before anything is made.
      if (!in.HasBytesLeft(length)) {
        sink.Error(kUnexpectedArchiveContent);
        return false;
      }
      std::vector<std::uint8_t> bytes(length);
      in.Transfer(bytes.data(), length);
      m_textData = std::make_unique<CTextDataBlock>();
      // Asked before ReadIfo, so text data that did not come in fully is not interpreted.
      if (!in.CheckOk(sink)) return false;
      if (!m_textData->ReadIfo(bytes.data(), bytes.size())) {
        sink.Error(kUnexpectedArchiveContent);
        return false;
      }
    }
  }
  if (version >= 3 && !m_parental.Load(sink, in)) return false;
  SetFlags(flags);
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}
