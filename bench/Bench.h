#pragma once
// Sub-commands of quillmoor-bench. Each measurement is one function that takes the arguments after
// its name and returns the process's exit code; BenchMain.cpp lists them in one table.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using BenchArgs = std::vector<std::string>;
using BenchClock = std::chrono::steady_clock;

// Seconds since the time point.
inline double SecondsSince(BenchClock::time_point from) {
  return std::chrono::duration<double>(BenchClock::now() - from).count();
}

// This program's own path, for measuring one of its commands as a whole process.
std::string SelfPath();

// The VIDEO_TS folder of a disc given as SRC: SRC itself when it holds VIDEO_TS.IFO, else SRC/VIDEO_TS.
std::filesystem::path VideoTsOf(const std::filesystem::path& source);

// The inverse DCT variants' speeds relative to Ref_iDCT, timed in the same run.
int RunIdctBench(const BenchArgs& args);
// Decodes a VOB, program stream, or elementary MPEG audio or AC-3 file and writes 16-bit WAV.
int RunDecodeAudio(const BenchArgs& args);
// Our MPEG audio decoder's speed against ffmpeg's on the same streams.
int RunMpegAudioBench(const BenchArgs& args);
// Decodes the video of a VOB or MPEG program stream with our decoder and writes every frame in
// display order as raw planar YUV 4:2:0 (the picture size, not the coded size).
int RunDecodeVideo(const BenchArgs& args);
// Our MPEG-2 video decoder's speed on a 60 s PAL DVD stream against ffmpeg (one thread) and libmpeg2.
int RunMpegVideoBench(const BenchArgs& args);

// The VOB data sets on generated title sets: the exact stream scan against a sequential read of the
// same files, the open against libdvdread, and the weight of a copy of the cells.
int RunVobScanBench(const BenchArgs& args);
// Imports the disc in SRC and exports it to DST, in rounds taken in turns with a `cp -r` of the
// folder (file to file in the system) and a copy through a 4 MiB buffer: the times and their ratios.
int RunImportExportBench(const BenchArgs& args);
// Imports a disc of two audio streams (generated once when none is given), deletes its audio track 2
// and exports it, against `cp -r` with `sync` of the same output and against the unedited export's
// time per byte, each run a fresh process.
int RunDropExportBench(const BenchArgs& args);
// Imports and exports a generated cell whose NAV packs point to its last VOBU, against the same cell
// whose NAV packs point nowhere, each run a fresh process: times and peak resident sets.
int RunNavReachBench(const BenchArgs& args);
// Imports the disc in DISC_FOLDER, runs the structure checker over it, prints what it found and the
// time of one check as a ratio to the import time measured in the same run.
int RunCheckBench(const BenchArgs& args);
// The export of a generated title domain's cells (VOBU by VOBU, NAV packs patched and relocated)
// against a plain copy of the same VOB bytes in the same run.
int RunVobExportBench(const BenchArgs& args);
// A generated disc of real size (made once, kept in a cache folder): the import against libdvdread
// and a read of its bytes, the undo snapshot and an edit with its notices, project save and load.
int RunDiscModelBench(const BenchArgs& args);
// A project at the block limit saved as the program saves it, with and without the read-back
// through the project reader before the rename, in the same run.
int RunProjectSaveBench(const BenchArgs& args);
int RunProjectSaveRound(const BenchArgs& args);
// Whole-process commands (DiscCommands.cpp): the import of a disc, its import and export, its
// import and exact stream scan, and libdvdread reading its IFOs and every title VOBU's NAV pack.
int RunImportCommand(const BenchArgs& args);
int RunCopyDiscCommand(const BenchArgs& args);
int RunScanCommand(const BenchArgs& args);
int RunDvdReadNavCommand(const BenchArgs& args);
// Runs a disc's navigation headless on the navigation player and prints the cells it starts, the
// buttons it activates and how it ends, for checking the path against another player's.
int RunNavPlay(const BenchArgs& args);

// Figures of one child process, run to its end.
struct CProcessRun {
  double wall = -1;    // seconds from its start until it was reaped
  double cpu = -1;     // user and system seconds of the process and the children it waited for
  double peakMb = -1;  // its largest resident set (its own: it is started through /usr/bin/time when
                       // that is there, as the system counts a starting process's resident set in)
  int status = -1;     // exit code; -1 when it did not exit by itself
  bool Ok() const { return status == 0; }
};
// Runs argv[0] (searched in PATH) with the arguments as a fresh process, its standard output and
// error appended to outPath, and waits for it.
CProcessRun RunProcess(const std::vector<std::string>& argv, const std::string& outPath = "/dev/null");
// Removes a folder and what it holds, then flushes every dirty page to the disk (`rm -rf` and
// `sync`), so that a run that writes starts with nothing left to write of the run before.
void RemoveAndSync(const std::filesystem::path& folder);

// The smallest, the median and the largest of a series (0 for an empty one).
struct CSpread {
  double min = 0, median = 0, max = 0;
};
CSpread SpreadOf(std::vector<double> values);
// The ratios a[i] / b[i], round by round (rounds where b is 0 left out).
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b);
// The bytes of the files directly in a folder.
std::uint64_t FolderBytes(const std::filesystem::path& folder);
// Prints the load average of the machine, "load average <when>: ...".
void PrintLoad(const char* when);
// Where generated discs are kept between runs: $XDG_CACHE_HOME/quillmoor-bench (~/.cache without it).
std::filesystem::path BenchCacheFolder();

// One command of a measurement taken as whole processes: its arguments, the folder it writes and the
// figures of its runs.
struct CCommandRuns {
  CCommandRuns(std::vector<std::string> c, std::filesystem::path f, const char* n)
      : command(std::move(c)), folder(std::move(f)), name(n) {}
  std::vector<std::string> command;
  std::filesystem::path folder;  // what it writes
  const char* name;
  std::vector<double> wall, cpu, peak;
  void Add(const CProcessRun& r) {
    wall.push_back(r.wall);
    cpu.push_back(r.cpu);
    peak.push_back(r.peakMb);
  }
};
// Runs each of count commands once a round, each first in turn (the order turned round every round),
// the folder it writes removed and every dirty page flushed before and after each run (untimed); the
// first command's output is appended to log. False, with a line said, when a run fails.
bool RunInTurns(CCommandRuns* runs, std::size_t count, int rounds, const std::string& log);
