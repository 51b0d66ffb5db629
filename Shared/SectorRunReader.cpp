#include "Shared/SectorRunReader.h"

#include <algorithm>

#include "Shared/dataAccess.h"

CSectorRunReader::CSectorRunReader(const CDataAccessSet& files, std::vector<std::uint32_t> sectors)
    : m_files(files), m_sectors(std::move(sectors)) {}

const std::uint8_t* CSectorRunReader::Read(std::uint32_t sector) {
  if (sector >= m_first && sector - m_first < m_held) return m_buffer.data() + (sector - m_first) * kSectorSize;
  // The run: this sector and the listed ones after it that follow closely enough.
  const auto from = m_sectors.begin() + static_cast<std::ptrdiff_t>(m_next);
  m_next = static_cast<std::size_t>(std::upper_bound(from, m_sectors.end(), sector) - m_sectors.begin());
  std::uint64_t end = std::uint64_t(sector) + 1;
  for (std::size_t k = m_next; k < m_sectors.size(); ++k) {
    const std::uint64_t next = m_sectors[k];
    if (next > end + kMaxGap || next + 1 - sector > kMaxRun) break;
    end = next + 1;
  }
  const std::size_t want = static_cast<std::size_t>(end - sector) * kSectorSize;
  if (m_buffer.size() < want) m_buffer.resize(std::max<std::size_t>(want, kSectorSize));
  m_first = sector;
  m_held = m_files.ReadAt(m_buffer.data(), std::uint64_t(sector) * kSectorSize, want) / kSectorSize;
  // A failed read of the run may have failed for a sector after this one.
  if (m_held == 0 && want > kSectorSize)
    m_held = m_files.ReadAt(m_buffer.data(), std::uint64_t(sector) * kSectorSize, kSectorSize) / kSectorSize;
  return m_held > 0 ? m_buffer.data() : nullptr;
}
