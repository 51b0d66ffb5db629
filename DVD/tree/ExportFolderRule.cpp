#include "DVD/tree/ExportFolderRule.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "DVD/vob/VobDataRegistry.h"
#include "Shared/StringHelpers.h"
#include "platform/File.h"

namespace fs = std::filesystem;

namespace {

// The data sets the disc reads its material from, with the program's own (stock images and export
// images) left out.
std::vector<const CVobData*> SourceDataSets(const CDvd& dvd) {
  CDynArray<CVobData*> sets;
  dvd.CollectVobData(sets);
  std::vector<const CVobData*> sources;
  for (const CVobData* data : sets)
    if (data && !data->IsStockMaterial() && data->GetVtsNumber() != kVobDataMemory) sources.push_back(data);
  return sources;
}

// What one data set reads, judged by its open files (no temporary file of the program): each file's
// identity, and where it is. While the path a file was opened with still leads to that file, the
// data set is named by it (byFolder: by its folder, or a loose file's path; else each file by its
// path); a file whose path leads elsewhere or nowhere (its folder renamed, moved or replaced) is
// named where its descriptor finds it now, and not at all when it has no name any longer.
void AddDataSet(CExportSources& sources, const CVobData& data, bool byFolder) {
  bool folderAdded = false;
  for (std::uint32_t i = 0; i < data.GetFiles().GetCount(); ++i) {
    const CDataAccess* file = data.GetFiles().GetAt(i);
    if (!file || file->IsTemporary() || !file->IsOpen()) continue;
    const std::optional<platform::FileIdentity> identity = file->GetIdentity();
    if (!identity) continue;
    sources.openFiles.push_back(*identity);
    const std::optional<platform::FileIdentity> named = platform::GetPathIdentity(file->GetPath());
    if (named && named->IsSameFile(*identity)) {
      if (!byFolder) {
        sources.paths.push_back(file->GetPath());
      } else if (!folderAdded) {
        sources.paths.push_back(data.GetFolder());
        folderAdded = true;
      }
    } else if (std::string now = file->GetCurrentPath(); !now.empty()) {
      sources.paths.push_back(std::move(now));
    }
  }
}

// The folder a source is read from and the files it reads: a folder's IFO, BUP and VOB entries that
// are no folders (a file, a link, a dangling link), by name; anything else (a file, a link, one that
// leads nowhere yet) alone from its folder.
struct CSourceFiles {
  std::string folder;
  std::vector<std::string> files;
};

CSourceFiles FilesOf(const std::string& source) {
  std::error_code ec;
  const fs::path path(source);
  if (!fs::is_directory(path, ec)) return {path.parent_path().string(), {source}};
  CSourceFiles set{source, {}};
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    if (IsDiscFileEntry(*it)) set.files.push_back(it->path().string());
  std::sort(set.files.begin(), set.files.end());
  return set;
}

// The first IFO, BUP or VOB entry directly in the folder (by name order) that is the only name of
// one of the open files: removing or replacing it would lose what the data set reads. The entry
// itself is judged, not what a link there leads to (a link is replaced, never written through).
std::string FindOnlyNameOfOpenFile(const std::string& folder, const std::vector<platform::FileIdentity>& openFiles) {
  if (openFiles.empty()) return std::string();
  std::vector<std::string> entries;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec))
    if (IsDiscFileEntry(*it)) entries.push_back(it->path().string());
  std::sort(entries.begin(), entries.end());
  for (const std::string& entry : entries) {
    const std::optional<platform::FileIdentity> identity = platform::GetPathIdentity(entry, false);
    if (!identity || identity->links != 1) continue;
    for (const platform::FileIdentity& open : openFiles)
      if (identity->IsSameFile(open)) return entry;
  }
  return std::string();
}

// True when a disc file entry of the folder is, links followed, one of the files listed.
bool HoldsAnyOf(const std::string& folder, std::initializer_list<const std::vector<platform::FileIdentity>*> lists) {
  for (const platform::FileIdentity& entry : DiscFileIdentities(folder))
    for (const std::vector<platform::FileIdentity>* list : lists)
      for (const platform::FileIdentity& file : *list)
        if (entry.IsSameFile(file)) return true;
  return false;
}

constexpr const char* kRefusedStart = "Can't export disk to source directory: ";

}  // namespace

void CExportSources::Add(const CExportSources& other) {
  paths.insert(paths.end(), other.paths.begin(), other.paths.end());
  openFiles.insert(openFiles.end(), other.openFiles.begin(), other.openFiles.end());
}

CExportSources GetDiscSources(const CDvd& dvd) {
  CExportSources read;
  for (const CVobData* data : SourceDataSets(dvd)) AddDataSet(read, *data, false);
  CExportSources sources;
  for (const CImportFolder& imported : dvd.GetImportFolders())
    if (HoldsAnyOf(imported.path, {&imported.files, &read.openFiles})) sources.paths.push_back(imported.path);
  sources.Add(read);
  return sources;
}

CExportSources GetOpenDataSetSources() {
  CExportSources sources;
  for (const CVobData* data : RegisteredVobData())
    if (data && !data->IsStockMaterial()) AddDataSet(sources, *data, true);
  return sources;
}

bool IsDiscFileEntry(const fs::directory_entry& entry) {
  std::error_code ec;
  if (fs::is_directory(entry.symlink_status(ec))) return false;
  std::string extension = entry.path().extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == ".IFO" || extension == ".BUP" || extension == ".VOB";
}

std::vector<platform::FileIdentity> DiscFileIdentities(const std::string& folder) {
  std::vector<platform::FileIdentity> identities;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec))
    if (IsDiscFileEntry(*it))
      if (const std::optional<platform::FileIdentity> identity = platform::GetPathIdentity(it->path().string()))
        identities.push_back(*identity);
  return identities;
}

std::string FindExportSourceClash(const std::string& folder, const CExportSources& sources) {
  // Folders are one when they are one file: another spelling, a link or a bind mount of it counts.
  const std::optional<platform::FileIdentity> destination = platform::GetPathIdentity(folder);
  const auto isDestination = [&](const std::string& path) {
    const std::optional<platform::FileIdentity> identity = platform::GetPathIdentity(path);
    return destination && identity && identity->IsSameFile(*destination);
  };
  std::vector<CSourceFiles> sets;
  for (const std::string& source : sources.paths) sets.push_back(FilesOf(source));
  for (const CSourceFiles& set : sets) {
    if (!platform::IsSameOrInsideFolder(folder, set.folder)) continue;
    if (!isDestination(set.folder))
      return FormatText("Can't export disk to %s: it lies inside %s, a folder the disc is read from.", folder.c_str(),
                        set.folder.c_str());
    if (set.files.empty())
      return FormatText("%s%s is %s, a folder the disc is read from.", kRefusedStart, folder.c_str(),
                        set.folder.c_str());
    return FormatText("%s%s holds %s, a file the disc is read from.", kRefusedStart, folder.c_str(),
                      set.files.front().c_str());
  }
  for (const CSourceFiles& set : sets) {
    for (const std::string& file : set.files) {
      const std::string real = platform::ResolveLinks(file);
      if (real.empty() || !isDestination(fs::path(real).parent_path().string())) continue;
      return FormatText("%s%s holds %s, a file the disc is read from (as %s).", kRefusedStart, folder.c_str(),
                        real.c_str(), file.c_str());
    }
  }
  if (const std::string entry = FindOnlyNameOfOpenFile(folder, sources.openFiles); !entry.empty())
    return FormatText("%s%s holds %s, a file the disc is read from.", kRefusedStart, folder.c_str(), entry.c_str());
  return std::string();
}
