#pragma once
// The IFO files of the test discs, with the table sectors of their VMGI_MAT / VTSI_MAT.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Shared/source/ByteOrder.h"
#include "tests/support/TestSupport.h"

namespace ifotest {


struct IfoFile {
  std::string disc;
  std::filesystem::path videoTs;  // the disc's VIDEO_TS folder
  std::string name;               // VIDEO_TS.IFO or VTS_nn_0.IFO
  int titleSet = 0;               // 0 for the VMG
  std::vector<std::uint8_t> bytes;

  bool IsVmg() const { return titleSet == 0; }
  // Sectors of the menu and title C_ADT / VOBU_ADMAP (title ones 0 for the VMG).
  std::uint32_t MenuCellTable() const { return GetBigEndian32(bytes.data() + 0xD8); }
  std::uint32_t MenuVobuMap() const { return GetBigEndian32(bytes.data() + 0xDC); }
  std::uint32_t TitleCellTable() const { return IsVmg() ? 0 : GetBigEndian32(bytes.data() + 0xE0); }
  std::uint32_t TitleVobuMap() const { return IsVmg() ? 0 : GetBigEndian32(bytes.data() + 0xE4); }
};

// Every IFO of every test disc built so far.
inline std::vector<IfoFile> AllIfoFiles() {
  std::vector<IfoFile> files;
  std::error_code ec;
  if (!std::filesystem::is_directory(testsupport::FixturesDir(), ec)) return files;
  std::vector<std::filesystem::path> discs;
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::FixturesDir(), ec))
    if (entry.is_directory() && std::filesystem::exists(entry.path() / "VIDEO_TS" / "VIDEO_TS.IFO"))
      discs.push_back(entry.path());
  std::sort(discs.begin(), discs.end());
  for (const auto& disc : discs) {
    auto videoTs = disc / "VIDEO_TS";
    for (int ts = 0; ts < 100; ++ts) {
      char name[32];
      if (ts == 0)
        std::snprintf(name, sizeof name, "VIDEO_TS.IFO");
      else
        std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", ts);
      if (!std::filesystem::exists(videoTs / name)) {
        if (ts > 0) break;
        continue;
      }
      files.push_back({disc.filename().string(), videoTs, name, ts, testsupport::ReadFileBytes(videoTs / name)});
    }
  }
  return files;
}

}  // namespace ifotest
