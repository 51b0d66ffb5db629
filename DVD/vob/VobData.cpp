// VOB data sets: opening, sharing, references, release, project records and the stock material.
#include "DVD/vob/VobData.h"
#include "DVD/vob/VobDataRegistry.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/StockImages.h"
#include "DVD/vob/VobCell.h"
#include "Shared/DataStream.h"
#include "Shared/MessageSink.h"
#include "Shared/ProgressPart.h"
#include "Shared/ProgressSink.h"
#include "Shared/SequentialReader.h"
#include "Shared/StringHelpers.h"
#include "platform/File.h"

namespace fs = std::filesystem;

// Process-wide state. The scheduler comes last so that it is destroyed first: its destructor deletes
// the data sets while the lists above still exist.
COwningArray<CVobData> g_vobDataSets;
COwningArray<CVobData> g_memoryVobData;
CDynArray<CVobCell*> g_stockCells;
bool g_stockCreated = false;
CVobDataScheduler g_vobDataScheduler;

namespace {

// Longest path a reference record may hold: what the system allows (PATH_MAX), so that every path
// a project saves can be read back.
constexpr std::size_t kMaxPathLength = 4096;
// The byte after the ids of a cell address in the record: written as 0, ignored when read.
constexpr CRecordFiller<std::uint8_t> kCellAddressFiller{0};

MovedFilePrompt& PromptHandler() {
  static MovedFilePrompt handler;
  return handler;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The title parts (1, 2, ...) of a title set in the folder by number, their names matched without
// regard to case (the exact name wins when both are there); empty when the folder cannot be listed.
std::map<int, std::string> FindTitleParts(const std::string& folder, std::uint8_t vtsNumber) {
  std::map<int, std::string> parts;
  const std::string prefix = Lower(FormatText("VTS_%02d_", vtsNumber));
  const std::string suffix = ".vob";
  std::error_code ec;
  fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string lower = Lower(name);
    if (lower.size() <= prefix.size() + suffix.size() || lower.compare(0, prefix.size(), prefix) != 0 ||
        lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string digits = lower.substr(prefix.size(), lower.size() - prefix.size() - suffix.size());
    // Part numbers are written without leading zeros ("%d"); 999 is far beyond any disc.
    if (digits.size() > 3 || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const int part = std::stoi(digits);
    auto [at, added] = parts.emplace(part, it->path().string());
    if (!added && name == FormatText("VTS_%02d_%d.VOB", vtsNumber, part)) at->second = it->path().string();
  }
  return parts;
}

// Opens only regular files, without blocking: a FIFO or a device named by a project file cannot
// hang the load.
bool OpenVobFile(CMessageSink& sink, CDataAccessSet& files, const std::string& path, bool report) {
  return files.Open(&sink, path, true, report, platform::FileKind::RegularOnly);
}

std::string VobFileName(std::uint8_t vtsNumber, int part) {
  if (vtsNumber == 0) return "VIDEO_TS.VOB";
  return FormatText("VTS_%02d_%d.VOB", vtsNumber, part);
}

// Whether the folder holds the set's first file: its menu VOB, or title part 1 (the opening itself
// reports what is wrong with the parts after it).
bool HoldsSetFiles(const std::string& folder, std::uint8_t vtsNumber, bool menu) {
  std::error_code ec;
  if (menu || vtsNumber == 0) return fs::exists(platform::FindFileInFolder(folder, VobFileName(vtsNumber, 0)), ec);
  return FindTitleParts(folder, vtsNumber).count(1) != 0;
}

// The files a VMG or title set of the folder is read from, in the order the set opens them: its menu
// VOB, or its title parts 1, 2, ...; empty when the folder holds none.
std::vector<std::string> SetFilePaths(const std::string& folder, std::uint8_t vtsNumber, bool menu) {
  std::vector<std::string> paths;
  if (menu || vtsNumber == 0) {
    std::error_code ec;
    std::string path = platform::FindFileInFolder(folder, VobFileName(vtsNumber, 0));
    if (fs::exists(path, ec)) paths.push_back(std::move(path));
    return paths;
  }
  for (const auto& [part, path] : FindTitleParts(folder, vtsNumber)) paths.push_back(path);
  return paths;
}

// Whether the files are exactly those at the paths, each the same file (device and inode) of the
// same size and modification time as when it was opened: the files are judged, not the names, so a
// disc copied over a deleted one, or one written since, is no longer the open data set's.
bool ReadsFilesAt(const CDataAccessSet& files, const std::vector<std::string>& paths) {
  if (paths.empty() || files.GetCount() != paths.size()) return false;
  for (std::uint32_t i = 0; i < files.GetCount(); ++i)
    if (!files.GetAt(i) || !files.GetAt(i)->IsOpenedFileAt(paths[i])) return false;
  return true;
}

thread_local CMovedPathsScope* t_movedPaths = nullptr;
thread_local CReadBackScope* t_readBack = nullptr;

bool ReadCount(CInStream& in, bool wide, std::uint32_t& count) {
  if (wide) return in.TransferValue(count);
  std::uint16_t narrow = 0;
  bool ok = in.TransferValue(narrow);
  count = narrow;
  return ok;
}

// A VOB file overwritten with zeros after the project was saved (its size kept): the first VOBU of
// the saved map (every kTableTestStride-th, and the last) whose sector holds no NAV pack of its own
// holds only zeros there. The message names the file and says that the project file is sound; empty
// when the first such sector holds anything else (the saved tables may be what is damaged then).
std::string ZeroedVobMessage(const CVobData& data) {
  const CVobuAddressList& vobus = data.GetVobuSectors();
  const std::uint32_t count = vobus.GetCount();
  std::vector<std::uint32_t> tested;
  for (std::uint32_t i = 0; i < count; i += kTableTestStride) tested.push_back(i);
  if (count > 0 && tested.back() != count - 1) tested.push_back(count - 1);
  std::uint8_t sector[kSectorSize];
  for (const std::uint32_t i : tested) {
    const std::uint32_t at = vobus[i];
    if (!data.ReadSector(at, sector)) return std::string();
    if (navpack::IsNavPack(sector)) {
      CPci pci;
      pci.ReadFromPack(sector);
      if (pci.GetLbn() == at) continue;
    }
    if (!std::all_of(sector, sector + kSectorSize, [](std::uint8_t b) { return b == 0; })) return std::string();
    const CDataRange range = data.GetFiles().Locate(std::uint64_t(at) * kSectorSize, kSectorSize);
    const std::string file = range.GetFile() ? range.GetFile()->GetPath() : data.GetFolder();
    return FormatText("VOB file %s holds only zeros at its sector %llu, where the project's VOBU map puts the NAV "
                      "pack of VOBU %u: the file was overwritten after the project was saved. The project file was "
                      "read without fault.",
                      file.c_str(), static_cast<unsigned long long>(range.GetOffset() / kSectorSize), i);
  }
  return std::string();
}

// A set whose files hold another number of bytes than when the project was saved: names the file
// that changed as far as the sizes tell (the only one; else the first part before the last that is
// not of the full part size, as authoring writes them; else the last part). Title parts that lost
// bytes at the end may as well have lost a part after them: the sizes cannot tell which.
std::string ChangedSizeMessage(const CDataAccessSet& files, std::uint64_t savedSize, bool titleParts) {
  const std::uint32_t count = files.GetCount();
  if (count == 0) return std::string();
  std::uint32_t changed = count - 1;
  for (std::uint32_t i = 0; i + 1 < count; ++i)
    if (files.GetAt(i)->GetSize() != CDiskVobFile::kMaxPartBytes) {
      changed = i;
      break;
    }
  const std::uint64_t now = files.GetSize();
  const char* orMissing = titleParts && changed == count - 1 && now < savedSize ? ", or a part after it is missing" : "";
  const auto then = static_cast<unsigned long long>(savedSize);
  const std::string held = count == 1
                               ? FormatText("it held %llu bytes then and holds %llu now", then,
                                            static_cast<unsigned long long>(now))
                               : FormatText("its set's %u VOB files held %llu bytes then and hold %llu now", count, then,
                                            static_cast<unsigned long long>(now));
  return FormatText("VOB file %s changed since the project was saved%s: %s.", files.GetAt(changed)->GetPath().c_str(),
                    orMissing, held.c_str());
}

// Two cell tables of the same pieces in the same order.
bool SameCellAddresses(const CCellAddressList& a, const CCellAddressList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CCellAddress* x, const CCellAddress* y) {
    return x->m_vobId == y->m_vobId && x->m_cellId == y->m_cellId && x->m_firstSector == y->m_firstSector &&
           x->m_lastSector == y->m_lastSector;
  });
}

// The size check of a set a project names: false, with the file named in the error, when the sizes
// differ.
bool CheckSavedSize(CMessageSink& sink, const CDataAccessSet& files, std::uint64_t savedSize, bool titleParts) {
  if (files.GetSize() == savedSize) return true;
  const std::string changed = ChangedSizeMessage(files, savedSize, titleParts);
  sink.Error(changed.empty() ? std::string("Not all needed vob files are available.")
                             : "Not all needed vob files are available: " + changed);
  return false;
}

}  // namespace

