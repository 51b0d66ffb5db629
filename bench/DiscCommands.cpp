// Whole-process commands over a disc, for timing what a user waits for from outside (a fresh
// process each run, as `cp -r` or a libdvdread program is run):
//   import DISC         imports the disc and ends;
//   copy-disc SRC DST [AUDIO_TRACK] [--drop-output]   imports the disc in SRC, exports it into
//                       DST/VIDEO_TS and ends; with AUDIO_TRACK, "delete audio track(s)" from that
//                       track (1 is the first) on every title set's titles before the export; with
//                       --drop-output, the output written so far is synced and dropped from the page
//                       cache where a VOB writer starts to set the NAV packs it wrote ahead (as where
//                       the output no longer fits in memory), and the line says how often;
//   scan DISC           imports the disc, counts every stream sector of every VOBU and ends;
//   dvdread-nav DISC    libdvdread opening every IFO and reading every title VOBU's NAV pack.
// Ours import on a thread of their own, as the program does (its operations run on a worker thread
// while the window shows their progress), and end as soon as their work is done, without taking the model apart: the process's exit
// returns its memory at once. Each prints its errors and warnings, and a line of what it did.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "DVD/check/DvdChecker.h"
#include "DVD/edit/StreamOperations.h"
#include "DVD/tree/Dvd.h"
#include "DVD/tree/Vts.h"
#include "DVD/vob/DiskVobFile.h"
#include "DVD/vob/VobData.h"
#include "Shared/MessageSink.h"
#include "bench/Bench.h"
#include "bench/QuietStdout.h"

#ifdef QUILLMOOR_HAVE_DVDREAD
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#endif

namespace fs = std::filesystem;

namespace {

// Prints errors and warnings as they come; keeps nothing.
class CConsoleSink : public CMessageSink {
public:
  void Error(const char* text, const char*) override {
    std::fprintf(stderr, "error: %s\n", text);
    m_error = true;
  }
  void Warning(const char* text, const char*) override {
    std::fprintf(stderr, "warning: %s\n", text);
    m_warning = true;
  }
  void Info(const char*, const char*) override {}
};

// Ends the process with code once the output is out: the work is done, and nothing is left for the
// user to wait for while the model and the threads are taken apart.
[[noreturn]] void EndNow(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

// The disc in folder imported into dvd on a thread of its own; false when the import failed.
bool ImportOnWorker(CDvd& dvd, CMessageSink& sink, const std::string& folder) {
  bool ok = false;
  std::thread worker([&] { ok = dvd.ImportFolder(sink, VideoTsOf(folder).string(), nullptr); });
  worker.join();
  return ok;
}

// Waits until the data set's exact scan has counted its last VOBU and rests. A scan announces no
// end, so its position is looked at; each sleep is half of what the rest should take at the pace so
// far (1 to 50 ms; 2 ms while the position has not moved, as while the preliminary scan that the
// scheduler starts first runs), so that the looks wake the process a few dozen times instead of
// once every 2 ms (each wake-up is processor time of the measured process) and the end is still
// seen within a millisecond or two.
void WaitForExactScan(const CVobData& data) {
  using std::chrono::microseconds;
  const std::int32_t total = static_cast<std::int32_t>(data.GetVobuCount());
  // The pace is taken from the first look that saw the position move.
  BenchClock::time_point start = BenchClock::now();
  std::int32_t first = data.GetExactScanPosition();
  bool moving = false;
  for (;;) {
    const std::int32_t done = data.GetExactScanPosition();
    if (data.GetScanState() == kScanIdle && done >= total) return;
    if (!moving && done != first) {
      moving = true;
      start = BenchClock::now();
      first = done;
    }
    double rest = 0.004;
    if (done > first && done < total) rest = SecondsSince(start) * double(total - done) / double(done - first);
    const double sleep = std::clamp(rest / 2, 0.001, 0.050);
    std::this_thread::sleep_for(microseconds(static_cast<std::int64_t>(sleep * 1e6)));
  }
}

}  // namespace

int RunImportCommand(const BenchArgs& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: quillmoor-bench import DISC\n");
    return 2;
  }
  CConsoleSink sink;
  CDvd dvd;
  const BenchClock::time_point start = BenchClock::now();
  if (!ImportOnWorker(dvd, sink, args[0])) EndNow(1);
  std::printf("import %.4f s\n", SecondsSince(start));
  EndNow(0);
}

namespace {

int g_outputDrops = 0;
BenchClock::time_point g_firstDrop;
double g_dropping = 0;  // seconds the syncs and drops took

// The parts written so far go to the disk and out of the page cache: what is read back of them
// comes from the disk.
void DropOutput(const std::vector<int>& parts) {
  const BenchClock::time_point start = BenchClock::now();
  if (g_outputDrops == 0) g_firstDrop = start;
  for (int fd : parts) {
    if (fd < 0) continue;
    (void)::fdatasync(fd);
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  }
  ++g_outputDrops;
  g_dropping += SecondsSince(start);
}

}  // namespace

