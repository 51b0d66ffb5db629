#include "DvdGui/common/ExportDestination.h"

#include "DvdGui/common/AppServices.h"
#include <algorithm>
#include <filesystem>

#include "DVD/tree/ExportFolderLock.h"
#include "DVD/tree/ExportFolderRule.h"
#include "DVD/vob/VobData.h"
#include "DvdGui/common/SizeAndTimeText.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"
#include "controls/MessageBox.h"
#include "platform/File.h"

namespace fs = std::filesystem;

namespace {

// The folder's own file system answers, not the mount table, which a chroot or a container may
// leave without the folder's volume.
std::optional<std::uint64_t> SystemFreeSpace(const std::string& folder) { return platform::GetAvailableSpace(folder); }

// The real path of an existing folder, or an empty path.
fs::path RealFolder(const std::string& folder) {
  std::error_code ec;
  fs::path real = fs::canonical(fs::path(folder), ec);
  if (ec || !fs::is_directory(real, ec)) return fs::path();
  return real;
}

constexpr std::size_t kListedFiles = 20;

// A size in a refusal: whole megabytes, or whole kilobytes below a megabyte (a small disc needs
// some hundred kilobytes, not "0 Mb").
std::string SpaceFigure(std::uint64_t bytes) {
  constexpr std::uint64_t kMegabyte = 1048576u;
  if (bytes < kMegabyte) return FormatText("%llu KB", static_cast<unsigned long long>(bytes / 1024u));
  return FormatText("%llu Mb", static_cast<unsigned long long>(bytes / kMegabyte));
}

// A refusal in its box, and as a line in the log, which keeps it after the box is gone.
void Refuse(const std::string& text, platform::MessageBoxIcon icon = platform::MessageBoxIcon::None) {
  if (CMessageSink* log = AppServices().logSink) log->Error(text);
  CMessageBox::Show(text, CMessageBox::kDefaultCaption, icon);
}

// Takes the folder's export lock for the caller, unless it holds it already; a refusal names the
// folder.
bool LockDestination(const std::string& folder, platform::CFolderLock* lock) {
  if (!lock || lock->Holds(folder)) return true;
  const std::string refusal = LockExportFolder(*lock, folder);
  if (refusal.empty()) return true;
  Refuse(refusal, platform::MessageBoxIcon::Warning);
  return false;
}

}  // namespace

bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles) {
  return CheckExportDestination(folder, neededBytes, removeOldFiles, GetOpenDataSetSources());
}

bool CheckExportDestination(const std::string& folder, std::uint64_t neededBytes, bool removeOldFiles,
                            const CExportSources& sources, bool makeFolder, platform::CFolderLock* lock) {
  fs::path destination = folder.empty() ? fs::path() : RealFolder(folder);
  std::error_code ec;
  const bool made = destination.empty() && makeFolder && !folder.empty() && !fs::exists(fs::path(folder), ec);
  if (destination.empty() && !made) {
    Refuse("Path specified for DVD export does not exist.");
    return false;
  }
  // The model's own rule, before anything is asked, removed or made: folders are the same by device
  // and inode, so a link, "./", ".." or a bind mount names the same folder; a folder still to be made
  // is judged by where it would lie.
  if (const std::string clash = FindExportSourceClash(folder, sources); !clash.empty()) {
    Refuse(clash, platform::MessageBoxIcon::Warning);
    return false;
  }
  if (made) {
    // The space of the file system the folder would be made in; nothing is made for a refusal.
    if (!CheckFreeSpace(folder, neededBytes)) return false;
    if (!fs::create_directories(fs::path(folder), ec) || ec || (destination = RealFolder(folder)).empty()) {
      Refuse(FormatText("Can't create the folder %s: %s.", folder.c_str(),
                        ec ? ec.message().c_str() : "it is not there afterwards"));
      return false;
    }
    return LockDestination(folder, lock);
  }
  // Whatever is asked or removed from here on is this export's to decide alone.
  if (!LockDestination(folder, lock)) return false;
  if (removeOldFiles) {
    std::vector<fs::path> old;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(destination, ec))
      if (IsDiscFileEntry(entry)) old.push_back(entry.path());
    std::sort(old.begin(), old.end());
    if (!old.empty()) {
      std::string question =
          "There are *.ifo, *.bup or *.vob files in the destination directory. Remove these files?\n";
      for (std::size_t i = 0; i < old.size() && i < kListedFiles; ++i) question += FormatText("\n%s", old[i].c_str());
      if (old.size() > kListedFiles) question += FormatText("\n... and %zu more", old.size() - kListedFiles);
      switch (CMessageBox::Show(question, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Question,
                                MessageBoxButtons::YesNoCancel)) {
        case MessageBoxAnswer::Yes:
          for (const fs::path& file : old) {
            std::error_code removeError;
            if (!fs::remove(file, removeError) || removeError) {
              Refuse(FormatText("Can't remove %s. Stop export.", file.string().c_str()));
              return false;
            }
          }
          break;
        case MessageBoxAnswer::No: break;
        default: return false;
      }
    }
  }
  return CheckFreeSpace(destination.string(), neededBytes);
}

bool CheckFreeSpace(const std::string& folder, std::uint64_t neededBytes) {
  if (neededBytes == 0) return true;
  const CAppServices::FreeSpaceQuery& query = AppServices().freeSpaceQuery;
  std::optional<std::uint64_t> available = query ? query(folder) : SystemFreeSpace(folder);
  if (!available) {
    // Not knowing is no reason to stop, but no reason to promise either: the user decides.
    std::string question = FormatText("The free space in %s is unknown; the export needs %s. Export anyway?",
                                      folder.c_str(), FormatMegabytesCeil(neededBytes).c_str());
    return CMessageBox::Show(question, CMessageBox::kDefaultCaption, platform::MessageBoxIcon::Warning,
                             MessageBoxButtons::YesNo) == MessageBoxAnswer::Yes;
  }
  if (*available < neededBytes) {
    Refuse(FormatText("Not enough space in %s. Needed - %s, disk free size - %s.", folder.c_str(),
                      SpaceFigure(neededBytes).c_str(), SpaceFigure(*available).c_str()),
           platform::MessageBoxIcon::Warning);
    return false;
  }
  return true;
}
