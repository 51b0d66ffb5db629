/*
 * Finds the fixture discs and reads their IFO tables, edits copies of them, and makes small NTSC
 * discs with ffmpeg and dvdauthor. The table sectors read from an IFO decide which domains a disc
 * has. A DiscDomain keeps these sectors, while ReadTables and OpenDomain take the folder
 * separately, so a copy can be opened with the description of its original. The disc makers encode
 * one clip, write an authoring file around it and return the VIDEO_TS folder, or an empty path
 * when a step fails.
 */
#include "tests/support/TestDiscs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "DVD/ifo/PgcIfoRecords.h"
#include "DVD/ifo/VmgiMat.h"
#include "DVD/ifo/VtsiMat.h"
#include "DVD/tree/TitleList.h"
#include "DVD/tree/VmgTitles.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobData.h"
#include "Shared/ByteOrder.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "tests/DVD/NavCommandTestSupport.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Reads a table's start sector from the IFO header. A file too short to hold the field gives 0,
// the same value that stands for a table the IFO does not have, so callers test for one case only.
std::uint32_t SectorAt(const std::vector<std::uint8_t>& ifo, std::size_t at) {
  return at + 4 <= ifo.size() ? GetBigEndian32(ifo.data() + at) : 0;
}

}  // namespace

std::string IfoName(int vts) {
  char name[32];
  if (vts == 0)
    std::snprintf(name, sizeof name, "VIDEO_TS.IFO");
  else
    std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", vts);
  return name;
}

// The part counts only for title sets: part 0 is the menu VOB and parts from 1 hold the titles, so
// (2, 1) gives VTS_02_1.VOB.
std::string VobName(int vts, int part) {
  char name[32];
  if (vts == 0)
    std::snprintf(name, sizeof name, "VIDEO_TS.VOB");
  else
    std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", vts, part);
  return name;
}

// The error_code overload makes a folder that cannot be reached read as absent instead of
// throwing.
bool DiscPresent(const std::string& disc) {
  std::error_code ec;
  return fs::exists(DiscDir(disc) / "VIDEO_TS.IFO", ec);
}

std::uint32_t IfoFile::MenuCellTable() const { return SectorAt(bytes, kIfoMenuCellTable); }
std::uint32_t IfoFile::MenuVobuMap() const { return SectorAt(bytes, kIfoMenuVobuMap); }
// The VMG has no title domain, so its bytes at the title offsets must not be taken for table
// sectors.
std::uint32_t IfoFile::TitleCellTable() const { return IsVmg() ? 0 : SectorAt(bytes, kIfoTitleCellTable); }
std::uint32_t IfoFile::TitleVobuMap() const { return IsVmg() ? 0 : SectorAt(bytes, kIfoTitleVobuMap); }

std::vector<IfoFile> AllIfoFiles() {
  std::vector<IfoFile> files;
  std::error_code ec;
  // Without a fixtures folder the list is empty, and no exception is thrown.
  if (!fs::is_directory(FixturesDir(), ec)) return files;
  std::vector<fs::path> discs;
  for (const auto& entry : fs::directory_iterator(FixturesDir(), ec))
    if (entry.is_directory() && fs::exists(entry.path() / "VIDEO_TS" / "VIDEO_TS.IFO")) discs.push_back(entry.path());
  // Directory iteration has no fixed order; sorting gives the same sequence of files on every run.
  std::sort(discs.begin(), discs.end());
  for (const auto& disc : discs) {
    const fs::path videoTs = disc / "VIDEO_TS";
    for (int vts = 0; vts < 100; ++vts) {
      const std::string name = IfoName(vts);
      if (!fs::exists(videoTs / name)) {
        // Title sets are numbered from 1 without gaps, so the first missing one ends the disc.
        if (vts > 0) break;
        continue;
      }
      files.push_back({disc.filename().string(), videoTs, name, vts, ReadFileBytes(videoTs / name)});
    }
  }
  return files;
}

// Gives "disc/vmgm" for the VMG, and for title set 1 "disc/vts1m" for its menus or "disc/vts1t"
// for its titles.
std::string DiscDomain::Name() const {
  return disc + (vts == 0 ? "/vmgm" : "/vts" + std::to_string(vts) + (menu ? "m" : "t"));
}

std::string DiscDomain::Folder() const { return videoTs.string() + "/"; }

