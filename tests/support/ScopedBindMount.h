#pragma once
// A second path to a folder for the tests: a bind mount of it at another folder.
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/TestSupport.h"

namespace testsupport {

// A bind mount of a folder at another folder (made when missing), taken away when the object goes.
// Mounting needs privileges: IsMounted says whether it worked, and a test without them leaves that
// case out. Declared after the scratch folder that holds it, it is taken away before the scratch
// folder is removed (which would otherwise remove the files through it).
class ScopedBindMount {
public:
  ScopedBindMount(const std::filesystem::path& folder, const std::filesystem::path& at) : m_at(at) {
    std::error_code ec;
    std::filesystem::create_directories(at, ec);
    m_mounted = RunCommand("mount --bind '" + folder.string() + "' '" + at.string() + "' >/dev/null 2>&1") == 0;
  }
  ~ScopedBindMount() {
    if (m_mounted) RunCommand("umount '" + m_at.string() + "'");
  }
  ScopedBindMount(const ScopedBindMount&) = delete;
  ScopedBindMount& operator=(const ScopedBindMount&) = delete;
  bool IsMounted() const { return m_mounted; }

private:
  std::filesystem::path m_at;
  bool m_mounted = false;
};

}  // namespace testsupport
