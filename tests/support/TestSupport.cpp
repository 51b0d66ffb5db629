#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::filesystem::path FixturesDir() { return QUILLMOOR_FIXTURES_DIR; }

std::filesystem::path DiscDir(const std::string& disc) { return FixturesDir() / disc / "VIDEO_TS"; }

std::filesystem::path SourceDir() { return QUILLMOOR_SOURCE_DIR; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  m_path = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Folders made read-only by a test must still go away.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(m_path, ec);
}

std::uint64_t FileSize(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> FilesThatDiffer(const std::filesystem::path& folder, const std::filesystem::path& expected) {
  std::set<std::string> names;
  for (const std::filesystem::path& place : {folder, expected})
    for (const auto& entry : std::filesystem::directory_iterator(place))
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  std::vector<std::string> differ;
  for (const std::string& name : names) {
    const bool both = std::filesystem::is_regular_file(folder / name) && std::filesystem::is_regular_file(expected / name);
    if (!both || ReadFileBytes(folder / name) != ReadFileBytes(expected / name)) differ.push_back(name);
  }
  return differ;
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) {
    if (output) output->append(buf, n);
  }
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name) {
  if (const char* old = std::getenv(name)) m_saved = old;
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (m_saved)
    ::setenv(m_name.c_str(), m_saved->c_str(), 1);
  else
    ::unsetenv(m_name.c_str());
}

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes) {
  m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0) return;
  rlimit limit = m_saved;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (m_set) setrlimit(RLIMIT_FSIZE, &m_saved);
  std::signal(SIGXFSZ, m_savedHandler);
}

}  // namespace testsupport
