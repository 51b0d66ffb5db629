// One cell read as a contiguous, seekable byte stream with a read-ahead of five sectors.
#include "DVD/vob/BlockDataStream.h"

#include <algorithm>
#include <cstring>

#include "DVD/vob/VobCell.h"
#include "DVD/vob/VobData.h"
#include "Shared/DvdSector.h"

namespace {

// Both ends are inclusive: sectors 100 to 103 make four sectors. An inverted pair counts as empty,
// which keeps the unsigned subtraction from wrapping.
std::uint64_t RangeBytes(const CSectorPair& p) {
  return p.last >= p.first ? (std::uint64_t(p.last) - p.first + 1) * kSectorSize : 0;
}
}  // namespace

CBlockDataStream::~CBlockDataStream() = default;

// Keeps two cells apart: m_cell is the one asked for and sets the size and the offset mapping,
// m_readCell is the one bytes come from. They differ only for a still frame source opened without
// direct. The cell is not copied, so it must outlive the stream.
bool CBlockDataStream::Open(const CVobCell* cell, bool direct) {
  m_stillCell.reset();
  m_cell = cell;
  m_direct = direct;
  m_readCell = cell;
  const CStillFrameSource* still = cell ? cell->GetStillSource() : nullptr;
  if (still && !direct) {
    // A private cell over the still frame: the NAV pack through the end of the reference picture.
    CCellAddress address;
    address.m_firstSector = still->GetNavSector();
    address.m_lastSector = still->GetNavSector() + still->GetReferenceEnd();
    CVobuAddressList vobus;
    vobus.Add(still->GetNavSector());
    m_stillCell = std::make_unique<CVobCell>(still->GetVobData(), address, vobus, nullptr);
    m_readCell = m_stillCell.get();
  }
  m_position = 0;
  m_bufferStart = 0;
  m_bufferLength = 0;
  // Taken from the opened cell even when a private still cell is read, so the length reported does
  // not depend on the substitution.
  m_size = cell ? cell->GetSectorCount() * kSectorSize : 0;
  return true;
}

// Opens the same original cell, not the private still cell, so the new stream makes its own
// substitution and starts at position 0. The caller owns the result.
CByteStream* CBlockDataStream::Clone(bool direct) const {
  CBlockDataStream* stream = new CBlockDataStream;
  stream->Open(m_cell, direct);
  return stream;
}

// A position past the end is clamped to the size. The buffer is left alone, since FillBuffer tests
// whether it still covers the new position.
bool CBlockDataStream::Seek(std::uint64_t position) {
  if (position != m_position) m_position = std::min(position, m_size);
  return true;
}

// Loops because one pass delivers at most what the buffer holds; a result below count means that
// no more bytes could be had from this position.
std::uint32_t CBlockDataStream::Read(void* buffer, std::uint32_t count) {
  if (count == 0) return 0;
  std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    std::uint32_t n = ReadBuffered(out + done, count - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Walks the ranges and takes each one's length off the position until it falls inside one. With
// ranges of 2 and 3 sectors, a position 4 sectors in gives index 1, an offset of 2 sectors and 1
// sector left.
CBlockDataStream::CRangeHit CBlockDataStream::LocateRange(const CVobCell* cell, std::uint64_t position) {
  CRangeHit hit;
  if (!cell) return hit;
  const CDynArray<CSectorPair>& ranges = cell->GetSegments();
  for (std::uint32_t i = 0; i < ranges.GetCount(); ++i) {
    std::uint64_t bytes = RangeBytes(ranges[i]);
    if (position < bytes) {
      hit.index = static_cast<int>(i);
      hit.offset = position;
      hit.left = bytes - position;
      return hit;
    }
    position -= bytes;
  }
  return hit;
}

std::uint32_t CBlockDataStream::ReadBuffered(std::uint8_t* destination, std::uint32_t wanted) {
  FillBuffer();
  if (m_position < m_bufferStart || m_position >= m_bufferStart + m_bufferLength) return 0;
  std::uint64_t available = m_bufferStart + m_bufferLength - m_position;
  std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, available));
  std::memcpy(destination, m_buffer + (m_position - m_bufferStart), n);
  m_position += n;
  return n;
}

void CBlockDataStream::FillBuffer() {
  if (m_bufferLength > 0 && m_bufferStart <= m_position && m_position < m_bufferStart + m_bufferLength) return;
  // Emptied before the early returns below, so that ReadBuffered finds no data instead of stale
  // bytes from another position.
  m_bufferLength = 0;
  m_bufferStart = m_position;
  // Reads past the opened cell's size deliver nothing, also when the read cell is longer.
  if (m_position >= m_size) return;
  CRangeHit hit = LocateRange(m_readCell, m_position);
  if (hit.index < 0 || !m_readCell->GetVobData()) return;
  const CDataAccessSet& files = m_readCell->GetVobData()->GetFiles();
  const CDynArray<CSectorPair>& ranges = m_readCell->GetSegments();
  std::uint32_t i = static_cast<std::uint32_t>(hit.index);
  std::uint64_t offset = hit.offset;
  std::uint64_t left = hit.left;
  while (m_bufferLength < kBufferSize && i < ranges.GetCount()) {
    std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kBufferSize - m_bufferLength));
    std::size_t got = files.ReadAt(m_buffer + m_bufferLength, std::uint64_t(ranges[i].first) * kSectorSize + offset, piece);
    // A short read inside a range (a damaged or truncated file) reads as zero bytes.
    if (got < piece) std::memset(m_buffer + m_bufferLength + got, 0, piece - got);
    // Counts the whole piece, zeros included, so that later bytes keep their stream positions
    // after a short read.
    m_bufferLength += piece;
    // Moving on is right even if the piece ended inside the range: the buffer is then full and the
    // loop ends.
    if (++i < ranges.GetCount()) {
      offset = 0;
      left = RangeBytes(ranges[i]);
    }
  }
  // The opened cell's size bounds what is delivered.
  if (m_bufferStart + m_bufferLength > m_size) m_bufferLength = static_cast<std::uint32_t>(m_size - m_bufferStart);
}

std::uint64_t CBlockDataStream::StreamToVobOffset(std::uint64_t position) const {
  if (!m_cell) return 0;
  const CDynArray<CSectorPair>& ranges = m_cell->GetSegments();
  // The end position lies in no range, so it maps to the byte just after the last sector.
  if (position == m_size) {
    if (ranges.IsEmpty()) return 0;
    return (std::uint64_t(ranges[ranges.GetCount() - 1].last) + 1) * kSectorSize;
  }
  CRangeHit hit = LocateRange(m_cell, position);
  if (hit.index < 0) return 0;
  return std::uint64_t(ranges[static_cast<std::uint32_t>(hit.index)].first) * kSectorSize + hit.offset;
}

// Inverse of the mapping above, also over the opened cell's ranges. With sectors 100 to 101 and
// 200 to 204, the start of sector 201 gives 3 sectors; an offset in the gap between them gives -1.
std::int64_t CBlockDataStream::VobOffsetToStream(std::uint64_t offset) const {
  if (!m_cell) return 0;
  std::uint64_t before = 0;
  for (const CSectorPair& range : m_cell->GetSegments()) {
    std::uint64_t start = std::uint64_t(range.first) * kSectorSize;
    std::uint64_t bytes = RangeBytes(range);
    if (offset >= start && offset < start + bytes) return static_cast<std::int64_t>(before + offset - start);
    before += bytes;
  }
  return -1;
}
