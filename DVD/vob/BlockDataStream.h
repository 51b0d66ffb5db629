#pragma once
// The stream that presents one VOB cell as contiguous bytes: the cell's sector ranges, 2048 bytes
// per sector, in order.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Shared/ByteStream.h"

class CVobCell;

// One cell read as a byte stream. A still cell is read as its still frame unless it is opened with
// the direct flag. The stream holds no reference on the cell: its owner keeps the cell alive and
// unchanged while the stream is used. One thread at a time.
class CBlockDataStream : public CByteStream {
public:
  static constexpr std::uint32_t kBufferSize = 10240;

  CBlockDataStream() = default;
  CBlockDataStream(const CBlockDataStream&) = delete;
  CBlockDataStream& operator=(const CBlockDataStream&) = delete;
  ~CBlockDataStream() override;

  // Always true; a null cell gives an empty stream.
  bool Open(const CVobCell* cell, bool direct);

  CByteStream* Clone(bool direct) const override;
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  bool Seek(std::uint64_t position) override;
  std::uint64_t Tell() const override { return m_position; }
  std::uint64_t GetSize() const override { return m_size; }

  // Byte offset in the data set's file set of a stream position (the end of the cell's material for
  // the size; 0 outside every range).
  std::uint64_t StreamToVobOffset(std::uint64_t position) const;
  // Stream position of a byte offset in the file set: -1 when the offset lies in no range of the
  // cell (before, between or after them), 0 without a cell.
  std::int64_t VobOffsetToStream(std::uint64_t offset) const;

  const CVobCell* GetCell() const { return m_cell; }

private:
  struct CRangeHit {
    int index = -1;
    std::uint64_t offset = 0;
    std::uint64_t left = 0;
  };
  static CRangeHit LocateRange(const CVobCell* cell, std::uint64_t position);
  std::uint32_t ReadBuffered(std::uint8_t* destination, std::uint32_t wanted);
  void FillBuffer();

  std::uint64_t m_position = 0;
  std::uint64_t m_size = 0;
  const CVobCell* m_readCell = nullptr;
  const CVobCell* m_cell = nullptr;
  std::unique_ptr<CVobCell> m_stillCell;
  std::uint8_t m_buffer[kBufferSize];
  std::uint64_t m_bufferStart = 0;
  std::uint32_t m_bufferLength = 0;
  bool m_direct = false;
};