// A menu VOB is listed without a look at the disc, so its path may name no file; title parts are
// listed from 1 up to the first one missing.
std::vector<fs::path> DiscDomain::VobFiles() const {
  std::vector<fs::path> files;
  if (vts == 0 || menu) {
    files.push_back(videoTs / VobName(vts, 0));
  } else {
    for (int part = 1;; ++part) {
      const fs::path file = videoTs / VobName(vts, part);
      if (!fs::exists(file)) break;
      files.push_back(file);
    }
  }
  return files;
}

// Joins the parts in playing order, so a sector number of the domain times the sector size is an
// offset into the result, also past the end of the first part.
std::vector<std::uint8_t> DiscDomain::VobBytes() const {
  std::vector<std::uint8_t> all;
  for (const auto& file : VobFiles()) {
    auto bytes = ReadFileBytes(file);
    all.insert(all.end(), bytes.begin(), bytes.end());
  }
  return all;
}

std::vector<DiscDomain> AllDomains() {
  std::vector<DiscDomain> domains;
  for (const char* disc : kTestDiscs) {
    const fs::path videoTs = DiscDir(disc);
    for (int vts = 0; vts < 100; ++vts) {
      const std::string name = IfoName(vts);
      if (!fs::exists(videoTs / name)) {
        // A missing VMG is only passed over while a missing title set ends the loop, so a disc
        // that is not there costs two lookups and adds no domain.
        if (vts > 0) break;
        continue;
      }
      const auto ifo = ReadFileBytes(videoTs / name);
      // Adds a domain only when the IFO gives both its cell table and its VOBU map; with either at
      // sector 0 there is nothing to open.
      auto add = [&](bool menu, std::size_t cellAt, std::size_t mapAt) {
        DiscDomain d{disc, videoTs, vts, menu, SectorAt(ifo, cellAt), SectorAt(ifo, mapAt), name};
        if (d.cellTableSector != 0 && d.vobuMapSector != 0) domains.push_back(d);
      };
      add(true, kIfoMenuCellTable, kIfoMenuVobuMap);
      if (vts > 0) add(false, kIfoTitleCellTable, kIfoTitleVobuMap);
    }
  }
  return domains;
}

std::optional<DiscDomain> FindDomain(const std::string& disc, int vts, bool menu) {
  const fs::path videoTs = DiscDir(disc);
  const std::string name = IfoName(vts);
  std::error_code ec;
  if (!fs::exists(videoTs / name, ec)) return std::nullopt;
  const auto ifo = ReadFileBytes(videoTs / name);
  DiscDomain d{disc, videoTs, vts, menu || vts == 0,
               SectorAt(ifo, menu ? kIfoMenuCellTable : kIfoTitleCellTable),
               SectorAt(ifo, menu ? kIfoMenuVobuMap : kIfoTitleVobuMap), name};
  // The same condition as in AllDomains: a domain lacking either table counts as not found, like
  // one whose IFO is missing.
  if (d.cellTableSector == 0 || d.vobuMapSector == 0) return std::nullopt;
  return d;
}

// The sectors come from d but the bytes from videoTs, so the IFO there must have its tables at the
// same sectors as the one d was made from. On false the output arguments may be partly filled,
// since the cells are read before the map and the streams last.
bool ReadTables(const DiscDomain& d, const fs::path& videoTs, CStreamSet& streams, CCellAddressList& cells,
                CVobuAddressList& vobus) {
  const auto ifo = ReadFileBytes(videoTs / d.ifoName);
  // Messages about damaged tables stay in this local sink; the caller learns of them only by the
  // false result.
  CMessageSink sink;
  if (!ReadCellAddressTable(sink, ifo.data(), ifo.size(), d.cellTableSector, cells)) return false;
  if (!ReadVobuAddressMap(sink, ifo.data(), ifo.size(), d.vobuMapSector, vobus)) return false;
  const bool menu = d.menu || d.vts == 0;
  const std::size_t at = menu ? kIfoMenuAttributeBlockOffset : kIfoTitleAttributeBlockOffset;
  const std::size_t size = menu ? kMenuAttributeBlockSize : kTitleAttributeBlockSize;
  // The attribute block is passed on as a bare pointer and size, so its whole extent has to lie
  // within the file first.
  if (ifo.size() < at + size) return false;
  return streams.ReadIfo(ifo.data() + at, size, menu);
}

