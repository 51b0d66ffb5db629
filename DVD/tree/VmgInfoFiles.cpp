#include "DVD/tree/VmgInfoFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <unistd.h>

#include "DVD/ifo/VmgiMat.h"
#include "Shared/MessageSink.h"
#include "Shared/StringHelpers.h"
#include "Shared/dataAccess.h"
#include "platform/File.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kIfoName = "VIDEO_TS.IFO";
constexpr const char* kBupName = "VIDEO_TS.BUP";
// The names the pair is written under before it is put in place; no reader looks for them.
constexpr const char* kPartSuffix = ".part";
constexpr std::size_t kIdentifierSize = sizeof CVmgiMat::kIdentifierText - 1;
// The largest older IFO copied while the pair is taken away; a VMG's tables are small.
constexpr std::size_t kMaxIfoCopy = 64u << 20;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsPairName(const std::string& name) {
  const std::string upper = Upper(name);
  for (const std::string pair : {kIfoName, kBupName})
    if (upper == pair || upper == pair + Upper(kPartSuffix)) return true;
  return false;
}

std::string ErrorText(int error) { return GetErrorText(error != 0 ? error : EIO).Str(); }

// Writes the identifier's bytes of image (or zeros) over those of the file; its bytes reach the disk
// before the call returns.
bool WriteIdentifier(const std::string& path, const std::vector<std::uint8_t>& image, bool clear) {
  int fd = platform::OpenExistingFile(path, false, platform::AccessHint::Random, platform::FileKind::RegularOnly);
  if (fd < 0) return false;
  std::uint8_t bytes[kIdentifierSize] = {};
  if (!clear) std::copy_n(image.begin(), kIdentifierSize, bytes);
  bool ok = platform::WriteAt(fd, bytes, kIdentifierSize, 0) == static_cast<std::int64_t>(kIdentifierSize);
  ok = ok && ::fsync(fd) == 0;
  platform::CloseHandleIfSet(fd);
  return ok;
}

// The files of the export, on the disk before a reader may take the folder for a disc: a power loss
// after the identifier is written must not leave it over VOBs and IFOs still in the cache.
bool SyncExportFiles(const std::string& folder, std::string& failed) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string extension = Upper(entry.path().extension().string());
    if (extension != ".VOB" && extension != ".IFO" && extension != ".BUP" && extension != Upper(kPartSuffix)) continue;
    if (!platform::SyncFile(entry.path().string())) {
      failed = entry.path().string();
      return false;
    }
  }
  if (ec) {
    failed = folder;
    return false;
  }
  if (!platform::SyncFolder(folder)) {
    failed = folder;
    return false;
  }
  return true;
}

// Takes back a pair that did not become whole: the identifier first, so that no instant shows one
// name as a disc without the other, then the names.
void RemovePair(const std::string& folder, const std::vector<std::uint8_t>& image) {
  for (const char* name : {kIfoName, kBupName}) {
    const std::string path = folder + name;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) WriteIdentifier(path, image, true);
  }
  for (const char* name : {kBupName, kIfoName}) {
    platform::RemoveFileQuietly(folder + name);
    platform::RemoveFileQuietly(folder + name + kPartSuffix);
  }
}

}  // namespace

