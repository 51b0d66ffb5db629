// quillmoor-bench vob-export [folder] [megabytes]: the export of a title domain's cells against a
// plain copy of the same VOB bytes, both measured in this run. A title set of the given size (600 MB
// by default) of long cells is written into a new folder under the given one (the temporary folder by
// default), opened as the import opens it, and its cells exported VOBU by VOBU as "Export DVD" writes
// them (every NAV pack patched and relocated); the copy reads and writes the same parts through 1 MiB
// buffers. Everything written is removed again.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "DVD/ifo/AddressTables.h"
#include "DVD/vob/AngleBlock.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/NavPack.h"
#include "DVD/vob/VobData.h"
#include "Shared/DvdSector.h"
#include "Shared/MessageSink.h"
#include "bench/Bench.h"
#include "bench/GeneratedTitleSet.h"
#include "platform/File.h"

namespace {

using namespace benchtitles;
namespace fs = std::filesystem;


void RemoveAll(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// The parts copied into the folder, 1 MiB at a time; the bytes copied, 0 on failure.
std::uint64_t PlainCopy(const CTitleSet& t, const fs::path& to) {
  std::vector<std::uint8_t> buffer(std::size_t(1) << 20);
  std::uint64_t total = 0;
  for (const fs::path& part : t.parts) {
    const int in = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((to / part.filename()).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = in >= 0 && out >= 0;
    if (ok) {
      ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
      ::posix_fadvise(out, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    for (ssize_t n; ok && (n = ::read(in, buffer.data(), buffer.size())) > 0; total += std::uint64_t(n))
      ok = ::write(out, buffer.data(), std::size_t(n)) == n;
    if (in >= 0) ::close(in);
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (!ok) return 0;
  }
  return total;
}

// The title blocks exported into the folder; the bytes written, 0 on failure.
std::uint64_t Export(CVobData& data, const fs::path& to) {
  CAngleBlockList blocks(nullptr);
  data.CopyBlocksTo(blocks);
  CMessageSink sink;
  CDiskVobFile writer;
  CCellAddressList cells;
  CVobuAddressList vobus;
  if (!blocks.AssignVobIds(sink) || !writer.Open(sink, to.string() + "/", 1, false) ||
      !blocks.WriteVobs(sink, writer, cells, vobus, nullptr)) {
    for (const CLogMessage* m : sink.GetMessages()) std::fprintf(stderr, "  %s\n", m->text ? m->text->c_str() : "");
    return 0;
  }
  const std::uint64_t bytes = writer.GetWrittenBytes();
  writer.Close();
  return bytes;
}

}  // namespace

int RunVobExportBench(const BenchArgs& args) {
  const fs::path base = args.size() > 0 ? fs::path(args[0]) : fs::path(platform::GetTempFolder());
  const std::uint64_t megabytes = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 600;
  const CScratchFolder scratch(base, "quillmoor-export");
  if (scratch.Path().empty()) {
    std::fprintf(stderr, "quillmoor-bench vob-export: cannot make a folder in %s\n", base.c_str());
    return 1;
  }
  const fs::path& root = scratch.Path();
  CVobData::CreateStockMaterial();

  // Long cells: 100 VOBUs of 256 sectors (half a megabyte) each.
  constexpr std::uint32_t kVobuSectors = 256, kVobusPerCell = 100;
  const std::uint32_t cellCount =
      static_cast<std::uint32_t>((megabytes << 20) / (std::uint64_t(kVobuSectors) * kSectorSize * kVobusPerCell)) + 1;
  CTitleSet source;
  std::printf("writing %u cells of %u VOBUs (%.0f MB) into %s\n", cellCount, kVobusPerCell,
              double(cellCount) * kVobusPerCell * kVobuSectors * kSectorSize / 1048576.0, root.c_str());
  if (!MakeTitleSet(source, root / "source", cellCount, kVobusPerCell, kVobuSectors)) {
    std::fprintf(stderr, "quillmoor-bench vob-export: cannot write the title set\n");
    return 1;
  }
  CVobData* data = OpenTitles(source);
  if (!data) {
    std::fprintf(stderr, "quillmoor-bench vob-export: the title set does not open\n");
    return 1;
  }
  data->StopScan();
  ReadSequentially(source);  // warm, as the export and the copy will find it

  // Copy, export, copy, export: the faster of each counts, so that neither pays for a cold start.
  double copy = -1, exported = -1;
  std::uint64_t copyBytes = 0, exportBytes = 0;
  for (int round = 0; round < 2; ++round) {
    const fs::path copyFolder = root / "copy", exportFolder = root / "export";
    fs::create_directories(copyFolder);
    fs::create_directories(exportFolder);
    BenchClock::time_point start = BenchClock::now();
    copyBytes = PlainCopy(source, copyFolder);
    const double c = SecondsSince(start);
    RemoveAll(copyFolder);
    start = BenchClock::now();
    exportBytes = Export(*data, exportFolder);
    const double e = SecondsSince(start);
    RemoveAll(exportFolder);
    if (copyBytes == 0 || exportBytes == 0) {
      std::fprintf(stderr, "quillmoor-bench vob-export: the %s failed\n", copyBytes == 0 ? "copy" : "export");
      return 1;
    }
    copy = copy < 0 ? c : std::min(copy, c);
    exported = exported < 0 ? e : std::min(exported, e);
  }
  std::printf("export of %zu cells, %.0f MB in %zu parts: %.3f s, plain copy %.3f s: %.2f x copy%s\n",
              source.cells.size(), double(exportBytes) / 1048576.0, source.parts.size(), exported, copy,
              copy > 0 ? exported / copy : 0.0, exportBytes == copyBytes ? "" : " (SIZES DIFFER)");
  CVobData::ReleaseUnused();
  return 0;
}
