#pragma once
// Helpers shared by the tests: where the test discs are, scratch folders, small file utilities.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "DVD/vob/VobData.h"
#include "platform/MessageBox.h"
#include "platform/ReplacingFile.h"

namespace testsupport {

// Folder that holds the test discs built by tests/fixtures/make-discs.sh.
std::filesystem::path FixturesDir();
// VIDEO_TS folder of one test disc ("pal_simple", ...).
std::filesystem::path DiscDir(const std::string& disc);
// Source tree root.
std::filesystem::path SourceDir();

// A scratch folder removed when the object goes away.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
  std::filesystem::path m_path;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
// The file's size in bytes; 0 when it does not exist.
std::uint64_t FileSize(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The names of the files of either folder that the other lacks or holds with other bytes, in order;
// empty when both folders hold the same files.
std::vector<std::string> FilesThatDiffer(const std::filesystem::path& folder, const std::filesystem::path& expected);

// ---- Entries a file command must not write or read as files ------------------------------------

// An entry made for a test, and what it is.
struct NamedPath {
  std::string name;
  std::filesystem::path path;
};
// A Unix stream socket bound at path (its entry stays there); its descriptor, -1 when it cannot be
// made (a path too long for a socket's address among the reasons).
int BindUnixSocket(const std::filesystem::path& path);
// Makes in folder (made when missing) the entries that no file command may replace, write into or
// wait on: a FIFO no one holds, a socket, a symbolic link to the FIFO, a folder, a regular file made
// read-only (holding "old"), and a character device when the process may make one (as root; it
// takes bytes and gives none back, as the null device does). Each row names its entry.
std::vector<NamedPath> MakeRefusedTargets(const std::filesystem::path& folder);

// Lets a reader blocked in the open of a FIFO no one writes go, so that a test of a read that must
// not block finishes even when the fault is back: once the bound has passed, the FIFO's write end
// is opened and closed, and the reader finds the end of the FIFO. Made before the read; Stop after
// it tells whether the reader had to be let go.
class FifoWatchdog {
public:
  explicit FifoWatchdog(std::filesystem::path fifo, std::chrono::milliseconds bound = std::chrono::seconds(5));
  ~FifoWatchdog();
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;
  // Ends the watch; true when a reader was found waiting at the FIFO after the bound.
  bool Stop();

private:
  std::mutex m_lock;
  std::condition_variable m_stopped;
  bool m_stop = false;
  bool m_fired = false;
  std::thread m_thread;
};

// Runs a shell command, returns its exit status; its standard output goes to *output when given.
int RunCommand(const std::string& command, std::string* output = nullptr);

// ---- Guards of process-wide settings ------------------------------------------------------------
// A test that changes a global holds one of these, so that a failed assertion, which leaves the test
// early, cannot leak the change into the next test.

// Sets a variable of the environment, or removes it (nullopt); the old state comes back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string m_name;
  std::optional<std::string> m_saved;
};

// Lowers the process's file-size limit, which makes a file that grows past it behave like a full
// disk without privileges; SIGXFSZ is ignored meanwhile so that the write fails instead of the test.
class ScopedFileSizeLimit {
public:
  explicit ScopedFileSizeLimit(std::uint64_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  // False when the limit could not be set.
  bool IsSet() const { return m_set; }

private:
  rlimit m_saved{};
  bool m_set = false;
  void (*m_savedHandler)(int) = SIG_DFL;
};

// Installs a message box handler; none afterwards (the model's default).
class ScopedMessageBoxHandler {
public:
  explicit ScopedMessageBoxHandler(platform::MessageBoxHandler handler) { platform::SetMessageBoxHandler(std::move(handler)); }
  ~ScopedMessageBoxHandler() { platform::SetMessageBoxHandler(nullptr); }
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;
};

// Installs a moved-file prompt; none afterwards (the model's default).
class ScopedMovedFilePrompt {
public:
  explicit ScopedMovedFilePrompt(MovedFilePrompt prompt) { SetMovedFilePrompt(std::move(prompt)); }
  ~ScopedMovedFilePrompt() { SetMovedFilePrompt(nullptr); }
  ScopedMovedFilePrompt(const ScopedMovedFilePrompt&) = delete;
  ScopedMovedFilePrompt& operator=(const ScopedMovedFilePrompt&) = delete;
};

// Makes one step of every file replacement fail with the error until the guard goes.
class ScopedReplaceFault {
public:
  ScopedReplaceFault(platform::CReplacingFile::Step step, int error) {
    platform::CReplacingFile::SetFaultForTesting(step, error);
  }
  ~ScopedReplaceFault() { platform::CReplacingFile::SetFaultForTesting(platform::CReplacingFile::Step::None, 0); }
  ScopedReplaceFault(const ScopedReplaceFault&) = delete;
  ScopedReplaceFault& operator=(const ScopedReplaceFault&) = delete;
};

// Gives a global variable (a tuning value) another value for the guard's lifetime.
template <typename T>
class ScopedValue {
public:
  ScopedValue(T& variable, T value) : m_variable(variable), m_saved(variable) { m_variable = value; }
  ~ScopedValue() { m_variable = m_saved; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

private:
  T& m_variable;
  T m_saved;
};

}  // namespace testsupport
