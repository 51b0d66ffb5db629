/*
 * Treats the files of a set as one run of bytes and reads ranges of it. The constructor tries to
 * open a descriptor for each file, ReadAt walks the files in set order and reads through that
 * descriptor or, where it is -1, through the set's file, and the destructor closes what was
 * opened.
 */
#include "Shared/SequentialReader.h"

#include <algorithm>

#include "Shared/dataAccess.h"
#include "platform/File.h"

CSequentialReader::CSequentialReader(const CDataAccessSet& files) : m_files(files) {
  m_fds.reserve(files.GetCount());
  for (std::uint32_t i = 0; i < files.GetCount(); ++i) {
    const CDataAccess* file = files.GetAt(i);
    // A null file still takes a slot, so that m_fds[i] stays the descriptor of file i.
    m_fds.push_back(file ? file->OpenReadDescriptor(platform::AccessHint::Sequential) : -1);
  }
}

CSequentialReader::~CSequentialReader() {
  for (int& fd : m_fds) platform::CloseHandleIfSet(fd);
}

std::size_t CSequentialReader::GetOwnDescriptorCount() const {
  return static_cast<std::size_t>(std::count_if(m_fds.begin(), m_fds.end(), [](int fd) { return fd >= 0; }));
}

std::size_t CSequentialReader::ReadAt(void* buffer, std::uint64_t offset, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  std::uint64_t fileStart = 0;
  for (std::uint32_t i = 0; i < m_files.GetCount() && done < count; ++i) {
    CDataAccess* file = m_files.GetAt(i);
    const std::uint64_t size = file ? file->GetSize() : 0;
    const std::uint64_t at = offset + done;
    // With files of 100 and 50 bytes, offset 90 and count 30 take 10 bytes at 90 of the first,
    // then 20 at 0 of the second. A null file counts as size 0 and is skipped here, so file is not
    // null below.
    if (at >= fileStart + size) {
      fileStart += size;
      continue;
    }
    const std::uint64_t inFile = at - fileStart;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, size - inFile));
    std::size_t got;
    if (i < m_fds.size() && m_fds[i] >= 0) {
      const std::int64_t n = platform::ReadAt(m_fds[i], out + done, want, inFile);
      got = n > 0 ? static_cast<std::size_t>(n) : 0;
    } else {
      got = file->ReadAt(out + done, inFile, want);
    }
    done += got;
    if (got < want) break;  // a short read ends the request, as the set's own reads do
    fileStart += size;
  }
  return done;
}
