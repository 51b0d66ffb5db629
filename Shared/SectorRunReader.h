#pragma once
// Reading a list of single sectors of a file set, such as the NAV packs of a disc's VOBUs, in as few
// reads as the list allows: sectors that lie close after one another come in one read with the few
// sectors between them, as one read of a handful of sectors costs less than a read for each.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Shared/DvdSector.h"

class CDataAccessSet;

class CSectorRunReader {
public:
  // Sectors between two listed ones that are read through rather than read apart.
  static constexpr std::uint32_t kMaxGap = 8;
  // Sectors of one read at most.
  static constexpr std::uint32_t kMaxRun = 64;

  // sectors: the sectors to be read, ascending. The set must outlive the reader.
  CSectorRunReader(const CDataAccessSet& files, std::vector<std::uint32_t> sectors);
  CSectorRunReader(const CSectorRunReader&) = delete;
  CSectorRunReader& operator=(const CSectorRunReader&) = delete;

  // The sector's bytes, valid until the next call; null when the set does not hold the whole sector
  // or the read fails. Any sector may be asked for, listed or not, in any order; the listed ones
  // asked in ascending order share reads.
  const std::uint8_t* Read(std::uint32_t sector);

private:
  const CDataAccessSet& m_files;
  std::vector<std::uint32_t> m_sectors;
  std::size_t m_next = 0;  // the first listed sector past the ones asked for so far
  std::vector<std::uint8_t> m_buffer;
  std::uint64_t m_first = 0;  // the buffer holds m_held sectors from m_first on
  std::uint64_t m_held = 0;
};