void SetMovedFilePrompt(MovedFilePrompt prompt) { PromptHandler() = std::move(prompt); }

std::string PromptForMovedFile(const std::string& path) {
  if (!PromptHandler()) return std::string();
  return PromptHandler()(path);
}

CMovedPathsScope::CMovedPathsScope() : m_outer(t_movedPaths) { t_movedPaths = this; }

CMovedPathsScope::~CMovedPathsScope() { t_movedPaths = m_outer; }

CMovedPathsScope* CMovedPathsScope::Current() { return t_movedPaths; }

CReadBackScope::CReadBackScope(const CDynArray<CVobData*>& dataSets)
    : m_dataSets(dataSets.begin(), dataSets.end()), m_outer(t_readBack) {
  t_readBack = this;
}

CReadBackScope::~CReadBackScope() { t_readBack = m_outer; }

CReadBackScope* CReadBackScope::Current() { return t_readBack; }

CVobData* CReadBackScope::Find(const std::string& path, std::uint8_t vtsNumber, bool menu, std::uint64_t size,
                               std::uint32_t cells, std::uint32_t vobus) const {
  // The VMG has menus only.
  if (vtsNumber == 0) menu = true;
  for (CVobData* data : m_dataSets)
    if (data->GetFolder() == path && data->GetVtsNumber() == vtsNumber &&
        (vtsNumber == kVobDataLooseFile || data->IsMenu() == menu) && data->GetTotalSize() == size &&
        data->GetCellAddresses().GetCount() == cells && data->GetVobuSectors().GetCount() == vobus)
      return data;
  return nullptr;
}

const std::string* CMovedPathsScope::Find(const std::string& named) const {
  for (const CMovedPath& moved : m_moved)
    if (moved.m_named == named) return &moved.m_chosen;
  return nullptr;
}

void CMovedPathsScope::Remember(const std::string& named, const std::string& chosen) {
  for (CMovedPath& moved : m_moved) {
    if (moved.m_named == named) {
      moved.m_chosen = chosen;
      return;
    }
  }
  m_moved.push_back(CMovedPath{named, chosen});
}

