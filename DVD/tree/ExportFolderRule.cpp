#include "DVD/tree/ExportFolderRule.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <sys/stat.h>

#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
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

// The paths of the files a data set reads (no temporary file of the program).
std::vector<std::string> DataSetPaths(const CVobData& data) {
  std::vector<std::string> paths;
  for (std::uint32_t i = 0; i < data.GetFiles().GetCount(); ++i) {
    const CDataAccess* file = data.GetFiles().GetAt(i);
    if (file && !file->IsTemporary() && !file->GetPath().empty()) paths.push_back(file->GetPath());
  }
  return paths;
}

// True when both paths lead, links followed, to one file or folder: the same device and inode, so
// another spelling, a symbolic link or a bind mount of it counts. False when either does not exist.
bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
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

constexpr const char* kRefusedStart = "Can't export disk to source directory: ";

}  // namespace

std::vector<std::string> GetDiscSourcePaths(const CDvd& dvd) {
  std::vector<std::string> paths = dvd.GetImportFolders();
  for (const CVobData* data : SourceDataSets(dvd))
    for (const std::string& path : DataSetPaths(*data)) paths.push_back(path);
  return paths;
}

bool IsDiscFileEntry(const fs::directory_entry& entry) {
  std::error_code ec;
  if (fs::is_directory(entry.symlink_status(ec))) return false;
  std::string extension = entry.path().extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == ".IFO" || extension == ".BUP" || extension == ".VOB";
}

std::string FindExportSourceClash(const std::string& folder, const std::vector<std::string>& sources) {
  std::vector<CSourceFiles> sets;
  for (const std::string& source : sources) sets.push_back(FilesOf(source));
  for (const CSourceFiles& set : sets) {
    if (!platform::IsSameOrInsideFolder(folder, set.folder)) continue;
    if (!IsSameFile(folder, set.folder))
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
      if (real.empty() || !IsSameFile(fs::path(real).parent_path().string(), folder)) continue;
      return FormatText("%s%s holds %s, a file the disc is read from (as %s).", kRefusedStart, folder.c_str(),
                        real.c_str(), file.c_str());
    }
  }
  return std::string();
}