bool RemoveVmgInfoFiles(CMessageSink& sink, const std::string& folder) {
  std::error_code ec;
  std::vector<fs::path> pair;  // the older disc's IFO and BUP in whatever spelling, the IFO first
  std::vector<fs::path> parts;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsPairName(name)) continue;
    (Upper(name).ends_with(Upper(kPartSuffix)) ? parts : pair).push_back(entry.path());
  }
  std::sort(pair.begin(), pair.end(), [](const fs::path& a, const fs::path& b) {
    return Upper(a.filename().string()) > Upper(b.filename().string());
  });
  const std::string copy = folder + kIfoName + kPartSuffix, link = folder + kBupName + kPartSuffix;
  auto refuse = [&](const fs::path& path) {
    const int error = errno;
    platform::RemoveFileQuietly(link);
    platform::RemoveFileQuietly(copy);
    sink.Error(FormatText("Can't remove %s: %s. The older disc in %s would be read over the new files; nothing "
                          "was written.",
                          path.c_str(), ErrorText(error).c_str(), folder.c_str()));
    return false;
  };
  // What an interrupted export left under names no reader looks for goes first.
  for (const fs::path& path : parts)
    if (!platform::RemoveFile(path.string())) return refuse(path);
  // The names a reader opens (files, or links to files) are taken away so that no instant shows a
  // disc with one of them missing, which a reader would still open from the other: each name in
  // turn is replaced by a file of the program's own holding the first one's bytes, so the folder
  // keeps reading as the older disc; one write into that file then makes every name no disc at
  // once. The older files themselves are never written: one may be a link to a source disc.
  std::vector<fs::path> readable;
  for (const fs::path& path : pair)
    if (fs::is_regular_file(path, ec)) readable.push_back(path);
  if (!readable.empty()) {
    std::string bytes;
    if (!platform::ReadSmallFile(readable.front().string(), kMaxIfoCopy, bytes)) return refuse(readable.front());
    if (!CDataAccess::WriteNewFile(sink, copy, bytes.data(), bytes.size())) return refuse(copy);
    for (const fs::path& path : readable)
      if (!platform::LinkFile(copy, link) || !platform::RenameFile(link, path.string())) return refuse(path);
    if (!WriteIdentifier(copy, {}, true)) return refuse(copy);
    if (!platform::RemoveFile(copy)) return refuse(copy);
  }
  for (const fs::path& path : pair)
    if (!platform::RemoveFile(path.string())) return refuse(path);
  return true;
}

bool WriteVmgInfoFiles(CMessageSink& sink, const std::string& folder, const std::vector<std::uint8_t>& image) {
  const std::string ifo = folder + kIfoName, bup = folder + kBupName;
  const std::string ifoPart = ifo + kPartSuffix, bupPart = bup + kPartSuffix;
  if (image.size() < kIdentifierSize) {
    sink.Error(FormatText("Can't write %s: the image is empty.", ifo.c_str()));
    return false;
  }
  auto fail = [&](const std::string& path) {
    const int error = errno;
    RemovePair(folder, image);
    sink.Error(FormatText("Can't write %s: %s", path.c_str(), ErrorText(error).c_str()));
    return false;
  };
  std::vector<std::uint8_t> sealed(image);
  std::fill_n(sealed.begin(), kIdentifierSize, std::uint8_t{0});
  // Both files under names no reader looks for: the IFO unreadable as a VMG, the BUP whole.
  if (!CDataAccess::WriteNewFile(sink, ifoPart, sealed.data(), sealed.size()) ||
      !CDataAccess::WriteNewFile(sink, bupPart, image.data(), image.size())) {
    RemovePair(folder, image);
    return false;
  }
  std::string failed;
  if (!SyncExportFiles(folder, failed)) return fail(failed);
  if (!platform::RenameFile(ifoPart, ifo)) return fail(ifo);
  // The BUP's name on the IFO's unreadable bytes, so that one write below makes both a disc.
  const bool linked = platform::LinkFile(ifo, bup);
  if (!linked) {
    // No links here: the BUP's own file takes the name, unreadable as well until its turn.
    if (!WriteIdentifier(bupPart, image, true)) return fail(bupPart);
    if (!platform::RenameFile(bupPart, bup)) return fail(bup);
  }
  if (!platform::SyncFolder(folder)) return fail(folder);
  // The instant the folder becomes a disc.
  if (!WriteIdentifier(ifo, image, false)) return fail(ifo);
  if (!linked && !WriteIdentifier(bup, image, false)) return fail(bup);
  // The backup becomes a file of its own, so that damage to one cannot reach the other; the rename
  // replaces the second name in one step, so the BUP is whole at every instant.
  if (linked && !platform::RenameFile(bupPart, bup)) return fail(bup);
  if (!platform::SyncFolder(folder)) return fail(folder);
  return true;
}
