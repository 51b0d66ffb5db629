#pragma once
// A growable byte store whose data starts on a chosen alignment: the pixel store under every image
// and the work buffers of the transforms. It only grows; growing does not keep the contents, and
// every Resize leaves the whole capacity zero-filled.
#include <cstddef>
#include <cstdint>
#include <memory>

class CAlignedBuffer {
public:
  // Empty; grows to initialSize when that is not 0. The alignment is a power of two.
  explicit CAlignedBuffer(std::uint16_t alignment, std::size_t initialSize = 0);
  CAlignedBuffer(const CAlignedBuffer&) = delete;
  CAlignedBuffer& operator=(const CAlignedBuffer&) = delete;

  // Size 0 frees the block and returns null. A size above the capacity allocates a new block of
  // that size (the old contents are dropped; null when the memory is not there). In every case the
  // whole capacity is then zero-filled and the aligned data returned.
  std::uint8_t* Resize(std::size_t size);

  std::uint8_t* GetData() { return m_raw ? m_raw.get() + m_offset : nullptr; }
  const std::uint8_t* GetData() const { return m_raw ? m_raw.get() + m_offset : nullptr; }
  std::size_t GetCapacity() const { return m_capacity; }
  std::uint16_t GetAlignment() const { return m_alignment; }

private:
  std::uint16_t m_alignment;
  struct CFree {
    void operator()(std::uint8_t* p) const;
  };
  std::size_t m_capacity = 0;
  std::unique_ptr<std::uint8_t, CFree> m_raw;
  std::size_t m_offset = 0;
};