bool ReadTables(const DiscDomain& d, const fs::path& videoTs, DomainTables& out) {
  return ReadTables(d, videoTs, out.streams, out.cells, out.vobus);
}

// Null when the tables cannot be read, and then sink has received nothing, because ReadTables
// reports to a sink of its own.
CVobData* OpenDomain(CMessageSink& sink, const DiscDomain& d, const fs::path& videoTs, bool check,
                     CProgressSink* progress) {
  DomainTables t;
  if (!ReadTables(d, videoTs, t)) return nullptr;
  return CVobData::OpenTitleSet(sink, nullptr, videoTs.string() + "/", static_cast<std::uint8_t>(d.vts),
                                d.menu || d.vts == 0, t.streams, t.cells, t.vobus, check, progress, false);
}

fs::path CopyDisc(const std::string& disc, const fs::path& to) {
  fs::create_directories(to);
  // Copies what is inside the disc's VIDEO_TS folder straight into the target, so the returned
  // path serves as the videoTs argument of ReadTables and OpenDomain. Files already there are
  // replaced, which lets a test restore a copy it has changed.
  fs::copy(DiscDir(disc), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return to;
}

void SetNavPackLbn(const fs::path& vob, std::uint32_t sector, std::uint32_t lbn) {
  std::vector<std::uint8_t> bytes = ReadFileBytes(vob);
  // The sector counts from the start of this VOB file, not of the domain, and must be that of a
  // NAV pack inside it. Sector 3 starts at byte 6144.
  std::uint8_t* nav = bytes.data() + std::size_t(sector) * kSectorSize;
  CPci pci;
  pci.ReadFromPack(nav);
  pci.SetLbn(lbn);
  pci.WriteToPack(nav);
  WriteFileBytes(vob, bytes);
}

fs::path ButtonTablePath(const std::string& disc) { return FixturesDir() / disc / "buttons.tsv"; }

// A missing table gives no rows. A row with the wrong number of fields goes to badLines when the
// caller passed one, and is left out either way; a number column that holds no number makes
// std::stoi throw.
std::vector<ButtonRow> ReadButtonTable(const std::string& disc, std::vector<std::string>* badLines) {
  std::vector<ButtonRow> rows;
  std::ifstream in(ButtonTablePath(disc));
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) f.push_back(cell);
    // Four leading columns, eight numbers and the command make 13. getline yields no field after a
    // final tab, so a row whose command is empty counts 12 and is taken as bad.
    if (f.size() != 13) {
      if (badLines) badLines->push_back(line);
      continue;
    }
    ButtonRow r;
    r.domain = f[0];
    r.pgc = std::stoi(f[1]);
    r.button = std::stoi(f[2]);
    r.name = f[3];
    // The order here is the column order of fields 4 to 11: the rectangle first, then the four
    // neighbours.
    int* numbers[] = {&r.x0, &r.y0, &r.x1, &r.y1, &r.up, &r.down, &r.left, &r.right};
    for (int i = 0; i < 8; ++i) *numbers[i] = std::stoi(f[4 + i]);
    r.command = f[12];
    rows.push_back(r);
  }
  return rows;
}

namespace {

// Encodes seconds of testsrc2 of a size ("720x480") into an MPEG-2 program stream for NTSC DVD.
bool EncodeNtscClip(const fs::path& mpg, const char* size, double seconds, bool openGops) {
  char duration[32];
  std::snprintf(duration, sizeof duration, "%g", seconds);
  // The size is given again after -target, which sets 720x480 by itself. A fixed GOP length with
  // scene cuts practically ruled out makes the structure predictable: half a second is about 15
  // frames, one GOP. The bitexact flags and the single thread keep the output the same from run to
  // run.
  const std::string command = std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=") + size +
                              ":rate=30000/1001:duration=" + duration + " -target ntsc-dvd -s " + size +
                              " -aspect 4:3 -b:v 800k -g 15 -bf 2 -sc_threshold 1000000000 -flags " +
                              (openGops ? "+bitexact" : "+cgop+bitexact") + " -fflags +bitexact -threads 1 -an '" +
                              mpg.string() + "'";
  return RunCommand(command + " >/dev/null 2>&1") == 0;
}

// Runs dvdauthor on an authoring file; the VIDEO_TS folder or empty.
fs::path Author(const fs::path& dir, const std::string& xml) {
  const fs::path file = dir / "disc.xml";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before dvdauthor reads it.
  std::ofstream(file) << xml;
  const fs::path out = dir / "disc";
  if (RunCommand("VIDEO_FORMAT=NTSC dvdauthor -o '" + out.string() + "' -x '" + file.string() + "' >/dev/null 2>&1") != 0)
    return {};
  return out / "VIDEO_TS";
}

}  // namespace

