#pragma once
// A byte stream over bytes held in memory: a VOB image read whole, the test material of the
// readers, the inputs of the fuzz targets.
#include <cstdint>
#include <memory>
#include <vector>

#include "Shared/ByteStream.h"

class CMemoryByteStream : public CByteStream {
public:
  explicit CMemoryByteStream(std::vector<std::uint8_t> bytes);
  // Copies the bytes.
  CMemoryByteStream(const std::uint8_t* data, std::size_t size);

  // Shares the bytes; the clone starts at position 0.
  CByteStream* Clone(bool direct) const override;
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  // A position past the end is refused and leaves the position unchanged.
  bool Seek(std::uint64_t position) override;
  std::uint64_t Tell() const override { return m_position; }
  std::uint64_t GetSize() const override { return m_bytes->size(); }

private:
  explicit CMemoryByteStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

  std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
  std::uint64_t m_position = 0;
};
