// quillmoor-bench import-export SRC DST: imports the disc in SRC (a folder holding VIDEO_TS/ or the
// VIDEO_TS folder itself) and exports it into DST/VIDEO_TS, against what a user would run instead: a
// `cp -r` of the folder (every file copied file to file inside the system, copy_file_range, as cp
// does), and a copy of the VOB and IFO files through a 4 MiB buffer. Rounds are taken in turns, the
// order of the three turned round every other round, each writing into a new folder that is removed
// after it (untimed); the figures are the best times and the median of the rounds' ratios with their
// spread. The messages of the first import and export are printed. Exits with 1 when the import or
// the export fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DVD/tree/Dvd.h"
#include "DVD/vob/VobData.h"
#include "bench/Bench.h"
#include "bench/PrintingSink.h"
#include "bench/QuietStdout.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

// Copies the disc's VOB and IFO files through a 4 MiB buffer, as an export through memory writes them.
bool BufferedCopy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::directory_iterator files(from, ec);
  if (ec) return false;
  std::vector<char> buffer(4 << 20);
  for (const auto& entry : files) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".VOB" && ext != ".IFO" && ext != ".vob" && ext != ".ifo") continue;
    std::FILE* in = std::fopen(entry.path().c_str(), "rb");
    std::FILE* out = std::fopen((to / entry.path().filename()).c_str(), "wb");
    bool ok = in && out;
    for (std::size_t n; ok && (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
      ok = std::fwrite(buffer.data(), 1, n, out) == n;
    if (in) std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    if (!ok) return false;
  }
  return true;
}

// Copies every file of the folder as `cp -r` does: file to file inside the system.
bool SystemCopy(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::directory_iterator files(from, ec);
  if (ec) return false;
  for (const auto& entry : files) {
    if (!entry.is_regular_file(ec)) continue;
    const int in = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((to / entry.path().filename()).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    struct stat st {};
    ok = ok && ::fstat(in, &st) == 0;
    for (off_t left = ok ? st.st_size : 0; ok && left > 0;) {
      const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
      ok = n > 0;
      left -= n;
    }
    if (in >= 0) ::close(in);
    if (out >= 0) ok = ::close(out) == 0 && ok;
    if (!ok) return false;
  }
  return true;
}

std::uint64_t FolderBytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) bytes += entry.file_size(ec);
  return bytes;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int RunImportExportBench(const BenchArgs& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: quillmoor-bench import-export SRC DST\n");
    return 2;
  }
  const fs::path source = VideoTsOf(args[0]);
  const fs::path base(args[1]);
  std::error_code ec;
  fs::create_directories(base, ec);
  if (ec) {
    std::fprintf(stderr, "can't make %s: %s\n", base.c_str(), ec.message().c_str());
    return 1;
  }
  CVobData::CreateStockMaterial();

  // One untimed copy first, so that every step reads from the page cache.
  if (!BufferedCopy(source, base / "warm-up")) {
    std::printf("plain copy failed\n");
    return 1;
  }
  fs::remove_all(base / "warm-up", ec);

  std::vector<double> imports, exports, systemCopies, bufferedCopies;
  std::vector<double> ratioSystem, ratioBuffered, ratioExportSystem;
  // Each step writes into a folder of its own that is removed after it (untimed), so that every step
  // starts from the same state of the page cache; the order of the steps turns round each round.
  const fs::path target = base / "VIDEO_TS";
  const fs::path systemCopy = base / "cp-r";
  const fs::path bufferedCopy = base / "plain-copy";
  auto importExport = [&](int round) {
    fs::remove_all(target, ec);
    fs::create_directories(target, ec);
    CDvd dvd;
    // The messages of the first round only.
    CPrintingSink sink;
    std::unique_ptr<CQuietStdout> quiet(round > 0 ? new CQuietStdout : nullptr);
    auto start = BenchClock::now();
    if (!dvd.ImportFolder(sink, source.string(), nullptr)) {
      quiet.reset();
      std::printf("import failed\n");
      return false;
    }
    imports.push_back(SecondsSince(start));
    start = BenchClock::now();
    if (!dvd.ExportFolder(sink, target.string(), false, nullptr, true)) {
      quiet.reset();
      std::printf("export failed\n");
      return false;
    }
    exports.push_back(SecondsSince(start));
    fs::remove_all(target, ec);
    return true;
  };
  auto copy = [&](bool (*how)(const fs::path&, const fs::path&), const fs::path& to, std::vector<double>& times) {
    fs::remove_all(to, ec);
    const auto start = BenchClock::now();
    if (!how(source, to)) {
      std::printf("copy into %s failed\n", to.c_str());
      return false;
    }
    times.push_back(SecondsSince(start));
    fs::remove_all(to, ec);
    return true;
  };
  for (int round = 0; round < kRounds; ++round) {
    bool ok;
    if (round % 2 == 0)
      ok = importExport(round) && copy(SystemCopy, systemCopy, systemCopies) &&
           copy(BufferedCopy, bufferedCopy, bufferedCopies);
    else
      ok = copy(BufferedCopy, bufferedCopy, bufferedCopies) && copy(SystemCopy, systemCopy, systemCopies) &&
           importExport(round);
    if (!ok) return 1;
    const double both = imports.back() + exports.back();
    ratioSystem.push_back(both / systemCopies.back());
    ratioBuffered.push_back(both / bufferedCopies.back());
    ratioExportSystem.push_back(exports.back() / systemCopies.back());
  }
  std::printf("disc of %.1f MB, %d rounds in turns (best times; ratios: of the best, median of the rounds)\n",
              double(FolderBytes(source)) / 1048576.0, kRounds);
  std::printf("import %.3f s, export %.3f s, cp -r (file to file in the system) %.3f s, copy through a 4 MiB buffer "
              "%.3f s\n",
              Min(imports), Min(exports), Min(systemCopies), Min(bufferedCopies));
  std::printf("import+export / cp -r %.2f, median %.2f (%.2f to %.2f); export / cp -r %.2f, median %.2f; "
              "import+export / buffered copy %.2f, median %.2f\n",
              (Min(imports) + Min(exports)) / Min(systemCopies), Median(ratioSystem), Min(ratioSystem), Max(ratioSystem),
              Min(exports) / Min(systemCopies), Median(ratioExportSystem), (Min(imports) + Min(exports)) / Min(bufferedCopies),
              Median(ratioBuffered));
  return 0;
}