std::string VobFilesText(const CDataAccessSet& files) {
  std::string text = files.GetCount() == 1 ? "VOB file " : "VOB files ";
  for (std::uint32_t i = 0; i < files.GetCount(); ++i) text += (i ? ", " : "") + files.GetAt(i)->GetPath();
  return text;
}

std::string ReadFaultText(const CDataAccess& file, std::uint64_t offset, int readError) {
  const std::string& path = file.GetPath();
  const auto sector = static_cast<unsigned long long>(offset / kSectorSize);
  // The files keep the size they had when they were opened; the system says what they hold now.
  std::error_code ec;
  const std::uint64_t size = fs::file_size(path, ec);
  if (ec) return FormatText("VOB file %s can't be read: %s.", path.c_str(), ec.message().c_str());
  if (size < offset + kSectorSize)
    return FormatText("VOB file %s holds %llu bytes now, which end before its sector %llu: the file was cut since "
                      "it was opened.",
                      path.c_str(), static_cast<unsigned long long>(size), sector);
  return FormatText("VOB file %s can't be read at its sector %llu: %s.", path.c_str(), sector,
                    readError ? GetErrorText(readError).Str().c_str() : "the read ended early");
}

std::string ReadFaultText(const CDataAccessSet& files, std::uint64_t offset, int readError) {
  const CDataRange range = files.Locate(offset, kSectorSize);
  if (!range.GetFile() || range.GetLength() == 0)
    return FormatText("The sector lies beyond the end of %s.", VobFilesText(files).c_str());
  return ReadFaultText(*range.GetFile(), range.GetOffset(), readError);
}

std::string GetFolderOfPath(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  if (folder.empty()) return std::string();
  if (folder.back() != '/') folder += '/';
  return folder;
}

// ---- Construction ----

CVobData::CVobData() : m_sourceList(std::make_unique<CAngleBlockList>(nullptr)) {
  m_cells.SetGrowStep(100);
  m_vobus.SetGrowStep(1000);
}

CVobData::CVobData(CMessageSink& sink, CInStream* project, const std::string& folder, std::uint8_t vtsNumber,
                   bool menu, const CStreamSet& streams, const CCellAddressList& cells,
                   const CVobuAddressList& vobus, bool check, CProgressSink* progress, std::uint64_t savedSize)
    : CVobData() {
  m_streams = streams;
  m_streamSetGiven = 1;
  for (const CCellAddress* cell : cells)
    if (cell) m_cells.Add(new CCellAddress(*cell));
  m_vobus = vobus;
  m_vobus.SetGrowStep(1000);

  if (!OpenVobFiles(sink, folder, vtsNumber, menu)) return;
  if (!IsMenu() && RefuseMissingLastPart(sink)) return;
  if (savedSize != 0 && !CheckSavedSize(sink, m_files, savedSize, !IsMenu())) return;
  if (project) {
    bool hadState = false;
    if (!LoadState(sink, *project, progress, nullptr, &hadState)) return;
    // The saved tables and source list are used as they are, so they must still fit the files.
    if (hadState) {
      CheckSavedTables(sink, progress);
      return;
    }
  }
  std::string fault;

  // Tables of old project records (check clear) are tested too: the test reads only every 1277th
  // NAV pack, and tables that no longer fit the files would otherwise make cells outside them.
  // The table test reads two NAV packs of every cell, the building of the blocks one more and a
  // few for the button sets: they share the bar about equally. The sink's own range and text are
  // put back afterwards.
  std::optional<CProgressState> kept;
  if (progress) kept.emplace(progress);
  const CProgressStages stages(progress, {1, 1});
  bool tablesGood = false;
  {
    CProgressPart testing = stages.Part(0);
    tablesGood = TestTables(sink, &fault, testing.Sink());
  }
  CProgressPart building = stages.Part(1);
  if (tablesGood) {
    // A failed first build is not yet an error of the open: the tables are rebuilt from the
    // material, and only when that fails too are the first build's messages passed on.
    CMessageSink firstBuild;
    if (BuildAngleBlocks(firstBuild, *m_sourceList, building.Sink())) {
      ForwardMessages(firstBuild, sink);
      ResetCounters();
      return;
    }
    if (firstBuild.m_canceled) {
      sink.Canceled();
      return;
    }
    if (!RecoverAndRebuild(sink, building.Sink())) ForwardMessages(firstBuild, sink);
    return;
  }
  RecoverAndRebuild(sink, building.Sink(), fault);
}

bool CVobData::CheckSavedTables(CMessageSink& sink, CProgressSink* progress) {
  std::string fault;
  const bool shaped = TestTableShape(&fault);
  if (shaped && TestTables(sink, &fault)) return true;
  // Tables that an import rebuilt from damaged material (a cut file, a broken NAV pack) fail the test
  // as the disc's own did: when the material still rebuilds to them, the files are what they were at
  // the save, and the load recovers as that import did.
  if (RecoversToSavedTables(sink, progress, fault)) return true;
  if (sink.m_canceled) return false;
  // Tables that do not fit together or reach past files of the size they were saved with are damage
  // of the project file; tables that fit but whose NAV packs are not there any more mean VOB files
  // overwritten since the save (named, with what they hold now).
  if (!shaped) {
    sink.Error(kUnexpectedArchiveContent);
    sink.Info(FormatText("The saved tables do not fit %s: %s.", VobFilesText(m_files).c_str(), fault.c_str()));
  } else if (const std::string zeroed = ZeroedVobMessage(*this); !zeroed.empty()) {
    sink.Error(zeroed);
  } else {
    sink.Error(FormatText("%s changed since the project was saved: %s. The project file was read without fault.",
                          VobFilesText(m_files).c_str(), fault.c_str()));
  }
  return false;
}

