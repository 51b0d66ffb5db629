// Helpers shared by the measurements.
#include "bench/Bench.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/File.h"

namespace fs = std::filesystem;

// Runs commands as child processes, collects their figures and reduces these to spreads and
// ratios; small helpers find the disc, cache and program paths. RunInTurns ties the parts
// together: in each round it clears a command's output folder, has RunProcess spawn and reap the
// command, clears the folder again and adds the figures to that command's series. SpreadOf and
// Ratios work on such series and touch no process or file.
fs::path VideoTsOf(const fs::path& source) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(source, ec)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "VIDEO_TS.IFO") return source;
  }
  // Also the answer when source cannot be listed: with an error code the iterator starts at its
  // end. The path is not checked for existence, so the caller finds out when it opens it.
  return source / "VIDEO_TS";
}

std::string SelfPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // The bare name still works as a command, as RunProcess and a shell look it up in PATH.
  return ec ? std::string("quillmoor-bench") : self.string();
}

namespace {

constexpr const char* kTimeProgram = "/usr/bin/time";

}  // namespace

CProcessRun RunProcess(const std::vector<std::string>& argv, const std::string& outPath) {
  CProcessRun run;
  // The system carries the resident set of a process that starts another into the other's peak: a
  // small program in between (time) starts the command, so that its peak is its own.
  const bool timed = ::access(kTimeProgram, X_OK) == 0;
  char peakPath[] = "/tmp/quillmoor-bench-peak-XXXXXX";
  // mkstemp writes the chosen name over the X's, hence the writable array. The descriptor is
  // closed at once because time opens the file by name; from then on peakFd only tells whether
  // time is in use.
  const int peakFd = timed ? ::mkstemp(peakPath) : -1;
  if (peakFd >= 0) ::close(peakFd);
  std::vector<std::string> command;
  if (peakFd >= 0) command = {kTimeProgram, "-f", "%M", "-o", peakPath};
  command.insert(command.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  // The pointers lead into command's strings, so command must stay unchanged until the spawn is
  // done.
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Actions run in the order they were added: descriptor 1 must already be the output file when 2
  // is made a copy of it, or errors would go to this program's own output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const BenchClock::time_point start = BenchClock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.wall = SecondsSince(start);
  run.cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6 + double(usage.ru_stime.tv_sec) +
            double(usage.ru_stime.tv_usec) * 1e-6;
  // Linux gives ru_maxrss in KiB: 51200 becomes 50. This value stands unless time's file yields a
  // figure below.
  run.peakMb = double(usage.ru_maxrss) / 1024.0;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (peakFd >= 0) {
    std::ifstream said(peakPath);
    double kb = 0;
    // time's file holds a line about the exit status first when the command failed.
    for (std::string line; std::getline(said, line);)
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) kb = std::atof(line.c_str());
    if (kb > 0) run.peakMb = kb / 1024.0;
    ::unlink(peakPath);
  }
  return run;
}

void RemoveAndSync(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  ::sync();
}

CSpread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  // With 1, 2, 4, 9 the median is (2 + 4) / 2 = 3; an odd count takes the middle value itself.
  return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  // A skipped round shortens the result, so an index into it need not be the round's number.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) r.push_back(a[i] / b[i]);
  return r;
}

std::uint64_t FolderBytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) bytes += entry.file_size(ec);
  return bytes;
}

void PrintLoad(const char* when) {
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

fs::path BenchCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // A variable that is set but empty counts as unset; without either, the system's temporary
  // folder is used.
  const fs::path base = cache && *cache ? fs::path(cache) : home && *home ? fs::path(home) / ".cache"
                                                                          : fs::path(platform::GetTempFolder());
  return base / "quillmoor-bench";
}

bool RunInTurns(CCommandRuns* runs, std::size_t count, int rounds, const std::string& log) {
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < count; ++k) {
      // With three commands, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
      CCommandRuns& r = runs[(std::size_t(round) + k) % count];  // each command first in turn
      RemoveAndSync(r.folder);
      // The address tells the first command wherever its turn falls in the round.
      const CProcessRun run = RunProcess(r.command, &r == &runs[0] ? log : "/dev/null");
      RemoveAndSync(r.folder);
      if (!run.Ok()) {
        std::printf("%s failed (exit %d)\n", r.name, run.status);
        // The failed run is not added, so the series may differ in length by one after this.
        return false;
      }
      r.Add(run);
    }
  }
  return true;
}
