#pragma once
// The byte source of the media side (decoders, the program-stream reader, preview, thumbnails).
#include <cstdint>

// Random-access bytes with 64-bit positions.
class CByteStream {
public:
  virtual ~CByteStream() = default;
  // An independent stream over the same source, owned by the caller, at position 0.
  virtual CByteStream* Clone(bool direct) const = 0;
  // Copies up to count bytes from the position and advances it; 0 at the end.
  virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
  virtual bool Seek(std::uint64_t position) = 0;
  virtual std::uint64_t Tell() const = 0;
  virtual std::uint64_t GetSize() const = 0;
};