bool CVobData::RecoversToSavedTables(CMessageSink& sink, CProgressSink* progress, const std::string& fault) {
  CCellAddressList savedCells;
  for (const CCellAddress* cell : m_cells) savedCells.Add(new CCellAddress(*cell));
  const CVobuAddressList savedVobus = m_vobus;
  // The rebuild's messages count only when its tables are taken.
  CMessageSink rebuild;
  const bool same = RecoverCells(rebuild, progress) && !rebuild.m_error && SameCellAddresses(m_cells, savedCells) &&
                    std::equal(m_vobus.begin(), m_vobus.end(), savedVobus.begin(), savedVobus.end());
  if (same) {
    sink.Warning("Recovering C_ADT & VOBU_ADMAP tables.");
    sink.Warning(FormatText("The saved tables do not fit %s: %s.", VobFilesText(m_files).c_str(), fault.c_str()));
    ForwardMessages(rebuild, sink);
    return true;
  }
  if (rebuild.m_canceled) sink.Canceled();
  m_cells.Clear();
  for (const CCellAddress* cell : savedCells) m_cells.Add(new CCellAddress(*cell));
  m_vobus = savedVobus;
  return false;
}

bool CVobData::RefuseMissingLastPart(CMessageSink& sink) {
  // Authoring splits title material into parts of exactly this size; only a full last part can have
  // had a successor. A shorter one is a cut copy, which the table test and recovery deal with.
  const std::uint32_t parts = m_files.GetCount();
  if (parts == 0 || parts >= std::uint32_t(CDiskVobFile::kMaxTitleParts) ||
      m_files.GetAt(parts - 1)->GetSize() != CDiskVobFile::kMaxPartBytes)
    return false;
  std::uint64_t reach = 0;
  for (const CCellAddress* cell : m_cells) reach = std::max<std::uint64_t>(reach, std::uint64_t(cell->m_lastSector) + 1);
  if (m_vobus.GetCount() > 0) reach = std::max<std::uint64_t>(reach, std::uint64_t(m_vobus[m_vobus.GetCount() - 1]) + 1);
  const std::uint64_t total = GetSectorCount();
  if (reach <= total) return false;
  sink.Error(FormatText("VOB file %s is missing: the IFO's tables reach sector %llu, beyond the %llu sectors of the "
                        "%u part(s) there are. The title set is not opened without it.",
                        (m_path + VobFileName(m_vtsNumber, static_cast<int>(parts) + 1)).c_str(),
                        static_cast<unsigned long long>(reach - 1), static_cast<unsigned long long>(total), parts));
  m_files.Clear();
  return true;
}

bool CVobData::RecoverAndRebuild(CMessageSink& sink, CProgressSink* progress, const std::string& fault) {
  if (sink.m_canceled) return false;
  sink.Warning("Recovering C_ADT & VOBU_ADMAP tables.");
  // The fault names VOB ids of the tables; the files they are checked against are named too, as a menu
  // VOB and a title VOB can fail with the very same fault.
  if (!fault.empty())
    sink.Warning(FormatText("The IFO's tables do not fit %s: %s.", VobFilesText(m_files).c_str(), fault.c_str()));
  if (!RecoverCells(sink, progress)) {
    if (!sink.m_canceled) sink.Info("Failed to recover C_ADT & VOBU_ADMAP tables.");
    return false;
  }
  if (!BuildAngleBlocks(sink, *m_sourceList, progress)) return false;
  ResetCounters();
  return true;
}

CVobData::CVobData(CMessageSink& sink, CInStream* project, const std::string& path, CProgressSink* progress)
    : CVobData() {
  m_vtsNumber = kVobDataLooseFile;
  m_menu = 0;
  m_path = path;
  if (!OpenVobFile(sink, m_files, path, true)) return;
  if (!RecoverCells(sink, progress)) return;
  std::string fault;
  if (project) {
    bool hadState = false;
    if (!LoadState(sink, *project, progress, nullptr, &hadState)) return;
    if (hadState) {
      // The saved source list is used as it is; the stream set (not part of the state) takes the
      // video standard of the material again, which stills made from these cells rely on.
      ApplyVideoStandardRule();
      return;
    }
  }
  if (!BuildAngleBlocks(sink, *m_sourceList, progress)) return;
  if (m_sourceList->GetBlockCount() > 0) {
    ApplyVideoStandardRule();
    m_sourceList->SetStreamSet(m_streams);
  }
  ResetCounters();
}

CVobData::CVobData(CMessageSink& sink, const std::string& name, std::uint64_t size, const std::uint8_t* image,
                   const CStreamSet* streams)
    : CVobData() {
  m_vtsNumber = kVobDataMemory;
  m_menu = 0;
  m_path = name;
  auto file = std::make_unique<CDataAccess>();
  bool made = size > 0 && image && file->CreateTemp(&sink, size, true);
  if (made && file->WriteAt(image, 0, size) != size) made = false;
  if (!made) {
    sink.Error("Can't create stock cell");
    return;
  }
  m_files.Add(std::move(file));
  if (!RecoverCells(sink, nullptr)) return;
  if (streams) {
    m_streams = *streams;
    m_streamSetGiven = 1;
  }
  if (!BuildAngleBlocks(sink, *m_sourceList, nullptr)) return;
  if (!streams && m_sourceList->GetBlockCount() > 0) {
    ApplyVideoStandardRule();
    m_sourceList->SetStreamSet(m_streams);
  }
  ResetCounters();
}

CVobData::~CVobData() {
  StopAndJoin();
  // The cells of the source list release their references on this very data set.
  m_sourceList.reset();
  m_streams.Clear();
  m_files.Clear();
}

