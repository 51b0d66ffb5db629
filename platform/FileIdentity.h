#pragma once
// A file known by what it is rather than by its name: its device and inode, with its size and the
// time it was last written. A name that holds the same identity later holds the same file, unchanged
// as far as the system can tell (a file written anew, replaced or cut has another).
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what the name holds, the name itself when it is a link (a link put in the file's
// place is another file); nothing when there is nothing of that name.
std::optional<FileIdentity> GetFileIdentity(const std::string& path);

}  // namespace platform