fs::path MakeNtscDisc(const fs::path& dir, double seconds, bool openGops) {
  const fs::path mpg = dir / "clip.mpg";
  if (!EncodeNtscClip(mpg, "720x480", seconds, openGops)) return {};
  return Author(dir, "<dvdauthor><vmgm/><titleset><titles><video format=\"ntsc\" aspect=\"4:3\"/><pgc><vob file=\"" +
                         mpg.string() + "\"/></pgc></titles></titleset></dvdauthor>");
}

fs::path MakeManyCellDisc(const fs::path& dir, int cells) {
  const fs::path mpg = dir / "clip.mpg";
  if (!EncodeNtscClip(mpg, "352x240", 0.5, false)) return {};
  // dvdauthor writes the material of a file named again only once, so each cell has a name of its own.
  std::string xml = "<dvdauthor><vmgm/><titleset><titles><video format=\"ntsc\" aspect=\"4:3\"/>";
  // The inner loop advances made, so the outer one needs no step. PGCs are filled with up to 200
  // cells, below the 255 that the one-byte cell count allows: 450 cells give PGCs of 200, 200 and
  // 50.
  for (int made = 0; made < cells;) {
    xml += "<pgc>";
    for (int i = 0; i < 200 && made < cells; ++i, ++made) {
      const fs::path name = dir / ("cell" + std::to_string(made) + ".mpg");
      std::error_code error;
      // A link gives the new name without another copy of the clip; where the file system refuses
      // links, the clip is copied.
      fs::create_hard_link(mpg, name, error);
      if (error && !fs::copy_file(mpg, name, error)) return {};
      xml += "<vob file=\"" + name.string() + "\"/>";
    }
    xml += "</pgc>";
  }
  return Author(dir, xml + "</titles></titleset></dvdauthor>");
}

namespace {

// Merges the titles of a title set that dvdauthor made one per PGC into title 1, played by the PGCs in
// turn: one PTT list for all the chapters, PGC 1 the only entry, the PGCs linked to their neighbours,
// and post as the post commands of each PGC (the first of them; the others become NOPs).
bool ChainTitlePgcs(const fs::path& videoTs, const std::vector<CCommandBytes>& post) {
  // All changes are made in memory and written at the very end, so a false result leaves the files
  // as they were.
  std::vector<std::uint8_t> vts = ReadFileBytes(videoTs / IfoName(1));
  const auto mat = MatOf<CVtsiMat>(vts);
  const std::size_t ptt = std::size_t(mat.GetTableSector(CVtsiMat::kPttSrpt)) * kSectorSize;
  const std::size_t pgcit = std::size_t(mat.GetTableSector(CVtsiMat::kPgcit)) * kSectorSize;
  if (ptt == 0 || pgcit == 0 || vts.size() < pgcit + CPgcInfoTableHeader::kSize) return false;
  // The chapter lists of the titles follow one another, so one title whose list runs to the table's
  // end holds them all.
  const std::uint32_t chapters = (GetBigEndian32(vts.data() + ptt + 4) + 1 - GetBigEndian32(vts.data() + ptt + kPttHeaderSize)) / 4;
  // The lists themselves stay in place. With four titles of two chapters, the first list starts at
  // byte 24 and the last byte is 55, so (55 + 1 - 24) / 4 gives 8 chapters, all reached through
  // the offset of title 1.
  PutBigEndian16(vts.data() + ptt, 1);
  const std::uint16_t count = GetBigEndian16(vts.data() + pgcit);
  // post is indexed by PGC below, so it must have one entry for each.
  if (count != post.size()) return false;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t* pointer = vts.data() + pgcit + CPgcInfoTableHeader::kSize + i * CPgcSearchPointer::kSize;
    pointer[0] = i == 0 ? 0x81 : 0x01;  // entry bit, title 1
    // The offset in the search pointer counts from the start of the PGC table, not of the file.
    std::uint8_t* pgc = vts.data() + pgcit + GetBigEndian32(pointer + 4);
    CPgcGeneralInfo info;
    std::memcpy(info.GetBytes(), pgc, CPgcGeneralInfo::kSize);
    // PGC numbers start at 1 and i at 0, so i + 2 is the next PGC and i the previous. Of four, PGC
    // 1 gets next 2 and previous 0, PGC 4 next 0 and previous 3; 0 means no link.
    info.SetNextPgc(i + 1 < count ? i + 2 : 0);
    info.SetPreviousPgc(i);
    std::memcpy(pgc, info.GetBytes(), CPgcGeneralInfo::kSize);
    if (info.GetCommandTableOffset() == 0) return false;
    std::uint8_t* commands = pgc + info.GetCommandTableOffset();
    // Pre commands come first in the table, eight bytes each, so post command c is at slot pre +
    // c. The number of commands stays as it is, hence only slots already present can be filled.
    const std::uint16_t pre = GetBigEndian16(commands), posts = GetBigEndian16(commands + 2);
    for (std::uint16_t c = 0; c < posts; ++c)
      std::memcpy(commands + CPgcCommandTableHeader::kSize + (pre + c) * 8, c == 0 ? post[i].m_bytes : CCommandBytes().m_bytes, 8);
  }
  std::vector<std::uint8_t> vmg = ReadFileBytes(videoTs / IfoName(0));
  const std::size_t titles = std::size_t(MatOf<CVmgiMat>(vmg).GetTableSector(CVmgiMat::kTitleSearchTable)) * kSectorSize;
  if (titles == 0 || vmg.size() < titles + kTitleSearchHeaderSize + CTitleSearchEntry::kSize) return false;
  // The VMG must agree with the title set: one title in the search table, and its entry carrying
  // the chapters of all the PGCs.
  PutBigEndian16(vmg.data() + titles, 1);
  PutBigEndian16(vmg.data() + titles + kTitleSearchHeaderSize + 2, static_cast<std::uint16_t>(chapters));
  // The backup gets the same bytes as the IFO, so a reader that falls back to it sees the same
  // disc.
  for (const char* ext : {".IFO", ".BUP"}) {
    WriteFileBytes(videoTs / ("VTS_01_0" + std::string(ext)), vts);
    WriteFileBytes(videoTs / ("VIDEO_TS" + std::string(ext)), vmg);
  }
  return true;
}

}  // namespace