void CVobData::StopAndJoin() {
  if (HasThread()) {
    if (IsRunning()) SendCommand(kScanCommandStop, 0);
    StopThread();
  }
}

bool CVobData::OpenVobFiles(CMessageSink& sink, const std::string& folder, std::uint8_t vtsNumber, bool menu) {
  m_vtsNumber = vtsNumber;
  m_menu = menu ? 1 : 0;
  m_path = folder;
  if (menu || vtsNumber == 0)
    return OpenVobFile(sink, m_files, platform::FindFileInFolder(folder, VobFileName(vtsNumber, 0)), true);
  // Every part from 1 up to the highest one there must open: a set opened only up to a gap, or up to
  // a part that is a folder, a FIFO, a device or a broken link, would silently lose every later part
  // (and the tables that reach into them would be rebuilt from what is left).
  const std::map<int, std::string> parts = FindTitleParts(folder, vtsNumber);
  if (parts.empty()) {
    sink.Error(FormatText("Can't find VTS %d movie vob file %s.", vtsNumber, (folder + VobFileName(vtsNumber, 1)).c_str()));
    return false;
  }
  auto refuse = [&](const std::string& text) {
    sink.Error((text + " The title set is not opened without it.").c_str());
    m_files.Clear();
    return false;
  };
  int expected = 1;
  for (const auto& [part, path] : parts) {
    if (part != expected) {
      return refuse(FormatText("VOB file %s is missing, but part %d of the title set follows.",
                               (folder + VobFileName(vtsNumber, expected)).c_str(), part));
    }
    ++expected;
    if (!OpenVobFile(sink, m_files, path, false)) {
      const bool notRegular = platform::IsNotRegularFileError(errno);
      const std::string reason = notRegular ? std::string("it is not a regular file") : GetLastErrorText().Str();
      return refuse(FormatText("VOB file %s can't be opened: %s.", path.c_str(), reason.c_str()));
    }
    const std::uint64_t size = m_files.GetAt(m_files.GetCount() - 1)->GetSize();
    if (size % kSectorSize != 0 && part != parts.rbegin()->first) {
      return refuse(FormatText("VOB file %s holds %llu bytes, not whole sectors, so the parts after it cannot be "
                               "placed.",
                               path.c_str(), static_cast<unsigned long long>(size)));
    }
  }
  return true;
}

bool CVobData::ReadSector(std::uint32_t sector, std::uint8_t* buffer) const {
  return m_files.ReadAt(buffer, std::uint64_t(sector) * kSectorSize, kSectorSize) == kSectorSize;
}

bool CVobData::HoldsDiscPacks() const {
  if (m_stock || m_files.GetCount() == 0) return false;
  for (std::uint32_t i = 0; i < m_files.GetCount(); ++i)
    if (!m_files.GetAt(i) || m_files.GetAt(i)->IsTemporary()) return false;
  return true;
}

// ---- Creating and registering ----

CVobData* CVobData::Register(CMessageSink& sink, std::unique_ptr<CVobData> data, bool memory) {
  if (sink.m_canceled || sink.m_error) return nullptr;
  CVobData* registered = data.get();
  if (memory) {
    g_memoryVobData.Add(std::move(data));
  } else {
    registered->Start();
    CVobDataScheduler::Enqueue(data.release());
  }
  return registered;
}

CVobData* CVobData::OpenTitleSet(CMessageSink& sink, CInStream* project, const std::string& folder,
                                 std::uint8_t vtsNumber, bool menu, const CStreamSet& streams,
                                 const CCellAddressList& cells, const CVobuAddressList& vobus, bool check,
                                 CProgressSink* progress, bool ask, std::uint64_t savedSize) {
  if (vtsNumber == 0) menu = true;
  // The first file of the set as the project names it: a set whose folder moved is asked for by it,
  // and so is a set whose file alone moved (its pair is kept by that file's path, so that the other
  // sets of the folder stay where they are).
  const std::string named = folder + VobFileName(vtsNumber, menu ? 0 : 1);
  CMovedPathsScope* moved = CMovedPathsScope::Current();
  std::string dir = folder;
  // A place chosen earlier in this reading stands only for a set that is not where the project
  // names it: a disc put back in the old place (or another one copied there) is read from there.
  if (moved && !HoldsSetFiles(folder, vtsNumber, menu)) {
    if (const std::string* chosen = moved->Find(named)) {
      dir = *chosen;
    } else if (const std::string* chosenFolder = moved->Find(folder)) {
      dir = *chosenFolder;
    }
  }
  // An open data set is shared only when it reads the very files the folder holds now, unchanged.
  auto findOpen = [&](const std::string& where) -> CVobData* {
    const std::vector<std::string> paths = SetFilePaths(where, vtsNumber, menu);
    for (CVobData* data : g_vobDataSets) {
      if (data->m_vtsNumber == vtsNumber && data->IsMenu() == menu && ReadsFilesAt(data->m_files, paths))
        return data;
    }
    return nullptr;
  };
  CVobData* open = findOpen(dir);
  if (!open && ask) {
    std::error_code ec;
    const bool folderGone = !fs::exists(dir, ec);
    if (folderGone || !HoldsSetFiles(dir, vtsNumber, menu)) {
      std::string first = dir + VobFileName(vtsNumber, menu ? 0 : 1);
      std::string chosen = PromptForMovedFile(first);
      if (chosen.empty()) {
        sink.Error(FormatText("File %s is not found", first.c_str()).c_str());
        return nullptr;
      }
      dir = GetFolderOfPath(chosen);
      if (moved) moved->Remember(folderGone ? folder : named, dir);
      open = findOpen(dir);
    }
  }
  if (open) {
    if (project) ReadArchivedState(sink, *project, progress, open);
    return open;
  }
  // The constructors are private: only the registry makes data sets.
  std::unique_ptr<CVobData> data(
      new CVobData(sink, project, dir, vtsNumber, menu, streams, cells, vobus, check, progress, savedSize));
  return Register(sink, std::move(data), false);
}

