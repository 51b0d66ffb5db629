#pragma once
// Helpers shared by the tests: where the test discs are, scratch folders, small file utilities.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Runs a shell command, returns its exit status; its standard output goes to *output when given.
int RunCommand(const std::string& command, std::string* output = nullptr);

}  // namespace testsupport
