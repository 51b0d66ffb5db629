#pragma once
// Front-to-back reading of a file set by one thread. The set's own descriptors are shared by every
// reader and carry the random-access hint, which turns the system's read-ahead off; a long scan
// reads through descriptors of its own over the same files, opened with the sequential hint, in
// large runs. A file that cannot be opened again is read through the set as before.
#include <cstddef>
#include <cstdint>
#include <vector>

class CDataAccessSet;

class CSequentialReader {
public:
  // The set must outlive the reader and keep its files while it reads.
  explicit CSequentialReader(const CDataAccessSet& files);
  CSequentialReader(const CSequentialReader&) = delete;
  CSequentialReader& operator=(const CSequentialReader&) = delete;
  ~CSequentialReader();

  // As CDataAccessSet::ReadAt: across file boundaries, fewer bytes at the end of the set or after a
  // failed read.
  std::size_t ReadAt(void* buffer, std::uint64_t offset, std::size_t count);

  // How many files are read through a descriptor of the reader's own.
  std::size_t GetOwnDescriptorCount() const;

private:
  const CDataAccessSet& m_files;
  std::vector<int> m_fds;  // per file of the set; -1: read through the set's file
};