CVobData* CVobData::OpenFile(CMessageSink& sink, CInStream* project, const std::string& path,
                             CProgressSink* progress, bool ask) {
  std::string file = path;
  CMovedPathsScope* moved = CMovedPathsScope::Current();
  std::error_code ec;
  if (moved && !fs::exists(path, ec)) {
    if (const std::string* chosen = moved->Find(path)) file = *chosen;
  }
  // Any data set that reads this very file, unchanged since it was opened, is shared.
  auto findOpen = [&](const std::string& where) -> CVobData* {
    const std::optional<platform::FileIdentity> there = platform::GetPathIdentity(where);
    if (!there) return nullptr;
    for (CVobData* data : g_vobDataSets) {
      for (std::uint32_t i = 0; i < data->m_files.GetCount(); ++i) {
        const std::optional<platform::FileIdentity>& opened = data->m_files.GetAt(i)->GetOpenedIdentity();
        if (opened && there->IsSameUnchanged(*opened)) return data;
      }
    }
    return nullptr;
  };
  CVobData* open = findOpen(file);
  if (!open && ask) {
    if (!fs::exists(file, ec)) {
      std::string chosen = PromptForMovedFile(file);
      if (chosen.empty()) {
        sink.Error(FormatText("File %s is not found", file.c_str()).c_str());
        return nullptr;
      }
      if (moved) moved->Remember(path, chosen);
      file = chosen;
      open = findOpen(file);
    }
  }
  if (open) {
    if (project) ReadArchivedState(sink, *project, progress, open);
    return open;
  }
  std::unique_ptr<CVobData> data(new CVobData(sink, project, file, progress));
  return Register(sink, std::move(data), false);
}

CVobData* CVobData::CreateFromMemory(CMessageSink& sink, std::uint64_t size, const std::uint8_t* image) {
  std::unique_ptr<CVobData> data(new CVobData(sink, std::string(), size, image, nullptr));
  return Register(sink, std::move(data), true);
}

bool CVobData::CreateStockMaterial() {
  if (g_stockCreated) return true;
  CMessageSink sink;  // the stock material reports nothing
  struct StockEntry {
    const char* name;
    const char* image;
    bool merge;
    std::uint8_t video0;
  };
  static const StockEntry kEntries[] = {
      {kStockEmptyPal, "Empty_Pal", false, 0},
      {kStockEmptyNtsc, "Empty_Ntsc", false, 0},
      {kStockMerge2Pal, "Merge_2_Pal", true, 0x53},
      {kStockMerge2Ntsc, "Merge_2_Ntsc", true, 0x43},
  };
  // Stock already registered (after ClearStockCells) is found again rather than made twice.
  auto findRegistered = [](const char* name) -> CVobData* {
    for (CVobData* data : g_vobDataSets)
      if (data->m_stock && data->m_path == name) return data;
    return nullptr;
  };
  CDynArray<CVobCell*> cells;
  for (const StockEntry& entry : kEntries) {
    CVobData* data = findRegistered(entry.name);
    if (!data) {
      const CStockImage* image = FindStockImage(entry.image);
      if (!image) return false;
      std::optional<CStreamSet> streams;
      if (entry.merge) {
        streams.emplace();
        streams->m_video.m_bytes[0] = entry.video0;
        streams->m_video.m_bytes[1] = 0;
        streams->SetSubpictureCount(1, true);
      }
      std::unique_ptr<CVobData> made(
          new CVobData(sink, entry.name, image->m_size, image->m_data, streams ? &*streams : nullptr));
      if (sink.m_canceled || sink.m_error) return false;
      data = made.release();
      data->m_stock = true;
      data->Start();
      CVobDataScheduler::Enqueue(data);
    }
    const CAngleBlockList& list = data->GetSourceList();
    const std::uint32_t wanted = entry.merge ? 3 : 1;
    for (std::uint32_t b = 0; b < wanted; ++b) {
      CAngleBlock* block = list.GetBlock(b);
      CVobCell* cell = block ? block->GetCell(0) : nullptr;
      if (!cell) return false;
      if (!entry.merge) cell->SetStock(true);
      cells.Add(cell);
    }
  }
  {
    CCritSecLock lock(g_vobDataScheduler.GetLock());
    g_stockCells = cells;
    g_stockCreated = true;
  }
  return true;
}

CVobCell* CVobData::GetStockCell(int index) {
  if (index < 0 || static_cast<std::uint32_t>(index) >= g_stockCells.GetCount()) return nullptr;
  return g_stockCells[index];
}

void CVobData::CopyBlocksTo(CAngleBlockList& list, CProgressSink* progress) {
  list.CopyFrom(*m_sourceList, true, progress);
}

// ---- References and release ----

void CVobData::AddRef() { ++m_refCount; }

void CVobData::Release() {
  std::uint32_t count = m_refCount.load();
  // A release without its reference is a fault of the caller; the count stays at 0 in a release build.
  assert(count > 0 && "CVobData::Release without a reference");
  while (count > 0 && !m_refCount.compare_exchange_weak(count, count - 1)) {
  }
}

std::uint32_t CVobData::CountOwnCells() const {
  std::uint32_t own = 0;
  if (!m_sourceList) return 0;
  for (std::uint32_t b = 0; b < m_sourceList->GetBlockCount(); ++b) {
    const CAngleBlock* block = m_sourceList->GetBlock(b);
    for (std::uint32_t a = 0; a < block->GetAngleCount(); ++a)
      if (block->GetCell(a) && block->GetCell(a)->GetVobData() == this) ++own;
  }
  return own;
}

