// The lock one writer of a folder holds: taken once, and let go without removing another's.
#include "platform/FolderLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/File.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = ".lock";

std::optional<platform::FileIdentity> IdentityOf(const fs::path& path) {
  return platform::GetPathIdentity(path.string(), false);
}

// A holder lets go of a folder whose lock file's name another writer took meanwhile: the other's
// lock file stays where it is and keeps its lock (a third writer is refused), and the first holder
// removes its own file only where its name still holds it, wherever the folder went. Nothing moved,
// the lock file goes.
TEST(PlatformFolderLock, ReleaseRemovesOnlyTheFileItLocked) {
  struct Case {
    const char* name;
    // Moves what the first holder locked away from the name; where its lock file lies afterwards.
    std::function<fs::path(const fs::path& folder)> move;
    bool ownFileStays;  // the first holder's file, where it went, is left (its name there is no lock's)
  };
  const Case cases[] = {
      {"nothing moved", [](const fs::path& folder) { return folder / kName; }, false},
      {"the folder renamed and a new one made at its name",
       [](const fs::path& folder) {
         const fs::path renamed = folder.string() + "-renamed";
         fs::rename(folder, renamed);
         fs::create_directory(folder);
         return renamed / kName;
       },
       false},
      {"the lock file renamed",
       [](const fs::path& folder) {
         fs::rename(folder / kName, folder / ".lock-old");
         return folder / ".lock-old";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir temp;
    const fs::path folder = temp / "out";
    fs::create_directory(folder);
    platform::CFolderLock first;
    ASSERT_TRUE(first.Take(folder.string(), kName));
    const fs::path own = c.move(folder);
    EXPECT_TRUE(first.Holds(own.parent_path().string()));
    EXPECT_EQ(first.Holds(folder.string()), own.parent_path() == folder);
    const bool moved = own != folder / kName;

    platform::CFolderLock second;
    if (moved) {
      ASSERT_TRUE(second.Take(folder.string(), kName));
    }
    const std::optional<platform::FileIdentity> others = IdentityOf(folder / kName);
    first.Release();
    EXPECT_EQ(fs::exists(own), c.ownFileStays);
    platform::CFolderLock third;
    errno = 0;
    if (moved) {
      EXPECT_EQ(IdentityOf(folder / kName), others) << "the other holder's lock file";
      EXPECT_FALSE(third.Take(folder.string(), kName));
      EXPECT_EQ(errno, EWOULDBLOCK);
      second.Release();
    }
    EXPECT_FALSE(fs::exists(folder / kName));
    EXPECT_TRUE(third.Take(folder.string(), kName));
  }
}

}  // namespace