int RunCopyDiscCommand(const BenchArgs& given) {
  BenchArgs args = given;
  const bool dropOutput = !args.empty() && args.back() == "--drop-output";
  if (dropOutput) args.pop_back();
  const int track = args.size() == 3 ? std::atoi(args[2].c_str()) : 0;
  if ((args.size() != 2 && args.size() != 3) || (args.size() == 3 && track < 1)) {
    std::fprintf(stderr, "usage: quillmoor-bench copy-disc SRC DST [AUDIO_TRACK] [--drop-output]\n");
    return 2;
  }
  if (dropOutput) CDiskVobFile::SetBeforeSettingAhead(DropOutput);
  const fs::path target = fs::path(args[1]) / "VIDEO_TS";
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) {
    std::fprintf(stderr, "can't make %s: %s\n", target.c_str(), ec.message().c_str());
    return 1;
  }
  CConsoleSink sink;
  CDvd dvd;
  BenchClock::time_point start = BenchClock::now();
  if (!ImportOnWorker(dvd, sink, args[0])) EndNow(1);
  const double import = SecondsSince(start);
  start = BenchClock::now();
  for (std::uint32_t v = 0; track > 0 && v < dvd.GetVtsCount(); ++v) {
    if (!DeleteDomainTracksFrom(dvd.GetVts(v)->GetTitleBlocks(), TrackKind::kAudio, std::uint32_t(track - 1))) {
      std::fprintf(stderr, "error: title set %u has no audio track %d\n", v + 1, track);
      EndNow(1);
    }
  }
  CDvdChecker checker;
  if (!dvd.ExportFolder(sink, target.string(), false, nullptr, true, &checker)) EndNow(1);
  if (dropOutput && g_outputDrops > 0)
    std::printf("import %.4f s, export %.4f s, output dropped %d times (%.4f s), %.4f s from the first drop on\n",
                import, SecondsSince(start), g_outputDrops, g_dropping, SecondsSince(g_firstDrop));
  else
    std::printf("import %.4f s, export %.4f s\n", import, SecondsSince(start));
  EndNow(0);
}

int RunScanCommand(const BenchArgs& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: quillmoor-bench scan DISC\n");
    return 2;
  }
  CConsoleSink sink;
  CDvd dvd;
  if (!ImportOnWorker(dvd, sink, args[0])) EndNow(1);
  const BenchClock::time_point start = BenchClock::now();
  CDynArray<CVobData*> sets;
  dvd.CollectVobData(sets);
  for (CVobData* data : sets) data->StartExactScan();
  std::uint64_t bytes = 0;
  for (CVobData* data : sets) {
    WaitForExactScan(*data);
    bytes += data->GetTotalSize();
  }
  std::printf("scan of %.1f MB %.4f s\n", double(bytes) / 1048576.0, SecondsSince(start));
  EndNow(0);
}

int RunDvdReadNavCommand(const BenchArgs& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: quillmoor-bench dvdread-nav DISC\n");
    return 2;
  }
#ifdef QUILLMOOR_HAVE_DVDREAD
  const fs::path videoTs = VideoTsOf(args[0]);
  dvd_reader_t* dvd = nullptr;
  ifo_handle_t* vmg = nullptr;
  {
    const CQuietStdout quiet;  // libdvdread tells of the missing CSS library
    dvd = DVDOpen(videoTs.parent_path().c_str());
    vmg = dvd ? ifoOpen(dvd, 0) : nullptr;
  }
  bool ok = vmg != nullptr;
  const int sets = ok ? vmg->vmgi_mat->vmg_nr_of_title_sets : 0;
  std::size_t navPacks = 0;
  for (int s = 1; ok && s <= sets; ++s) {
    ifo_handle_t* ifo = ifoOpen(dvd, s);
    dvd_file_t* vob = ifo ? DVDOpenFile(dvd, s, DVD_READ_TITLE_VOBS) : nullptr;
    const vobu_admap_t* map = ifo ? ifo->vts_vobu_admap : nullptr;
    ok = vob && map;
    const std::size_t n = ok ? (map->last_byte + 1 - VOBU_ADMAP_SIZE) / sizeof(std::uint32_t) : 0;
    unsigned char sector[DVD_VIDEO_LB_LEN];
    for (std::size_t i = 0; i < n && ok; ++i)
      ok = DVDReadBlocks(vob, static_cast<int>(map->vobu_start_sectors[i]), 1, sector) == 1;
    navPacks += n;
    if (vob) DVDCloseFile(vob);
    if (ifo) ifoClose(ifo);
  }
  if (vmg) ifoClose(vmg);
  if (dvd) DVDClose(dvd);
  if (!ok) {
    std::fprintf(stderr, "libdvdread could not read %s\n", videoTs.c_str());
    return 1;
  }
  std::printf("%d title sets, %zu NAV packs\n", sets, navPacks);
  return 0;
#else
  std::fprintf(stderr, "built without libdvdread\n");
  return 1;
#endif
}