std::uint32_t CVobData::GetOutsideRefCount() const {
  // The stock material counts its own cells, so it is never released. An export image does not:
  // otherwise the cells of its own source list would keep it alive for ever.
  if (m_stock) return m_refCount;
  std::uint32_t own = CountOwnCells();
  std::uint32_t count = m_refCount.load();
  return count > own ? count - own : 0;
}

int CVobData::CountUnused() {
  int unused = 0;
  for (const CVobData* data : g_vobDataSets)
    if (data->GetOutsideRefCount() == 0) ++unused;
  return unused;
}

void CVobData::ReleaseUnused() {
  // The copy buffers keep their blocks: their cells hold references like the cells of any project,
  // so the data sets they play count as used and stay.
  for (std::uint32_t i = g_memoryVobData.GetCount(); i-- > 0;)
    if (g_memoryVobData[i]->GetOutsideRefCount() == 0) g_memoryVobData.RemoveAt(i);
  CCritSecLock lock(g_vobDataScheduler.GetLock());
  for (std::uint32_t i = g_vobDataSets.GetCount(); i-- > 0;)
    if (g_vobDataSets[i]->GetOutsideRefCount() == 0) g_vobDataSets.RemoveAt(i);
}

std::vector<CVobData*> RegisteredVobData() {
  CCritSecLock lock(g_vobDataScheduler.GetLock());
  return std::vector<CVobData*>(g_vobDataSets.begin(), g_vobDataSets.end());
}

std::shared_ptr<const CNavRecords> CVobData::FindTestedNavRecords(std::uint32_t sector) const {
  const auto it = std::lower_bound(m_testedNav.begin(), m_testedNav.end(), sector,
                                   [](const auto& entry, std::uint32_t s) { return entry.first < s; });
  return it != m_testedNav.end() && it->first == sector ? it->second : nullptr;
}

int CVobData::FindVobuIndex(std::uint32_t sector) const {
  const std::uint32_t n = m_vobus.GetCount();
  if (n == 0 || sector < m_vobus[0] || sector > m_vobus[n - 1]) return -1;
  std::uint32_t lo = 0, hi = n - 1;
  while (lo < hi) {
    std::uint32_t mid = lo + (hi - lo + 1) / 2;
    if (m_vobus[mid] <= sector)
      lo = mid;
    else
      hi = mid - 1;
  }
  return static_cast<int>(lo);
}

// ---- Project records ----

bool CVobData::WriteState(CMessageSink& sink, COutStream& out) {
  CCritSecLock lock(m_objectLock);
  if (!m_sourceList->Save(sink, out, this)) return false;
  if (!m_counters.Save(sink, out)) return false;
  std::uint8_t scanned = m_scanned.load() ? 1 : 0;
  std::int32_t blocks = m_blocksPreScanned.load();
  std::int32_t exact = m_exactNext.load();
  out.TransferValue(scanned);
  out.TransferValue(blocks);
  out.TransferValue(exact);
  return out.m_ok;
}

std::string CVobData::GetSourceName() const {
  if (m_vtsNumber == 0) return "The VOB file set of the VMG menu domain";
  if (m_vtsNumber < kVobDataHolder)
    return FormatText("The VOB file set of VTS %u's %s domain", static_cast<unsigned>(m_vtsNumber),
                      m_menu ? "menu" : "title");
  return "A VOB file set";
}

bool CVobData::Save(CMessageSink& sink, COutStream& out) {
  std::uint8_t version = kRecordVersion;
  out.TransferValue(version);
  out.WriteString(m_path);
  out.TransferValue(m_vtsNumber);
  out.TransferValue(m_menu);
  if (!m_streams.Save(sink, out)) return false;
  std::uint32_t cellCount = m_cells.GetCount();
  out.TransferValue(cellCount);
  for (const CCellAddress* cell : m_cells) {
    out.TransferValue(cell->m_vobId);
    out.TransferValue(cell->m_cellId);
    out.TransferFiller(kCellAddressFiller);
    out.TransferValue(cell->m_firstSector);
    out.TransferValue(cell->m_lastSector);
  }
  std::uint32_t vobuCount = m_vobus.GetCount();
  out.TransferValue(vobuCount);
  for (std::uint32_t v : m_vobus) out.TransferValue(v);
  std::uint64_t size = GetTotalSize();
  out.TransferValue(size);
  std::uint8_t stateVersion = m_vtsNumber == kVobDataMemory ? 0 : kStateVersion;
  out.TransferValue(stateVersion);
  if (stateVersion != 0 && !WriteState(sink, out)) return false;
  if (!out.m_ok) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  return true;
}

bool CVobData::Load(CMessageSink& sink, CInStream& in, CProgressSink* progress, CVobData* existing) {
  bool hadState = false;
  return LoadState(sink, in, progress, existing, &hadState);
}