fs::path MakeChainedTitleDisc(const fs::path& dir, const std::vector<int>& stills) {
  const fs::path mpg = dir / "clip.mpg";
  if (!EncodeNtscClip(mpg, "352x240", 0.5, false)) return {};
  std::string xml = "<dvdauthor><vmgm/><titleset><titles><video format=\"ntsc\" aspect=\"4:3\"/>";
  constexpr int kPgcs = 4, kCellsPerPgc = 2;
  for (int p = 0; p < kPgcs; ++p) {
    xml += "<pgc>";
    for (int c = 1; c <= kCellsPerPgc; ++c) {
      // Cells are numbered from 1 through the whole title, the numbering stills uses: cell 3 is
      // the first cell of the second PGC.
      const int cell = p * kCellsPerPgc + c;
      const fs::path name = dir / ("cell" + std::to_string(cell) + ".mpg");
      std::error_code error;
      fs::create_hard_link(mpg, name, error);
      if (error && !fs::copy_file(mpg, name, error)) return {};
      const bool still = std::find(stills.begin(), stills.end(), cell) != stills.end();
      xml += "<vob file=\"" + name.string() + "\" chapters=\"0\"" + (still ? " pause=\"inf\"" : "") + "/>";
    }
    // A placeholder the patch replaces.
    xml += "<post> g0 = 1; </post></pgc>";
  }
  const fs::path videoTs = Author(dir, xml + "</titles></titleset></dvdauthor>");
  // One entry per PGC, covering different ways onward: PGC 1 has no command and follows its next
  // link, PGC 2 links to the next PGC, PGC 3 names PGC 4 by number, and PGC 4 has neither command
  // nor next link, so the title ends there. Changing kPgcs needs a matching list, or
  // ChainTitlePgcs refuses the disc.
  const std::vector<CCommandBytes> post = {CCommandBytes(), cmdtest::Link(INSTR_LINK_NEXT_PGC),
                                           cmdtest::Link(INSTR_LINK_PGC, 4), CCommandBytes()};
  if (videoTs.empty() || !ChainTitlePgcs(videoTs, post)) return {};
  return videoTs;
}

}  // namespace testsupport
