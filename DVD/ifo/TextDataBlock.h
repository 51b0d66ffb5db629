#pragma once
// The text data manager table (TXTDT_MG) of the VMG's IFO. The model does not interpret it: it keeps
// the bytes and writes them back unchanged, except for the end address and byte 14.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class CTextDataBlock {
public:
  static constexpr std::uint32_t kHeaderSize = 20;

  // A zero header and no data.
  void Clear();
  void FreeData() { m_data.clear(); }

  // The bytes the table takes in the IFO: the 20-byte header and the data.
  std::uint32_t GetSize() const { return kHeaderSize + GetDataLength(); }
  std::uint32_t GetDataLength() const { return static_cast<std::uint32_t>(m_data.size()); }

  // Reads the table from the size bytes available at its address. False (and the block cleared)
  // when the header does not fit or the end address lies beyond those bytes.
  bool ReadIfo(const std::uint8_t* bytes, std::size_t size);
  // Writes GetSize() bytes; byte 14 is left as it is in the image (the IFO image starts zeroed).
  void WriteIfo(std::uint8_t* bytes) const;

  // Bytes 0 to 13 and byte 15 of the table: the identifier, the number of language units, and one
  // byte kept as read. Index 14 is unused.
  std::array<std::uint8_t, 16> m_header = {};
  // Everything after the 20-byte header, up to the end address.
  std::vector<std::uint8_t> m_data;
};
