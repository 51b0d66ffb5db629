// quillmoor-bench import-export SRC DST: imports the disc in SRC (a folder holding VIDEO_TS/ or the
// VIDEO_TS folder itself), exports it into DST/VIDEO_TS, prints every message of the import and the
// export, and ends with one line of figures: the import time, the export time and the time of a
// plain copy of the same VOB and IFO bytes into DST/plain-copy, measured in the same run, with the
// export/copy ratio. Exits with 1 when the import or the export fails.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "bench/Bench.h"
#include "bench/PrintingSink.h"

namespace fs = std::filesystem;

namespace {

// Copies the disc's VOB and IFO files through a 4 MiB buffer, as an export writes them.
bool PlainCopy(const fs::path& from, const fs::path& to, std::uint64_t* bytes) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::directory_iterator files(from, ec);
  if (ec) {
    std::fprintf(stderr, "can't read %s: %s\n", from.c_str(), ec.message().c_str());
    return false;
  }
  std::vector<char> buffer(4 << 20);
  for (const auto& entry : files) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".VOB" && ext != ".IFO" && ext != ".vob" && ext != ".ifo") continue;
    std::FILE* in = std::fopen(entry.path().c_str(), "rb");
    std::FILE* out = std::fopen((to / entry.path().filename()).c_str(), "wb");
    bool ok = in && out;
    for (std::size_t n; ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
      ok = std::fwrite(buffer.data(), 1, n, out) == n;
      *bytes += n;
    }
    if (in) std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int RunImportExportBench(const BenchArgs& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: quillmoor-bench import-export SRC DST\n");
    return 2;
  }
  const fs::path source = VideoTsOf(args[0]);
  const fs::path target = fs::path(args[1]) / "VIDEO_TS";
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) {
    std::fprintf(stderr, "can't make %s: %s\n", target.c_str(), ec.message().c_str());
    return 1;
  }
  CVobData::CreateStockMaterial();

  // One untimed copy first, so that the export and the timed copy both read from the page cache.
  std::uint64_t bytes = 0;
  if (!PlainCopy(source, fs::path(args[1]) / "plain-copy", &bytes)) {
    std::printf("plain copy failed\n");
    return 1;
  }

  CPrintingSink sink;
  CDvd dvd;
  auto start = std::chrono::steady_clock::now();
  if (!dvd.ImportFolder(sink, source.string(), nullptr)) {
    std::printf("import failed\n");
    return 1;
  }
  const double import = SecondsSince(start);

  start = std::chrono::steady_clock::now();
  if (!dvd.ExportFolder(sink, target.string(), false, nullptr, true)) {
    std::printf("export failed\n");
    return 1;
  }
  const double exported = SecondsSince(start);

  bytes = 0;
  start = std::chrono::steady_clock::now();
  if (!PlainCopy(source, fs::path(args[1]) / "plain-copy", &bytes)) {
    std::printf("plain copy failed\n");
    return 1;
  }
  const double copy = SecondsSince(start);
  std::printf("import %.3f s, export %.3f s, plain copy of %.1f MB %.3f s, export/copy %.2f\n", import, exported,
              double(bytes) / 1048576.0, copy, copy > 0 ? exported / copy : 0.0);
  return 0;
}