bool CVobData::LoadState(CMessageSink& sink, CInStream& in, CProgressSink* progress, CVobData* existing,
                         bool* hadState) {
  *hadState = false;
  std::uint8_t version = 0;
  if (!in.TransferValue(version)) return in.CheckOk(sink);
  if (version == 0) return true;
  if (version != kStateVersion) {
    sink.Error(kUnexpectedArchiveContent);
    return false;
  }
  *hadState = true;
  CCritSecLock lock(m_objectLock);
  // The state of a data set that is open already is only judged: none of its blocks is kept.
  if (!m_sourceList->Load(sink, in, progress, existing ? existing : this, !existing)) return false;
  if (!m_counters.Load(sink, in, progress, existing ? existing->GetVobuCount() : m_vobus.GetCount(), !existing))
    return false;
  std::uint8_t scanned = 0;
  std::int32_t blocks = 0;
  std::int32_t exact = 0;
  in.TransferValue(scanned);
  in.TransferValue(blocks);
  in.TransferValue(exact);
  if (!in.CheckOk(sink)) return false;
  // Counters of another table size (a damaged record) are cleared rather than trusted.
  if (!existing && m_counters.m_entries.GetCount() != m_vobus.GetCount()) {
    m_counters.Reset();
    m_counters.SetEntryCount(m_vobus.GetCount());
    scanned = 0;
    blocks = 0;
    exact = 0;
  }
  m_scanned = scanned != 0;
  m_blocksPreScanned = std::max<std::int32_t>(blocks, 0);
  m_exactNext = std::max<std::int32_t>(exact, 0);
  PrepareVobuExtents();
  if (progress) progress->SetPosition(in.m_byteCount);
  return true;
}

bool CVobData::ReadArchivedState(CMessageSink& sink, CInStream& in, CProgressSink* progress, CVobData* data) {
  CVobData holder;
  return holder.Load(sink, in, progress, data);
}

CVobData* CVobData::ReadArchive(CMessageSink& sink, CInStream& in, CProgressSink* progress) {
  std::uint8_t version = 0;
  if (!in.TransferValue(version)) {
    in.CheckOk(sink);
    return nullptr;
  }
  if (version > kRecordVersion) {
    sink.Error(kUnexpectedArchiveContent);
    return nullptr;
  }
  char buffer[kMaxPathLength];
  std::uint32_t cut = in.ReadString(buffer, sizeof buffer);
  if (cut != 0 || !in.m_ok) {
    sink.Error(kUnexpectedArchiveContent);
    return nullptr;
  }
  std::string path = buffer;
  std::uint8_t vtsNumber = 0;
  std::uint8_t menu = 0;
  in.TransferValue(vtsNumber);
  in.TransferValue(menu);
  if (!in.CheckOk(sink)) return nullptr;
  CStreamSet streams;
  if (!streams.Load(sink, in)) return nullptr;
  if (progress) progress->SetPosition(in.m_byteCount);

  const bool wide = version >= 3;
  CCellAddressList cells;
  cells.SetGrowStep(100);
  std::uint32_t cellCount = 0;
  if (!ReadCount(in, wide, cellCount) || !in.HasBytesLeft(std::uint64_t(cellCount) * 12)) {
    sink.Error(kUnexpectedArchiveContent);
    return nullptr;
  }
  // A file read back names a data set of the disc that wrote it, whose tables are its own.
  CReadBackScope* readBack = CReadBackScope::Current();
  // One allocation for the whole table: the count was checked against the bytes left.
  if (!readBack) cells.SetGrowStep(std::max<std::uint32_t>(cellCount, 100));
  for (std::uint32_t i = 0; i < cellCount; ++i) {
    CCellAddress read;
    in.TransferValue(read.m_vobId);
    in.TransferValue(read.m_cellId);
    in.TransferFiller(kCellAddressFiller);
    in.TransferValue(read.m_firstSector);
    in.TransferValue(read.m_lastSector);
    if (!readBack) cells.Add(new CCellAddress(read));
  }
  if (progress) progress->SetPosition(in.m_byteCount);
  CVobuAddressList vobus;
  std::uint32_t vobuCount = 0;
  if (!ReadCount(in, wide, vobuCount) || !in.HasBytesLeft(std::uint64_t(vobuCount) * 4)) {
    sink.Error(kUnexpectedArchiveContent);
    return nullptr;
  }
  if (readBack) {
    in.Skip(std::uint64_t(vobuCount) * 4);  // its count finds the data set
  } else {
    vobus.SetSize(static_cast<std::int32_t>(vobuCount));
    for (std::uint32_t i = 0; i < vobuCount; ++i) in.TransferValue(vobus[i]);
  }
  if (progress) progress->SetPosition(in.m_byteCount);
  std::uint64_t size = 0;
  in.TransferValue(size);
  if (!in.CheckOk(sink)) return nullptr;

  CInStream* project = version >= 2 ? &in : nullptr;
  CVobData* data = nullptr;
  if (readBack && vtsNumber != kVobDataMemory) {
    data = readBack->Find(path, vtsNumber, menu != 0, size, cellCount, vobuCount);
    if (!data) {
      sink.Error(FormatText("The project names a VOB file set the disc does not hold: %s", path.c_str()));
      return nullptr;
    }
    if (project) ReadArchivedState(sink, *project, progress, data);
  } else if (vtsNumber == kVobDataLooseFile) {
    data = OpenFile(sink, project, path, progress, true);
  } else if (vtsNumber == kVobDataMemory) {
    // Stock material: found again by its name among the registered data sets; it has no state.
    CreateStockMaterial();
    for (CVobData* candidate : g_vobDataSets)
      if (candidate->m_stock && candidate->m_path == path) data = candidate;
    if (project) {
      std::uint8_t stateVersion = 0;
      in.TransferValue(stateVersion);
      if (stateVersion != 0) {
        sink.Error(kUnexpectedArchiveContent);
        return nullptr;
      }
    }
    if (!data) {
      sink.Error(FormatText("File %s is not found", path.c_str()).c_str());
      return nullptr;
    }
  } else {
    data = OpenTitleSet(sink, project, path, vtsNumber, menu != 0, streams, cells, vobus, false, progress, true, size);
  }
  if (sink.m_canceled || sink.m_error || !data) return nullptr;
  if (!CheckSavedSize(sink, data->GetFiles(), size, vtsNumber >= 1 && vtsNumber <= 99 && !data->IsMenu()))
    return nullptr;
  return data;
}
